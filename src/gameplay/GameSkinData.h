#pragma once
// A skin of the game scene: its layout values and its pictures, looked up by name in the skin's
// folder "Skins/<id>/" with the default skin's folder behind it. Read from the data asset
// "Skins/<id>/GameSkinData" (JSON).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chart/ChartData.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace TOVAMI::Gameplay {

class GameSkinData {
public:
    using TexturePtr = std::shared_ptr<const Engine::Texture>;
    // Loads one resource path ("Skins/Default/Note_Click"); null when it does not exist.
    using TextureLoader = std::function<TexturePtr(const std::string& path)>;

    struct HoldTextures {
        TexturePtr body;
        TexturePtr end;
        TexturePtr applique;
    };
    struct TrackTextures {
        TexturePtr bottom;
        TexturePtr body;
        TexturePtr line;
        TexturePtr applique;
        TexturePtr lightPrecise;
        TexturePtr lightGreat;
    };

    static constexpr std::string_view DefaultSkinId = "Default";

    std::string skinIdentifier{DefaultSkinId};
    std::string skinNameLangKey;
    bool bgAppliqueMulti = false;

    // Layout, in the track's local units (a lane is drawn 3 wide, the body 10 long). Offsets
    // place a part, scales give its size (x across, y along the track).
    float bgAppliqueAlpha = 0.35f;   // opacity of the full-screen applique
    float bgAppliqueSpeed = 1;       // applique repeats per tempo phase unit
    Engine::Vector3 trackBottomOffset{0};
    Engine::Vector3 trackBottomScale{1};
    Engine::Vector3 trackCenterOffset{0};
    Engine::Vector3 trackBodyOffset{0};
    Engine::Vector3 trackBodyScale{1};
    Engine::Vector3 trackLineOffset{0};
    Engine::Vector3 trackLineScale{1};
    Engine::Vector3 trackAppliqueOffset{0};
    Engine::Vector3 trackAppliqueScale{1};
    float trackAppliqueAlpha = 1;
    Engine::Vector3 noteOffset{0};
    Engine::Vector3 noteScale{1};
    Engine::Vector3 holdCenterOffset{0};
    float holdCenterScaleFunc = 1;  // scale along the track of the frame holding the hold body
    Engine::Vector3 holdBodyOffset{0};
    Engine::Vector3 holdBodyScale{1};
    Engine::Vector3 holdEndOffset{0};
    Engine::Vector3 holdEndScale{1};
    Engine::Vector3 holdAppliqueOffset{0};
    Engine::Vector3 holdAppliqueScale{1};
    float holdAppliqueAlpha = 1;

    // Reads a skin from its JSON text; members absent from the text keep their defaults. Throws
    // std::runtime_error naming `source` when the text is not JSON or a member has the wrong kind.
    static GameSkinData FromJson(std::string_view text, const std::string& source);
    // The skin asset "Skins/<skinId>/GameSkinData" from the current application's resources.
    // Throws std::runtime_error naming the asset when it is missing or unreadable.
    static std::shared_ptr<GameSkinData> Load(std::string_view skinId);

    // Replaces how pictures are loaded (default: the engine's resources); empties the cache.
    void SetLoader(TextureLoader loader);

    // The picture `name` of this skin, else of the default skin; null when neither has it. Each
    // name is loaded once, a missing one included.
    TexturePtr GetTexture(const std::string& name);
    // "Note_<Type>" or "Note_<Type>_HL".
    TexturePtr GetNoteTexture(Data::NoteType type, bool isHighLighted);
    HoldTextures GetHoldTextures();
    TexturePtr GetDFlickLine();
    TrackTextures GetTrackTextures();
    // "BG_<type>".
    TexturePtr GetBackGround(int type);
    // "BG_Applique", or "BG_Applique_<type>" when the skin has one per background.
    TexturePtr GetBackGroundApplique(int type);
    // Forgets every cached picture (holders keep theirs).
    void UnloadAssets();

private:
    TexturePtr LoadFrom(const std::string& path) const;

    TextureLoader loader_;
    std::map<std::string, TexturePtr, std::less<>> cache_;
};

}  // namespace TOVAMI::Gameplay
