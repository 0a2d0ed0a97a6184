#pragma once
// Per-note-type vibration strengths from the content's vibration table, built once per run, and
// the skin the scene's visuals take their pictures from.

#include <map>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "gameplay/GameSkinData.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/Wiring.h"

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

    struct View {
        // The skin of this play; none when it could not be read (visuals of plain colours).
        std::shared_ptr<GameSkinData> gameSkinDataObject;
    };
    void Init(const View& view) { view_.Set(view); }
    const std::shared_ptr<GameSkinData>& gameSkinDataObject() const { return view_->gameSkinDataObject; }

    // The skin `skinId`, or null (logged) when its asset is missing or unreadable.
    static std::shared_ptr<GameSkinData> LoadGameSkin(std::string_view skinId = GameSkinData::DefaultSkinId);

protected:
    void OnAwake() override { LoadVibrationTable(); }

private:
    Wired<View> view_;
};

}  // namespace TOVAMI::Gameplay::Managers
