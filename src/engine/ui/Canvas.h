#pragma once
// The root of a UI tree: fits the reference canvas (1920×1080 by default) to the screen and draws
// its subtree in the 2D overlay, parents before children, in sibling order.
//
// Fitting keeps the whole reference area visible: one scale factor (screen pixels per canvas
// unit) = min(width / 1920, height / 1080), and the canvas grows along the other axis so that it
// covers the whole screen (a 4:3 window gives a 1920×1440 canvas). Anchored widgets follow the
// real edges; SafeArea keeps a subtree inside the screen's safe area.
//
// Canvases are ordered by SortingOrder (higher on top) for drawing and for pointer events.
// Nested canvases are not supported: a Canvas below another one is skipped by the outer one.

#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Renderers.h"
#include "engine/ui/RectTransform.h"

namespace TOVAMI::Engine::UI {

class Graphic;

// What a graphic needs while drawing: the renderer, the screen transform and the inherited
// opacity and clip of its ancestors.
struct DrawContext {
    IRenderer& Renderer;
    const Canvas& Owner;
    float Alpha = 1;           // product of the enclosing groups' alpha
    std::optional<Rect> Clip;  // screen pixels; none: unclipped

    Rect ToScreen(const Rect& canvasRect) const;
    float PixelsPerUnit() const;
};

class Canvas final : public Renderer {
public:
    static constexpr Vector2 DefaultReferenceResolution{1920, 1080};

    bool IsOverlay() const override { return true; }
    void Render(IRenderer& renderer) const override;

    const Vector2& ReferenceResolution() const { return reference_; }
    void SetReferenceResolution(const Vector2& size) { reference_ = size; }
    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas in canvas units; covers the whole screen.
    Vector2 Size() const;
    // The screen's safe area in canvas units.
    Rect SafeArea() const;
    Vector2 ScreenToCanvas(const Vector2& screenPoint) const { return screenPoint / ScaleFactor(); }
    Vector2 CanvasToScreen(const Vector2& canvasPoint) const { return canvasPoint * ScaleFactor(); }

    // The topmost raycast target under `screenPoint`, honouring groups that do not block input
    // and the masks of scroll views; null when nothing is hit.
    Graphic* Raycast(const Vector2& screenPoint) const;

    // Live canvases of the current application, topmost first (equal orders: newer on top).
    static std::vector<Canvas*> ActiveCanvases();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Vector2 reference_ = DefaultReferenceResolution;
    long long enableSerial_ = 0;
};

// Keeps its node's rectangle on the screen's safe area (anchors follow the safe area, no
// offsets). Put it on a full-screen child of the canvas that holds the interactive content.
class SafeArea final : public Component {
public:
    // Applies the current safe area now (it is also applied every frame in LateUpdate).
    void Apply();

protected:
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }
};

}  // namespace TOVAMI::Engine::UI
