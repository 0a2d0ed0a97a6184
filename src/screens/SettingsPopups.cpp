/*
 * Builds and runs the avatar, gift-code and language popups of the settings scene on one shared
 * frame and motion. BuildPopupFrame makes a hidden frame; each popup attaches its buttons in
 * Awake, keeps the caller's callback in Launch and opens through PopupMotion, and its open_ flag
 * makes a second Close do nothing. The callbacks differ: the avatar popup reports on every
 * closing, the gift popup when the answer to its latest request arrives, and the language popup
 * only after a language was chosen.
 */
#include "screens/SettingsPopups.h"

#include <exception>
#include <string>

#include "common/GameTheme.h"
#include "common/PopupManager.h"
#include "common/TweenHelper.h"
#include "common/UserAvatarManager.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI::Settings {

namespace Build = Engine::UI::Build;
using Engine::Node;
using Engine::Vector2;
using Engine::UI::Anchor;
using Engine::UI::Button;
using Engine::UI::CanvasGroup;
using Engine::UI::Text;
using Engine::TextAnchor;
using Global::Managers::UserAvatarManager;
using Language::LanguageManager;
using Language::LanguageType;
using Utils::TweenHelper;

// ---- frame and motion ------------------------------------------------------------------------

PopupFrame BuildPopupFrame(Node& parent, std::string name, Vector2 size, const std::string& title) {
    const Engine::UI::Theme& theme = Engine::UI::Theme::Current();
    Engine::UI::RectTransform& root = Engine::UI::CreateUiNode(parent, std::move(name));
    root.Stretch();
    CanvasGroup& group = Build::AddGroup(root.GetNode(), "Group");
    Node& groupNode = group.GetNode();
    groupNode.AddComponent<Engine::UI::NavigationScope>();
    // The scrim takes every touch beneath the panel; it overhangs so that the opening scale still
    // covers the screen.
    Engine::UI::Image& scrim = Build::AddImage(groupNode, "Scrim", theme.Popup.Scrim);
    scrim.GetRect().Stretch(-600, -600, -600, -600);

    Build::Panel panel = Build::AddPanel(groupNode, "Panel", theme.Popup.Panel);
    panel.Rect.Place(Anchor::Center, {0, 0}, size);
    Node& content = panel.Content;
    Text& heading = Build::AddText(content, "Title", title, Build::TextRole::Title);
    heading.GetRect().Place(Anchor::StretchTop, {0, 0}, {0, 64});
    heading.SetShrinkToFit(true, 24);
    heading.SetWrap(false);
    Engine::UI::Image& rule = Build::AddImage(content, "TitleRule", theme.Colors.Divider);
    rule.GetRect().Place(Anchor::StretchTop, {0, -84}, {0, 2});
    rule.SetRaycastTarget(false);
    Engine::UI::Image& accent = Build::AddImage(rule.GetNode(), "Accent", theme.Popup.TitleRule);
    Build::Place(accent, Anchor::Center, {0, 0}, {120, 4});
    accent.SetRaycastTarget(false);

    Engine::UI::RectTransform& body = Engine::UI::CreateUiNode(content, "Body");
    // The insets keep the body clear of the heading with its rule, which lies 84 below the top,
    // and of the 96-high button row.
    body.Stretch(0, 128, 0, 110);
    Engine::UI::ListLayout& row = Build::AddList(content, "Buttons", Engine::UI::LayoutAxis::Horizontal, 40);
    row.SetChildAlignment(TextAnchor::MiddleCenter);
    Engine::UI::RectTransform::Of(row.GetNode())->Place(Anchor::StretchBottom, {0, 0}, {0, 96});

    // The popup starts hidden; PopupMotion::Open turns each of these three on again.
    groupNode.SetActive(false);
    group.SetAlpha(0);
    group.SetInteractable(false);
    return {root.GetNode(), group, body.GetNode(), heading, row.GetNode()};
}

