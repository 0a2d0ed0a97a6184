// Video clips and the video player: the FFmpeg decoder on clips the tests write with its writer,
// the player's clock (speed, start frame, end event), its sound in the mixer, the headless
// host's determinism, the desktop mode's frame loop that never waits, and broken files.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Video.h"
#include "engine/ffmpeg/VideoDecoder.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/headless/HeadlessHost.h"
#include "support/VideoClips.h"

namespace fs = std::filesystem;
using namespace TOVAMI::Engine;
using TOVAMI::Testing::FirstLoudFrame;
using TOVAMI::Testing::NumberedClip;
using TOVAMI::Testing::ReadNumber;
using TOVAMI::Testing::WriteNumberedClip;

namespace {

// Display steps per second. The default clip has 30 pictures per second, so at normal speed a
// picture stays up for two steps.
constexpr int Fps = 60;
// Sound frames per second. Positions in the captured mixer output are measured with it too, so it
// has to match the rate the headless device renders at.
constexpr int Rate = 48000;

class Folder {
public:
    // The random number in the name keeps test processes that run at the same time out of each
    // other's folders.
    Folder() : path_(fs::temp_directory_path() / ("tovami-video-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~Folder() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Keeps the last picture a texture received.
class PictureRenderer final : public IRenderer {
public:
    void BeginFrame(const FrameInfo&) override {}
    void SetCamera(const CameraView&) override {}
    void DrawMesh(const MeshDraw&) override {}
    void DrawLine(const LineDraw&) override {}
    void BeginOverlay() override {}
    void DrawUi(const UiDraw&) override {}
    void EndFrame() override {}
    // Takes only the size from the image. The picture given at creation neither reaches Last nor
    // counts as an update.
    std::shared_ptr<Texture> CreateTexture(const Image& image, std::string name) override {
        return std::make_shared<Texture>(image.Width, image.Height, std::move(name));
    }
    // Does not look at which texture is updated, so Last and Updates describe one player only as
    // long as a test has a single one.
    void UpdateTexture(Texture&, const Image& image) override {
        Last = image;
        ++Updates;
    }
    Image Last;
    int Updates = 0;
};

// An application on a virtual clock set from the frame number, as in the headless host, and
// deterministic like it, with the FFmpeg decoder, the headless sound output keeping what it
// renders, and the test's clip at "Video/Numbers".
class VideoApp {
public:
    explicit VideoApp(const NumberedClip& clip = {}) {
        WriteNumberedClip(folder_.Path() / "Video/Numbers", clip);
        EngineServices services;
        // The services hold plain pointers to members of this class, so the clock, renderer and
        // decoder must outlive the application.
        services.Clock = &clock_;
        services.Renderer = &renderer_;
        services.VideoDecoder = &decoder_;
        services.ContentDirectory = folder_.Path();
        auto device = std::make_unique<Headless::HeadlessAudioDevice>(Fps);
        // Ownership moves to the services on the next line. The raw pointer is kept to read the
        // captured sound and is valid only while the application holds the device.
        audio_ = device.get();
        services.AudioOutput = std::move(device);
        // The application is built in the body because its services have to be filled in first;
        // the optional leaves it empty until then.
        app_.emplace(std::move(services));
        app_->GetResources().SetDeterministic(true);
        audio_->SetCapture(true);
    }

    Application& App() { return *app_; }
    PictureRenderer& Renderer() { return renderer_; }
    const std::vector<float>& Heard() const { return audio_->Captured(); }
    // Captured sound is interleaved stereo, two samples to a frame, so a frame position has to be
    // doubled to index Heard().
    std::int64_t HeardFrames() const { return static_cast<std::int64_t>(audio_->Captured().size() / 2); }
    const fs::path& Content() const { return folder_.Path(); }

    // Creates the node and loads the clip on the first call, and returns the same player after
    // that. Resource settings changed before the first call therefore already apply to the load.
    VideoPlayer& Player() {
        if (!player_) {
            player_ = &app_->GetScenes().ActiveScene().CreateNode("Player").AddComponent<VideoPlayer>();
            player_->SetClip(Resources::Load<VideoClip>("Video/Numbers"));
        }
        return *player_;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Time is computed from the frame number and not summed up, because 1/60 is not exact
            // in binary and the error would grow with each step. The first step is at 1/60 s, not
            // 0.
            clock_.Set(static_cast<double>(++frame_) / Fps);
            app_->RunFrame();
        }
    }

private:
    // Members are destroyed in reverse order: the application goes before the decoder, renderer
    // and clock it points to, and the folder with the clip goes last. Keep app_ below them.
    Folder folder_;
    ManualClock clock_;
    long long frame_ = 0;
    PictureRenderer renderer_;
    Ffmpeg::VideoDecoder decoder_;
    Headless::HeadlessAudioDevice* audio_ = nullptr;
    std::optional<Application> app_;
    VideoPlayer* player_ = nullptr;
};

}  // namespace

// ---- the decoder -----------------------------------------------------------------------------

TEST(VideoDecoder, ReadsEveryFrameInOrderAndSeeksToAnyFrame) {
    Folder folder;
    const fs::path file = WriteNumberedClip(folder.Path() / "numbers");
    const Ffmpeg::VideoDecoder decoder;
    const VideoProbe probe = decoder.Probe(file, Rate);
    ASSERT_EQ(probe.Info.FrameTimes.size(), 60u);
    EXPECT_EQ(probe.Info.Width, 160);
    EXPECT_EQ(probe.Info.Height, 96);
    EXPECT_NEAR(probe.Info.Length, 2.0, 1e-3);
    EXPECT_NEAR(probe.Info.FrameTimes[30], 1.0, 1e-3);
    EXPECT_EQ(probe.Info.KeyFrames.front(), 0);
    EXPECT_GT(probe.Info.KeyFrames.size(), 1u);  // a key frame every second

    // Opening takes the probe's result, so a file is probed before it is streamed.
    const std::unique_ptr<IVideoStream> stream = decoder.Open(file, probe.Info);
    Image picture;
    for (int expected = 0; expected < 60; ++expected) {
        // ReadFrame's return value is the index the decoder claims and ReadNumber is the number
        // drawn in the picture. Checking both catches a right index with a wrong picture.
        ASSERT_EQ(stream->ReadFrame(&picture), expected);
        EXPECT_EQ(ReadNumber(picture), expected);
    }
    EXPECT_EQ(stream->ReadFrame(&picture), -1);

    // Backwards, forwards across key frames, within a run, onto a key frame, past the end.
    for (const int frame : {3, 45, 47, 30, 59, 0}) {
        // Seek sets which frame the next ReadFrame returns. Between key frames, decoding has to
        // begin at an earlier key frame and pass over the pictures up to the one asked for.
        stream->Seek(frame);
        ASSERT_EQ(stream->ReadFrame(&picture), frame);
        EXPECT_EQ(ReadNumber(picture), frame);
    }
    // One past the last frame is a valid position: reading there gives -1, as it does after the
    // last picture.
    stream->Seek(60);
    EXPECT_EQ(stream->ReadFrame(&picture), -1);
}

TEST(VideoDecoder, DecodesTheSoundInStepWithThePictures) {
    Folder folder;
    const fs::path file = WriteNumberedClip(folder.Path() / "numbers");
    const VideoProbe probe = Ffmpeg::VideoDecoder().Probe(file, Rate);
    // Half the sample count is the number of stereo frames: 2 s are 96000, with 480 frames or 10
    // ms of room. The burst's start below is held to 48 frames, or 1 ms.
    EXPECT_NEAR(static_cast<double>(probe.Sound.size() / 2), 2.0 * Rate, Rate / 100.0);
    EXPECT_NEAR(static_cast<double>(FirstLoudFrame(probe.Sound)), 1.0 * Rate, Rate / 1000.0);
    // At another rate the clip's seconds stay the same.
    const VideoProbe slow = Ffmpeg::VideoDecoder().Probe(file, 44100);
    EXPECT_NEAR(static_cast<double>(FirstLoudFrame(slow.Sound)), 44100.0, 44.1);
}

TEST(VideoDecoder, WithoutPixelsGivesTheSameFramesAndSizes) {
    Folder folder;
    const fs::path file = WriteNumberedClip(folder.Path() / "numbers", {.Frames = 12, .Sound = false});
    const Ffmpeg::VideoDecoder decoder({.Pixels = false});
    const VideoProbe probe = decoder.Probe(file, Rate);
    EXPECT_TRUE(probe.Sound.empty());
    const auto stream = decoder.Open(file, probe.Info);
    stream->Seek(5);
    Image picture;
    EXPECT_EQ(stream->ReadFrame(&picture), 5);
    EXPECT_EQ(picture.Width, 160);
    EXPECT_EQ(picture.Height, 96);
    // The size is filled in although there are no pixels, so code that reads Pixels cannot take a
    // nonzero width as proof that there are any.
    EXPECT_TRUE(picture.Pixels.empty());
}

// ---- the player's clock ----------------------------------------------------------------------

struct PlayCase {
    float Speed;
    int StartFrame;
};

class VideoPlayerTiming : public ::testing::TestWithParam<PlayCase> {};

TEST_P(VideoPlayerTiming, ShowsTheFrameDueAtEveryStepAndEndsOnce) {
    const PlayCase c = GetParam();
    VideoApp video;
    VideoPlayer& player = video.Player();
    ASSERT_TRUE(player.Clip());
    int ends = 0;
    // Without looping the player has already stopped when the event is raised, so a handler can
    // call Play without being undone by the stop.
    player.LoopPointReached += [&](VideoPlayer& p) {
        ++ends;
        EXPECT_FALSE(p.IsPlaying());
    };
    // Moves the clock off zero before Play, so a player that measured from the application's start
    // and not from Play would show the wrong frame.
    video.Step();
    player.SetPlaybackSpeed(c.Speed);
    player.SetFrame(c.StartFrame);
    player.Play();
    const VideoClip& clip = *player.Clip();
    // Uses the time stored in the clip, not StartFrame / 30, because container times can be
    // rounded.
    const double start = clip.FrameTime(c.StartFrame);
    std::set<std::int64_t> shown;
    for (int step = 1;; ++step) {
        video.Step();
        // The first step after Play already counts as one display frame. At speed 2 from frame 0
        // it is 2/60 s into the clip, so the first picture shown is frame 1.
        const double due = start + step / static_cast<double>(Fps) * c.Speed;
        // The only way out of the loop. From frame 40 at half speed, the remaining 0.67 s take
        // about 80 steps.
        if (due >= clip.Length()) {
            EXPECT_EQ(ends, 1) << "step " << step;
            EXPECT_EQ(player.ShownFrame(), 59);
            break;
        }
        ASSERT_EQ(ends, 0) << "step " << step;
        ASSERT_EQ(player.ShownFrame(), clip.FrameAt(due)) << "step " << step;
        ASSERT_EQ(ReadNumber(video.Renderer().Last), player.ShownFrame()) << "step " << step;
        ASSERT_TRUE(player.IsPlaying());
        shown.insert(player.ShownFrame());
    }
    // The loop leaves before recording the last picture. The dropped count below starts from the
    // first frame shown: if 1 to 59 were shown, it is 60 - 1 - 59 = 0.
    shown.insert(59);
    EXPECT_DOUBLE_EQ(player.Time(), clip.Length());
    // Half a second past the end shows that the event is not raised again and the last picture
    // stays.
    video.Step(30);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.ShownFrame(), 59);
    // Decoded and never due: at twice the speed some frames fall between two steps.
    EXPECT_EQ(player.DroppedFrames(), 60 - *shown.begin() - static_cast<std::int64_t>(shown.size()));
}

// The speeds cover different relations of picture to step: at 0.5 a picture lasts four steps, at 1
// two, at 2 one, and at 1.5 a step of 0.025 s does not divide the picture's 0.033 s evenly.
INSTANTIATE_TEST_SUITE_P(SpeedsAndStarts, VideoPlayerTiming,
                         ::testing::Values(PlayCase{1, 0}, PlayCase{2, 0}, PlayCase{0.5f, 40}, PlayCase{1, 1},
                                           PlayCase{1.5f, 30}));

TEST(VideoPlayer, LoopingClipRaisesTheEventAtEveryPass) {
    VideoApp video;
    VideoPlayer& player = video.Player();
    int ends = 0;
    player.LoopPointReached += [&](VideoPlayer& p) {
        ++ends;
        EXPECT_TRUE(p.IsPlaying());
    };
    player.SetLooping(true);
    player.SetPlaybackSpeed(2);
    player.Play();
    video.Step(Fps * 5 / 2);  // 2.5 s at twice the speed: five seconds of a two-second clip
    // Five seconds of clip time pass the end at 2 s and at 4 s, which makes two events. The
    // remaining 1 s is frame 30, so time beyond the end is carried into the next pass.
    EXPECT_EQ(ends, 2);
    EXPECT_NEAR(player.Time(), 1.0, 1e-6);
    EXPECT_EQ(player.ShownFrame(), 30);
    EXPECT_EQ(ReadNumber(video.Renderer().Last), 30);
}

TEST(VideoPlayer, PauseHoldsStopRewindsAndLetsGo) {
    VideoApp video;
    VideoPlayer& player = video.Player();
    player.Play();
    video.Step(20);  // a third of a second: frame 10
    player.Pause();
    video.Step(20);
    EXPECT_TRUE(player.IsPaused());
    EXPECT_EQ(player.ShownFrame(), 10);
    player.SetFrame(25);  // shown while paused
    // SetFrame on a paused player needs a step before the new picture is on the texture.
    video.Step();
    EXPECT_EQ(player.ShownFrame(), 25);
    EXPECT_EQ(ReadNumber(video.Renderer().Last), 25);
    player.Play();
    // Frame 25 starts at 0.833 s, and three steps add 0.05 s: 0.883 s lies within frame 26.
    // Playing goes on from the frame set during the pause.
    video.Step(3);
    EXPECT_EQ(player.ShownFrame(), 26);

    player.Stop();
    // Counted after Stop, so an upload in the steps that follow would show up as a difference.
    const int uploads = video.Renderer().Updates;
    video.Step(10);
    EXPECT_FALSE(player.IsPlaying());
    // Frame is the clock's position and ShownFrame the picture on the texture. After Stop they
    // differ until the player is played again.
    EXPECT_EQ(player.Frame(), 0);
    EXPECT_EQ(player.ShownFrame(), 26);  // the texture keeps its last picture
    EXPECT_EQ(video.Renderer().Updates, uploads);  // and nothing is decoded
    player.Play();
    video.Step();
    EXPECT_EQ(player.ShownFrame(), 0);

    // Hidden: stopped.
    player.GetNode().SetActive(false);
    // No step lies between, so deactivating the node stops the player at once and not on the next
    // frame.
    EXPECT_FALSE(player.IsPlaying());
}

TEST(VideoPlayer, TheTextureGoesToItsImageAndHasTheClipsSize) {
    VideoApp video;
    VideoPlayer& player = video.Player();
    // There is no texture before the clip is played, so callers have to expect null here.
    EXPECT_EQ(player.OutputTexture(), nullptr);
    player.Play();
    video.Step();
    ASSERT_NE(player.OutputTexture(), nullptr);
    EXPECT_EQ(player.OutputTexture()->Width(), 160);
    EXPECT_EQ(player.OutputTexture()->Height(), 96);
    EXPECT_EQ(player.FrameCount(), 60);
    EXPECT_NEAR(player.FrameRate(), 30.0, 1e-9);
}

// ---- sound -----------------------------------------------------------------------------------

TEST(VideoPlayer, SoundReachesTheMixerInStepWithThePictureAtItsVolume) {
    struct Case {
        float Speed;
        float Volume;
    };
    for (const Case c : {Case{1, 1}, Case{1, 0.5f}, Case{2, 1}}) {
        SCOPED_TRACE(c.Speed);
        VideoApp video;
        VideoPlayer& player = video.Player();
        video.Step();
        player.SetPlaybackSpeed(c.Speed);
        player.SetVolume(c.Volume);
        // Marks where the sound stood before Play, so that positions in the captured sound count
        // from the start of the clip.
        const std::int64_t started = video.HeardFrames();
        player.Play();
        // Two seconds are enough at each speed: the burst is heard after 1 s at normal speed and
        // after 0.5 s at double speed.
        video.Step(Fps * 2);
        const std::vector<float> heard(video.Heard().begin() + 2 * started, video.Heard().end());
        // The burst starts 1 s into the clip.
        const float level = TOVAMI::Testing::BurstLevel * c.Volume;
        // At speed 2 the burst is due at frame 24000, give or take 96 frames or 2 ms. The
        // threshold is half the expected level, so it still finds the burst at volume 0.5.
        EXPECT_NEAR(static_cast<double>(FirstLoudFrame(heard, level / 2)), Rate / static_cast<double>(c.Speed), Rate / 500.0);
        float peak = 0;
        for (const float s : heard) peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, level, 0.1f * level);
    }
}

