/*
 * Shows the progress and outcome of a request as a small chip that a mask uncovers. Launch() must
 * come first: it finds or makes the panel and resets it, and the other static calls do nothing
 * when no panel exists. The state calls all go through TweenTo(), which moves the mask's height
 * and the middle picture's colour together. Update() turns the spinner and copies that colour to
 * the two bars. Closing only brings the height to 0; the node lives on until Dispose() or
 * DisposeDelay() destroys it.
 */
#include "online/SyncGameSavePanel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Application.h"
#include "engine/ui/Group.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Network {

using namespace Engine;
using namespace Engine::UI;

namespace {

// An arc with a fading tail, white, for the spinner; made once per renderer.
std::shared_ptr<Texture> ArcTexture(IRenderer& renderer) {
    // Held weakly, so the texture lives only as long as something uses it and is drawn again after
    // that. `madeBy` is only compared, never followed, and a different renderer gets a texture of
    // its own.
    static std::weak_ptr<Texture> cached;
    static const IRenderer* madeBy = nullptr;
    if (auto texture = cached.lock(); texture && madeBy == &renderer) return texture;
    constexpr int size = 96;
    constexpr float pi = std::numbers::pi_v<float>;
    Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4, 0)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - size / 2.0f, dy = static_cast<float>(y) + 0.5f - size / 2.0f;
            // Coverage of a ring of radius 40: full up to 4.5 pixels either side, then falling to
            // nothing over one more pixel for a smooth edge. At distance 45 it is 0.5.
            const float ring = 1 - std::clamp(std::abs(std::sqrt(dx * dx + dy * dy) - 40) - 4.5f, 0.0f, 1.0f);
            // The angle from the arc's bright head, brought into the range from 0 to a full turn.
            // The tail fades to nothing at 4.2 radians, about 240 degrees, and the rest of the
            // ring stays clear. A quarter turn behind the head, 1.57 radians, leaves an alpha of
            // about 159.
            float behind = pi / 2 - std::atan2(dy, dx);
            while (behind < 0) behind += 2 * pi;
            const float tail = behind < 4.2f ? 1 - behind / 4.2f : 0;
            std::uint8_t* p = &image.Pixels[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(255 * ring * tail);
        }
    auto texture = renderer.CreateTexture(image, "sync-game-save-arc");
    cached = texture;
    madeBy = &renderer;
    return texture;
}

Color Clear(Color color) {
    color.a = 0;
    return color;
}

}  // namespace

void SyncGameSavePanel::Launch() {
    SyncGameSavePanel* panel = Instance();
    if (!panel) {
        Canvas& canvas = Build::CreateCanvas(Application::Current().GetScenes().ActiveScene(), "[ Sync Game Save ]",
                                             SortingOrder);
        // The code below uses `scalar` and the three pictures, which Build() fills in, so
        // OnAwake() must have run by the time this returns.
        panel = &canvas.GetNode().AddComponent<SyncGameSavePanel>();
    }
    TweenManager& tweens = panel->App().GetTweens();
    // A panel may be reused while an earlier request's delayed disposal is pending; without this
    // the old timer would destroy it during the new request. The height and colour tweens are
    // killed by handle because their targets are the mask and the picture, not the panel.
    panel->dispose_.Kill();
    panel->_tweenScale.Kill();
    panel->_tweenColor.Kill();
    tweens.Kill(*panel);
    panel->GetNode().SetActive(true);
    panel->scalar->SetSizeDelta({panel->maskScale.x, 0});
    // Only the alpha is zero, so the next opening fades in the default colour instead of starting
    // from the last outcome's.
    for (UI::Image* picture : {panel->hourglass.Get(), panel->hourglassT.Get(), panel->hourglassB.Get()})
        picture->SetColor(Clear(panel->defaultColor));
}

void SyncGameSavePanel::SetUploading() {
    if (SyncGameSavePanel* panel = Instance()) panel->TweenTo(panel->maskScale.y, panel->defaultColor);
}

void SyncGameSavePanel::SetUploaded() {
    if (SyncGameSavePanel* panel = Instance()) panel->TweenTo(0, panel->succeedColor);
}

void SyncGameSavePanel::SetUploadFailed() {
    if (SyncGameSavePanel* panel = Instance()) panel->TweenTo(panel->maskScale.y, panel->failedColor);
}

void SyncGameSavePanel::DisposeDelay(float delay) {
    SyncGameSavePanel* panel = Instance();
    if (!panel) return;
    // A later call replaces the earlier delay, so the latest one decides when the panel goes.
    panel->dispose_.Kill();
    // A tween of nothing, for its delay: real time, so a paused game still clears it.
    panel->dispose_ = panel->App()
                          .GetTweens()
                          .To([] { return 0.0f; }, [](float) {}, 1.0f, 0.0f)
                          .SetDelay(delay)
                          .SetUnscaled()
                          .SetTarget(*panel)
                          .OnComplete([panel] { Engine::Destroy(panel->GetNode()); });
}