void PopupMotion::Open(CanvasGroup& group) {
    // A closing may still be under way. Its fade would otherwise complete later and hide the popup
    // that has just been opened.
    fade_.Kill();
    scale_.Kill();
    Node& node = group.GetNode();
    node.SetActive(true);
    group.SetInteractable(true);
    group.SetBlocksInput(true);
    group.SetAlpha(0);
    node.SetLocalScale(Engine::Vector3(ClosedScale));
    fade_ = TweenHelper::DoFade(group, 1, Seconds);
    scale_ = TweenHelper::DoScale(node, 1.0f, Seconds);
}

void PopupMotion::Close(CanvasGroup& group) {
    fade_.Kill();
    scale_.Kill();
    group.SetInteractable(false);
    scale_ = TweenHelper::DoScale(group.GetNode(), ClosedScale, Seconds);
    fade_ = TweenHelper::DoFade(group, 0, Seconds);
    // Input stays blocked until the fade is done, so presses do not fall through to the page
    // beneath. The group is captured by reference and must outlive the tween.
    fade_.OnComplete([&group] {
        group.SetBlocksInput(false);
        group.GetNode().SetActive(false);
    });
}

namespace {

// Escape on an open popup does what its cancel button does.
void CancelOnEscape(const PopupFrame& frame, Button& cancel) {
    // Relies on the NavigationScope that BuildPopupFrame adds; without one nothing is attached.
    // Pressing the button, rather than closing directly, runs the popup's own cancel steps, such
    // as the avatar popup's return to the remembered key.
    if (auto* scope = frame.Group.GetNode().GetComponent<Engine::UI::NavigationScope>())
        scope->OnCancel().Add([&cancel] {
            if (cancel.IsInteractable()) cancel.Press();
        });
}

}  // namespace

// ---- avatar popup ----------------------------------------------------------------------------

void SettingsAvatarCard::Init(std::string key) {
    Key = std::move(key);
    const auto picture = UserAvatarManager::GetAvatar(Key);
    parts_.Avatar.SetSprite(picture ? Engine::UI::Sprite{picture, {0, 0, 1, 1}} : Engine::UI::Sprite{});
    parts_.Name.SetText(UserAvatarManager::GetAvatarName(Key));
}

void SettingsAvatarCard::SetSelected(bool flag) { parts_.SelectedMark.SetActive(flag); }

// The mark's own active flag is the only record of the selection, so there is no second value to
// keep in step.
bool SettingsAvatarCard::IsSelected() const { return parts_.SelectedMark.ActiveSelf(); }

namespace {

// A card: the avatar in a rounded frame, its name below, a lit rim and a check while selected.
SettingsAvatarCard& BuildAvatarCard(Node& grid, const std::string& key) {
    const Engine::UI::Theme& theme = Engine::UI::Theme::Current();
    Button& button = Build::AddButton(grid, "Card_" + key, "", Build::ButtonStyle::Row);
    Node& node = button.GetNode();
    Engine::UI::Image& avatar = Build::AddImage(node, "Avatar");
    avatar.GetRect().Place(Anchor::Top, {0, -16}, {144, 144});
    avatar.SetPreserveAspect(true);
    // The avatar picture lies over the button and takes no touches itself, so a press on it still
    // reaches the button.
    avatar.SetRaycastTarget(false);
    Text& name = Build::AddText(node, "Name", "", Build::TextRole::Label);
    name.GetRect().Place(Anchor::StretchBottom, {0, 10}, {-24, 44});
    name.SetShrinkToFit(true, 18);
    name.SetWrap(false);
    Engine::UI::Image& mark = Build::AddDecoration(node, "Selected", theme.Art.ControlRim, theme.Colors.AccentWarm, 4);
    Engine::UI::Image& check = Build::AddImage(mark.GetNode(), "Check", theme.Colors.AccentWarm);
    Build::SetArt(check, theme.Art.Knob);
    Build::Place(check, Anchor::TopRight, {-12, -12}, {28, 28});
    check.SetRaycastTarget(false);
    mark.GetNode().SetActive(false);
    return node.AddComponent<SettingsAvatarCard>(SettingsAvatarCard::Parts{button, avatar, name, mark.GetNode()});
}

}  // namespace

