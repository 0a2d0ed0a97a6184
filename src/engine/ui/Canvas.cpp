/*
 * Fits a UI tree to the screen, draws it and finds what lies under a pointer. Enabled canvases
 * enter a shared registry, from which ActiveCanvases picks and sorts those of the current
 * application. Render walks the nodes through DrawNode, passing one context whose opacity and clip
 * change on the way down and are restored on the way back; Raycast walks the tree in the opposite
 * order through HitNode. Drawing clips in screen pixels, while hit tests compare canvas units.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <array>

#include "engine/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Group.h"

namespace TOVAMI::Engine::UI {

namespace {

std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
// Grows with each enabling, so a canvas switched off and on again comes out as the newest among
// equals.
long long nextSerial = 1;

std::optional<Rect> Intersect(const std::optional<Rect>& clip, const Rect& rect) {
    if (!clip) return rect;
    const Vector2 lo = glm::max(clip->Min(), rect.Min());
    // Kept at or above lo, so rectangles that do not meet give an empty clip rather than a
    // negative size: x ranges 0 to 100 and 150 to 200 give lo = hi = 150 and width 0.
    const Vector2 hi = glm::max(lo, glm::min(clip->Max(), rect.Max()));
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void DrawNode(const Node& node, DrawContext& context, bool isRoot) {
    if (!node.ActiveSelf()) return;
    // One look at each component: this runs for every node of every canvas, every frame.
    const CanvasGroup* group = nullptr;
    const RectMask* mask = nullptr;
    std::array<const Graphic*, 4> graphics{};
    std::size_t graphicCount = 0;
    bool moreGraphics = false;  // than the array holds: drawn by a second look
    for (int i = 0; i < node.ComponentCount(); ++i) {
        const Component& c = node.GetComponentAt(i);
        if (c.IsBeingDestroyed()) continue;
        if (const auto* graphic = dynamic_cast<const Graphic*>(&c)) {
            if (!graphic->Enabled()) continue;
            if (graphicCount < graphics.size()) graphics[graphicCount++] = graphic;
            else moreGraphics = true;
        } else if (dynamic_cast<const Canvas*>(&c)) {
            // Leaves before the context is changed, so there is nothing to restore. Even a
            // disabled nested canvas cuts its subtree off here.
            if (!isRoot) return;
        } else if (const auto* g = dynamic_cast<const CanvasGroup*>(&c)) {
            if (!group) group = g;
        } else if (const auto* m = dynamic_cast<const RectMask*>(&c)) {
            if (!mask) mask = m;
        }
    }
    const float alphaBefore = context.Alpha;
    const std::optional<Rect> clipBefore = context.Clip;
    // Nested groups multiply, 0.5 inside 0.5 giving 0.25, unless the inner one ignores its parents
    // and starts afresh from its own alpha.
    if (group && group->Enabled())
        context.Alpha = group->IgnoreParentGroups() ? group->Alpha() : context.Alpha * group->Alpha();
    if (mask && mask->Enabled())
        if (const RectTransform* rect = RectTransform::Of(node))
            context.Clip = Intersect(context.Clip, rect->ScreenRect());

    if (!moreGraphics) {
        for (std::size_t i = 0; i < graphicCount; ++i) graphics[i]->Draw(context);
    } else {
        for (int i = 0; i < node.ComponentCount(); ++i) {
            const auto* graphic = dynamic_cast<const Graphic*>(&node.GetComponentAt(i));
            if (graphic && graphic->Enabled() && !graphic->IsBeingDestroyed()) graphic->Draw(context);
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) DrawNode(node.Child(i), context, false);
    // Siblings share this context and must see the values their parent set, not those of the
    // previous subtree.
    context.Alpha = alphaBefore;
    context.Clip = clipBefore;
}

Graphic* HitNode(const Node& node, const Vector2& canvasPoint, bool isRoot) {
    if (!node.ActiveSelf()) return nullptr;
    if (!isRoot && node.GetComponent<Canvas>()) return nullptr;
    if (const CanvasGroup* group = node.GetComponent<CanvasGroup>();
        group && group->Enabled() && !group->BlocksInput())
        return nullptr;
    if (const RectMask* mask = node.GetComponent<RectMask>(); mask && mask->Enabled())
        if (const RectTransform* rect = RectTransform::Of(node);
            rect && !rect->CanvasRect().Contains(canvasPoint))
            return nullptr;
    // Last child first, and children before the node's own graphics: the reverse of drawing, so
    // what was painted last is hit first.
    for (int i = node.ChildCount() - 1; i >= 0; --i)
        if (Graphic* hit = HitNode(node.Child(i), canvasPoint, false)) return hit;
    for (int i = node.ComponentCount() - 1; i >= 0; --i) {
        auto* graphic = dynamic_cast<Graphic*>(&node.GetComponentAt(i));
        if (graphic && graphic->Enabled() && !graphic->IsBeingDestroyed() && graphic->RaycastTarget() &&
            graphic->HitTest(canvasPoint))
            return graphic;
    }
    return nullptr;
}

}  // namespace

Rect DrawContext::ToScreen(const Rect& canvasRect) const {
    const float s = Owner.ScaleFactor();
    return {canvasRect.X * s, canvasRect.Y * s, canvasRect.Width * s, canvasRect.Height * s};
}

float DrawContext::PixelsPerUnit() const {
    return Owner.ScaleFactor();
}

float Canvas::ScaleFactor() const {
    const Screen& screen = App().GetScreen();
    // Without a usable size the factor is 1, so the divisions by it elsewhere stay defined. A
    // 2560×1080 screen on a 1920×1080 reference gives min(1.33, 1) = 1 and a canvas 2560 units
    // wide.
    if (reference_.x <= 0 || reference_.y <= 0 || screen.Width <= 0 || screen.Height <= 0) return 1;
    return std::min(static_cast<float>(screen.Width) / reference_.x,
                    static_cast<float>(screen.Height) / reference_.y);
}

Vector2 Canvas::Size() const {
    const Screen& screen = App().GetScreen();
    return Vector2(static_cast<float>(screen.Width), static_cast<float>(screen.Height)) / ScaleFactor();
}

Rect Canvas::SafeArea() const {
    const Rect& area = App().GetScreen().SafeArea;
    const float s = ScaleFactor();
    return {area.X / s, area.Y / s, area.Width / s, area.Height / s};
}

void Canvas::Awake() {
    RectTransform* rect = GetNode().GetComponent<RectTransform>();
    if (!rect) rect = &GetNode().AddComponent<RectTransform>();
    rect->canvasRoot_ = this;
    rect->SetPivot(Vector2(0));
    EventSystem::Ensure(GetNode().GetScene());
}

void Canvas::OnEnable() {
    enableSerial_ = nextSerial++;
    Registry().push_back(this);
}

void Canvas::OnDisable() {
    std::erase(Registry(), this);
}

void Canvas::OnDestroy() {
    // Erasing a pointer that is no longer listed does nothing, so it does not matter if OnDisable
    // has run before.
    std::erase(Registry(), this);
}

void Canvas::Render(IRenderer& renderer) const {
    DrawContext context{renderer, *this, 1, std::nullopt};
    DrawNode(GetNode(), context, true);
}

Graphic* Canvas::Raycast(const Vector2& screenPoint) const {
    return HitNode(GetNode(), ScreenToCanvas(screenPoint), true);
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
    const Application* app = Application::TryCurrent();
    // A separate list, so enabling or disabling a canvas while a caller walks it does not disturb
    // the iteration.
    std::vector<Canvas*> result;
    for (Canvas* canvas : Registry())
        if (&canvas->App() == app && canvas->IsActiveAndEnabled() && !canvas->IsBeingDestroyed())
            result.push_back(canvas);
    std::sort(result.begin(), result.end(), [](const Canvas* a, const Canvas* b) {
        if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() > b->SortingOrder();
        return a->enableSerial_ > b->enableSerial_;
    });
    return result;
}

void SafeArea::Apply() {
    RectTransform* rect = RectTransform::Of(GetNode());
    if (!rect) rect = &GetNode().AddComponent<RectTransform>();
    const Screen& screen = App().GetScreen();
    if (screen.Width <= 0 || screen.Height <= 0) return;
    const Vector2 size(static_cast<float>(screen.Width), static_cast<float>(screen.Height));
    // Anchors are fractions of the screen: a safe area from x = 100 to 1900 on a 2000-pixel width
    // gives 0.05 and 0.95. With size delta and position at zero the rectangle coincides with them.
    rect->SetAnchors(screen.SafeArea.Min() / size, screen.SafeArea.Max() / size);
    rect->SetSizeDelta(Vector2(0));
    rect->SetAnchoredPosition(Vector2(0));
}

}  // namespace TOVAMI::Engine::UI
