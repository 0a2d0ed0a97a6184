#pragma once
// One card of the level column: the level's small illustration, title and composer, the badge and
// rating of the current difficulty, the best result's level and combo state, the lock, and the
// chosen card's frame. Cards come from a pool; the panel places and fills the ones in sight every
// frame, and a card only redraws what changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine
namespace TOVAMI::Data {
class LevelData;
}

namespace TOVAMI::GameUI::Central {

// The pictures every card shows, loaded once per panel.
struct LevelCardArt {
    std::shared_ptr<const Engine::Texture> resultBadge;  // tinted per result level
    std::shared_ptr<const Engine::Texture> lock;
    std::shared_ptr<const Engine::Texture> illustrationEmpty;  // a level without a small illustration
};

class SelectLevelCard final : public Engine::Component {
public:
    static constexpr Engine::Vector2 Size{700, 176};

    struct Parts {
        Engine::UI::RectTransform& baseTransform;
        Engine::UI::Button& targetButton;
        Engine::UI::Image& selectedImage;
        Engine::UI::Image& lockedImage;
        Engine::UI::Image& harderImage;
        std::vector<Engine::UI::Image*> results;  // by ScoreRecord::ResultLevel value
        Engine::UI::Text& comboText;              // AP / FC / AC of the best result
        Engine::UI::Text& musicName;
        Engine::UI::Text& composerName;
        Engine::UI::Text& harderText;
        Engine::UI::Text& difficultyText;
        Engine::UI::Image& illustrationPreview;
    };
    void Build(const Parts& parts, std::shared_ptr<const LevelCardArt> art);

    // Takes the card for level `index`: its button (earlier listeners dropped) calls `onChosen`.
    void Init(int index, std::function<void(int)> onChosen);
    int Index() const { return index_; }

    void SetLevel(const std::shared_ptr<Data::LevelData>& data);
    void SetAnchorPos(Engine::Vector2 pos);
    // The badge, abbreviation and rating of `harder` and the best result there. `revision` tells
    // the card that results or unlocks may have changed since it last looked.
    void SetHarder(Data::LevelHarder harder, std::uint32_t revision = 0);
    void SetSelected(bool isSelected);
    void SetLocked(bool locked);
    void SetIllustration(const std::shared_ptr<const Engine::Texture>& picture);

    const std::shared_ptr<Data::LevelData>& CurrentData() const { return currentData_; }
    const Parts& Part() const { return *parts_; }
    bool IsLocked() const { return locked_; }
    // The result level shown (−1: none).
    int ShownResult() const { return shownResult_; }

private:
    std::optional<Parts> parts_;
    std::shared_ptr<const LevelCardArt> art_;
    std::shared_ptr<Data::LevelData> currentData_;
    std::function<void(int)> onChosen_;
    const Engine::Texture* shownPicture_ = nullptr;
    Data::LevelHarder shownHarder_ = Data::LevelHarder::None;
    std::uint32_t shownRevision_ = 0;
    const Data::LevelData* shownLevel_ = nullptr;
    int index_ = -1;
    int shownResult_ = -1;
    bool locked_ = false;
    bool selected_ = false;
    bool pictureShown_ = false;
};

// A card built under `parent` (the pool's template).
SelectLevelCard& BuildSelectLevelCard(Engine::Node& parent, std::shared_ptr<const LevelCardArt> art);

}  // namespace TOVAMI::GameUI::Central
