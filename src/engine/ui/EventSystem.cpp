/*
 * Turns the frame's touches, key presses and hover position into calls on the UI components under
 * them. An input-phase hook runs Process, which handles touches first, then keys, then hover, so
 * the later steps see the hierarchy as the touch handlers left it. Touches hit a graphic by
 * raycast and then search up its ancestors for a component that accepts the event. Keys work on
 * the selected component, moving a focus among candidates taken from the newest active navigation
 * scope or, without one, from the active canvases. Touch and keyboard share that selection; a
 * separate flag tells whether the focus is shown.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"

namespace TOVAMI::Engine::UI {

namespace {

// Enabled systems in the order they were enabled. The list is shared by the whole process, so
// readers must filter it by application.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

PointerHandler* AsHandler(Component* component) {
    return dynamic_cast<PointerHandler*>(component);
}

// Enabled scopes, the most recently enabled last; Active relies on this order.
std::vector<NavigationScope*>& Scopes() {
    static std::vector<NavigationScope*> scopes;
    return scopes;
}

// The nearest selectable that keyboard navigation may focus, on `node` or above it.
Selectable* FindNavigable(Node* node) {
    // Whether the selectable is interactable isn't checked here, so a touch can select one that
    // Collect leaves out; the next navigation key then starts from the end of the list.
    for (Node* n = node; n; n = n->Parent())
        if (auto* s = n->GetComponent<Selectable>(); s && s->Enabled() && s->Navigable()) return s;
    return nullptr;
}

// Walks depth first, parent before children, which makes hierarchy order the Tab order. An
// inactive node cuts off its whole subtree, while a node whose selectable is disabled or not
// interactable still has its children visited.
void Collect(const Node& node, std::vector<Selectable*>& into) {
    if (!node.ActiveSelf()) return;
    for (int i = 0; i < node.ComponentCount(); ++i) {
        auto* s = dynamic_cast<Selectable*>(&node.GetComponentAt(i));
        if (s && s->Enabled() && !s->IsBeingDestroyed() && s->Navigable() && s->IsInteractable()) into.push_back(s);
    }
    for (int i = 0; i < node.ChildCount(); ++i) Collect(node.Child(i), into);
}

Vector2 CenterOf(const Selectable& s) {
    const RectTransform* rect = RectTransform::Of(s.GetNode());
    return rect ? rect->ScreenRect().Center() : Vector2(0);
}

Vector2 DirectionOf(KeyCode key) {
    switch (key) {
        case KeyCode::LeftArrow: return {-1, 0};
        case KeyCode::RightArrow: return {1, 0};
        case KeyCode::UpArrow: return {0, 1};
        // Covers Down, and is right only for arrow keys: Navigate deals with Tab before it asks
        // for a direction.
        default: return {0, -1};
    }
}

MoveDirection MoveOf(KeyCode key) {
    switch (key) {
        case KeyCode::LeftArrow: return MoveDirection::Left;
        case KeyCode::RightArrow: return MoveDirection::Right;
        case KeyCode::UpArrow: return MoveDirection::Up;
        default: return MoveDirection::Down;
    }
}

}  // namespace

// ---- NavigationScope -------------------------------------------------------------------------

NavigationScope* NavigationScope::Active() {
    // Searches from the newest end, so a scope opened on top of another takes over, and the
    // earlier one becomes active again once the newer is disabled.
    const Application* app = Application::TryCurrent();
    auto& scopes = Scopes();
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        if (&(*it)->App() == app && (*it)->IsActiveAndEnabled() && !(*it)->IsBeingDestroyed()) return *it;
    return nullptr;
}

void NavigationScope::OnEnable() {
    Scopes().push_back(this);
}

void NavigationScope::OnDisable() {
    std::erase(Scopes(), this);
}

void NavigationScope::OnDestroy() {
    // Repeats the removal made on disable, so no dangling pointer stays in the static list;
    // erasing an absent entry does nothing.
    std::erase(Scopes(), this);
}

Component* FindHandler(Node* node, PointerEventKind kind) {
    // The nearest node wins, and within a node the first matching component. Disabled components
    // are passed over and the search goes on upwards. A null node gives null, so callers can pass
    // the result of a missed raycast.
    for (Node* n = node; n; n = n->Parent()) {
        for (int i = 0; i < n->ComponentCount(); ++i) {
            Component& c = n->GetComponentAt(i);
            if (c.IsBeingDestroyed() || !c.IsActiveAndEnabled()) continue;
            if (const PointerHandler* h = AsHandler(&c); h && (h->HandledEvents() & kind)) return &c;
        }
    }
    return nullptr;
}

EventSystem* EventSystem::Current() {
    const Application* app = Application::TryCurrent();
    // The earliest enabled system of this application wins; if it is disabled, the next one in the
    // list takes over from the following hook call.
    for (EventSystem* system : Systems())
        if (&system->App() == app && !system->IsBeingDestroyed()) return system;
    return nullptr;
}

EventSystem& EventSystem::Ensure(Scene& scene) {
    if (EventSystem* current = Current()) return *current;
    return scene.CreateNode("EventSystem").AddComponent<EventSystem>();
}

void EventSystem::Awake() {}

void EventSystem::OnEnable() {
    Systems().push_back(this);
    // The hook captures this, so OnDisable has to remove it before the component goes away.
    hook_ = App().AddFrameHook(FramePhase::Input, [this] {
        if (Current() != this) return;  // a second system stays idle
        try {
            Process(App().GetInput());
        } catch (const std::exception& e) {
            // An exception from a handler ends this frame's processing at that point, with the
            // remaining touches, keys and hover skipped, but doesn't escape into the frame loop.
            Log::Error(std::string("UI pointer event failed: ") + e.what());
        }
    });
}

void EventSystem::OnDisable() {
    std::erase(Systems(), this);
    App().RemoveFrameHook(hook_);
    hook_ = 0;
    // Touches in progress are dropped without a pointer-up or end-drag call. Their later moves and
    // ends find no entry and are ignored.
    pointers_.clear();
}

void EventSystem::OnDestroy() {
    std::erase(Systems(), this);
}

Graphic* EventSystem::Raycast(const Vector2& screenPoint) const {
    // Takes the first canvas with a hit, so the order of ActiveCanvases, topmost first, decides
    // what covers what.
    for (const Canvas* canvas : Canvas::ActiveCanvases())
        if (Graphic* hit = canvas->Raycast(screenPoint)) return hit;
    return nullptr;
}

bool EventSystem::IsPointerOverWidget(int fingerId) const {
    // Answers from what was hit when the finger went down, not from where it is now; an untracked
    // finger gives false.
    for (const Pointer& p : pointers_)
        if (p.Data.FingerId == fingerId) return p.OverWidget;
    return false;
}

void EventSystem::Focus(Selectable* selectable) {
    // Selects and shows the focus, unlike a touch, which selects with the focus hidden. Null
    // clears both. Only the nearest enclosing scroll view is scrolled.
    SetSelected(selectable);
    focusVisible_ = selectable != nullptr;
    if (!selectable) return;
    // A focused row of a scroll view is scrolled into sight.
    for (Node* n = selectable->GetNode().Parent(); n; n = n->Parent())
        if (auto* view = n->GetComponent<ScrollView>()) {
            if (const RectTransform* rect = RectTransform::Of(selectable->GetNode())) view->ScrollIntoView(*rect);
            break;
        }
}

Selectable* EventSystem::FocusedSelectable() const {
    // The selection may be a handler that isn't a Selectable, in which case there is no keyboard
    // focus and this gives null.
    return dynamic_cast<Selectable*>(selected_.Get());
}

void EventSystem::CollectCandidates() {
    candidates_.clear();
    if (const NavigationScope* scope = NavigationScope::Active()) {
        Collect(scope->GetNode(), candidates_);
        return;
    }
    // Bottom canvas first: Tab walks the screen before its overlays.
    const std::vector<Canvas*> canvases = Canvas::ActiveCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) Collect((*it)->GetNode(), candidates_);
}

void EventSystem::Navigate(KeyCode key, bool shift) {
    // Rebuilt on each key, since nodes may have appeared, vanished or been disabled since the last
    // one.
    CollectCandidates();
    if (candidates_.empty()) return;
    Selectable* current = FocusedSelectable();
    const auto at = std::find(candidates_.begin(), candidates_.end(), current);
    // With no focus, or one outside the candidates, navigation enters the list at its start, or at
    // its end for Shift+Tab.
    if (at == candidates_.end()) {
        Focus(key == KeyCode::Tab && shift ? candidates_.back() : candidates_.front());
        return;
    }
    // The first key after a touch only shows where the focus is.
    if (!focusVisible_) {
        Focus(current);
        return;
    }
    if (key == KeyCode::Tab) {
        const auto count = static_cast<std::ptrdiff_t>(candidates_.size());
        // Going back adds count - 1 rather than subtracting 1, which keeps the remainder
        // non-negative: with 5 candidates, Shift+Tab at index 0 gives (0 + 4) % 5 = 4, the last.
        const std::ptrdiff_t index = (at - candidates_.begin() + (shift ? count - 1 : 1)) % count;
        Focus(candidates_[static_cast<std::size_t>(index)]);
        return;
    }
    // The focused control gets the arrow first; returning true means it used the key, as a slider
    // may to change its value, and the focus stays put.
    if (current->OnMove(MoveOf(key))) return;
    // The nearest one ahead, preferring those in line with the current one.
    const Vector2 from = CenterOf(*current);
    const Vector2 direction = DirectionOf(key);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* candidate : candidates_) {
        if (candidate == current) continue;
        const Vector2 offset = CenterOf(*candidate) - from;
        const float along = glm::dot(offset, direction);
        // Drops candidates behind, level with or less than about a pixel ahead of the current
        // centre.
        if (along <= 1) continue;
        const float across = std::abs(offset.x * direction.y - offset.y * direction.x);
        // Sideways distance counts double. Going right, an offset of (100, 0) scores 100 while
        // (60, 40) scores 60 + 80 = 140, so the farther one in line wins.
        const float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    if (best) Focus(best);
}

// Keeps a visible focus inside the active scope, and gives it back to the earlier control after
// the scope closes. Runs before the frame's keys so that they act on the right control.
void EventSystem::FollowScopes() {
    if (!focusVisible_) return;
    Selectable* focused = FocusedSelectable();
    if (const NavigationScope* scope = NavigationScope::Active()) {
        if (focused && focused->GetNode().IsChildOf(scope->GetNode())) return;
        CollectCandidates();
        if (candidates_.empty()) return;
        // Remembered before Focus replaces the selection; a weak reference, because the control
        // may be destroyed while the scope is open.
        beforeScope_ = WeakRef<Selectable>(focused);
        Focus(candidates_.back());
        return;
    }
    Selectable* before = beforeScope_.Get();
    // While the focused control is still active the focus is left where it is, and the remembered
    // control is kept for later.
    if (!before || (focused && focused->IsActiveAndEnabled())) return;
    beforeScope_.Reset();
    if (before->IsActiveAndEnabled() && before->IsInteractable()) Focus(before);
}

void EventSystem::ProcessKeys(const Input& input) {
    FollowScopes();
    Selectable* focused = FocusedSelectable();
    const auto* field = dynamic_cast<const InputField*>(focused);
    // A field being edited keeps the left and right arrows, Return and Space for itself; Tab, Up
    // and Down still navigate.
    const bool editing = field && field->IsFocused();
    if (input.GetKeyDown(KeyCode::Tab))
        Navigate(KeyCode::Tab, input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift));
    for (const KeyCode arrow : {KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::UpArrow, KeyCode::DownArrow})
        if (input.GetKeyDown(arrow) && !(editing && (arrow == KeyCode::LeftArrow || arrow == KeyCode::RightArrow)))
            Navigate(arrow);
    // Read again because Tab or an arrow above may have moved the focus.
    focused = FocusedSelectable();
    if (!editing && focused && (input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::Space))) {
        focusVisible_ = true;
        focused->OnSubmit();
    }
    if (input.GetKeyDown(KeyCode::Escape)) {
        // Escape goes to one receiver: the focused control if it accepts, else the active scope if
        // it has listeners, else the system's own cancel event.
        if (Selectable* f = FocusedSelectable(); f && f->OnCancel()) return;
        if (NavigationScope* scope = NavigationScope::Active(); scope && !scope->OnCancel().Empty())
            scope->OnCancel().Invoke();
        else
            onCancel_.Invoke();
    }
}

void EventSystem::SetSelected(Component* component) {
    if (selected_.Is(component)) return;
    Component* old = selected_.Get();
    // Stored before the callbacks, so a handler that asks for the selection already sees the new
    // one.
    selected_ = WeakRef<Component>(component);
    if (old)
        if (PointerHandler* h = AsHandler(old)) h->OnDeselect();
    if (component)
        if (PointerHandler* h = AsHandler(component)) h->OnSelect();
}

EventSystem::Pointer* EventSystem::Find(int fingerId) {
    for (Pointer& p : pointers_)
        if (p.Data.FingerId == fingerId) return &p;
    return nullptr;
}

void EventSystem::Process(const Input& input) {
    // Marks entries so that those no touch confirms this frame can be found after the loop.
    for (Pointer& p : pointers_) p.Seen = false;
    for (const Touch& touch : input.Touches()) {
        switch (touch.Phase) {
            case TouchPhase::Began:
                // A start for a finger still tracked cancels the old press first, which keeps one
                // entry per finger id, as Find expects.
                if (Pointer* stale = Find(touch.FingerId)) {
                    Ended(*stale, touch, true);
                    std::erase_if(pointers_,
                                  [&](const Pointer& p) { return p.Data.FingerId == touch.FingerId; });
                }
                Began(touch);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (Pointer* p = Find(touch.FingerId)) {
                    p->Seen = true;
                    Moved(*p, touch);
                }
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (Pointer* p = Find(touch.FingerId)) {
                    Ended(*p, touch, touch.Phase == TouchPhase::Canceled);
                    // Erased by finger id rather than by the pointer found above, since handlers
                    // run by Ended may have changed the list.
                    std::erase_if(pointers_,
                                  [&](const Pointer& q) { return q.Data.FingerId == touch.FingerId; });
                }
                break;
        }
    }
    // A finger that vanished without an end (input source reset) is cancelled.
    for (std::size_t i = 0; i < pointers_.size();) {
        if (pointers_[i].Seen) {
            ++i;
            continue;
        }
        // Copied and removed before Ended runs, so its handlers can't invalidate the entry in use.
        // The index stays, as the next entry has moved into its place.
        Pointer gone = pointers_[i];
        pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(i));
        Touch last;
        last.FingerId = gone.Data.FingerId;
        last.Position = gone.Data.Position;
        Ended(gone, last, true);
    }
    ProcessKeys(input);
    ProcessHover(input);
}

void EventSystem::ProcessHover(const Input& input) {
    const std::optional<Vector2>& at = input.HoverPosition();
    // Skips the raycast while the position is unchanged, unless a touch began or ended since,
    // because that may have changed what lies under a resting pointer.
    if (at == hoverAt_ && !hoverStale_) return;
    hoverAt_ = at;
    hoverStale_ = false;
    Selectable* now = nullptr;
    if (at)
        if (Graphic* hit = Raycast(*at))
            for (Node* n = &hit->GetNode(); n && !now; n = n->Parent())
                if (auto* s = n->GetComponent<Selectable>(); s && s->IsActiveAndEnabled()) now = s;
    Selectable* before = hovered_.Get();
    if (now == before) return;
    if (before) before->SetHovered(false);
    if (now) now->SetHovered(true);
    hovered_ = WeakRef<Selectable>(now);
}

void EventSystem::Began(const Touch& touch) {
    hoverStale_ = true;
    Pointer p;
    p.Data.FingerId = touch.FingerId;
    p.Data.Position = touch.Position;
    p.Data.PressPosition = touch.Position;
    p.Seen = true;
    Graphic* hit = nullptr;
    for (const Canvas* canvas : Canvas::ActiveCanvases()) {
        if ((hit = canvas->Raycast(touch.Position))) {
            p.Data.PressCanvas = canvas;
            break;
        }
    }
    p.OverWidget = hit != nullptr;
    Node* node = hit ? &hit->GetNode() : nullptr;
    Component* press = FindHandler(node, PointerDown);
    // Components that take clicks but not presses are tracked too, because Ended compares the
    // click target with this one.
    if (!press) press = FindHandler(node, PointerClick);
    p.Press = WeakRef<Component>(press);
    // Found separately from the press target, so a press can belong to a control while dragging
    // belongs to a container above it.
    p.DragTarget = WeakRef<Component>(FindHandler(node, Drag));
    // Listed before any callback, so handlers can already query this finger and the lookups below
    // can find it.
    pointers_.push_back(p);
    const int finger = touch.FingerId;

    // A touch moves the selection (and the keyboard focus, hidden) to what it pressed.
    Component* selection = FindHandler(node, Selection);
    SetSelected(selection ? selection : FindNavigable(node));
    focusVisible_ = false;
    // Handlers may change the hierarchy: look the pointer up again after each call.
    if (Pointer* q = Find(finger); q && q->Press)
        if (PointerHandler* h = AsHandler(q->Press.Get()); h && (h->HandledEvents() & PointerDown))
            h->OnPointerDown(q->Data);
    if (Pointer* q = Find(finger); q && q->DragTarget)
        if (PointerHandler* h = AsHandler(q->DragTarget.Get()); h && (h->HandledEvents() & InitializeDrag))
            h->OnInitializeDrag(q->Data);
}

void EventSystem::Moved(Pointer& pointer, const Touch& touch) {
    const int finger = pointer.Data.FingerId;
    pointer.Data.Delta = touch.Position - pointer.Data.Position;
    pointer.Data.Position = touch.Position;
    // A drag starts once the distance from the press point, not the last step, reaches the
    // threshold: with a threshold of 10, a pointer 6 across and 8 up has moved exactly 10 and
    // starts it.
    if (pointer.DragTarget && !pointer.Data.Dragging &&
        glm::length(pointer.Data.Position - pointer.Data.PressPosition) >= dragThreshold_) {
        pointer.Data.Dragging = true;
        if (PointerHandler* h = AsHandler(pointer.DragTarget.Get()); h && (h->HandledEvents() & BeginDrag))
            h->OnBeginDrag(pointer.Data);
        Pointer* p = Find(finger);
        if (!p) return;
        // When the drag belongs to another component, the pressed one is released early and loses
        // its click, so dragging a list by one of its buttons doesn't press the button.
        if (p->Press && !p->Press.Is(p->DragTarget.Get())) {
            Component* press = p->Press.Get();
            // Cleared before the call, so Ended won't send a second pointer-up.
            p->Press.Reset();
            p->Data.EligibleForClick = false;
            if (PointerHandler* h = AsHandler(press); h && (h->HandledEvents() & PointerUp))
                h->OnPointerUp(p->Data);
        }
    }
    Pointer* p = Find(finger);
    // The step that crosses the threshold also reaches OnDrag, right after OnBeginDrag. A finger
    // at rest sends no drag calls.
    if (p && p->Data.Dragging && p->DragTarget && p->Data.Delta != Vector2(0))
        if (PointerHandler* h = AsHandler(p->DragTarget.Get())) h->OnDrag(p->Data);
}

void EventSystem::Ended(Pointer& pointer, const Touch& touch, bool canceled) {
    hoverStale_ = true;
    pointer.Data.Delta = touch.Position - pointer.Data.Position;
    pointer.Data.Position = touch.Position;
    if (Component* press = pointer.Press.Get()) {
        PointerHandler* h = AsHandler(press);
        if (h && (h->HandledEvents() & PointerUp)) h->OnPointerUp(pointer.Data);
        // The press reference is tested again because OnPointerUp may have destroyed the
        // component.
        if (!canceled && pointer.Data.EligibleForClick && pointer.Press) {
            Graphic* hit = Raycast(touch.Position);
            Component* click = FindHandler(hit ? &hit->GetNode() : nullptr, PointerClick);
            // A click needs press and release to resolve to the same handler: pressing a button
            // and lifting the finger elsewhere gives it a pointer-up but no click.
            if (click == press && pointer.Press) h->OnPointerClick(pointer.Data);
        }
    }
    // Sent for cancelled touches too, so a component that saw the drag begin also gets its end.
    if (pointer.Data.Dragging)
        if (PointerHandler* h = AsHandler(pointer.DragTarget.Get()); h && (h->HandledEvents() & EndDrag))
            h->OnEndDrag(pointer.Data);
}

}  // namespace TOVAMI::Engine::UI
