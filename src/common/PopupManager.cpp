/*
 * Shows modal popups one at a time on a single panel that is built once and reused. A static
 * request finds the manager and either parks itself in the wait queue or passes through ChangeUI
 * and PopUp, which fill the panel, start any countdowns and animate it in. A button press copies
 * its action into the ActionDelay coroutine and starts PopDown. When the closing fade ends the
 * panel counts as free again, and ActionDelay then runs the action and starts the next waiting
 * request. The _isPopping flag ties this together, so it must stay set from PopUp until that fade
 * completes.
 */
#include "common/PopupManager.h"

#include <algorithm>
#include <exception>

#include "common/StringHelper.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI::Global::Popup {

using namespace Engine;
using namespace Engine::UI;
using Engine::UI::Anchor;

namespace {
// About 0.833: the scale the panel grows from when it opens and shrinks back to when it closes.
constexpr float HiddenScale = 1 / 1.2f;
constexpr std::string_view CountdownFormat = "{0}({1}s)";

// Fills the label in first and the seconds second: "OK" with 3 gives "OK(3s)".
std::string CountdownLabel(const std::string& label, int seconds) {
    const std::string withLabel = Utils::Tools::StringHelper::FastReplace(CountdownFormat, "{0}", label);
    return Utils::Tools::StringHelper::FastReplace(withLabel, "{1}", std::to_string(seconds));
}
}  // namespace

std::string PopupButton::TextStr() const {
    return multiLanguage ? PopupManager::Translate(textStr) : textStr;
}

std::string PopupManager::Translate(std::string_view key) {
    return translator_ ? translator_(key) : Language::LanguageManager::Translate(key);
}

// ---- requests ------------------------------------------------------------------------------

bool PopupManager::Postpone(std::function<void()> request) {
    // The flag stays set through the closing fade as well, so a request made while the panel is
    // still shrinking waits too.
    if (!_isPopping) return false;
    _waitQueue.push_back(std::move(request));
    return true;
}

// All four request functions follow this pattern. The queued lambda holds copies of the arguments
// and calls the same function again later, so a postponed request is logged a second time and
// looks the manager up afresh.
void PopupManager::PopupSingleStatic(const std::string& text, PopupAction action,
                                     PopupCustomInfo customInfo) {
    Log::Info("Popup : " + text);
    PopupManager* manager = Instance();
    // Without a live manager the request ends here: nothing is queued and the action never runs.
    if (!manager) return;
    if (manager->Postpone([text, action, customInfo] { PopupSingleStatic(text, action, customInfo); }))
        return;
    manager->ChangeUI(text, PopupType::Single, customInfo);
    // A duration of 0 means no countdown. The action takes up a slot even when it is empty, which
    // OnButton relies on to start ActionDelay and so keep the queue moving. Moving it is fine here
    // because Postpone's lambda took its own copy.
    manager->PopUp({0}, {&manager->singleB}, {std::move(action)});
}

void PopupManager::PopupDoubleStatic(const std::string& text, PopupAction actionL, PopupAction actionR,
                                     PopupCustomInfo customInfo) {
    Log::Info("Popup : " + text);
    PopupManager* manager = Instance();
    if (!manager) return;
    if (manager->Postpone(
            [text, actionL, actionR, customInfo] { PopupDoubleStatic(text, actionL, actionR, customInfo); }))
        return;
    manager->ChangeUI(text, PopupType::Double, customInfo);
    // Buttons and actions are matched by position: left is slot 0, right is slot 1, as wired in
    // OnAwake.
    manager->PopUp({0, 0}, {&manager->doubleBL, &manager->doubleBR},
                   {std::move(actionL), std::move(actionR)});
}

void PopupManager::PopupSingleDynamic(const std::string& text, int duration, PopupAction action,
                                      PopupCustomInfo customInfo) {
    Log::Info("Popup : " + text);
    PopupManager* manager = Instance();
    if (!manager) return;
    if (manager->Postpone(
            [text, duration, action, customInfo] { PopupSingleDynamic(text, duration, action, customInfo); }))
        return;
    manager->ChangeUI(text, PopupType::Single, customInfo);
    manager->PopUp({duration}, {&manager->singleB}, {std::move(action)});
}

