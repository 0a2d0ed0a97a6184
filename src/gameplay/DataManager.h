#pragma once
// Per-note-type vibration strengths from the content's vibration table, built once per run.

#include <map>

#include <nlohmann/json.hpp>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "gameplay/HitFeedback.h"

namespace TOVAMI::Gameplay::Managers {

class DataManager final : public Utils::Singleton::SceneSingleton<DataManager> {
public:
    inline static std::map<Data::NoteType, HapticVolume> JudgeNoteHapticVolumes;

    // Fills the table from "DataAssets/VibrationData" unless it is filled already. Throws when the
    // asset is missing or malformed, or a note type has no entry (a content error); the table then
    // stays empty.
    static void LoadVibrationTable();
    // The table of a vibration asset ({"volumes":[{"key","intensity","sharpness","duration"}, …]}),
    // one entry per note type. Throws std::runtime_error naming a repeated key or a missing type.
    static std::map<Data::NoteType, HapticVolume> ReadVibrationTable(const nlohmann::ordered_json& asset);

protected:
    void OnAwake() override { LoadVibrationTable(); }
};

}  // namespace TOVAMI::Gameplay::Managers
