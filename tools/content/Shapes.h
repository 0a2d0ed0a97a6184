#pragma once
// Shapes for the generated pictures: distance functions with soft, about one pixel wide edges,
// and straight-alpha layering. Shared by the HUD and the interface pictures.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Art.h"

namespace ContentBuilder::Shapes {

inline constexpr float kPi = std::numbers::pi_v<float>;

struct V2 {
    float x, y;
};
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(V2 a) { return std::sqrt(Dot(a, a)); }

inline float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Coverage of a shape from its signed distance (pixels, negative inside), about one pixel soft.
inline float Fill(float distance) { return 1 - Smooth(-0.75f, 0.75f, distance); }

inline Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
inline Colour Scaled(const Colour& c, float s) { return {c[0] * s, c[1] * s, c[2] * s}; }

// Straight-alpha "over": the pictures are drawn on transparency, so colours stay true at soft
// edges (the renderer premultiplies when it uploads).
inline void Over(Picture& picture, int x, int y, const Colour& colour, float alpha) {
    if (alpha <= 0 || x < 0 || y < 0 || x >= picture.Width || y >= picture.Height) return;
    alpha = std::min(alpha, 1.0f);
    float* p = picture.At(x, y);
    const float out = alpha + p[3] * (1 - alpha);
    for (int c = 0; c < 3; ++c)
        p[c] = (colour[static_cast<std::size_t>(c)] * alpha + p[c] * p[3] * (1 - alpha)) / out;
    p[3] = out;
}

// Runs `shade(fx, fy)` → (colour, alpha) on every pixel centre and lays the result over it.
template <class Shade>
void Layer(Picture& picture, Shade shade) {
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            Colour colour{1, 1, 1};
            const float alpha = shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, colour);
            Over(picture, x, y, colour, alpha);
        }
}

inline float Segment(V2 p, V2 a, V2 b) {
    const V2 pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Length(pa - ba * h);
}

// Signed distance to a simple polygon.
template <std::size_t N>
float Polygon(V2 p, const std::array<V2, N>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        const V2 e = v[j] - v[i], w = p - v[i];
        const V2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A hexagon with flat top and bottom, `r` from the centre to the flat sides.
inline float Hexagon(V2 p, float r) {
    const float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
    p = {std::abs(p.x), std::abs(p.y)};
    const float k = 2 * std::min(kx * p.x + ky * p.y, 0.0f);
    p = {p.x - k * kx, p.y - k * ky};
    p = {p.x - std::clamp(p.x, -kz * r, kz * r), p.y - r};
    return Length(p) * (p.y < 0 ? -1.0f : 1.0f);
}

inline float RoundedBox(V2 p, V2 half, float radius) {
    const V2 q{std::abs(p.x) - half.x + radius, std::abs(p.y) - half.y + radius};
    const V2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

}  // namespace ContentBuilder::Shapes
