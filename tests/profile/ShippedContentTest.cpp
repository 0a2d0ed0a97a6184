// Reads the content the build ships (the build's content folder) the way the game does: every
// chapter, every level's music, pictures and charts, and the tables and texts around them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "chart/ChartData.h"
#include "common/StringHelper.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioDecoder.h"
#include "profile/CatalogueIndex.h"
#include "profile/ChapterData.h"
#include "profile/LevelDataHelper.h"
#include "profile/NumericalConfigs.h"

namespace TOVAMI::Data {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(TOVAMI_BINARY_DIR) / "content";

// Reads a PNG's size from its header and checks the signature; enough to know the file is a
// picture of the expected size (the pixels are the desktop decoder's business).
struct PngSizeDecoder final : Engine::IImageDecoder {
    // Gives an image with a size but no pixels, so code under test may read Width and Height but
    // not picture data.
    std::optional<Engine::Image> Decode(std::span<const std::uint8_t> bytes) const override {
        static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13
        // of data and 4 of checksum. Width then starts at 8 + 4 + 4 = 16 and height at 20.
        if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return std::nullopt;
        const auto be32 = [&](std::size_t at) {
            // PNG numbers are big-endian: the bytes 0, 0, 7, 128 give 7 * 256 + 128 = 1920.
            return static_cast<int>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
        };
        Engine::Image image;
        image.Width = be32(16);
        image.Height = be32(20);
        return image;
    }
};

// Returns the bytes unchanged, whitespace and line ends included. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the engine on the built content and holds the parsed catalogue index, from which Chapters()
// finds what to load. The tests walk this content rather than fixed lists, so most new levels are
// checked without touching the tests.
class ShippedContent : public ::testing::Test {
protected:
    PngSizeDecoder decoder;
    std::unique_ptr<Engine::Application> app;
    CatalogueIndex index;

    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so without built
        // content there is one clear message instead of a parse error. TearDown still runs, with
        // an application that may be null.
        ASSERT_TRUE(fs::exists(kContent / "DataAssets/CatalogueIndex.json")) << "build the content target first";
        Engine::EngineServices services;
        services.ContentDirectory = kContent;
        services.ImageDecoder = &decoder;
        app = std::make_unique<Engine::Application>(std::move(services));
        index = CatalogueIndex::FromJson(nlohmann::ordered_json::parse(ReadText(kContent / "DataAssets/CatalogueIndex.json")));
    }
    void TearDown() override { app.reset(); }

    // Loads the chapters named in the index, in the index's order. A chapter that fails to load is
    // reported and left out, so the caller still checks the others.
    std::vector<ChapterData> Chapters() const {
        std::vector<ChapterData> chapters;
        for (const auto& [id, name] : index.AllChaptersName) {
            const auto asset = ChapterDataObject::Load(id);
            if (!asset) {
                // The ASSERT macros return without a value and so cannot be used in this function,
                // hence the explicit failure and continue.
                ADD_FAILURE() << "missing chapter asset " << id;
                continue;
            }
            chapters.push_back(asset->CurrentData());
        }
        return chapters;
    }
};

TEST_F(ShippedContent, IndexMatchesTheAssetsAndTheChaptersAreComplete) {
    // The stored build index is passed in, so it cannot itself cause a difference. What remains to
    // compare is what the content folder yields now against what was written.
    const CatalogueIndex rebuilt = CatalogueIndex::Build(kContent, index.buildIndex);
    EXPECT_EQ(rebuilt.ToJson(), index.ToJson());
    for (const char* id : {"Beginner", "Prelude", "Chapter1", "Chapter2"}) EXPECT_EQ(index.AllChaptersName.count(id), 1u) << id;

    // These are gathered over all chapters: one chapter with the feature is enough to set each
    // flag.
    bool locked = false, pack = false, tutorial = false;
    std::size_t levels = 0;
    for (const ChapterData& chapter : Chapters()) {
        SCOPED_TRACE(chapter.identifier);
        EXPECT_GE(chapter.levelData.size(), 3u);
        EXPECT_LE(chapter.levelData.size(), 5u);
        levels += chapter.levelData.size();
        if (chapter.hasDlc) {
            pack = true;
            EXPECT_TRUE(ChapterDataObject::Load(chapter.dlcIdentifier)) << "companion " << chapter.dlcIdentifier;
        }
        std::set<LogicType> kinds;
        for (const auto& logic : chapter.unlockLogics.logics) kinds.insert(logic.logic);
        // The set is made anew for each chapter, so both conditions must stand in the same
        // chapter. One chapter with a reached condition and another with a cost do not count.
        if (kinds.count(LogicType::NumericalReached) && kinds.count(LogicType::NumericalCost)) locked = true;
        for (const auto& level : chapter.levelData) {
            EXPECT_EQ(level->PathFather, chapter.identifier);
            // A level that the index lacks makes at() throw, which fails the test. The rating text
            // is formed by the index's own function, so both sides are written alike.
            EXPECT_EQ(index.AllLevelsDiff.at(level->identifier), CatalogueIndex::DifficultyText(level->levelDifficulty));
            if (level->identifier.rfind("Tutorial", 0) == 0) tutorial = true;
        }
    }
    EXPECT_TRUE(locked) << "a chapter unlocked by a reached and a cost condition";
    EXPECT_TRUE(pack) << "a chapter with a pack";
    EXPECT_TRUE(tutorial);
    // An index entry that no chapter holds makes the right side larger, and a level listed by two
    // chapters makes the left side larger.
    EXPECT_EQ(levels, index.AllLevelsDiff.size());
    EXPECT_GE(levels, 30u);
}