void PopupManager::PopupDoubleDynamic(const std::string& text, std::pair<int, int> duration,
                                      PopupAction actionL, PopupAction actionR, PopupCustomInfo customInfo) {
    Log::Info("Popup : " + text);
    PopupManager* manager = Instance();
    if (!manager) return;
    if (manager->Postpone([text, duration, actionL, actionR, customInfo] {
            PopupDoubleDynamic(text, duration, actionL, actionR, customInfo);
        }))
        return;
    manager->ChangeUI(text, PopupType::Double, customInfo);
    // The durations are independent: {0, 5} leaves the left button usable at once and holds the
    // right one for five seconds.
    manager->PopUp({duration.first, duration.second}, {&manager->doubleBL, &manager->doubleBR},
                   {std::move(actionL), std::move(actionR)});
}

// ---- set-up --------------------------------------------------------------------------------

PopupManager& PopupManager::Create(Scene& scene, int sortingOrder) {
    Canvas& canvas = Build::CreateCanvas(scene, "PopupCanvas", sortingOrder);
    RectTransform& rect = CreateUiNode(canvas.GetNode(), "PopupManager");
    rect.Stretch();
    return rect.GetNode().AddComponent<PopupManager>();
}

void PopupManager::OnAwake() {
    // SceneSingleton calls OnAwake for a surplus manager too, after marking its node for
    // destruction; that one must not build a second panel.
    if (GetNode().IsBeingDestroyed()) return;
    if (!targetGroup) BuildPanel();
    buttons = {&singleB, &doubleBL, &doubleBR};
    // Wired once: the slot rules of each button.
    singleB.button->OnClick().Add([this] { OnButton(1, 0); });
    // The first number is how many action slots the popup must have, the second is the slot this
    // button runs.
    doubleBL.button->OnClick().Add([this] { OnButton(2, 0); });
    doubleBR.button->OnClick().Add([this] { OnButton(2, 1); });
}

