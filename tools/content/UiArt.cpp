#include "UiArt.h"

#include <cstdint>

#include "Shapes.h"
#include "common/GameTheme.h"

namespace ContentBuilder {

namespace {

using namespace Shapes;
using TOVAMI::GameUI::UiPicture;
namespace Pictures = TOVAMI::GameUI::UiPictures;

// The theme's radii and reaches, in the pictures' pixels (twice the canvas scale).
const TOVAMI::Engine::UI::ThemeSizes Sizes = TOVAMI::GameUI::MakeGameTheme().Sizes;
const float PanelRadius = Sizes.PanelRadius / UiPicture::Scale;
const float ControlRadius = Sizes.ControlRadius / UiPicture::Scale;
const float ShadowReach = Sizes.ShadowReach / UiPicture::Scale;
const float FocusReach = Sizes.FocusReach / UiPicture::Scale;

Picture Blank(const UiPicture& spec) { return Picture(spec.Width, spec.Height); }

V2 Centre(const Picture& p) { return {static_cast<float>(p.Width) / 2, static_cast<float>(p.Height) / 2}; }

// Distance to the rounded box filling the picture but for `inset` pixels on every side.
float Box(const Picture& p, float x, float y, float inset, float radius) {
    const V2 c = Centre(p);
    return RoundedBox(V2{x, y} - c, {c.x - inset, c.y - inset}, radius);
}

// Glass: dense under a sheen along the top edge, a little lighter towards the bottom.
Picture GlassFill(const UiPicture& spec, float radius, float border, float low) {
    Picture p = Blank(spec);
    const float h = static_cast<float>(p.Height);
    Layer(p, [&](float x, float y, Colour&) {
        const float sheen = 1 - Smooth(0, border, y);
        const float foot = Smooth(h - border, h, y);
        return Fill(Box(p, x, y, 1, radius)) * (low + (1 - low) * sheen) * (1 - 0.08f * foot);
    });
    return p;
}

// A rim light: a fine line along the edge, bright at the top, faint down the sides, a little
// brighter again at the foot; a soft glow inside the top edge.
Picture RimLight(const UiPicture& spec, float radius, float width, float side, bool innerGlow) {
    Picture p = Blank(spec);
    const float h = static_cast<float>(p.Height);
    Layer(p, [&](float x, float y, Colour&) {
        const float d = Box(p, x, y, 1, radius);
        const float light = side + (1 - side) * (1 - Smooth(0, h / 2, y)) + 0.12f * Smooth(h / 2, h, y);
        const float line = Fill(std::abs(d + width / 2 + 0.5f) - width / 2) * light;
        float glow = 0;
        if (innerGlow && d < 0) glow = 0.3f * std::exp(d / 12) * (1 - Smooth(0, spec.Border, y));
        return std::max(line, glow);
    });
    return p;
}

Picture Shadow() {
    Picture p = Blank(Pictures::Shadow);
    Layer(p, [&](float x, float y, Colour& c) {
        c = {0, 0, 0};
        const float d = Box(p, x, y, ShadowReach, PanelRadius);
        const float a = 1 - Smooth(-28, ShadowReach - 2, d);
        return a * a;
    });
    return p;
}

Picture FocusRing() {
    Picture p = Blank(Pictures::FocusRing);
    Layer(p, [&](float x, float y, Colour&) {
        const float d = Box(p, x, y, FocusReach, ControlRadius) - 6;
        const float ring = Fill(std::abs(d) - 1.75f);
        const float glow = d > 0 ? 0.55f * std::exp(-d * d / 60) : 0.0f;
        return std::max(ring, glow);
    });
    return p;
}

Picture Pill() {
    Picture p = Blank(Pictures::Pill);
    const float h = static_cast<float>(p.Height);
    Layer(p, [&](float x, float y, Colour&) { return Fill(Box(p, x, y, 1, h / 2 - 1)); });
    return p;
}

Picture Knob() {
    Picture p = Blank(Pictures::Knob);
    const V2 centre{48, 46};
    Layer(p, [&](float x, float y, Colour& c) {
        c = {0, 0, 0};
        const float d = Length(V2{x, y} - (centre + V2{0, 3})) - 38;
        return 0.28f * (1 - Smooth(-4, 8, d));
    });
    Layer(p, [&](float x, float y, Colour& c) {
        const float d = Length(V2{x, y} - centre) - 38;
        // Lit from above: white, a touch cooler towards its foot.
        c = Mix({1, 1, 1}, {0.86f, 0.9f, 0.97f}, Smooth(centre.y - 10, centre.y + 38, y));
        return Fill(d);
    });
    return p;
}

Picture Chevron(const UiPicture& spec, V2 a, V2 b, V2 c) {
    Picture p = Blank(spec);
    Layer(p, [&](float x, float y, Colour&) {
        const V2 q{x, y};
        return Fill(std::min(Segment(q, a, b), Segment(q, b, c)) - 3.6f);
    });
    return p;
}

// A small deterministic noise for the stars.
float Hash(std::uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// The screens' night sky: navy fading to black, a cool glow at the upper left and a faint violet
// one at the lower right, a horizon with the game's grid floor below it, streaks and stars.
Picture Backdrop() {
    Picture p = Blank(Pictures::Backdrop);
    const float w = static_cast<float>(p.Width), h = static_cast<float>(p.Height);
    const float horizon = h * 0.7f;
    Layer(p, [&](float x, float y, Colour& c) {
        const float v = y / h;
        c = Mix({0.05f, 0.07f, 0.16f}, {0.018f, 0.026f, 0.07f}, Smooth(0, 0.62f, v));
        c = Mix(c, {0.008f, 0.012f, 0.03f}, Smooth(0.62f, 1.0f, v));
        const float g1x = (x - w * 0.22f) / (w * 0.42f), g1y = (y - h * 0.12f) / (h * 0.55f);
        c = Mix(c, {0.2f, 0.34f, 0.85f}, 0.26f * std::exp(-(g1x * g1x + g1y * g1y)));
        const float g2x = (x - w * 0.84f) / (w * 0.35f), g2y = (y - h * 0.78f) / (h * 0.4f);
        c = Mix(c, {0.4f, 0.24f, 0.82f}, 0.12f * std::exp(-(g2x * g2x + g2y * g2y)));
        // The horizon's glow.
        const float dh = (y - horizon) / 14;
        c = Mix(c, {0.35f, 0.55f, 1.0f}, 0.1f * std::exp(-dh * dh) * (1 - 0.6f * std::abs(x / w - 0.5f)));
        // The grid floor: lines running to a vanishing point on the horizon, and across.
        if (y > horizon + 1) {
            const float depth = (y - horizon) / (h - horizon);
            const float u = (x - w * 0.5f) / (y - horizon) * 9;
            const float across = std::abs(u - std::round(u)) * (y - horizon) / 9;
            const float z = 60 / (y - horizon);
            const float along = std::abs(z - std::round(z)) / z * (y - horizon) * 0.16f;
            const float line = std::max(Fill(across - 0.5f), Fill(along - 0.5f));
            c = Mix(c, {0.3f, 0.48f, 0.95f}, 0.14f * line * Smooth(0.0f, 0.5f, depth) * (1 - 0.5f * depth));
        }
        // Soft streaks of light across the sky.
        for (const float at : {0.24f, 0.41f, 0.56f}) {
            const float dy = (v - at) * h / 2.2f;
            const float spread = std::exp(-dy * dy) * std::exp(-std::pow((x / w - 0.5f - at * 0.4f) * 2.4f, 2.0f));
            c = Mix(c, {0.5f, 0.62f, 0.95f}, 0.07f * spread);
        }
        // The edges darken.
        const float ex = x / w - 0.5f, ey = v - 0.45f;
        c = Scaled(c, 1 - 0.45f * Smooth(0.2f, 0.75f, ex * ex + ey * ey));
        return 1.0f;
    });
    // Stars above the horizon.
    for (std::uint32_t i = 0; i < 90; ++i) {
        const float sx = Hash(i * 3 + 1) * w, sy = Hash(i * 3 + 2) * horizon * 0.95f;
        const float size = 0.6f + 1.1f * Hash(i * 3 + 3);
        const float brightness = 0.25f + 0.5f * Hash(i * 7 + 11);
        Layer(p, [&](float x, float y, Colour& c) {
            c = {0.8f, 0.88f, 1.0f};
            const float dx = x - sx, dy = y - sy;
            if (std::abs(dx) > 4 || std::abs(dy) > 4) return 0.0f;
            return brightness * std::exp(-(dx * dx + dy * dy) / (size * size));
        });
    }
    return p;
}

}  // namespace

std::vector<std::pair<std::string, Picture>> UiPictures() {
    std::vector<std::pair<std::string, Picture>> pictures;
    const auto add = [&](const UiPicture& spec, Picture picture) { pictures.emplace_back(std::string(spec.Name), std::move(picture)); };
    add(Pictures::Panel, GlassFill(Pictures::Panel, PanelRadius, Pictures::Panel.Border, 0.86f));
    add(Pictures::PanelRim, RimLight(Pictures::PanelRim, PanelRadius, 3.0f, 0.4f, true));
    add(Pictures::Shadow, Shadow());
    add(Pictures::Control, GlassFill(Pictures::Control, ControlRadius, Pictures::Control.Border, 0.8f));
    add(Pictures::ControlRim, RimLight(Pictures::ControlRim, ControlRadius, 3.0f, 0.72f, false));
    add(Pictures::FocusRing, FocusRing());
    add(Pictures::Pill, Pill());
    add(Pictures::Knob, Knob());
    add(Pictures::ChevronLeft, Chevron(Pictures::ChevronLeft, {38, 14}, {22, 32}, {38, 50}));
    add(Pictures::ChevronRight, Chevron(Pictures::ChevronRight, {26, 14}, {42, 32}, {26, 50}));
    add(Pictures::ChevronDown, Chevron(Pictures::ChevronDown, {14, 24}, {32, 41}, {50, 24}));
    add(Pictures::Backdrop, Backdrop());
    return pictures;
}

void WriteUiPictures(const std::filesystem::path& folder) {
    for (const auto& [name, picture] : UiPictures())
        WritePng(folder / (name + ".png"), picture, name != TOVAMI::GameUI::UiPictures::Backdrop.Name);
}

}  // namespace ContentBuilder
