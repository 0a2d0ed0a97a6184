/*
 * Turns the program options into one running play and catches the moment it ends. Start installs
 * the game, resolves a level from a package folder or the catalogue, hands it over and loads the
 * game scene. The end comes back through the static LevelManager::SceneRequest, which holds a
 * pointer to this object; the object must therefore stay alive while the play runs, and its
 * destructor clears the hook.
 */
#include "app/GameLaunch.h"

#include <cstdio>

#include "app/GameStartup.h"
#include "common/NumberText.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlaySession.h"
#include "gameplay/ResultManager.h"
#include "gameplay/TestPlayLevel.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/LevelDataHelper.h"
#include "common/SceneDatabase.h"

namespace TOVAMI::App {

using Gameplay::Managers::LevelManager;

namespace {

// Returns the exit code itself, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tovami: %s\n", message.c_str());
    return 2;
}

}  // namespace

GameLaunch::~GameLaunch() {
    // The request names this object; a later scene must not call into it.
    LevelManager::SceneRequest = nullptr;
}

std::string GameLaunch::FormatRecord(const Gameplay::ScoreRecord& record) {
    // The conversions below are called on this copy and not on the caller's const record.
    Gameplay::ScoreRecord copy = record;
    const std::int32_t maxCombo = copy.ToCombo(true);
    std::string line = "{\"Score\":" + std::to_string(copy.ToFixedScore());
    line += ",\"Precise\":" + std::to_string(static_cast<std::int32_t>(copy.Precise));
    line += ",\"Great\":" + std::to_string(static_cast<std::int32_t>(copy.Great));
    line += ",\"Blur\":" + std::to_string(static_cast<std::int32_t>(copy.Blur));
    line += ",\"Miss\":" + std::to_string(static_cast<std::int32_t>(copy.Miss));
    line += ",\"MaxCombo\":" + std::to_string(maxCombo);
    line += ",\"Accuracy\":" + Utils::FormatFloat(copy.ToAccuracy());
    line += ",\"NoteCount\":" + std::to_string(static_cast<std::int32_t>(copy.NoteCount));
    line += ",\"ResultLevel\":\"" + std::string(Gameplay::ToString(copy.ToResultLevel())) + "\"";
    line += ",\"ComboState\":\"" + std::string(Gameplay::ToString(copy.ToComboState())) + "\"}";
    return line;
}

// Needs the game manager that InstallGame creates, or it returns null. Chapters are loaded one
// after another until the identifier matches, so the first match wins; a chapter that cannot be
// loaded is passed over and the search goes on.
std::shared_ptr<Data::LevelData> GameLaunch::FindLevel(std::string_view identifier) {
    const Global::GameManager* manager = Global::GameManager::Instance();
    if (!manager) return nullptr;
    for (const auto& [chapter, name] : manager->AllChaptersName) {
        const std::shared_ptr<Data::ChapterDataObject> asset = Data::ChapterDataObject::Load(chapter);
        if (!asset) continue;
        for (const auto& level : asset->levelDataObjects)
            if (level && level->levelData && level->levelData->identifier == identifier) return level->CurrentData();
    }
    return nullptr;
}

int GameLaunch::Start(Engine::Application& app, const ProgramOptions& options) {
    InstallGame(app);

    std::shared_ptr<Data::LevelData> level;
    // A package folder takes precedence over a level. A level without a difficulty, or the
    // reverse, falls through to the last branch and fails.
    if (options.PlayFolder) {
        std::string problem;
        level = Gameplay::TestPlayLevel::Build(*options.PlayFolder, &problem);
        if (!level) return Fail("cannot test-play: " + problem);
        LevelManager::SetSceneToDo(Global::SceneDatabase::Testplay);
    } else if (options.Level && options.Difficulty) {
        level = FindLevel(*options.Level);
        if (!level) return Fail("unknown level '" + *options.Level + "'");
        const Data::LevelHarder harder = *options.Difficulty;
        const std::string abbreviation(Data::LevelDataHelper::Abbr(harder));
        if (!Data::HasAll(level->levelHarder, harder))
            return Fail("level '" + *options.Level + "' has no difficulty " + abbreviation);
        // The difficulty is set and any chart left from earlier use is dropped before the new
        // chart is loaded.
        level->UsingLevelHarder = harder;
        level->UsingChart = nullptr;
        if (!Data::LevelDataHelper::LoadChart(*level, harder))
            return Fail("the " + abbreviation + " chart of level '" + *options.Level + "' cannot be read");
        // Missing music only warns, while a missing chart ends the start: the play can run silent
        // but not without notes.
        if (!Data::LevelDataHelper::LoadMusicClipImmediate(*level))
            Engine::Log::Warning("Level " + *options.Level + " has no music; it plays silent");
    } else {
        return Fail("nothing to play");
    }

    // The hand-off and the hook below are both in place before the scene load is requested.
    Gameplay::PlayHandOff::RequestPlay(level);
    LevelManager::SceneRequest = [this, &app](const Global::SceneName& scene) {
        // Only the first request counts; later ones cannot replace the record or quit again. A
        // request for any scene other than Result also quits, but leaves no record.
        if (finished_) return;
        finished_ = true;
        if (scene == Global::SceneDatabase::Result) {
            const auto record = Gameplay::Managers::ResultManager::ScoreRecord();
            if (record) recordLine_ = FormatRecord(*record);
        }
        app.Quit();
    };
    app.GetScenes().LoadScene(Global::SceneDatabase::Gameplay.Name);
    return 0;
}

}  // namespace TOVAMI::App
