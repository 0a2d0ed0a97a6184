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

namespace {
constexpr float HiddenScale = 1 / 1.2f;
constexpr std::string_view CountdownFormat = "{0}({1}s)";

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
    if (!_isPopping) return false;
    _waitQueue.push_back(std::move(request));
    return true;
}

void PopupManager::PopupSingleStatic(const std::string& text, PopupAction action,
                                     PopupCustomInfo customInfo) {
    Log::Info("Popup : " + text);
    PopupManager* manager = Instance();
    if (!manager) return;
    if (manager->Postpone([text, action, customInfo] { PopupSingleStatic(text, action, customInfo); }))
        return;
    manager->ChangeUI(text, PopupType::Single, customInfo);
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
    if (GetNode().IsBeingDestroyed()) return;
    if (!targetGroup) BuildPanel();
    buttons = {&singleB, &doubleBL, &doubleBR};
    // Wired once: the slot rules of each button.
    singleB.button->OnClick().Add([this] { OnButton(1, 0); });
    doubleBL.button->OnClick().Add([this] { OnButton(2, 0); });
    doubleBR.button->OnClick().Add([this] { OnButton(2, 1); });
}

void PopupManager::BuildPanel() {
    Node& root = GetNode();
    if (!RectTransform::Of(root)) root.AddComponent<RectTransform>().Stretch();

    CanvasGroup& group = Build::AddGroup(root, "Popup");
    targetGroup = &group;
    Node& groupNode = group.GetNode();
    // The backdrop blocks input beneath the panel; it overhangs so that the opening scale of
    // 1/1.2 still covers the screen.
    UI::Image& backdrop = Build::AddImage(groupNode, "Backdrop", {0, 0, 0, 0.6f});
    backdrop.GetRect().Stretch(-600, -600, -600, -600);

    UI::Image& panel = Build::AddImage(groupNode, "Panel", {0.11f, 0.12f, 0.16f, 0.97f});
    panel.GetRect().SetSizeDelta({1200, 720});
    backGround = &panel;
    Node& panelNode = panel.GetNode();
    UI::Image& rule = Build::AddImage(panelNode, "TitleRule", {0.95f, 0.75f, 0.2f, 1});
    rule.GetRect().SetAnchors({0, 1}, {1, 1});
    rule.GetRect().SetPivot({0.5f, 1});
    rule.GetRect().SetSizeDelta({-120, 4});
    rule.GetRect().SetAnchoredPosition({0, -112});
    rule.SetRaycastTarget(false);

    Text& titleText = Build::AddText(panelNode, "Title", "", 52);
    titleText.GetRect().SetAnchors({0, 1}, {1, 1});
    titleText.GetRect().SetPivot({0.5f, 1});
    titleText.GetRect().SetSizeDelta({-120, 100});
    titleText.GetRect().SetAnchoredPosition({0, -12});
    titleText.SetShrinkToFit(true, 24);
    titleText.SetWrap(false);
    title = &titleText;

    ScrollView& scroll = Build::AddScrollView(panelNode, "Scroll");
    scroll.GetNode().GetComponent<UI::Image>()->SetColor({0, 0, 0, 0.2f});
    RectTransform::Of(scroll.GetNode())->Stretch(60, 170, 60, 132);
    scroll.SetMovement(MovementType::Elastic);
    scrollRect = &scroll;
    Text& bodyText = Build::AddText(scroll.Content()->GetNode(), "Body", "", 38);
    bodyText.GetRect().Stretch(16, 16, 16, 16);
    bodyText.SetAlignment(TextAnchor::UpperLeft);
    body = &bodyText;

    auto makeRow = [&panelNode](std::string name) -> Node& {
        RectTransform& row = CreateUiNode(panelNode, std::move(name));
        row.SetAnchors({0, 0}, {1, 0});
        row.SetPivot({0.5f, 0});
        row.SetSizeDelta({-120, 110});
        row.SetAnchoredPosition({0, 36});
        return row.GetNode();
    };
    auto makeButton = [](Node& row, std::string name, Vector2 anchor, Color color, std::string key,
                         PopupButton& into) {
        Button& button = Build::AddButton(row, std::move(name), "", color);
        RectTransform::Of(button.GetNode())->Place(anchor, {0, 0}, {400, 104});
        into.button = &button;
        into.text = Build::LabelOf(button);
        into.multiLanguage = true;
        into.textStr = std::move(key);
    };
    Node& single = makeRow("Single");
    singleT = &single;
    makeButton(single, "Confirm", {0.5f, 0.5f}, {0.2f, 0.45f, 0.85f, 1}, "basic.confirm", singleB);
    Node& twin = makeRow("Double");
    doubleT = &twin;
    makeButton(twin, "Cancel", {0, 0.5f}, {0.35f, 0.36f, 0.42f, 1}, "basic.cancel", doubleBL);
    makeButton(twin, "Confirm", {1, 0.5f}, {0.2f, 0.45f, 0.85f, 1}, "basic.confirm", doubleBR);

    groupNode.SetActive(false);
    group.SetAlpha(0);
}