TEST(VideoPlayer, PausingSilencesTheSound) {
    VideoApp video;
    VideoPlayer& player = video.Player();
    player.Play();
    // Pauses half a second in, before the burst at 1 s. Had the sound run on, the burst would fall
    // well inside the two seconds captured next.
    video.Step(Fps / 2);
    player.Pause();
    const std::int64_t paused = video.HeardFrames();
    video.Step(Fps * 2);
    const std::vector<float> after(video.Heard().begin() + 2 * paused, video.Heard().end());
    EXPECT_EQ(FirstLoudFrame(after), -1);
}

// ---- the headless host -----------------------------------------------------------------------

TEST(VideoPlayer, HeadlessRunsShowTheSameFramesWhateverTheWorkersSpeed) {
    Folder folder;
    WriteNumberedClip(folder.Path() / "Video/Numbers", {.Frames = 90});
    // Plays one fixed script and returns its trace together with the sound, so two runs can be
    // compared whole. The delay slows only the worker jobs and must leave no mark on either.
    const auto run = [&](int workerDelayMs, bool pixels) {
        Headless::HeadlessOptions options;
        options.ContentDirectory = folder.Path();
        options.VideoPixels = pixels;
        Headless::HeadlessHost host(options);
        host.App().GetResources().Jobs().SetInjectedDelay(workerDelayMs);
        host.Audio()->SetCapture(true);
        auto& player = host.App().GetScenes().ActiveScene().CreateNode("Player").AddComponent<VideoPlayer>();
        player.SetClip(Resources::Load<VideoClip>("Video/Numbers"));
        std::vector<std::int64_t> shown;
        int ends = 0;
        player.LoopPointReached += [&](VideoPlayer&) { ++ends; };
        player.SetPlaybackSpeed(1.25f);
        player.SetFrame(7);
        player.Play();
        // The script jumps, pauses and resumes at fixed steps. From frame 60 at 2 s, 50 playing
        // steps of 1/48 s pass the clip's 3 s end before step 100, which gives the one end event;
        // the jump to frame 3 then meets a player that has ended.
        for (int frame = 0; frame < 200; ++frame) {
            if (frame == 40) player.SetFrame(60);
            if (frame == 70) player.Pause();
            if (frame == 80) player.Play();
            if (frame == 100) player.SetFrame(3);
            host.Step();
            // Packs both numbers into one entry, which stays readable because the clip has fewer
            // than 1000 frames: shown 62 with clock 63 becomes 62063.
            shown.push_back(player.ShownFrame() * 1000 + player.Frame());
        }
        // The order of these two entries matters: the check below reads the number of ends as the
        // second to last.
        shown.push_back(ends);
        shown.push_back(host.Renderer().TextureUpdates());
        return std::make_pair(shown, host.Audio()->Captured());
    };
    const auto quick = run(0, false);
    const auto slow = run(5, false);
    EXPECT_EQ(quick.first, slow.first);
    EXPECT_EQ(quick.second, slow.second);
    EXPECT_EQ(quick.first[quick.first.size() - 2], 1);  // one end
    // With pictures decoded the frames are the same again.
    EXPECT_EQ(run(0, true).first, quick.first);
}