void SettingsAvatarPopup::Awake() {
    const std::string inUse = UserAvatarManager::GetUsingKey();
    // A card is built for each avatar, locked ones included; Launch then shows those unlocked at
    // that moment.
    for (const auto& [key, nameKey] : UserAvatarManager::AvatarDict()) {
        SettingsAvatarCard& card = BuildAvatarCard(parts_.Cards, key);
        card.Init(key);
        card.SetSelected(key == inUse);
        card.Button().OnClick().Add([this, &card] { SelectAvatar(card.Key); });
        cards_.push_back(&card);
    }
    parts_.Confirm.OnClick().Add([this] {
        UserAvatarManager::SetUsingAvatar(selectedKey_);
        Close();
    });
    parts_.Cancel.OnClick().Add([this] {
        // Close reports selectedKey_, so it has to go back first; the caller then receives the
        // avatar that was in use when the popup was launched.
        selectedKey_ = rememberedKey_;
        Close();
    });
    CancelOnEscape(parts_.Frame, parts_.Cancel);
}

void SettingsAvatarPopup::Launch(std::function<void(const std::string&)> afterLaunch) {
    afterLaunch_ = std::move(afterLaunch);
    selectedKey_ = rememberedKey_ = UserAvatarManager::GetUsingKey();
    parts_.Scroll.SetVerticalNormalizedPosition(1);
    for (SettingsAvatarCard* card : cards_) card->GetNode().SetActive(UserAvatarManager::IsAvatarUnlocked(card->Key));
    SelectAvatar(selectedKey_);
    open_ = true;
    motion_.Open(parts_.Frame.Group);
}

// Only marks the card; the choice is stored when Confirm is pressed. Launch passes selectedKey_
// itself as `key`, and assigning a string to itself leaves it unchanged.
void SettingsAvatarPopup::SelectAvatar(const std::string& key) {
    selectedKey_ = key;
    for (SettingsAvatarCard* card : cards_) card->SetSelected(card->Key == key);
}

void SettingsAvatarPopup::Close() {
    if (!open_) return;
    open_ = false;
    motion_.Close(parts_.Frame.Group);
    if (afterLaunch_) afterLaunch_(selectedKey_);
}

// ---- gift popup ------------------------------------------------------------------------------

namespace {
// One slot shared by all gift popups, created on first use and holding the fallback until
// SetRedeemer replaces it.
SettingsGiftsPopup::Redeemer& RedeemerSlot() {
    static SettingsGiftsPopup::Redeemer redeemer = &SettingsGiftsPopup::RedemptionNotAvailable;
    return redeemer;
}
}  // namespace

void SettingsGiftsPopup::SetRedeemer(Redeemer redeemer) {
    // An empty function brings the fallback back, so Confirm always finds something to call.
    RedeemerSlot() = redeemer ? std::move(redeemer) : Redeemer(&RedemptionNotAvailable);
}

void SettingsGiftsPopup::RedemptionNotAvailable(const std::string&, GiftsReceived answer) {
    Global::Popup::PopupManager::PopupSingleStatic(
        LanguageManager::Translate("settings.exchangegift.unavailable"), {},
        {.UsingCustomTitle = true, .UsingMultiLanguage = true, .CustomTitle = "settings.exchangegift.failedtitle"});
    // The empty answer matters: without it Confirm's callback would not run, and the popup would
    // stay open with its controls switched off.
    if (answer) answer({});
}

void SettingsGiftsPopup::Awake() {
    parts_.Confirm.OnClick().Add([this] { Confirm(); });
    parts_.Cancel.OnClick().Add([this] { Close(); });
    CancelOnEscape(parts_.Frame, parts_.Cancel);
}

