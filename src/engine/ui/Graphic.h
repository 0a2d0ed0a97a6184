#pragma once
// Base of everything a canvas draws (images, texts) and of pointer raycast targets.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/RectTransform.h"

namespace TOVAMI::Engine::UI {

struct DrawContext;

class Graphic : public Component {
public:
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& color) { color_ = color; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float alpha) { color_.a = alpha; }
    // Multiplied into the colour by selectables (pressed, disabled looks); white by default.
    const Color& StateTint() const { return stateTint_; }
    void SetStateTint(const Color& tint) { stateTint_ = tint; }
    // Colour as drawn: colour × state tint, alpha × the groups' alpha.
    Color DrawColor(float groupAlpha) const;

    // Whether pointer events can hit this graphic (on by default).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }

    // The node's RectTransform (added on Awake when missing).
    RectTransform& GetRect() const;

    // Submits this graphic's draws (render phase; only while active and enabled).
    virtual void Draw(DrawContext& context) const = 0;
    // Whether `canvasPoint` (canvas units) hits it; by default inside its rectangle.
    virtual bool HitTest(const Vector2& canvasPoint) const;

protected:
    void Awake() override;

private:
    Color color_{1, 1, 1, 1};
    Color stateTint_{1, 1, 1, 1};
    mutable RectTransform* rect_ = nullptr;
    bool raycastTarget_ = true;
};

}  // namespace TOVAMI::Engine::UI
