#pragma once
// Painting for the cover art: a canvas in a frame one unit high (x runs from 0 to the aspect
// ratio, y from 0 at the top to 1 at the bottom), gradient noise, soft shapes lit along the edges
// that face the scene's light, mirrored water, light shafts through the gaps of the scenery,
// bloom, and a finish of grading, vignette, brush texture and grain. Shapes are signed distance
// functions in canvas units, so a scene paints the same at any size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Art.h"
#include "Shapes.h"

namespace ContentBuilder::Paint {

using Shapes::V2;
using Shapes::Mix;
using Shapes::Smooth;
using Shapes::Scaled;

// Gradient noise in about [-1, 1]; Fbm sums octaves of it; Ridged gives sharp crests in [0, 1].
float Noise(float x, float y, std::uint32_t seed);
float Fbm(float x, float y, int octaves, std::uint32_t seed, float gain = 0.5f);
float Ridged(float x, float y, int octaves, std::uint32_t seed);
// A hash of a pixel or a lattice point in [0, 1).
float Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed);

inline Colour Add(const Colour& a, const Colour& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Colour Times(const Colour& a, const Colour& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
inline float Luma(const Colour& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

struct Box {
    float X0, Y0, X1, Y1;
};

// The scene's light: where it is and its colour.
struct Light {
    V2 At{0, 0};
    Colour Tint{1, 1, 1};
};

class Canvas {
public:
    Canvas(int width, int height);

    int Width, Height;
    float Aspect;  // width / height
    float Pixel;   // one pixel in canvas units

    Colour& At(int x, int y) { return colour_[Index(x, y)]; }
    const Colour& At(int x, int y) const { return colour_[Index(x, y)]; }
    // How much open sky shows at a pixel: light shafts pass where it does.
    float& Open(int x, int y) { return open_[Index(x, y)]; }
    float OpenAt(int x, int y) const { return open_[Index(x, y)]; }
    // The colour at a point in canvas units, bilinear.
    Colour Sample(float x, float y) const;

    // Calls f(p, colour) for the centre of every pixel in the box (clipped to the canvas).
    template <class F>
    void Each(const Box& box, F f) {
        const int x0 = std::max(0, static_cast<int>(std::floor(box.X0 / Pixel))), x1 = std::min(Width, static_cast<int>(std::ceil(box.X1 / Pixel)));
        const int y0 = std::max(0, static_cast<int>(std::floor(box.Y0 / Pixel))), y1 = std::min(Height, static_cast<int>(std::ceil(box.Y1 / Pixel)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) f(V2{(static_cast<float>(x) + 0.5f) * Pixel, (static_cast<float>(y) + 0.5f) * Pixel}, At(x, y), x, y);
    }
    // Lays a colour over the box: paint(p, colour) sets the colour and returns its cover (0 … 1).
    // A solid layer hides the sky behind it from the light shafts.
    template <class F>
    void Layer(const Box& box, F paint, bool solid = true) {
        Each(box, [&](V2 p, Colour& c, int x, int y) {
            Colour ink = c;
            const float a = std::clamp(paint(p, ink), 0.0f, 1.0f);
            if (a <= 0) return;
            c = Mix(c, ink, a);
            if (solid) Open(x, y) *= 1 - a;
        });
    }
    // Adds light: glow(p) returns the colour to add.
    template <class F>
    void Glow(const Box& box, F glow) {
        Each(box, [&](V2 p, Colour& c, int, int) { c = Add(c, glow(p)); });
    }
    Box Whole() const { return {0, 0, Aspect, 1}; }

    Picture ToPicture() const;

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x); }
    std::vector<Colour> colour_;
    std::vector<float> open_;
};

// Cover of a signed distance `d` (canvas units) with an edge `soft` wide (at least a pixel).
inline float Cover(float d, float pixel, float soft = 0) {
    const float w = std::max(pixel, soft);
    return std::clamp(0.5f - d / w, 0.0f, 1.0f);
}

// ---- distance functions (canvas units, negative inside) ----

inline float Circle(V2 p, V2 c, float r) { return Shapes::Length(p - c) - r; }
inline float Ellipse(V2 p, V2 c, V2 r) {
    // A good approximation for soft edges: the scaled distance times the smaller radius.
    const V2 q{(p.x - c.x) / r.x, (p.y - c.y) / r.y};
    return (Shapes::Length(q) - 1) * std::min(r.x, r.y);
}
inline float BoxDistance(V2 p, V2 c, V2 half, float radius = 0) { return Shapes::RoundedBox(p - c, half, radius); }
inline float Capsule(V2 p, V2 a, V2 b, float r) { return Shapes::Segment(p, a, b) - r; }
template <std::size_t N>
float Poly(V2 p, const std::array<V2, N>& v) { return Shapes::Polygon(p, v); }
inline V2 Rotate(V2 p, V2 around, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    const V2 d = p - around;
    return {around.x + d.x * c - d.y * s, around.y + d.x * s + d.y * c};
}

// ---- lit shapes ----

// A solid shape filled by fill(p) and lit where its edge faces the light: a band `rimWidth` wide
// inside the edge takes `light.Tint` by how squarely the edge faces it. `soft` blurs the edge (for
// distant or out-of-focus things).
template <class Sdf, class Fill>
void Shape(Canvas& canvas, const Box& box, Sdf sdf, Fill fill, const Light& light, float rimWidth, float rimStrength, float soft = 0,
           bool solid = true) {
    const float e = canvas.Pixel;
    canvas.Layer(box, [&](V2 p, Colour& c) {
        const float d = sdf(p);
        const float cover = Cover(d, e, soft);
        if (cover <= 0) return 0.0f;
        c = fill(p);
        if (rimStrength > 0 && d > -rimWidth) {
            V2 n{sdf(V2{p.x + e, p.y}) - sdf(V2{p.x - e, p.y}), sdf(V2{p.x, p.y + e}) - sdf(V2{p.x, p.y - e})};
            const float length = Shapes::Length(n);
            if (length > 0) {
                V2 toLight = light.At - p;
                const float lightLength = Shapes::Length(toLight);
                if (lightLength > 0) toLight = toLight * (1 / lightLength);
                const float facing = std::max(0.0f, Shapes::Dot(n * (1 / length), toLight));
                const float band = Smooth(-rimWidth, 0.0f, d);
                c = Mix(c, light.Tint, std::min(1.0f, band * facing * rimStrength));
            }
        }
        return cover;
    }, solid);
}

// A soft additive glow: `strength` of `tint` at the centre, falling off over `radius`.
void Glow(Canvas& canvas, V2 at, float radius, const Colour& tint, float strength);

// ---- the scenery ----

struct SkySpec {
    Colour Zenith, Middle, Horizon;
    float HorizonY = 0.7f;   // where the horizon colour is reached
    float Sun = 0;           // radius of a visible disc at the light (0: none)
    float Halo = 0.35f;      // reach of the light's glow
    float HaloStrength = 0.8f;
};
void Sky(Canvas& canvas, const SkySpec& spec, const Light& light);

// Drifting cloud banks between `top` and `bottom`, lit from the light.
struct CloudSpec {
    float Top = 0.1f, Bottom = 0.6f;
    float Amount = 0.5f;   // 0 clear … 1 overcast
    float Scale = 1.5f;    // features per unit
    float Stretch = 3.0f;  // wider than tall
    Colour Shade, Lit;
    float Opacity = 0.85f;
    std::uint32_t Seed = 1;
};
void Clouds(Canvas& canvas, const CloudSpec& spec, const Light& light);

void Stars(Canvas& canvas, int count, float bottom, std::uint32_t seed, float brightness = 1);

// A band of mountains or hills whose crest is noise: its colour fades into `haze` with distance
// (`haze` 0 near … 1 far), its crest catches the light.
struct RidgeSpec {
    float Base = 0.7f;     // mean crest height (y)
    float Height = 0.1f;   // crest variation
    float Scale = 2.0f;    // crests per unit
    int Octaves = 5;
    float Sharp = 0.5f;    // 0 rolling … 1 jagged
    Colour Near, Haze;
    float Far = 0.5f;
    float Rim = 0.6f;      // rim light strength
    float Soft = 0;        // edge blur
    std::uint32_t Seed = 1;
};
float Crest(const RidgeSpec& spec, float x);
void Ridge(Canvas& canvas, const RidgeSpec& spec, const Light& light);

// Mirrors everything above `horizon` into water below it, with rippled rows, a darker, tinted
// depth and a path of glints under the light.
struct WaterSpec {
    float Horizon = 0.65f;
    float Ripple = 0.004f;   // sideways wobble of the reflection
    Colour Tint{0.1f, 0.15f, 0.25f};
    float Depth = 0.45f;     // how much the tint takes over towards the bottom
    float Glints = 0.6f;
    std::uint32_t Seed = 1;
};
void Water(Canvas& canvas, const WaterSpec& spec, const Light& light);

// Light shafts from the light through the open sky, over the whole picture.
void Shafts(Canvas& canvas, const Light& light, float strength, float reach);

// Mist: a band of soft light-coloured haze around `y`.
void Mist(Canvas& canvas, float y, float thickness, const Colour& tint, float strength, std::uint32_t seed);

// Floating points of light: bokeh discs, fireflies, embers, dust.
struct SpeckSpec {
    int Count = 40;
    Box Area{0, 0, 1, 1};
    float Size = 0.01f, SizeSpread = 1.0f;
    Colour Tint{1, 1, 1};
    float Strength = 0.5f;
    bool Disc = false;  // flat bokeh discs with a brighter rim, else soft points with a glow
    std::uint32_t Seed = 1;
};
void Specks(Canvas& canvas, const SpeckSpec& spec);

// ---- the finish ----

void Bloom(Canvas& canvas, float threshold, float strength, float radius);

struct FinishSpec {
    float Vignette = 0.35f;
    float Contrast = 1.08f;
    float Saturation = 1.05f;
    Colour Shadows{0, 0, 0};   // added in the dark parts (split toning)
    Colour Highlights{0, 0, 0};
    float Brush = 0.035f;      // brush-stroke texture
    float BrushAngle = 0.15f;  // radians from horizontal
    float Grain = 0.018f;
    std::uint32_t Seed = 1;
};
void Finish(Canvas& canvas, const FinishSpec& spec);

}  // namespace ContentBuilder::Paint
