#pragma once
// The services every scene of the game expects, made once per application on kept objects: the
// account platform (started first), the game manager with the catalogue index, the settings
// applied to the engine, the currencies, interface sounds, popups over every scene, the keyword
// tables and the avatar catalogue; also focus changes reported to the play-time compliance
// service, the unlock check of hit sounds and the answer to a tampered value (a popup, then
// quit). The program installs them before its first scene, a real play included.

namespace TOVAMI::Engine {
class Application;
}
namespace TOVAMI::GameUI::Global::Managers {
class UISoundManager;
}
namespace TOVAMI::GameUI::Global::Popup {
class PopupManager;
}

namespace TOVAMI::Global {

class GameManager;
class SettingsApplier;

struct GameServicesView {
    GameManager& Manager;
    SettingsApplier& Settings;
    GameUI::Global::Managers::UISoundManager& Sounds;
    GameUI::Global::Popup::PopupManager& Popups;
};

class GameServices {
public:
    // Call once, with `app` current, before the first scene loads. Content that cannot be read
    // (keyword tables, avatar list) is logged and the services run without it.
    static GameServicesView Install(Engine::Application& app);
};

}  // namespace TOVAMI::Global
