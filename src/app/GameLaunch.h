#pragma once
// Composition of a play without the menus: the settings, the game manager with the catalogue
// index, the level (a catalogue level at one difficulty, or a test-play package), its chart and
// music, the game scene, and how the play leaves it. Until the result screen exists, reaching the
// result ends the run with the record as one JSON line.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "engine/Application.h"
#include "common/ScoreRecord.h"
#include "profile/LevelData.h"

namespace TOVAMI::App {

class GameLaunch {
public:
    GameLaunch() = default;
    ~GameLaunch();
    GameLaunch(const GameLaunch&) = delete;
    GameLaunch& operator=(const GameLaunch&) = delete;

    // Prepares the play that `options` ask for in `app` and loads the game scene. Returns 0, or 2
    // after a message on standard error (unknown level, difficulty not offered, unreadable chart,
    // package without chart or music). Call once, with `app` current.
    int Start(Engine::Application& app, const ProgramOptions& options);

    // The play asked to leave its scene (the application was asked to quit then).
    bool Finished() const { return finished_; }
    // The record's JSON line when the play reached its result; none after a back or before the end.
    const std::optional<std::string>& RecordLine() const { return recordLine_; }

    // {"Score":…,"Precise":…,"Great":…,"Blur":…,"Miss":…,"MaxCombo":…,"Accuracy":…,
    //  "NoteCount":…,"ResultLevel":"…","ComboState":"…"}
    static std::string FormatRecord(const Gameplay::ScoreRecord& record);
    // A catalogue level by identifier, through the game manager's chapter index and each chapter's
    // level assets; null when no chapter lists it.
    static std::shared_ptr<Data::LevelData> FindLevel(std::string_view identifier);

private:
    bool finished_ = false;
    std::optional<std::string> recordLine_;
};

}  // namespace TOVAMI::App