// ---- showing -------------------------------------------------------------------------------

void PopupManager::ChangeUI(const std::string& text, PopupType popupType, const PopupCustomInfo& customInfo) {
    body->SetText(text);
    singleT->SetActive(popupType == PopupType::Single);
    doubleT->SetActive(popupType == PopupType::Double);
    if (customInfo.UsingCustomTitle)
        title->SetText(customInfo.UsingMultiLanguage ? Translate(customInfo.CustomTitle)
                                                     : customInfo.CustomTitle);
    else
        title->SetText(Translate(customInfo.IsWarning ? "basic.warning" : "basic.tips"));

    // The scrolled content is as tall as the body text (at least the view).
    if (RectTransform* content = scrollRect->Content()) {
        const float viewHeight = scrollRect->Viewport()->Size().y;
        const float width = content->Size().x - 32;
        content->SetHeight(std::max(viewHeight, body->PreferredSize(width).y + 32));
    }
}

void PopupManager::PopUp(const std::vector<int>& durations, const std::vector<PopupButton*>& buttonsToPop,
                         std::vector<PopupAction> actions) {
    _isPopping = true;
    for (const Task<>& countdown : countdowns_) countdown.Cancel();
    countdowns_.clear();

    CanvasGroup& group = *targetGroup.Get();
    Node& groupNode = group.GetNode();
    TweenManager& tweens = App().GetTweens();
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
        const int duration = i < durations.size() ? durations[i] : 0;
        if (duration > 0) countdowns_.push_back(Run(Countdown(&b, duration)));
    }

    groupNode.SetActive(true);
    group.SetInteractable(true);
    tweens.To(group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, 1.0f, AnimationSeconds)
        .SetEase(Ease::OutSine)
        .SetUnscaled();
    tweens.To(groupNode, &Node::LocalScale, &Node::SetLocalScale, Vector3(1), AnimationSeconds)
        .SetEase(Ease::OutSine)
        .SetUnscaled();
}

void PopupManager::PopDown() {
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
    fadeOut_ = tweens.To(group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, 0.0f, AnimationSeconds)
                   .SetEase(Ease::OutSine)
                   .SetUnscaled()
                   .OnComplete([this] {
                       if (CanvasGroup* g = targetGroup.Get()) g->GetNode().SetActive(false);
                       _isPopping = false;
                   });
}

void PopupManager::OnButton(std::size_t slotsNeeded, std::size_t slot) {
    if (_actions.size() >= slotsNeeded) Run(ActionDelay(_actions[slot], ActionDelaySeconds));
    PopDown();
}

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

Task<> PopupManager::ActionDelay(PopupAction action, float delay) {
    co_await WaitRealtimeSeconds(delay);
    // After a long frame the closing fade may still be due: finish it first, so that the next
    // request finds the panel closed.
    if (fadeOut_.IsActive()) fadeOut_.Complete();
    if (action) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("Popup action failed: ") + e.what());
        }
    }
    if (!_waitQueue.empty()) {
        std::function<void()> next = std::move(_waitQueue.front());
        _waitQueue.pop_front();
        next();
    }
}

}  // namespace TOVAMI::GameUI::Global::Popup