TEST(VideoPlayer, AClipShownAtItsOwnFrameRateShowsEveryFrame) {
    // WebM keeps times in whole milliseconds: frame 2 of 30 per second starts at 0.067 s, a hair
    // after the display's 2/30 s. It is due all the same.
    Folder folder;
    WriteNumberedClip(folder.Path() / "Video/Numbers", {.Sound = false});
    Headless::HeadlessOptions options;
    options.Fps = 30;
    options.ContentDirectory = folder.Path();
    Headless::HeadlessHost host(options);
    auto& player = host.App().GetScenes().ActiveScene().CreateNode("Player").AddComponent<VideoPlayer>();
    player.SetClip(Resources::Load<VideoClip>("Video/Numbers"));
    player.Play();
    // The first frame after Play is 1/30 s into the clip.
    for (int frame = 1; frame < 60; ++frame) {
        // The loop stops at 59 because the 60th step would reach the clip's end at 2 s.
        host.Step();
        ASSERT_EQ(player.ShownFrame(), frame);
    }
    EXPECT_EQ(player.DroppedFrames(), 0);
}

// ---- the desktop's frame loop ----------------------------------------------------------------

TEST(VideoPlayer, OnTheDesktopNoFrameWaitsForTheDecoder) {
    // The fixture's application starts out deterministic, so the next line has to switch that off
    // before the player is created and its clip loaded.
    VideoApp video;
    video.App().GetResources().SetDeterministic(false);
    // Every decoding job starts half a second late: a frame that waited would show a picture.
    video.App().GetResources().Jobs().SetInjectedDelay(500);
    VideoPlayer& player = video.Player();
    player.Play();
    video.Step(3);
    // -1 means that no picture has been shown yet. The player still counts as playing, because its
    // clock does not depend on the decoder.
    EXPECT_EQ(player.ShownFrame(), -1);
    EXPECT_TRUE(player.IsPlaying());
    // Once pictures are there, the newest that is due shows.
    video.App().GetResources().Jobs().SetInjectedDelay(0);
    // The workers run in real time while the clock moves only by steps, so each round sleeps to
    // let them decode. The limit of 200 rounds, about 2 s of sleep, turns a stuck decoder into a
    // failure and not a hang.
    for (int i = 0; i < 200 && player.ShownFrame() < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        video.Step();
    }
    ASSERT_GE(player.ShownFrame(), 0);
    // A late picture may lag behind the clock, but one that is not due yet must not be shown.
    EXPECT_LE(player.ShownFrame(), player.Frame());
    EXPECT_EQ(ReadNumber(video.Renderer().Last), player.ShownFrame());
    // It catches up with the clock.
    for (int i = 0; i < 200 && player.ShownFrame() != player.Frame() && player.IsPlaying(); ++i) {
        // Each round gives the decoder 10 ms or more for 1/60 s of clip time. The clip may end
        // before the two frames meet, which is why the loop also stops when the player does.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        video.Step();
    }
    EXPECT_EQ(player.ShownFrame(), player.Frame());
    EXPECT_EQ(ReadNumber(video.Renderer().Last), player.ShownFrame());
}

