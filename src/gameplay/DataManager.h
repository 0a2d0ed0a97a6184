#pragma once
// Per-note-type vibration strengths from the content's vibration table, built once per run.

#include <map>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "gameplay/HitFeedback.h"

namespace TOVAMI::Gameplay::Managers {

class DataManager final : public Utils::Singleton::SceneSingleton<DataManager> {
public:
    inline static std::map<Data::NoteType, HapticVolume> JudgeNoteHapticVolumes;

    // Fills the table from "DataAssets/VibrationData" unless it is filled already. Throws when a
    // note type has no entry (a content error).
    static void LoadVibrationTable();

protected:
    void OnAwake() override { LoadVibrationTable(); }
};

}  // namespace TOVAMI::Gameplay::Managers
