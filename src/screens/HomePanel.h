#pragma once
// The central scene's front door: the player and currency bars, the title, and the ways into the
// game (free play, story, dan, store).

#include <string_view>

#include "screens/CentralPanelManager.h"

namespace TOVAMI::Engine::UI {
class Button;
}

namespace TOVAMI::GameUI::Central {

// The panel's icons (the content builder draws them): white shapes, tinted here.
namespace HomeArt {
inline constexpr std::string_view Folder = "Textures/Home/";
inline constexpr int IconSize = 128;  // pixels, drawn at twice the canvas scale
inline constexpr std::string_view Play = "Icon_Play", Story = "Icon_Story", Dan = "Icon_Dan",
                                  Store = "Icon_Store", Settings = "Icon_Settings", Prism = "Icon_Prism",
                                  Fluidium = "Icon_Fluidium";
}  // namespace HomeArt

class HomePanel final : public CentralPanelBase {
public:
    struct Buttons {
        Engine::UI::Button& freeModeButton;
        Engine::UI::Button& storeButton;
        Engine::UI::Button& storyButton;
        Engine::UI::Button& danButton;
        Engine::UI::Button& playerButton;
    };
    void SetButtons(const Buttons& buttons) { buttons_.emplace(buttons); }
    const Buttons& GetButtons() const { return *buttons_; }

    inline static HomePanel* Instance = nullptr;

    TOVAMI::Global::SceneName GetSceneName() const override;

protected:
    void OnPanelInit() override;
    void OnPanelOpen() override;
    void OnPanelClose() override {}
    void OnDestroy() override;

private:
    std::optional<Buttons> buttons_;
};

}  // namespace TOVAMI::GameUI::Central