void PopupManager::BuildPanel() {
    Node& root = GetNode();
    if (!RectTransform::Of(root)) root.AddComponent<RectTransform>().Stretch();
    const Theme& theme = Theme::Current();
    const PopupLook& look = theme.Popup;

    // Behind everything a blurred picture of the screen beneath, which stays still while the
    // panel scales in.
    UI::Image& blurred = Build::AddImage(root, "Blurred", {1, 1, 1, 0});
    blurred.GetRect().Stretch();
    // The picture is only decoration; blocking input is left to the backdrop.
    blurred.SetRaycastTarget(false);
    blurred.GetNode().SetActive(false);
    blurred_ = &blurred;

    CanvasGroup& group = Build::AddGroup(root, "Popup");
    targetGroup = &group;
    Node& groupNode = group.GetNode();
    groupNode.AddComponent<NavigationScope>();  // the keyboard stays on the popup while it is open
    // The backdrop blocks input beneath the panel; it overhangs so that the opening scale of
    // 1/1.2 still covers the screen.
    UI::Image& backdrop = Build::AddImage(groupNode, "Backdrop", look.Scrim);
    // The overhang has to outweigh the starting scale. On a canvas 1920 wide the backdrop is 1920
    // + 1200 = 3120, which at 1/1.2 still spans 2600.
    backdrop.GetRect().Stretch(-600, -600, -600, -600);

    // The panel: glass over a soft shadow, lit along its rim.
    RectTransform& frame = CreateUiNode(groupNode, "Frame");
    frame.SetSizeDelta({1160, 700});
    Build::AddDecoration(frame.GetNode(), "Shadow", theme.Art.Shadow, look.Panel.Shadow, theme.Sizes.ShadowReach, true)
        .GetRect()
        .SetAnchoredPosition({0, -theme.Sizes.ShadowDrop});
    UI::Image& panel = Build::AddImage(frame.GetNode(), "Panel", look.Panel.Fill);
    Build::SetArt(panel, theme.Art.Panel);
    panel.GetRect().Stretch();
    backGround = &panel;
    Node& panelNode = panel.GetNode();
    Build::AddDecoration(panelNode, "Rim", theme.Art.PanelRim, look.Panel.Rim);

    Text& titleText = Build::AddText(panelNode, "Title", "", Build::TextRole::Title);
    titleText.GetRect().Place(Anchor::StretchTop, {0, -34}, {-160, 76});
    // A long title shrinks on its single line instead of wrapping down into the rule below it.
    titleText.SetShrinkToFit(true, 24);
    titleText.SetWrap(false);
    title = &titleText;
    // Under the title a hairline across the panel with a short accent at its middle.
    UI::Image& rule = Build::AddImage(panelNode, "TitleRule", theme.Colors.Divider);
    rule.GetRect().Place(Anchor::StretchTop, {0, -128}, {-140, 2});
    rule.SetRaycastTarget(false);
    UI::Image& accent = Build::AddImage(rule.GetNode(), "Accent", look.TitleRule);
    Build::Place(accent, Anchor::Center, {0, 0}, {120, 4});
    accent.SetRaycastTarget(false);

    ScrollView& scroll = Build::AddScrollList(panelNode, "Scroll");
    RectTransform::Of(scroll.GetNode())->Stretch(70, 170, 70, 150);
    scroll.SetMovement(MovementType::Elastic);
    scrollRect = &scroll;
    Node& content = scroll.Content()->GetNode();
    content.GetComponent<ListLayout>()->SetPadding({8, 24, 4, 8});
    Text& bodyText = Build::AddText(content, "Body", "", Build::TextRole::Body);
    bodyText.SetAlignment(TextAnchor::UpperLeft);
    bodyText.SetLineSpacing(1.15f);
    body = &bodyText;

    // The button rows along the bottom: their buttons side by side in the middle.
    auto makeRow = [&panelNode](std::string name) -> Node& {
        ListLayout& row = Build::AddList(panelNode, std::move(name), LayoutAxis::Horizontal, 40);
        row.SetChildAlignment(TextAnchor::MiddleCenter);
        RectTransform::Of(row.GetNode())->Place(Anchor::StretchBottom, {0, 44}, {-140, 100});
        return row.GetNode();
    };
    // The button is created with an empty label. PopUp writes the text from textStr at each
    // showing, so a changed language takes effect the next time the panel opens.
    auto makeButton = [](Node& row, std::string name, Build::ButtonStyle style, std::string key, PopupButton& into) {
        Button& button = Build::AddButton(row, std::move(name), "", style);
        Build::LayoutOf(button).SetPreferredSize({400, 96});
        into.button = &button;
        into.text = Build::LabelOf(button);
        into.multiLanguage = true;
        into.textStr = std::move(key);
    };
    Node& single = makeRow("Single");
    singleT = &single;
    makeButton(single, "Confirm", Build::ButtonStyle::Primary, "basic.confirm", singleB);
    Node& twin = makeRow("Double");
    doubleT = &twin;
    makeButton(twin, "Cancel", Build::ButtonStyle::Secondary, "basic.cancel", doubleBL);
    makeButton(twin, "Confirm", Build::ButtonStyle::Primary, "basic.confirm", doubleBR);

    // The resting state between popups: inactive and fully transparent. PopUp sets the same state
    // again before it animates.
    groupNode.SetActive(false);
    group.SetAlpha(0);
}

// ---- showing -------------------------------------------------------------------------------

