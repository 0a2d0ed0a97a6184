/*
 * Keeps a scene's panels in a navigation stack and fades them as the top changes. Open, Replace,
 * Close and Back edit stack_ right away, then Request makes sure one task calls Flush at the end
 * of the frame. Flush compares the new top with shown_, closes the old panel, opens the new one
 * and raises the switch event. A panel has to go through Add before its key can be opened.
 */
#include "engine/PanelStack.h"

#include <algorithm>
#include <utility>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Group.h"

namespace TOVAMI::Engine {

// ---- Panel ---------------------------------------------------------------------------------

UI::CanvasGroup& Panel::Group() {
    // Looked up once and then kept as a plain pointer, so the CanvasGroup must stay on the node as
    // long as the panel is used.
    if (!group_) {
        group_ = GetNode().GetComponent<UI::CanvasGroup>();
        if (!group_) group_ = &GetNode().AddComponent<UI::CanvasGroup>();
    }
    return *group_;
}

void Panel::AnimateOpen() {
    UI::CanvasGroup& group = Group();
    TweenManager& tweens = App().GetTweens();
    // A fade-out still running would go on lowering the alpha and switch the node off at its end,
    // after the panel has reopened.
    tweens.Kill(group);
    GetNode().SetActive(true);
    group.SetInteractable(true);
    group.SetBlocksInput(true);
    if (fadeIn_ <= 0) {
        group.SetAlpha(1);
        return;
    }
    tweens.To(group, &UI::CanvasGroup::Alpha, &UI::CanvasGroup::SetAlpha, 1.0f, fadeIn_).SetUnscaled();
}

void Panel::AnimateClose() {
    UI::CanvasGroup& group = Group();
    TweenManager& tweens = App().GetTweens();
    tweens.Kill(group);
    group.SetInteractable(false);
    group.SetBlocksInput(false);
    Node* node = &GetNode();
    if (fadeOut_ <= 0) {
        group.SetAlpha(0);
        node->SetActive(false);
        return;
    }
    // The node is switched off only once the fade has ended; doing it here would hide the panel at
    // once.
    tweens.To(group, &UI::CanvasGroup::Alpha, &UI::CanvasGroup::SetAlpha, 0.0f, fadeOut_)
        .SetUnscaled()
        .OnComplete([node] { node->SetActive(false); });
}

// ---- PanelStack ----------------------------------------------------------------------------

void PanelStack::Add(Panel& panel) {
    if (panel.Key().empty() || Find(panel.Key())) {
        Log::Error("PanelStack: a panel needs a key of its own ('" + panel.Key() + "')");
        return;
    }
    panels_.emplace_back(&panel);
    panel.open_ = false;
    panel.Group().SetAlpha(0);
    panel.GetNode().SetActive(false);
}

Panel* PanelStack::Find(std::string_view key) const {
    if (key.empty()) return nullptr;
    // Destroyed panels read as null and are skipped, so their key can be added again.
    for (const WeakRef<Panel>& ref : panels_)
        if (Panel* panel = ref.Get(); panel && panel->Key() == key) return panel;
    return nullptr;
}

bool PanelStack::Open(std::string_view key) {
    if (!Find(key)) {
        Log::Error("PanelStack: no panel '" + std::string(key) + "'");
        return false;
    }
    // With Home, Chapter, Level in the stack, opening Home leaves just Home; a key not yet in it
    // goes on the end.
    const auto it = std::find(stack_.begin(), stack_.end(), key);
    if (it != stack_.end())
        stack_.erase(it + 1, stack_.end());
    else
        stack_.emplace_back(key);
    Request();
    return true;
}

bool PanelStack::Replace(std::string_view key) {
    if (!Find(key)) {
        Log::Error("PanelStack: no panel '" + std::string(key) + "'");
        return false;
    }
    if (TopKey() == key) return true;
    if (!stack_.empty()) stack_.pop_back();
    // The key may also sit further down; taking it out keeps it in the stack once: A, B, C with A
    // as the replacement gives B, A.
    Remove(key);
    stack_.emplace_back(key);
    Request();
    return true;
}

bool PanelStack::Close() {
    if (stack_.empty()) return false;
    stack_.pop_back();
    Request();
    return true;
}

bool PanelStack::Back() {
    if (stack_.empty()) return false;
    const std::string target = BackTarget(stack_.back());
    if (!Find(target)) return false;
    if (std::find(stack_.begin(), stack_.end(), target) != stack_.end()) return Open(target);
    return Replace(target);
}

std::string PanelStack::BackTarget(std::string_view key) const {
    if (const auto it = backTargets_.find(std::string(key)); it != backTargets_.end()) return it->second;
    const auto it = std::find(stack_.begin(), stack_.end(), key);
    if (it == stack_.end() || it == stack_.begin()) return {};
    return *(it - 1);
}

void PanelStack::SetBackTarget(std::string_view key, std::string target) {
    backTargets_[std::string(key)] = std::move(target);
}

void PanelStack::ClearBackTarget(std::string_view key) { backTargets_.erase(std::string(key)); }

std::string_view PanelStack::TopKey() const { return stack_.empty() ? std::string_view() : stack_.back(); }

void PanelStack::Remove(std::string_view key) {
    std::erase_if(stack_, [key](const std::string& entry) { return entry == key; });
}

void PanelStack::Request() {
    pending_ = true;
    if (!applier_.IsValid() || applier_.IsDone()) applier_ = Run(ApplyAtEndOfFrame(this));
}

Task<> PanelStack::ApplyAtEndOfFrame(PanelStack* self) {
    co_await EndOfFrame();
    self->Flush();
}

void PanelStack::Flush() {
    if (!pending_) return;
    pending_ = false;
    // Copied, because TopKey only views into stack_, which a callback below may change.
    const std::string target(TopKey());
    // Requests that cancel out, such as Open then Close in one frame, cause no animation and no
    // event.
    if (target == shown_) return;
    const std::string from = std::exchange(shown_, target);
    if (Panel* old = Find(from)) {
        old->open_ = false;
        old->AnimateClose();
        old->OnClose(target);
    }
    if (Panel* now = Find(target)) {
        now->open_ = true;
        now->AnimateOpen();
        now->OnOpen(from);
    }
    switched_.Invoke(from, target);
}

}  // namespace TOVAMI::Engine