// ---- broken files ----------------------------------------------------------------------------

TEST(VideoClip, BrokenFilesFailToLoadWithAClearReason) {
    VideoApp video;
    const fs::path good = video.Content() / ("Video/Numbers" + Ffmpeg::ChooseVideoFormat().Extension);
    const std::uintmax_t size = fs::file_size(good);
    const auto writeBroken = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before a load reads them.
        std::ofstream(video.Content() / ("Video/" + name + ".webm"), std::ios::binary) << bytes;
    };
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Keeps the first 60 % of the file. It has to be written before the loop below changes the
        // same bytes.
        writeBroken("Cut", bytes.substr(0, bytes.size() * 6 / 10));
        // Overwrites 3000 bytes from the middle on and keeps the length, so the file is whole in
        // size but wrong inside. The good clip has to be longer than 6000 bytes for the range to
        // fit.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) bytes[i] = static_cast<char>(i * 7);
        writeBroken("Damaged", bytes);
    }
    writeBroken("Text", "This is not a video at all, only a few words of text.\n");
    writeBroken("Empty", "");
    struct Case {
        const char* Path;
        const char* Reason;
    };
    for (const Case c : {Case{"Video/Cut", "cut off"}, Case{"Video/Damaged", "damaged"}, Case{"Video/Text", "not a video file"},
                         Case{"Video/Empty", "not a video file"}}) {
        SCOPED_TRACE(c.Path);
        // A new capture for each case, so that the one warning counted below belongs to this load.
        ScopedLogCapture log;
        EXPECT_EQ(Resources::Load<VideoClip>(c.Path), nullptr);
        // An assertion and not an expectation, because the next lines index the first warning.
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings()[0].find(c.Path), std::string::npos) << log.Warnings()[0];
        EXPECT_NE(log.Warnings()[0].find(c.Reason), std::string::npos) << log.Warnings()[0];
    }

    // The caller's fallback: a player left without a clip plays nothing and never ends.
    ScopedLogCapture log;
    // Uses a player of its own, since video.Player() would load the good clip.
    VideoPlayer& player = video.App().GetScenes().ActiveScene().CreateNode("Broken").AddComponent<VideoPlayer>();
    player.SetClip(Resources::Load<VideoClip>("Video/Cut"));
    int ends = 0;
    player.LoopPointReached += [&](VideoPlayer&) { ++ends; };
    player.Play();
    // Longer than the good clip's 2 s, so an end event counted from a default or leftover length
    // would have time to appear.
    video.Step(Fps * 3);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player.Length(), 0);
    // Looks at the last warning because the failed load above has logged one of its own before
    // Play does.
    EXPECT_NE(log.Warnings().back().find("no clip to play"), std::string::npos);
}

TEST(VideoClip, WithoutADecoderClipsDoNotLoad) {
    Folder folder;
    // The clip itself is good, so the failed load can come only from the decoder that is not set
    // in the services.
    WriteNumberedClip(folder.Path() / "Video/Numbers", {.Frames = 4, .Sound = false});
    EngineServices services;
    services.ContentDirectory = folder.Path();
    Application app(std::move(services));
    ScopedLogCapture log;
    EXPECT_EQ(Resources::Load<VideoClip>("Video/Numbers"), nullptr);
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("plays no video"), std::string::npos);
}
