/*
 * Runs the game or a demo without a window, stepping a host frame by frame until a frame limit, a
 * quit request or the end of a journey. RunHeadless puts a log sink on standard output around the
 * whole run and picks the path: an empty demo name means the game. The game path chains its input
 * sources while the host is being built, then starts Home, a journey or a single play. Exit codes
 * are 0 for success, 2 for a run that could not start and 1 for a recording that could not be
 * saved.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Demos.h"
#include "app/GameLaunch.h"
#include "app/GameStartup.h"
#include "app/Program.h"
#include "engine/DataFolder.h"
#include "engine/InputRecorder.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "gameplay/BotPlayer.h"

namespace TOVAMI::App {

namespace {
// Log lines on standard output, in the order they are made: the run's record.
class StdoutLogSink final : public Engine::LogSink {
public:
    // A string_view need not end in a null character, so each length is passed as the precision,
    // which printf expects as an int.
    void Write(Engine::LogLevel level, std::string_view text) override {
        const std::string_view name = Engine::ToString(level);
        std::fprintf(stdout, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
                     text.data());
    }
};
}  // namespace

// The first hit wins: the option, then a non-empty environment variable, then a search starting
// from the program's place. If all fail, the relative path "content" is returned without a check
// that it exists.
std::filesystem::path ResolveContentDirectory(const ProgramOptions& options, const std::filesystem::path& executable) {
    if (options.ContentDir) return *options.ContentDir;
    if (const char* env = std::getenv("TOVAMI_CONTENT_DIR"); env && *env) return std::filesystem::u8path(env);
    const auto isFolder = [](const std::filesystem::path& candidate) {
        // The error_code overload reports an unreadable candidate as false instead of throwing, so
        // the search can go on.
        std::error_code ec;
        return std::filesystem::is_directory(candidate, ec);
    };
    const std::filesystem::path found =
        Engine::DataFolder::FindAboveProgram(executable, {"content", "share/tovami/content"}, isFolder);
    return found.empty() ? std::filesystem::path("content") : found;
}

namespace {

// Frames a play may take without --frames before the run gives up (an hour of virtual time).
constexpr long long PlaySafetySeconds = 3600;

// The input script could not be read: reported before the application starts.
class ScriptUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the play's application reads: the scripted input, then the scripted player (--bot), then
// the recorder (--record-input), each reading the one before.
class PlayInput final : public Engine::IInputSource {
public:
    // Each stage is given the current front and then becomes the front itself. With both options
    // the recorder reads the bot and the bot reads the script, so the recording also holds what
    // the bot did.
    PlayInput(const ProgramOptions& options, Engine::IInputSource& scripted) : front_(&scripted) {
        if (options.Bot) front_ = &bot_.emplace(*options.Bot, front_);
        if (options.RecordInput) front_ = &recorder_.emplace(*front_);
    }
    void Poll(double realtime, Engine::InputEvents& into) override { front_->Poll(realtime, into); }
    // Null without --record-input.
    Engine::InputRecorder* Recorder() { return recorder_ ? &*recorder_ : nullptr; }

private:
    std::optional<Gameplay::BotPlayer> bot_;
    std::optional<Engine::InputRecorder> recorder_;
    // May point into the optionals above, so a copied or moved object would still refer to the old
    // one; the host gets it through a unique_ptr and it stays in place.
    Engine::IInputSource* front_;
};

// The game on the virtual clock: its Home screen, or a play of the level asked for.
int RunHeadlessGame(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    int code = 0;
    std::optional<std::string> recordLine;
    const int fps = options.Fps;
    // Only observes: the host receives the object, so this pointer is used inside the host's block
    // and not after it.
    PlayInput* input = nullptr;
    Engine::Headless::HeadlessOptions hostOptions;
    hostOptions.Fps = fps;
    hostOptions.ContentDirectory = contentDirectory;
    hostOptions.InputFront = [&](Engine::Headless::ScriptedInput& scripted) {
        // Loaded before the application exists, so a bad script stops the run before it logs.
        if (options.InputScript) {
            try {
                scripted.LoadFile(*options.InputScript);
            } catch (const std::exception& e) {
                throw ScriptUnreadable(e.what());
            }
        }
        auto front = std::make_unique<PlayInput>(options, scripted);
        input = front.get();
        return front;
    };
    {
        // An optional lets the construction sit inside the try while the host lives on after it.
        // The input factory's ScriptUnreadable is caught here; other exceptions go on to the
        // caller.
        std::optional<Engine::Headless::HeadlessHost> host;
        try {
            host.emplace(std::move(hostOptions));
        } catch (const ScriptUnreadable& e) {
            std::fprintf(stderr, "tovami: input script: %s\n", e.what());
            return 2;
        }
        Engine::Application& app = host->App();
        // Declared after the host and so destroyed before it, which clears the scene hook while
        // the application still exists.
        GameLaunch launch;
        // A journey from Home ends a second after it is back there, unless --frames says otherwise.
        std::optional<long long> backHome;
        // A journey needs both the level and the difficulty to be set. Its callback stores a
        // deadline fps frames ahead, which is one virtual second.
        if (options.FromHome)
            code = PlayFromHome(app, *options.Level, *options.Difficulty, [&] { backHome = host->Frame() + fps; });
        else if (options.PlaysLevel())
            code = launch.Start(app, options);
        else
            StartAtHome(app);
        if (code == 0) {
            Engine::Log::Info(std::string(options.PlaysLevel() ? "headless play: " : "headless game: ") + std::to_string(fps) +
                              " fps");
            // For a play at 60 fps the default limit is 3600 * 60 = 216000 frames. An explicit
            // --frames replaces either default.
            const long long frames =
                options.Frames.value_or(options.PlaysLevel() ? PlaySafetySeconds * fps : DefaultHeadlessFrames);
            // At 60 fps, a return to Home at frame 900 ends the run at frame 960. With --frames
            // given this test stays false and the frame count decides.
            const auto journeyDone = [&] { return backHome && !options.Frames && host->Frame() >= *backHome; };
            while (host->Frame() < frames && !app.QuitRequested() && !journeyDone()) {
                host->Step();
                if (options.LogEvery > 0 && host->Frame() % options.LogEvery == 0)
                    Engine::Log::Info("frame " + std::to_string(host->Frame()) + ": " +
                                      std::to_string(host->Renderer().LastFrame().size()) + " draws");
            }
            Engine::Log::Info("stopped after " + std::to_string(host->Frame()) + " frames");
            // Copied out because `launch` ends with this block, while the line is printed after
            // the host's own shutdown output.
            recordLine = launch.RecordLine();
        }
        // Saved only after a run that started properly. A failed save changes the exit code but
        // does not hold back the play's record.
        if (input->Recorder() && code == 0) {
            try {
                input->Recorder()->Save(*options.RecordInput);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tovami: record input: %s\n", e.what());
                code = 1;
            }
        }
    }
    std::fflush(stdout);
    // The record is the run's last line.
    if (recordLine) std::printf("%s\n", recordLine->c_str());
    return code;
}

}  // namespace

int RunHeadless(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    if (options.Demo.empty()) {
        const auto sink = std::make_shared<StdoutLogSink>();
        Engine::Log::AddSink(sink);
        const int code = RunHeadlessGame(options, contentDirectory);
        Engine::Log::RemoveSink(sink);
        std::fflush(stdout);
        return code;
    }
    // Added before the host is built and removed after it is destroyed, so log lines from its
    // construction and shutdown are written too.
    const auto sink = std::make_shared<StdoutLogSink>();
    Engine::Log::AddSink(sink);
    int code = 0;
    {
        Engine::Headless::HeadlessOptions hostOptions;
        hostOptions.Fps = options.Fps;
        hostOptions.ContentDirectory = contentDirectory;
        Engine::Headless::HeadlessHost host(std::move(hostOptions));
        Engine::Application& app = host.App();

        const std::string& demo = options.Demo;
        // An empty scene name means that the demo is unknown.
        const std::string scene = RegisterDemo(app.GetScenes(), demo, {options.LogEvery});
        if (scene.empty()) {
            std::fprintf(stderr, "tovami: unknown demo '%s'\n", demo.c_str());
            code = 2;
        } else {
            try {
                // Here the script is read once the host exists, unlike in the game path; an
                // unreadable one still ends the run with 2 before the scene is loaded.
                if (options.InputScript) host.Input().LoadFile(*options.InputScript);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tovami: input script: %s\n", e.what());
                code = 2;
            }
        }
        if (code == 0) {
            Engine::Log::Info("headless run: " + std::to_string(options.Fps) + " fps, demo " + demo);
            app.GetScenes().LoadScene(scene);
            const long long frames = options.Frames.value_or(DefaultHeadlessFrames);
            long long frame = 0;
            while (frame < frames && !app.QuitRequested()) {
                host.Step();
                ++frame;
                // The counter has already gone up, so an interval of 10 logs after steps 10, 20
                // and so on; zero or less logs none.
                if (options.LogEvery > 0 && frame % options.LogEvery == 0)
                    Engine::Log::Info("frame " + std::to_string(frame) + ": " +
                                      std::to_string(host.Renderer().LastFrame().size()) + " draws");
            }
            Engine::Log::Info("stopped after " + std::to_string(frame) + " frames");
        }
    }
    std::fflush(stdout);
    Engine::Log::RemoveSink(sink);
    return code;
}

}  // namespace TOVAMI::App