void SyncGameSavePanel::Dispose() {
    if (SyncGameSavePanel* panel = Instance()) Engine::Destroy(panel->GetNode());
}

float SyncGameSavePanel::OpenHeight() const { return scalar->SizeDelta().y; }

Color SyncGameSavePanel::CurrentColor() const { return hourglass->GetColor(); }

void SyncGameSavePanel::OnAwake() {
    // A node already on its way out builds nothing and leaves its references empty.
    if (GetNode().IsBeingDestroyed()) return;
    const Theme& theme = Theme::Current();
    defaultColor = theme.Colors.Accent;
    succeedColor = theme.Colors.Positive;
    failedColor = theme.Colors.Danger;
    Build();
}

void SyncGameSavePanel::Build() {
    const Theme& theme = Theme::Current();
    RectTransform& safe = Build::AddSafeArea(GetNode());
    // The mask opens downwards from the top edge.
    RectTransform& mask = CreateUiNode(safe.GetNode(), "Scalar");
    mask.Place(Vector2(1, 1), {-40, -28}, {maskScale.x, 0});
    mask.GetNode().AddComponent<RectMask>();
    scalar = &mask;

    RectTransform& chip = CreateUiNode(mask.GetNode(), "Chip");
    // The chip has its full size from the start and hangs from the mask's top edge, so the growing
    // mask uncovers it rather than stretching it.
    chip.Place(Vector2(0.5f, 1), {0, 0}, maskScale);
    // No shadow: the mask would cut it square.
    PanelLook look = theme.Panel;
    look.Shadow = Clear(look.Shadow);
    Build::AddGlass(chip.GetNode(), look);

    RectTransform& spinner = CreateUiNode(chip.GetNode(), "Rotation");
    spinner.Place(Anchor::Left, {18, 0}, {52, 52});
    UI::Image& arc = Build::AddImage(spinner.GetNode(), "Arc", theme.Colors.TextSecondary);
    arc.GetRect().Stretch();
    arc.SetRaycastTarget(false);
    // Without a renderer the arc simply keeps no texture; the layout and the tweens do not depend
    // on it.
    if (IRenderer* renderer = App().GetRenderer()) arc.SetTexture(ArcTexture(*renderer));
    rotation = &spinner;

    // The hourglass: a dot between two bars, all in one colour.
    RectTransform& glass = CreateUiNode(chip.GetNode(), "Hourglass");
    glass.Place(Anchor::Left, {88, 0}, {44, 52});
    // These pictures hang under `glass`, beside the spinner and not inside it, so they stay
    // upright while the arc turns.
    auto picture = [&](const char* name, Vector2 position, Vector2 size, const SliceArt& art) -> UI::Image& {
        UI::Image& image = Build::AddImage(glass.GetNode(), name, Clear(defaultColor));
        Build::SetArt(image, art);
        image.GetRect().Place(Anchor::Center, position, size);
        image.SetRaycastTarget(false);
        return image;
    };
    hourglassT = &picture("Top", {0, 21}, {44, 8}, theme.Art.Pill);
    hourglass = &picture("Middle", {0, 0}, {20, 20}, theme.Art.Knob);
    hourglassB = &picture("Bottom", {0, -21}, {44, 8}, theme.Art.Pill);
}

void SyncGameSavePanel::TweenTo(float height, const Color& color) {
    // The running tweens must end first, or two of them would write the same height or colour. The
    // new ones start from the present values through their getters, so closing a chip that is half
    // open does not jump.
    _tweenScale.Kill();
    _tweenColor.Kill();
    TweenManager& tweens = App().GetTweens();
    RectTransform* mask = scalar.Get();
    _tweenScale = tweens
                      .To([mask] { return mask->SizeDelta(); }, [mask](Vector2 size) { mask->SetSizeDelta(size); },
                          Vector2(maskScale.x, height), TweenSeconds)
                      .SetEase(Ease::OutSine)
                      .SetTarget(*mask);
    UI::Image* picture = hourglass.Get();
    _tweenColor = tweens
                      .To([picture] { return picture->GetColor(); }, [picture](Color c) { picture->SetColor(c); },
                          color, TweenSeconds)
                      .SetEase(Ease::OutSine)
                      .SetTarget(*picture);
}

void SyncGameSavePanel::Update() {
    // At 300 degrees per second a turn takes 1.2 seconds. The remainder keeps the angle small, so
    // a float loses no precision over a long wait: 358 plus 4.8 becomes 2.8.
    angle_ = std::fmod(angle_ + rollingSpeed * App().GetTime().SmoothDeltaTime(), 360.0f);
    rotation->GetNode().SetLocalRotation(Euler(0, 0, -angle_));
    // Only the middle picture is tweened; copying its colour each frame keeps the bars in step
    // without tweens of their own.
    hourglassT->SetColor(hourglass->GetColor());
    hourglassB->SetColor(hourglass->GetColor());
}

}  // namespace TOVAMI::Network
