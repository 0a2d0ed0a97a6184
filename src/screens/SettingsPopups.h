#pragma once
// The settings scene's own popups: the avatar chooser with its cards, the gift-code popup, and a
// small language chooser. Each is a glass panel over a scrim that opens with a fade and a scale
// from 1/1.2 to full size over 0.2 s (out-sine) and closes the reverse way; the keyboard stays on
// an open popup and Escape cancels it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine::UI {
class Button;
class CanvasGroup;
class Image;
class InputField;
class ScrollView;
class Text;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Language {
enum class LanguageType : std::int32_t;
}

namespace TOVAMI::GameUI::Settings {

// The parts of a popup panel.
struct PopupFrame {
    Engine::Node& Root;              // always active: the popup's behaviour lives here
    Engine::UI::CanvasGroup& Group;  // "Group": fades, scales and takes the input while open
    Engine::Node& Body;              // between the title and the buttons
    Engine::UI::Text& Title;
    Engine::Node& Buttons;           // a row along the bottom
};
// A popup `name` under `parent` (stretched over it), hidden: a scrim, and a panel of `size` with
// `title` over a hairline.
PopupFrame BuildPopupFrame(Engine::Node& parent, std::string name, Engine::Vector2 size, const std::string& title);

// The popups' opening and closing motion on a group.
class PopupMotion {
public:
    static constexpr float Seconds = 0.2f;
    static constexpr float ClosedScale = 1 / 1.2f;
    // Active and interactable; fades in and scales up.
    void Open(Engine::UI::CanvasGroup& group);
    // Not interactable; scales down and fades out, then deactivates the group.
    void Close(Engine::UI::CanvasGroup& group);

private:
    Engine::Tween fade_, scale_;
};

class SettingsAvatarCard final : public Engine::Component {
public:
    struct Parts {
        Engine::UI::Button& Button;
        Engine::UI::Image& Avatar;
        Engine::UI::Text& Name;
        Engine::Node& SelectedMark;
    };
    explicit SettingsAvatarCard(const Parts& parts) : parts_(parts) {}

    std::string Key;
    // Shows the avatar `key`: its picture and its name.
    void Init(std::string key);
    void SetSelected(bool flag);
    bool IsSelected() const;
    Engine::UI::Button& Button() const { return parts_.Button; }

private:
    Parts parts_;
};

class SettingsAvatarPopup final : public Engine::Component {
public:
    struct Parts {
        PopupFrame Frame;
        Engine::UI::ScrollView& Scroll;
        Engine::Node& Cards;  // the grid the cards go into
        Engine::UI::Button& Confirm;
        Engine::UI::Button& Cancel;
    };
    explicit SettingsAvatarPopup(const Parts& parts) : parts_(parts) {}

    // Opens with the avatar in use selected; `afterLaunch` gets the selected key on closing.
    void Launch(std::function<void(const std::string&)> afterLaunch);
    // Marks the card of `key` alone.
    void SelectAvatar(const std::string& key);
    void Close();

    const std::string& SelectedKey() const { return selectedKey_; }
    const std::vector<SettingsAvatarCard*>& Cards() const { return cards_; }
    bool IsOpen() const { return open_; }

protected:
    // One card per avatar of the catalogue, in its order; the one in use is marked.
    void Awake() override;

private:
    Parts parts_;
    PopupMotion motion_;
    std::vector<SettingsAvatarCard*> cards_;
    std::function<void(const std::string&)> afterLaunch_;
    std::string selectedKey_, rememberedKey_;
    bool open_ = false;
};

// One item a gift code grants: "N_" and a currency word with a number, or "A_" and an avatar id.
struct GiftItem {
    std::string Name;
    std::int32_t Number = 0;
};

class SettingsGiftsPopup final : public Engine::Component {
public:
    using GiftsReceived = std::function<void(std::vector<GiftItem>)>;
    // Sends a trimmed code, credits what it grants with its own summary popup, and answers with
    // the items (empty when the code was refused). The online module provides it.
    using Redeemer = std::function<void(const std::string& code, GiftsReceived answer)>;

    struct Parts {
        PopupFrame Frame;
        Engine::UI::InputField& Code;
        Engine::UI::Button& Confirm;
        Engine::UI::Button& Cancel;
    };
    explicit SettingsGiftsPopup(const Parts& parts) : parts_(parts) {}

    // Opens with an empty code field; `afterLaunch` (optional) gets the gifts of a confirmed code.
    void Launch(GiftsReceived afterLaunch = {});
    // Redeems the trimmed code, then calls back and closes.
    void Confirm();
    void Close();
    bool IsOpen() const { return open_; }

    // The redemption every gift popup uses; RedemptionNotAvailable until one is set (null puts
    // it back).
    static void SetRedeemer(Redeemer redeemer);
    // Says (a popup) that gift codes cannot be redeemed in this build and answers with no gifts.
    static void RedemptionNotAvailable(const std::string& code, GiftsReceived answer);

protected:
    void Awake() override;

private:
    Parts parts_;
    PopupMotion motion_;
    GiftsReceived afterLaunch_;
    bool open_ = false;
    int request_ = 0;  // the confirmation being answered; a later launch ignores older answers
};

// A button per language, each named in its own language; the one in use is lit.
class SettingsLanguagePopup final : public Engine::Component {
public:
    struct Parts {
        PopupFrame Frame;
        std::vector<Engine::UI::Button*> Languages;  // in LanguageManager::AllLanguages order
        Engine::UI::Button& Cancel;
    };
    explicit SettingsLanguagePopup(const Parts& parts) : parts_(parts) {}

    // Opens; choosing a language stores it, reloads the keyword tables and the theme's text
    // language, then calls `chosen`.
    void Launch(std::function<void(Language::LanguageType)> chosen);
    void Close();
    bool IsOpen() const { return open_; }

protected:
    void Awake() override;

private:
    void Choose(Language::LanguageType language);

    Parts parts_;
    PopupMotion motion_;
    std::function<void(Language::LanguageType)> chosen_;
    bool open_ = false;
};

}  // namespace TOVAMI::GameUI::Settings