// Notes per second of a chart: its real notes over the time from the first hit to the last.
float NotesPerSecond(const ChartData& chart) {
    std::vector<float> hits;
    for (const auto& track : *chart.Tracks)
        for (const auto& note : *track.Notes)
            if (!note.IsFake()) hits.push_back(note.HitTime);
    // Without hits minmax_element returns the end iterator twice, which must not be dereferenced
    // below.
    if (hits.empty()) return 0;
    const auto [first, last] = std::minmax_element(hits.begin(), hits.end());
    // The span counts as at least one second, which avoids dividing by zero for a single note and
    // keeps short bursts from looking extreme: 5 notes within half a second rate 5, not 10. A
    // chart of 101 notes between 2 s and 22 s rates 101 / 20 = 5.05.
    return static_cast<float>(hits.size()) / std::max(1.0f, *last - *first);
}

// Takes a copy because it sorts. For an even count it returns the upper of the two middle values,
// so 1, 2, 3, 4 gives 3, and no values give 0.
float Median(std::vector<float> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

TEST_F(ShippedContent, EasyChartsWelcomeAndTheHardOnesAreHard) {
    std::map<LevelHarder, std::vector<float>> rates;
    bool tempoChange = false;
    for (const ChapterData& chapter : Chapters()) {
        for (const auto& level : chapter.levelData)
            for (const LevelHarder harder : {LevelHarder::Easy, LevelHarder::Parallel, LevelHarder::Rhythm, LevelHarder::Havoc, LevelHarder::Error}) {
                // levelHarder is a set of flags, and a difficulty the level does not offer adds
                // nothing to the rates.
                if (!HasAll(level->levelHarder, harder)) continue;
                const auto chart = LevelDataHelper::LoadChart(*level, harder);
                ASSERT_TRUE(chart) << level->identifier;
                rates[harder].push_back(NotesPerSecond(*chart));
                tempoChange |= chart->BpmGroups->size() > 1;
            }
        // Every chapter ends on a level with an Error chart worth its name.
        ASSERT_FALSE(chapter.levelData.empty());
        const auto& last = chapter.levelData.back();
        SCOPED_TRACE(chapter.identifier + " ends with " + last->identifier);
        ASSERT_TRUE(HasAll(last->levelHarder, LevelHarder::Error));
        // Loaded again for the chapter's last level because the Error charts are held to a minimum
        // one by one, while Easy, Parallel and Havoc are judged by their median over all levels.
        const auto chart = LevelDataHelper::LoadChart(*last, LevelHarder::Error);
        ASSERT_TRUE(chart);
        EXPECT_GE(NotesPerSecond(*chart), 7.0f);
    }
    // The median lets single levels be denser or sparser than their difficulty usually is without
    // failing the test.
    EXPECT_LE(Median(rates[LevelHarder::Easy]), 1.5f);
    EXPECT_LE(Median(rates[LevelHarder::Parallel]), 2.5f);
    EXPECT_GE(Median(rates[LevelHarder::Havoc]), 5.0f);
    EXPECT_TRUE(tempoChange);
}

TEST_F(ShippedContent, EveryLevelLoadsItsMusicPicturesAndChartsWithoutALogLine) {
    for (const ChapterData& chapter : Chapters()) {
        for (const auto& level : chapter.levelData) {
            SCOPED_TRACE(level->PathBase());
            // Made anew for each level, so the entries checked at the end of the loop body belong
            // to this level's loads.
            Engine::ScopedLogCapture capture;
            const auto music = LevelDataHelper::LoadMusicClipImmediate(*level);
            ASSERT_TRUE(music);
            EXPECT_GE(music->Length(), 60.0f);
            EXPECT_LE(music->Length(), 150.0f);
            // The preview must be a real stretch, start before end, and must end within the music
            // that was just loaded.
            EXPECT_LT(level->previewTime[0], level->previewTime[1]);
            EXPECT_LE(level->previewTime[1], music->Length());

            const auto illustration = LevelDataHelper::LoadIllustration(*level);
            ASSERT_TRUE(illustration);
            EXPECT_EQ(illustration->Width(), 1920);  // not the placeholder
            EXPECT_EQ(illustration->Height(), 1080);
            const auto mini = LevelDataHelper::LoadIllustrationMini(*level);
            ASSERT_TRUE(mini);
            EXPECT_LT(mini->Width(), illustration->Width());
            // Checks for 16:9 in whole numbers, so no rounding can hide a wrong size: 320 x 180
            // gives 2880 on both sides.
            EXPECT_EQ(mini->Width() * 9, mini->Height() * 16);

            // LoadChart hands back the chart loaded before when a file is missing, so a non-null
            // result does not prove that this difficulty has its own. Comparing with the previous
            // pointer does, and holding that chart here keeps its address from being reused by the
            // next one.
            std::shared_ptr<ChartData> previous;
            int previousNotes = 0;
            for (const LevelHarder harder : {LevelHarder::Easy, LevelHarder::Parallel, LevelHarder::Rhythm, LevelHarder::Havoc, LevelHarder::Error}) {
                if (!HasAll(level->levelHarder, harder)) {
                    // The reverse check: a chart file for a difficulty the level does not declare
                    // would be shipped but never offered. ChartPath gives the path without its
                    // extension, so it is added here.
                    EXPECT_FALSE(fs::exists(kContent / (LevelDataHelper::ChartPath(*level, harder) + ".txt")));
                    continue;
                }
                SCOPED_TRACE(LevelDataHelper::Abbr(harder));
                const auto chart = LevelDataHelper::LoadChart(*level, harder);
                ASSERT_TRUE(chart);
                ASSERT_NE(chart, previous);
                previous = chart;
                float lastEnd = 0;
                int real = 0;
                for (const auto& track : *chart->Tracks)
                    for (const auto& note : *track.Notes) {
                        // A held note ends at HitTime + HoldTime, so a hold can end later than a
                        // note hit after it. Fake notes count for the end of the chart but not for
                        // the number of notes.
                        lastEnd = std::max(lastEnd, note.HitTime + note.HoldTime);
                        if (!note.IsFake()) ++real;
                    }
                EXPECT_EQ(real, chart->NoteCount) << "the declared note count is not the real notes";
                EXPECT_GT(real, previousNotes) << "each difficulty is denser than the one before";
                // Difficulties that are not offered are skipped without touching this value, so a
                // chart is compared with the next easier one the level really has.
                previousNotes = real;
                // A content error: the play ends with the music, and notes after it could not be played.
                EXPECT_LT(lastEnd, music->Length() - 1.0f) << "the chart runs past the end of its music";
            }
            // One rating is expected for each flag set: a level with 1 | 2 | 4 = 7 needs three.
            // The cast is needed because std::popcount accepts unsigned types alone.
            const std::size_t offered = static_cast<std::size_t>(std::popcount(static_cast<unsigned>(ToInt(level->levelHarder))));
            EXPECT_EQ(level->levelDifficulty.size(), offered);
            // The ratings follow the order of the flags, so a harder chart may be rated the same
            // as an easier one but not lower.
            EXPECT_TRUE(std::is_sorted(level->levelDifficulty.begin(), level->levelDifficulty.end()));
            // front() is evaluated when the check fails, and then there is an entry, so it is not
            // called on an empty list.
            EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().Text;
        }
    }
}

TEST_F(ShippedContent, ChartsCoverTheFormatsAndFeatures) {
    // Each flag records that a feature was seen in some chart. They are joined with |= over all
    // the content and checked once at the end, so no single chart has to have everything.
    bool encrypted = false, legacy = false, fake = false, silent = false, dflick = false, hold = false, camera = false, custom = false;
    bool movementBinding = false, judgementBinding = false, speedChange = false, turning = false, scaling = false, fading = false;
    std::set<NoteType> kinds;
    for (const ChapterData& chapter : Chapters())
        for (const auto& level : chapter.levelData)
            for (const LevelHarder harder : {LevelHarder::Easy, LevelHarder::Parallel, LevelHarder::Rhythm, LevelHarder::Havoc, LevelHarder::Error}) {
                if (!HasAll(level->levelHarder, harder)) continue;
                // The file is also read raw, because the loaded chart no longer shows in which
                // format it was stored.
                const std::string text = ReadText(kContent / (LevelDataHelper::ChartPath(*level, harder) + ".txt"));
                // Text that starts with neither of the two readable headers is counted as
                // encrypted. The load below then proves that it can be read.
                encrypted |= text.rfind("#_", 0) != 0 && text.rfind("ver,", 0) != 0;
                legacy |= text.rfind("ver,", 0) == 0;
                const auto chart = LevelDataHelper::LoadChart(*level, harder);
                ASSERT_TRUE(chart);
                for (const auto& track : *chart->Tracks) {
                    movementBinding |= track.BindingMovementIndex >= 0;
                    judgementBinding |= track.BindingJudgementIndex >= 0;
                    for (const auto& note : *track.Notes) {
                        kinds.insert(note.Type);
                        fake |= note.IsFake();
                        // Fake notes are left out, so the flag needs a real note without a hit
                        // sound.
                        silent |= note.IsNoHitSound() && !note.IsFake();
                        dflick |= note.IsDFlick();
                        hold |= note.IsHold();
                    }
                    for (const auto& layer : *track.EventLayers) {
                        // Both the pointer and the list it points to may be null. An event whose
                        // value stays the same does not count, so a track that merely states a
                        // constant speed does not pass for a speed change.
                        const auto changes = [](const EventList* list) {
                            if (!list || !*list) return false;
                            return std::any_of((*list)->begin(), (*list)->end(), [](const TrackEvent& e) { return e.StartValue != e.EndValue; });
                        };
                        speedChange |= changes(layer.GetEventByIndex(8));
                        // Either of two event kinds will do here, while the other three flags rest
                        // on one kind each.
                        turning |= changes(layer.GetEventByIndex(5)) || changes(layer.GetEventByIndex(4));
                        scaling |= changes(layer.GetEventByIndex(6));
                        fading |= changes(layer.GetEventByIndex(7));
                        // Custom easing can appear on any of the twelve kinds, so all are
                        // searched. An index of 0 or more refers to a custom easing, and a
                        // negative one means none.
                        for (int kind = 0; kind < 12; ++kind)
                            if (const auto* list = layer.GetEventByIndex(kind); list && *list)
                                for (const auto& e : **list) custom |= e.CustomEasingIndex >= 0;
                    }
                }
                // For the camera one event of any of the seven kinds is enough, whether or not its
                // value changes.
                for (int kind = 0; kind < 7; ++kind)
                    if (const auto* list = chart->Camera.GetEventByIndex(kind); list && *list) camera |= !(*list)->empty();
            }
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_TRUE(encrypted);
    EXPECT_TRUE(legacy);
    EXPECT_TRUE(fake);
    EXPECT_TRUE(silent);
    EXPECT_TRUE(dflick && hold);
    EXPECT_TRUE(camera);
    EXPECT_TRUE(custom);
    EXPECT_TRUE(movementBinding && judgementBinding);
    EXPECT_TRUE(speedChange && turning && scaling && fading);
}

TEST_F(ShippedContent, TablesSoundsAndTexts) {
    const auto configs = NumericalConfigsObject::FromJson(nlohmann::ordered_json::parse(ReadText(kContent / "DataAssets/GlobalNumericalConfigs.json")));
    float highest = 0;
    for (const auto& [id, text] : index.AllLevelsDiff)
        for (const auto& piece : Utils::Tools::StringHelper::FastSplit(text, ",", false)) highest = std::max(highest, std::stof(piece));
    // The table is indexed by the rating rounded down, so it must reach past the highest: a top
    // rating of 13.9 is cut to 13 and needs 14 entries, 0 to 13. With fewer, rewarding that level
    // throws out_of_range.
    EXPECT_GT(configs.resultRewardConfig.prismRewardsList.size(), static_cast<std::size_t>(highest));
    // Both tables are indexed by the result level, so they must have the same eight entries.
    EXPECT_EQ(configs.resultRewardConfig.prismRewardsRate.size(), 8u);
    EXPECT_EQ(configs.resultRewardConfig.expRewardsList.size(), 8u);
    ASSERT_FALSE(configs.mirrorLevelConfig.empty());
    // The first mirror level has to begin at 0, so that a profile without Exp already has a level.
    EXPECT_EQ(configs.mirrorLevelConfig.front().expBegin, 0);

    for (const std::string set : {"Default", "Annular", "Crystal", "Wood"})
        for (const std::string type : {"Click", "Drag", "Flick"})
            EXPECT_TRUE(Engine::Resources::Load<Engine::Audio::AudioClip>("Sounds/HitSounds/NoteSFX_" + type + "_" + set)) << type << set;
    for (const char* music : {"Sounds/Music/Menu", "Sounds/Music/Pause", "Sounds/Music/Result_0", "Sounds/Music/Result_1",
                              "Sounds/Music/Result_2", "Sounds/Music/Result_3"})
        EXPECT_TRUE(Engine::Resources::Load<Engine::Audio::AudioClip>(music)) << music;

    // The calibration beats: the loudest moment of each two-second window is right on 1, 3, 5, 7 s.
    const auto clip = Engine::Resources::Load<Engine::Audio::AudioClip>("Sounds/Calibration");
    ASSERT_TRUE(clip);
    clip->WaitComplete();  // decoding goes on after the load; the samples are read here
    for (const int beat : {1, 3, 5, 7}) {
        // Frames of a window one second to each side of the beat: for beat 3 at 48000 Hz, 96000 up
        // to but not including 192000. The four windows join without gaps from 0 to 8 s.
        const std::int64_t from = (beat - 1) * clip->Frequency(), to = (beat + 1) * clip->Frequency();
        std::int64_t loudest = from;
        // Samples of two channels alternate, so 2 * i is the first channel of frame i. The strict
        // comparison keeps the earliest of equally loud frames, which is where the beat starts.
        for (std::int64_t i = from; i < to; ++i)
            if (std::abs(clip->Data()[2 * i]) > std::abs(clip->Data()[2 * loudest])) loudest = i;
        // The allowance of 0.01 s is 480 frames at 48000 Hz.
        EXPECT_NEAR(static_cast<double>(loudest) / clip->Frequency(), beat, 0.01);
    }

    // LoadIllustration falls back to this picture when a level has none, so it has to be in the
    // content itself.
    EXPECT_TRUE(Engine::Resources::Load<Engine::Texture>(LevelDataHelper::PlaceholderIllustration));
    const auto privacy = Engine::Resources::Load<Engine::TextAsset>("User/PrivacyCN");
    ASSERT_TRUE(privacy);
    EXPECT_GT(privacy->Text().size(), 200u);
    for (const char* language : {"zh_cn", "zh_tw", "en", "jp"}) {
        SCOPED_TRACE(language);
        const auto tips = Engine::Resources::Load<Engine::TextAsset>(std::string("Languages/Tips/") + language);
        ASSERT_TRUE(tips);
        const auto lines = Utils::Tools::StringHelper::FastSplit(tips->Text(), "\n", true);
        // Two lines are counted as one tip, so each language needs at least ten lines.
        EXPECT_GE(lines.size() / 2, 5u);
        // Captions: "text:start:end" entries, all readable.
        const auto captions = Engine::Resources::Load<Engine::TextAsset>(std::string("Levels/Beginner/Tutorial/Captions_") + language);
        ASSERT_TRUE(captions);
        int readable = 0;
        for (const auto& entry : Utils::Tools::StringHelper::FastSplit(captions->Text(), ";", true)) {
            // Splitting at ";" can leave a piece of mere whitespace, such as the line end after
            // the last entry. It is not a caption and would fail the field count below.
            if (entry.find_first_not_of(" \r\n\t") == std::string::npos) continue;
            const auto fields = Utils::Tools::StringHelper::FastSplit(entry, ":", false);
            // Must stop the test when it fails, since fields 1 and 2 are read next.
            ASSERT_GE(fields.size(), 3u) << entry;
            EXPECT_LT(std::stof(fields[1]), std::stof(fields[2]));
            ++readable;
        }
        // The same exact number for each language, so a caption that one translation lacks is
        // noticed.
        EXPECT_EQ(readable, 6);
    }
    for (const char* skin : {"Skins/Default/Note_Click", "Skins/Default/Note_Flick_HL", "Skins/Default/Track_Body", "Skins/Default/BG_0"})
        EXPECT_TRUE(Engine::Resources::Load<Engine::Texture>(skin)) << skin;
    // A chapter card for every chapter and the loading screens' backgrounds, full size.
    for (const auto& [id, name] : index.AllChaptersName)
        EXPECT_TRUE(Engine::Resources::Load<Engine::Texture>("Levels/[ INFO ]/Illustrations/" + id)) << id;
    // Asserted with the number in the message, because the width is read from the texture right
    // after.
    for (int i = 0; i < 4; ++i) {
        const auto background = Engine::Resources::Load<Engine::Texture>("Textures/Loading/BG_" + std::to_string(i));
        ASSERT_TRUE(background) << i;
        EXPECT_EQ(background->Width(), 1920);
    }
}

}  // namespace
}  // namespace TOVAMI::Data
