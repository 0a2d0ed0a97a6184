#pragma once
// Images: a sprite (a texture region) or a plain colour in a rectangle, with a fill amount and
// aspect preservation; and frame-sequence animations that swap an image's sprite.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/ui/Graphic.h"

namespace TOVAMI::Engine::UI {

// A region of a texture. Uv in 0 … 1, y up (v = 0 at the bottom of the drawn rectangle).
struct Sprite {
    std::shared_ptr<const Texture> TextureData;
    Rect Uv{0, 0, 1, 1};

    bool IsEmpty() const { return !TextureData; }
    // The region's size in texture pixels (1 × 1 without a texture).
    Vector2 PixelSize() const;
    bool operator==(const Sprite&) const = default;
};

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical };
enum class FillOrigin : std::uint8_t { Start, End };  // left/bottom or right/top

class Image : public Graphic {
public:
    const Sprite& GetSprite() const { return sprite_; }
    void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    void SetTexture(std::shared_ptr<const Texture> texture) {
        sprite_ = Sprite{std::move(texture), {0, 0, 1, 1}};
    }

    // Draws the part 0 … FillAmount of the rectangle (and of the sprite) along the fill method.
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    FillOrigin GetFillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(FillOrigin origin) { fillOrigin_ = origin; }
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }

    // Fits the sprite inside the rectangle at its own aspect ratio, centred.
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve) { preserveAspect_ = preserve; }

    // A material for special looks (edge fades); per-image values go into Properties.
    const std::shared_ptr<const Material>& GetMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<const Material> material) { material_ = std::move(material); }
    MaterialPropertyBlock& Properties() { return properties_; }
    const MaterialPropertyBlock& Properties() const { return properties_; }
    // This image's own copy of its material, made on first use and kept until SetMaterial (null
    // without a material): changing it leaves the images that share the original alone.
    Material* OwnMaterial();

    // Sets the rectangle's size to the sprite's pixel size.
    void SetNativeSize();

    // The rectangle actually drawn (after aspect and fill), canvas units.
    Rect DrawnCanvasRect() const;
    void Draw(DrawContext& context) const override;

private:
    void Geometry(Rect& rect, Rect& uv) const;

    Sprite sprite_;
    std::shared_ptr<const Material> material_;
    std::shared_ptr<Material> ownMaterial_;  // material_ once OwnMaterial made it
    MaterialPropertyBlock properties_;
    FillMethod fillMethod_ = FillMethod::None;
    FillOrigin fillOrigin_ = FillOrigin::Start;
    float fillAmount_ = 1;
    bool preserveAspect_ = false;
};

// Plays a sequence of sprites on the Image of its node, frame by frame at a fixed rate, in real
// time unless told otherwise.
class FrameAnimation final : public Component {
public:
    void SetFrames(std::vector<Sprite> frames) { frames_ = std::move(frames); }
    const std::vector<Sprite>& Frames() const { return frames_; }
    float FramesPerSecond() const { return fps_; }
    void SetFramesPerSecond(float fps) { fps_ = fps; }
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // Advance with game time (scaled) instead of real time.
    void SetUseGameTime(bool gameTime) { gameTime_ = gameTime; }
    void SetPlayOnEnable(bool play) { playOnEnable_ = play; }

    // Starts from `frame` (shown at once).
    void Play(int frame = 0);
    // Stops on the current frame.
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    int CurrentFrame() const { return frame_; }
    // Shows `frame` without changing whether it plays.
    void ShowFrame(int frame);

protected:
    void OnEnable() override;
    void Update() override;

private:
    std::vector<Sprite> frames_;
    float fps_ = 12;
    float elapsed_ = 0;
    int frame_ = 0;
    bool loop_ = true;
    bool playing_ = false;
    bool gameTime_ = false;
    bool playOnEnable_ = false;
};

}  // namespace TOVAMI::Engine::UI