void PopupManager::ChangeUI(const std::string& text, PopupType popupType, const PopupCustomInfo& customInfo) {
    body->SetText(text);
    singleT->SetActive(popupType == PopupType::Single);
    doubleT->SetActive(popupType == PopupType::Double);
    // A custom title takes precedence over IsWarning. Keys are translated here rather than when
    // the request was made, so a queued popup uses the language in force when it opens.
    if (customInfo.UsingCustomTitle)
        title->SetText(customInfo.UsingMultiLanguage ? Translate(customInfo.CustomTitle)
                                                     : customInfo.CustomTitle);
    else
        title->SetText(Translate(customInfo.IsWarning ? "basic.warning" : "basic.tips"));

    // The scrolled content takes the body's height now, so that it opens scrolled to the top.
    if (RectTransform* content = scrollRect->Content()) RebuildLayout(content->GetNode());
}

void PopupManager::PopUp(const std::vector<int>& durations, const std::vector<PopupButton*>& buttonsToPop,
                         std::vector<PopupAction> actions) {
    // From here on new requests are queued. Only the end of PopDown's fade clears the flag.
    _isPopping = true;
    // A countdown can outlive its popup: with {0, 10} the left button may close the panel while
    // the right one still has seconds to run. Left alone, it would go on writing its label and
    // switching the button in the next popup.
    for (const Task<>& countdown : countdowns_) countdown.Cancel();
    countdowns_.clear();

    CanvasGroup& group = *targetGroup.Get();
    Node& groupNode = group.GetNode();
    TweenManager& tweens = App().GetTweens();
    // ActionDelay may finish the closing fade early, but the closing scale tween is separate and
    // can still be running; it would work against the opening one.
    tweens.Kill(group);
    tweens.Kill(groupNode);
    groupNode.SetActive(false);
    group.SetAlpha(0);
    groupNode.SetLocalScale(Vector3(HiddenScale, HiddenScale, 1));
    scrollRect->SetVerticalNormalizedPosition(1);

    _actions = std::move(actions);

    for (std::size_t i = 0; i < buttonsToPop.size(); ++i) {
        PopupButton& b = *buttonsToPop[i];
        b.text->SetText(b.TextStr());
        b.button->SetInteractable(true);  // a countdown stopped above may have left it disabled
        // A missing entry counts as 0, and anything not above 0 leaves the button usable straight
        // away.
        const int duration = i < durations.size() ? durations[i] : 0;
        // The task is kept so that the next PopUp can cancel it.
        if (duration > 0) countdowns_.push_back(Run(Countdown(&b, duration)));
    }

    // Done while the panel is still inactive, since the picture is meant to show the screen
    // beneath it.
    BlurBackground();
    groupNode.SetActive(true);
    // Undoes the block that PopDown put on the whole group.
    group.SetInteractable(true);
    // Unscaled time lets the panel open even when game time is slowed or stopped; the countdown
    // and the action delay use real time likewise.
    tweens.To(group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, 1.0f, AnimationSeconds)
        .SetEase(Ease::OutSine)
        .SetUnscaled();
    tweens.To(groupNode, &Node::LocalScale, &Node::SetLocalScale, Vector3(1), AnimationSeconds)
        .SetEase(Ease::OutSine)
        .SetUnscaled();
}

void PopupManager::PopDown() {
    // Emptying the slots means another OnButton call finds too few of them and cannot start a
    // second action. OnButton must therefore hand its action over before calling this.
    _actions.clear();
    CanvasGroup& group = *targetGroup.Get();
    Node& groupNode = group.GetNode();
    TweenManager& tweens = App().GetTweens();
    tweens.Kill(group);
    tweens.Kill(groupNode);
    // No second press while the panel closes.
    group.SetInteractable(false);
    tweens
        .To(groupNode, &Node::LocalScale, &Node::SetLocalScale, Vector3(HiddenScale, HiddenScale, 1),
            AnimationSeconds)
        .SetEase(Ease::OutSine)
        .SetUnscaled();
    // The handle is kept so that ActionDelay can complete the fade early. Its callback is what
    // frees the panel for the next request, so killing this tween without completing it would
    // leave every later request waiting.
    fadeOut_ = tweens.To(group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, 0.0f, AnimationSeconds)
                   .SetEase(Ease::OutSine)
                   .SetUnscaled()
                   .OnComplete([this] {
                       if (CanvasGroup* g = targetGroup.Get()) g->GetNode().SetActive(false);
                       if (UI::Image* b = blurred_.Get()) b->GetNode().SetActive(false);
                       _isPopping = false;
                   });
    // The picture is not part of the group, so it needs a fade of its own. The kill stops the
    // opening fade if the button was pressed within its first 0.2 seconds.
    if (Graphic* b = blurred_.Get()) {
        tweens.Kill(*b);
        tweens.To(*b, &Graphic::Alpha, &Graphic::SetAlpha, 0.0f, AnimationSeconds).SetEase(Ease::OutSine).SetUnscaled();
    }
}

