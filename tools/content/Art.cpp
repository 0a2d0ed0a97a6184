#include "Art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>

#include "Synth.h"

namespace ContentBuilder {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// 5×7 block letters, one string of 7 rows of 5 dots per glyph.
const std::map<char, const char*>& Font() {
    static const std::map<char, const char*> font = {
        {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##   ##### #   ##   ##### "},
        {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
        {'E', "######    #    #### #    #    #####"}, {'F', "######    #    #### #    #    #    "},
        {'G', " ### #   ##    # ####   ##   # ### "}, {'H', "#   ##   ##   #######   ##   ##   #"},
        {'I', " ###   #    #    #    #    #   ### "}, {'J', "  ###   #    #    #    # #  #  ##  "},
        {'K', "#   ##  # # #  ##   # #  #  # #   #"}, {'L', "#    #    #    #    #    #    #####"},
        {'M', "#   ### ### # ## # ##   ##   ##   #"}, {'N', "#   ###  ## # ##  ###   ##   ##   #"},
        {'O', " ### #   ##   ##   ##   ##   # ### "}, {'P', "#### #   ##   ##### #    #    #    "},
        {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
        {'S', " #####    #     ###     #    ##### "}, {'T', "#####  #    #    #    #    #    #  "},
        {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   # # #  # #   #  "},
        {'W', "#   ##   ##   ## # ## # ## # # # # "}, {'X', "#   ##   # # #   #   # # #   ##   #"},
        {'Y', "#   ##   # # #   #    #    #    #  "}, {'Z', "#####    #   #   #   #   #    #####"},
        {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
        {'2', " ### #   #    #   #   #   #   #####"}, {'3', "####     #    # ###     #    ##### "},
        {'4', "   #   ##  # # #  #####   #    #   "}, {'5', "######    ####     #    ##   # ### "},
        {'6', "  ##  #   #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
        {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #   #  ##  "},
        {'.', "                              ##   "}, {'-', "                ###                "},
        {'!', "  #    #    #    #    #         #  "}, {'?', " ### #   #    #   #    #         # "},
        {'\'', "  #    #   #                       "}, {' ', "                                   "},
    };
    return font;
}

// Signed distance helpers (negative inside).
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

}  // namespace

void Blend(Picture& picture, int x, int y, const Colour& colour, float coverage) {
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height || coverage <= 0) return;
    float* p = picture.At(x, y);
    const float a = std::min(1.0f, coverage);
    for (int c = 0; c < 3; ++c) p[c] = p[c] * (1 - a) + colour[static_cast<std::size_t>(c)] * a;
    p[3] = p[3] + (1 - p[3]) * a;
}

int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

void DrawText(Picture& picture, const std::string& text, int x, int y, int scale, const Colour& colour, float alpha) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto it = Font().find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
        if (it == Font().end()) continue;
        const std::string rows = it->second;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                const std::size_t index = static_cast<std::size_t>(row * 5 + column);
                if (index >= rows.size() || rows[index] != '#') continue;
                const int gx = x + static_cast<int>(i) * 6 * scale + column * scale, gy = y + row * scale;
                // Rounded dots: a little gap keeps the letters crisp at any scale.
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const float u = (dx + 0.5f) / scale - 0.5f, v = (dy + 0.5f) / scale - 0.5f;
                        const float d = std::max(std::abs(u), std::abs(v));
                        Blend(picture, gx + dx, gy + dy, colour, alpha * (1 - Smooth(0.46f, 0.5f, d)));
                    }
            }
    }
}

Picture Backdrop(int width, int height, const ArtSpec& spec) {
    Picture picture(width, height);
    Random random(spec.Seed);
    struct Glow {
        float X, Y, R, Strength;
    };
    std::vector<Glow> glows;
    for (int i = 0; i < 5; ++i)
        glows.push_back({static_cast<float>(random.Unit()), static_cast<float>(random.Unit()), 0.15f + static_cast<float>(random.Unit()) * 0.35f,
                         0.12f + static_cast<float>(random.Unit()) * 0.18f});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            Colour c = Mix(spec.Top, spec.Bottom, Smooth(0, 1, v * 0.8f + u * 0.2f));
            for (const Glow& g : glows) {
                const float d = std::hypot((u - g.X) * width / height, v - g.Y);
                const float k = g.Strength * std::exp(-d * d / (g.R * g.R));
                c = Mix(c, spec.Accent, std::min(1.0f, k));
            }
            // A faint vignette.
            const float vignette = 1 - 0.35f * std::pow(std::hypot(u - 0.5f, v - 0.5f) * 1.4f, 2.0f);
            float* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = c[static_cast<std::size_t>(k)] * vignette;
            p[3] = 1;
        }
    return picture;
}

Picture Illustration(int width, int height, const ArtSpec& spec) {
    Picture picture = Backdrop(width, height, spec);
    Random random(spec.Seed * 7 + 3);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cx = w * (0.55f + 0.2f * static_cast<float>(random.Unit())), cy = h * (0.42f + 0.1f * static_cast<float>(random.Unit()));
    const Colour light = Mix(spec.Accent, {1, 1, 1}, 0.35f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            float cover = 0;
            if (spec.Motif == "rings") {
                const float d = std::hypot(fx - cx, fy - cy) / h;
                const float ring = std::abs(std::fmod(d * 9.0f + 100.0f, 1.0f) - 0.5f);
                cover = (1 - Smooth(0.03f, 0.05f, ring)) * std::max(0.0f, 1 - d * 1.6f) * 0.8f;
                cover = std::max(cover, 1 - Smooth(-2.0f, 1.0f, Circle(fx, fy, cx, cy, h * 0.11f)));
            } else if (spec.Motif == "stripes") {
                const float s = (fx + fy * 0.6f) / (h * 0.09f);
                const float band = std::abs(std::fmod(s + 100.0f, 1.0f) - 0.5f);
                const float mask = std::max(0.0f, 1 - std::abs(fy - cy) / (h * 0.35f));
                cover = (1 - Smooth(0.16f, 0.2f, band)) * mask * 0.55f;
            } else if (spec.Motif == "waves") {
                for (int k = 0; k < 6; ++k) {
                    const float base = h * (0.35f + 0.09f * static_cast<float>(k));
                    const float wave = base + std::sin(fx / w * kPi * (2.0f + static_cast<float>(k) * 0.5f) + static_cast<float>(k)) * h * 0.05f;
                    cover = std::max(cover, (1 - Smooth(1.0f, 3.0f, std::abs(fy - wave))) * (0.9f - 0.12f * static_cast<float>(k)));
                }
            } else if (spec.Motif == "grid") {
                const float cell = h * 0.08f;
                const float gx = std::abs(std::fmod(fx + 1000 * cell, cell) - cell / 2), gy = std::abs(std::fmod(fy + 1000 * cell, cell) - cell / 2);
                const float d = std::hypot(fx - cx, fy - cy) / h;
                cover = (1 - Smooth(1.0f, 2.0f, std::min(cell / 2 - gx, cell / 2 - gy))) * std::max(0.0f, 1 - d * 1.8f) * 0.6f;
                // A diamond at the focus.
                cover = std::max(cover, 1 - Smooth(-1.5f, 1.5f, (std::abs(fx - cx) + std::abs(fy - cy)) - h * 0.16f));
            } else if (spec.Motif == "petals") {
                const float a = std::atan2(fy - cy, fx - cx), r = std::hypot(fx - cx, fy - cy) / h;
                const float petal = 0.28f * std::pow(std::abs(std::cos(a * 3)), 0.7f);
                cover = (1 - Smooth(-0.004f, 0.004f, r - petal)) * (0.55f + 0.45f * (1 - r / 0.3f));
                cover = std::max(cover, 1 - Smooth(-1.5f, 1.5f, Circle(fx, fy, cx, cy, h * 0.04f)));
            } else {  // orbit
                const float r = std::hypot((fx - cx), (fy - cy) * 2.2f) / h;
                cover = (1 - Smooth(0.004f, 0.008f, std::abs(r - 0.3f))) * 0.9f;
                cover = std::max(cover, (1 - Smooth(0.004f, 0.008f, std::abs(r - 0.42f))) * 0.5f);
                cover = std::max(cover, 1 - Smooth(-1.5f, 1.5f, Circle(fx, fy, cx, cy, h * 0.09f)));
                cover = std::max(cover, 1 - Smooth(-1.5f, 1.5f, Circle(fx, fy, cx + h * 0.3f * 0.8f, cy + h * 0.3f / 2.2f * 0.6f, h * 0.025f)));
            }
            Blend(picture, x, y, light, cover);
        }
    // Stars.
    for (int i = 0; i < 90; ++i) {
        const int sx = static_cast<int>(random.Unit() * w), sy = static_cast<int>(random.Unit() * h * 0.8f);
        const float size = 0.6f + static_cast<float>(random.Unit()) * 1.8f;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                Blend(picture, sx + dx, sy + dy, {1, 1, 1}, (1 - Smooth(size - 0.8f, size + 0.8f, std::hypot(static_cast<float>(dx), static_cast<float>(dy)))) * 0.7f);
    }
    // Title block letters with a shadow, bottom left.
    const int scale = std::max(2, height / 70);
    const int tx = height / 14, ty = height - height / 14 - 7 * scale - (spec.Subtitle.empty() ? 0 : 9 * (scale / 2 + 1));
    DrawText(picture, spec.Title, tx + scale / 2 + 1, ty + scale / 2 + 1, scale, {0, 0, 0}, 0.45f);
    DrawText(picture, spec.Title, tx, ty, scale, {1, 1, 1}, 0.95f);
    if (!spec.Subtitle.empty()) DrawText(picture, spec.Subtitle, tx, ty + 9 * scale, scale / 2 + 1, light, 0.85f);
    return picture;
}

Picture NoteTexture(const std::string& kind, bool highlighted) {
    const int w = 256, h = 64;
    Picture picture(w, h);
    const Colour colour = kind == "Click"    ? Colour{0.35f, 0.85f, 1.0f}
                          : kind == "Drag"   ? Colour{1.0f, 0.85f, 0.35f}
                          : kind == "Flick"  ? Colour{1.0f, 0.4f, 0.55f}
                          : kind == "Hold"   ? Colour{0.55f, 1.0f, 0.6f}
                                             : Colour{0.8f, 0.55f, 1.0f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float dx = std::max(0.0f, std::abs(fx - w / 2.0f) - (w / 2.0f - h / 2.0f));
            const float d = std::hypot(dx, fy - h / 2.0f) - (h / 2.0f - 6);
            const float body = 1 - Smooth(-1, 1, d);
            const float rim = (1 - Smooth(0.5f, 2.5f, std::abs(d + 4))) * 0.9f;
            Colour c = Mix(colour, {1, 1, 1}, rim * 0.8f + (highlighted ? 0.25f : 0.0f));
            float cover = body;
            if (highlighted) cover = std::max(cover, (1 - Smooth(-1, 5, d - 4)) * 0.5f);  // outer glow
            if (kind == "Flick") {  // an upward chevron in the middle
                const float side = std::abs(fx - w / 2.0f);
                const float chevron = fy - side * 0.3f - h * 0.3f;
                if (side < 56 && std::abs(chevron) < 3.5f && body > 0.5f) c = Mix(c, {1, 1, 1}, 1 - Smooth(2.5f, 3.5f, std::abs(chevron)));
            }
            if (cover <= 0) continue;
            float* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = c[static_cast<std::size_t>(k)];
            p[3] = cover;
        }
    return picture;
}

Picture TrackTexture(const std::string& part) {
    const int w = 64, h = part == "Track_Body" || part == "Note_Hold_Body" ? 256 : 64;
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            float a = 0;
            Colour c{1, 1, 1};
            if (part == "Track_Body") a = 0.18f + 0.25f * (1 - Smooth(0.0f, 0.06f, std::min(u, 1 - u))) , a *= 0.4f + 0.6f * v;
            else if (part == "Track_Bottom") a = 0.6f * (1 - v);
            else if (part == "Track_Line") a = 1 - Smooth(0.3f, 0.5f, std::abs(v - 0.5f));
            else if (part == "Track_Applique") a = 0.25f * (std::fmod(u * 8 + v * 8, 1.0f) < 0.5f ? 1.0f : 0.0f);
            else if (part == "Track_Light_P") c = {1.0f, 0.9f, 0.45f}, a = (1 - v) * 0.8f;
            else if (part == "Track_Light_G") c = {0.45f, 0.8f, 1.0f}, a = (1 - v) * 0.8f;
            else if (part == "Note_Hold_Body") c = {0.55f, 1.0f, 0.6f}, a = 0.55f * (1 - Smooth(0.35f, 0.5f, std::abs(u - 0.5f)));
            else if (part == "Note_Hold_End") c = {0.55f, 1.0f, 0.6f}, a = 1 - Smooth(0.3f, 0.5f, std::hypot(u - 0.5f, v - 0.5f));
            else if (part == "Note_Hold_Applique") a = 0.3f * (1 - Smooth(0.2f, 0.5f, std::abs(u - 0.5f)));
            else if (part == "Note_DFlickLine") c = {0.8f, 0.55f, 1.0f}, a = 1 - Smooth(0.2f, 0.5f, std::abs(v - 0.5f));
            float* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = c[static_cast<std::size_t>(k)];
            p[3] = std::clamp(a, 0.0f, 1.0f);
        }
    return picture;
}

}  // namespace ContentBuilder
