#pragma once
// Pointer events for widgets, from the same touches the game reads (the mouse is finger 0).
//
// At the end of every frame's input phase the event system looks at each touch:
//   began     the topmost raycast target over all canvases is hit; the press goes to the first
//             handler of PointerDown (else Click) found from the hit node upwards, and the drag
//             to the first handler of Drag; the press handler becomes the selected one when it
//             wants selection (input fields), the previous selection is told it lost it
//   moved     past DragThreshold pixels the drag begins; a press handler that is not the drag
//             handler gets PointerUp at once and no click (a button inside a scroll view lets the
//             view scroll)
//   ended     PointerUp, then Click when the release is still over the pressed handler, then
//             EndDrag; a cancelled touch gets PointerUp and EndDrag but no click
// A widget that is drawn above another one takes its touches: overlays with a full-screen
// raycast target (a popup's backdrop) block everything beneath them.
//
// The keyboard moves a focus between the selectables (Selected()): Tab and Shift+Tab in the
// order of the hierarchy, the arrows to the nearest one in that direction (a focused slider or
// selector takes left and right itself), Return or Space presses the focused one, Escape goes to
// the focused one (an open list closes) or else raises OnCancel (the screen's back). Inside an
// active NavigationScope (a popup, an open list) the focus stays in it: a shown focus outside a
// scope that opens moves to the scope's last choice (a popup's confirm button) and comes back when
// the scope closes. The focus shows after a
// navigation key; a touch moves it to what was touched without showing it. While an input field
// is edited it keeps the left/right arrows, Home, End, Return and Space.
//
// The selectable under a resting mouse (Input::HoverPosition) is hovered (its highlighted look);
// it is looked up when the mouse moves and when a touch begins or ends.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Object.h"

namespace TOVAMI::Engine::UI {

class Canvas;
class Graphic;
class Selectable;

enum PointerEventKind : std::uint32_t {
    PointerDown = 1u << 0,
    PointerUp = 1u << 1,
    PointerClick = 1u << 2,
    InitializeDrag = 1u << 3,  // a press landed on the drag handler (stop inertia)
    BeginDrag = 1u << 4,
    Drag = 1u << 5,
    EndDrag = 1u << 6,
    Selection = 1u << 7,  // becomes the selected widget when pressed (OnSelect/OnDeselect)
};

struct PointerEventData {
    int FingerId = 0;
    Vector2 Position{0};       // screen pixels, origin bottom-left
    Vector2 PressPosition{0};  // where the touch began
    Vector2 Delta{0};          // since the previous frame, pixels
    bool Dragging = false;
    bool EligibleForClick = true;
    const Canvas* PressCanvas = nullptr;  // the canvas that was hit when the touch began
};

// Mixed into components that take pointer events; HandledEvents says which ones.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // A mask of PointerEventKind.
    virtual std::uint32_t HandledEvents() const = 0;
    virtual void OnPointerDown(PointerEventData& /*data*/) {}
    virtual void OnPointerUp(PointerEventData& /*data*/) {}
    virtual void OnPointerClick(PointerEventData& /*data*/) {}
    virtual void OnInitializeDrag(PointerEventData& /*data*/) {}
    virtual void OnBeginDrag(PointerEventData& /*data*/) {}
    virtual void OnDrag(PointerEventData& /*data*/) {}
    virtual void OnEndDrag(PointerEventData& /*data*/) {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

class EventSystem final : public Component {
public:
    // The event system of the current application, or null.
    static EventSystem* Current();
    // The current one, or a new one on a node "EventSystem" in `scene`.
    static EventSystem& Ensure(Scene& scene);

    // Movement (pixels) before a press turns into a drag.
    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }

    // The topmost raycast target under `screenPoint` over all canvases, or null.
    Graphic* Raycast(const Vector2& screenPoint) const;
    // Whether the touch of `fingerId` began on a widget (the game ignores such touches).
    bool IsPointerOverWidget(int fingerId) const;
    // The widget that holds the selection (a focused input field), or null.
    Component* Selected() const { return selected_.Get(); }
    // Moves the selection (OnDeselect of the old one, OnSelect of the new one; null clears).
    void SetSelected(Component* component);
    // Gives `selectable` the keyboard focus and shows it.
    void Focus(Selectable* selectable);
    // Whether the focus came from the keyboard and is shown.
    bool FocusVisible() const { return focusVisible_; }
    // Escape when the focused widget did not use it.
    Event<>& OnCancel() { return onCancel_; }
    // Moves the focus as the key would (navigation keys: arrows, Tab).
    void Navigate(KeyCode key, bool shift = false);

    // Delivers this frame's touches (the application's input phase calls it).
    void Process(const Input& input);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Pointer {
        PointerEventData Data;
        WeakRef<Component> Press;
        WeakRef<Component> DragTarget;
        bool OverWidget = false;
        bool Seen = false;
    };
    Pointer* Find(int fingerId);
    void Began(const Touch& touch);
    void Moved(Pointer& pointer, const Touch& touch);
    void Ended(Pointer& pointer, const Touch& touch, bool canceled);
    void ProcessKeys(const Input& input);
    // Moves a shown focus into a scope that opened over it, and back when the scope closed.
    void FollowScopes();
    void ProcessHover(const Input& input);
    // The selectables focus can move to now, in hierarchy order.
    void CollectCandidates();
    Selectable* FocusedSelectable() const;

    std::vector<Pointer> pointers_;
    std::vector<Selectable*> candidates_;
    Event<> onCancel_;
    WeakRef<Component> selected_;
    WeakRef<Selectable> hovered_;
    WeakRef<Selectable> beforeScope_;  // where the focus was when a scope took it
    std::optional<Vector2> hoverAt_;
    bool hoverStale_ = false;
    bool focusVisible_ = false;
    float dragThreshold_ = 10;
    int hook_ = 0;
};

// While active, keyboard navigation stays inside its node's subtree (the newest active scope
// wins). Escape that the focused widget does not use goes to the scope's OnCancel when it has
// handlers (an open list closes), else to the event system's.
class NavigationScope final : public Component {
public:
    // The scope navigation keeps to now, or null.
    static NavigationScope* Active();
    Event<>& OnCancel() { return onCancel_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Event<> onCancel_;
};

// The first enabled component on `node` or above it that handles `kind`, or null.
Component* FindHandler(Node* node, PointerEventKind kind);

}  // namespace TOVAMI::Engine::UI