void PopupManager::OnButton(std::size_t slotsNeeded, std::size_t slot) {
    // The action is copied into the coroutine's parameter before PopDown clears the slots. The
    // 0.25 second delay is longer than the 0.2 second fade, so normally the panel is already free
    // when the action runs and the action may open a popup itself.
    if (_actions.size() >= slotsNeeded) Run(ActionDelay(_actions[slot], ActionDelaySeconds));
    PopDown();
}

void PopupManager::BlurBackground() {
    UI::Image* blurred = blurred_.Get();
    IRenderer* renderer = App().GetRenderer();
    // The picture is optional: without a renderer the popup opens over the backdrop alone.
    if (!blurred || !renderer) return;
    const Screen& screen = App().GetScreen();
    // The capture texture is reused between popups and replaced only when the screen size has
    // changed.
    if (!capture_ || capture_->Width() != screen.Width || capture_->Height() != screen.Height)
        capture_ = renderer->CreateRenderTexture(screen.Width, screen.Height, "PopupCapture");
    renderer->CaptureScreen(*capture_);
    blurred->SetTexture(renderer->BlurTexture(*capture_, 3, 2));
    TweenManager& tweens = App().GetTweens();
    Graphic& shown = *blurred;
    tweens.Kill(shown);
    blurred->GetNode().SetActive(true);
    tweens.To(shown, &Graphic::Alpha, &Graphic::SetAlpha, 1.0f, AnimationSeconds).SetEase(Ease::OutSine).SetUnscaled();
}

// With 3 seconds the label shows (3s), (2s) and (1s) for one second each, then the plain text
// returns and the button is enabled. The pointer refers to a member of the manager, which has to
// outlive the wait.
Task<> PopupManager::Countdown(PopupButton* button, int seconds) {
    button->button->SetInteractable(false);
    const std::string label = button->TextStr();
    for (int left = seconds; left >= 1; --left) {
        button->text->SetText(CountdownLabel(label, left));
        co_await WaitRealtimeSeconds(1.0);
    }
    button->text->SetText(label);
    button->button->SetInteractable(true);
}

// The action is taken by value because the coroutine resumes after _actions has been cleared; a
// reference into that vector would dangle.
Task<> PopupManager::ActionDelay(PopupAction action, float delay) {
    co_await WaitRealtimeSeconds(delay);
    // After a long frame the closing fade may still be due: finish it first, so that the next
    // request finds the panel closed.
    if (fadeOut_.IsActive()) fadeOut_.Complete();
    // An empty action is allowed and still goes on to the queue below.
    if (action) {
        // A std::exception from the action is logged here so that the waiting requests still get
        // their turn.
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("Popup action failed: ") + e.what());
        }
    }
    // One request is started per closed popup; the rest wait for the next press. If the action has
    // just opened a popup, the request finds it open and Postpone queues it again.
    if (!_waitQueue.empty()) {
        // Removed from the queue before the call, because the call may itself add to the queue.
        std::function<void()> next = std::move(_waitQueue.front());
        _waitQueue.pop_front();
        next();
    }
}

}  // namespace TOVAMI::GameUI::Global::Popup
