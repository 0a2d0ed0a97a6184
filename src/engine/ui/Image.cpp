/*
 * Turns a sprite or a plain colour into one rectangle for the renderer, and steps sprite
 * sequences. Geometry is the one place that works out the drawn rectangle and its texture region;
 * Draw and DrawnCanvasRect both go through it, so they agree. FrameAnimation draws nothing itself:
 * it hands each new frame to the Image on its node.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"

namespace TOVAMI::Engine::UI {

Vector2 Sprite::PixelSize() const {
    if (!TextureData) return Vector2(1);
    return {static_cast<float>(TextureData->Width()) * Uv.Width,
            static_cast<float>(TextureData->Height()) * Uv.Height};
}

Material* Image::OwnMaterial() {
    if (!material_) return nullptr;
    // SetMaterial replaces material_ but not ownMaterial_, so a difference means the current
    // material may be shared and has to be copied first.
    if (material_ != ownMaterial_) {
        ownMaterial_ = std::make_shared<Material>(*material_);
        material_ = ownMaterial_;
    }
    return ownMaterial_.get();
}

void Image::SetNativeSize() {
    GetRect().SetSize(sprite_.PixelSize());
}

namespace {
// The part of `rect` at the sprite's aspect ratio, centred.
Rect FitAspect(const Rect& rect, const Vector2& spriteSize) {
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || rect.Width <= 0 || rect.Height <= 0) return rect;
    const float spriteAspect = spriteSize.x / spriteSize.y;
    const float rectAspect = rect.Width / rect.Height;
    Rect r = rect;
    // The sprite is wider than the rectangle, so the width stays and the height shrinks: 200 × 100
    // in a 100 × 100 rectangle becomes 100 × 50, raised by 25.
    if (spriteAspect > rectAspect) {
        r.Height = rect.Width / spriteAspect;
        r.Y = rect.Y + (rect.Height - r.Height) / 2;
    } else {
        r.Width = rect.Height * spriteAspect;
        r.X = rect.X + (rect.Width - r.Width) / 2;
    }
    return r;
}

void ApplyFill(Rect& rect, Rect& uv, FillMethod method, FillOrigin origin, float amount) {
    if (method == FillMethod::Horizontal) {
        // Rectangle and texture region are cut by the same fraction, so the sprite is cropped, not
        // squeezed. From End, a width of 100 at amount 0.25 starts at 75 and is 25 wide.
        const float w = rect.Width * amount, uw = uv.Width * amount;
        if (origin == FillOrigin::End) {
            rect.X += rect.Width - w;
            uv.X += uv.Width - uw;
        }
        rect.Width = w;
        uv.Width = uw;
    } else if (method == FillMethod::Vertical) {
        const float h = rect.Height * amount, uh = uv.Height * amount;
        if (origin == FillOrigin::End) {
            rect.Y += rect.Height - h;
            uv.Y += uv.Height - uh;
        }
        rect.Height = h;
        uv.Height = uh;
    }
}
}  // namespace

void Image::Geometry(Rect& rect, Rect& uv) const {
    rect = GetRect().CanvasRect();
    // Aspect comes before fill, so the amount is a share of the fitted sprite and not of the whole
    // rectangle.
    if (preserveAspect_ && !sprite_.IsEmpty()) rect = FitAspect(rect, sprite_.PixelSize());
    uv = sprite_.Uv;
    ApplyFill(rect, uv, fillMethod_, fillOrigin_, fillAmount_);
}

Rect Image::DrawnCanvasRect() const {
    Rect rect, uv;
    Geometry(rect, uv);
    return rect;
}

void Image::Draw(DrawContext& context) const {
    const Color color = DrawColor(context.Alpha);
    if (color.a <= 0) return;
    Rect rect, uv;
    Geometry(rect, uv);
    if (rect.Width <= 0 || rect.Height <= 0) return;
    UiDraw draw;
    draw.ScreenRect = context.ToScreen(rect);
    draw.TextureData = sprite_.TextureData.get();
    draw.Uv = uv;
    draw.Tint = color;
    draw.MaterialData = material_.get();
    draw.Properties = properties_.IsEmpty() ? nullptr : &properties_;
    draw.Clip = context.Clip;
    draw.Tag = GetNode().Name();
    context.Renderer.DrawUi(draw);
}

// ---- FrameAnimation ------------------------------------------------------------------------

void FrameAnimation::Play(int frame) {
    playing_ = true;
    elapsed_ = 0;
    ShowFrame(frame);
}

void FrameAnimation::ShowFrame(int frame) {
    if (frames_.empty()) return;
    const int count = static_cast<int>(frames_.size());
    // The second remainder wraps negative numbers too: with 4 frames, -1 becomes 3 and 5 becomes
    // 1.
    frame_ = ((frame % count) + count) % count;
    if (Image* image = GetNode().GetComponent<Image>())
        image->SetSprite(frames_[static_cast<std::size_t>(frame_)]);
}

void FrameAnimation::OnEnable() {
    if (playOnEnable_) Play(0);
}

void FrameAnimation::Update() {
    if (!playing_ || frames_.empty() || fps_ <= 0) return;
    const Time& time = App().GetTime();
    elapsed_ += gameTime_ ? time.DeltaTime() : time.UnscaledDeltaTime();
    const float period = 1.0f / fps_;
    int next = frame_;
    // A slow frame may cover several periods, and what is left over stays in elapsed_ so the rate
    // does not drift: at 10 frames per second, 0.25 s advances two frames and keeps 0.05 s.
    while (elapsed_ >= period) {
        elapsed_ -= period;
        ++next;
    }
    if (next == frame_) return;
    const int count = static_cast<int>(frames_.size());
    // Reached only by stepping past the last frame, which has then been shown for its full period.
    // When looping, ShowFrame wraps the number instead.
    if (next >= count && !loop_) {
        next = count - 1;
        playing_ = false;
    }
    ShowFrame(next);
}

}  // namespace TOVAMI::Engine::UI