void SettingsGiftsPopup::Launch(GiftsReceived afterLaunch) {
    afterLaunch_ = std::move(afterLaunch);
    // Outdates an answer still owed to an earlier opening: if Confirm sent request 6, the counter
    // is now 7 and a late answer to 6 is dropped.
    ++request_;
    parts_.Code.SetValue("");
    open_ = true;
    motion_.Open(parts_.Frame.Group);
}

void SettingsGiftsPopup::Confirm() {
    if (!open_) return;
    // The answer may take a while: nothing more is pressed until it came.
    parts_.Frame.Group.SetInteractable(false);
    // Taken before the redeemer is called, because the answer may come from within that call, as
    // the fallback's does.
    const int request = ++request_;
    // The answer can arrive after the popup is gone, so the callback holds a weak reference and
    // returns if it finds nothing.
    Engine::WeakRef<SettingsGiftsPopup> self(this);
    RedeemerSlot()(std::string(Engine::TrimWhiteSpace(parts_.Code.Value())), [self, request](std::vector<GiftItem> gifts) {
        SettingsGiftsPopup* popup = self.Get();
        if (!popup || popup->request_ != request) return;
        if (popup->afterLaunch_) popup->afterLaunch_(std::move(gifts));
        popup->Close();
    });
}

// Closing through Cancel leaves afterLaunch_ uncalled; only an answer in Confirm runs it.
void SettingsGiftsPopup::Close() {
    if (!open_) return;
    open_ = false;
    motion_.Close(parts_.Frame.Group);
}

// ---- language chooser ------------------------------------------------------------------------

void SettingsLanguagePopup::Awake() {
    // Buttons and languages are paired by position, here and in Launch, and the shorter list ends
    // the loop.
    for (std::size_t i = 0; i < parts_.Languages.size() && i < LanguageManager::AllLanguages.size(); ++i) {
        const LanguageType language = LanguageManager::AllLanguages[i];
        parts_.Languages[i]->OnClick().Add([this, language] { Choose(language); });
    }
    parts_.Cancel.OnClick().Add([this] { Close(); });
    CancelOnEscape(parts_.Frame, parts_.Cancel);
}

void SettingsLanguagePopup::Launch(std::function<void(LanguageType)> chosen) {
    chosen_ = std::move(chosen);
    const LanguageType inUse = LanguageManager::UsingLanguage();
    for (std::size_t i = 0; i < parts_.Languages.size() && i < LanguageManager::AllLanguages.size(); ++i)
        Build::Recolor(*parts_.Languages[i], Build::LookOf(LanguageManager::AllLanguages[i] == inUse
                                                               ? Build::ButtonStyle::Primary
                                                               : Build::ButtonStyle::Secondary));
    open_ = true;
    motion_.Open(parts_.Frame.Group);
}

void SettingsLanguagePopup::Choose(LanguageType language) {
    if (!open_) return;
    // Launch does not turn these buttons on again; after a choice the settings page's callback
    // loads the scene anew.
    for (Button* button : parts_.Languages) button->SetInteractable(false);
    LanguageManager::SetUsingLanguage(language);
    // A failed load is only logged: the language stays chosen, and the theme, the closing and the
    // callback still follow.
    try {
        LanguageManager::LoadKeyword();
    } catch (const std::exception& error) {
        Engine::Log::Warning(std::string("The keyword tables cannot be loaded: ") + error.what());
    }
    InstallGameTheme(std::string(TextLanguageOf(language)));
    // Closed before the callback runs, since that may already start leaving the scene.
    Close();
    if (chosen_) chosen_(language);
}

void SettingsLanguagePopup::Close() {
    if (!open_) return;
    open_ = false;
    motion_.Close(parts_.Frame.Group);
}

}  // namespace TOVAMI::GameUI::Settings
