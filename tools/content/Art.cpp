/*
 * Draws block-letter text and the textures of a skin, pixel by pixel, into float RGBA pictures.
 * Most skin shapes start as a signed distance in pixels, negative inside; Inside turns it into
 * coverage, Smooth gives soft ramps and Mix blends colours. Over then lays each result on what the
 * pixel already holds, so the order of the Over calls is the order of the layers. The texture
 * builders choose their shapes by comparing a name string, and the random details come from seeded
 * generators, which makes them repeatable.
 */
#include "Art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "Synth.h"

namespace ContentBuilder {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// 0 up to edge0, 1 from edge1 on, and an S-curve between with flat ends, so ramps show no crease.
// The edges must differ, or the division is by zero. Callers write 1 − Smooth(…) for a falling
// ramp.
float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// t is not clamped here; values outside 0 … 1 extrapolate past the two colours.
Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// 5×7 block letters, one string of 7 rows of 5 dots per glyph.
const std::map<char, const char*>& Font() {
    // Built once, on the first call. The seven rows are joined without separators, so the dot at
    // row r and column c is character r × 5 + c, and spaces inside the strings are significant.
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

}  // namespace

void Blend(Picture& picture, int x, int y, const Colour& colour, float coverage) {
    // Pixels outside the picture are dropped here, so text may hang over any edge.
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height || coverage <= 0) return;
    float* p = picture.At(x, y);
    const float a = std::min(1.0f, coverage);
    // The colour is mixed as if the pixel below were opaque, without weighting by its alpha. That
    // differs from Over, which is meant for pictures with transparent parts.
    for (int c = 0; c < 3; ++c) p[c] = p[c] * (1 - a) + colour[static_cast<std::size_t>(c)] * a;
    p[3] = p[3] + (1 - p[3]) * a;
}

// Each letter takes 5 columns plus 1 of spacing, and the gap after the last is removed: two
// letters at scale 2 are 2 × 12 − 2 = 22 pixels wide. An empty text gives −scale.
int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

void DrawText(Picture& picture, const std::string& text, int x, int y, int scale, const Colour& colour, float alpha) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // toupper is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast. Lower-case letters share the capital glyphs.
        const auto it = Font().find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
        // An unknown character is skipped but still takes up its cell, because the position comes
        // from the index i. The width therefore always agrees with TextWidth.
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
                        // The larger of the two offsets gives a square dot. At scale 4 the
                        // outermost pixels sit at 0.375 and are fully covered; at scale 20 they
                        // sit at 0.475 and keep about 68 %.
                        const float d = std::max(std::abs(u), std::abs(v));
                        Blend(picture, gx + dx, gy + dy, colour, alpha * (1 - Smooth(0.46f, 0.5f, d)));
                    }
            }
    }
}

// ---- the default skin ----------------------------------------------------------------------
// Pictures are written with straight alpha (the renderer premultiplies on upload), composited
// here with the proper "over" rule so soft edges never pick up a dark fringe.

namespace {

// Does no bounds check, unlike Blend, so x and y must lie inside the picture.
void Over(Picture& picture, int x, int y, const Colour& colour, float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Nothing to add; this also keeps `out` above zero for the division below.
    if (alpha <= 0) return;
    float* p = picture.At(x, y);
    const float below = p[3] * (1 - alpha);
    const float out = alpha + below;
    // Dividing by the resulting alpha keeps the colour straight. A half-transparent colour over a
    // half-transparent pixel has weights 0.5 and 0.25, so the new colour counts two thirds and the
    // alpha becomes 0.75.
    for (int c = 0; c < 3; ++c) p[c] = (colour[static_cast<std::size_t>(c)] * alpha + p[c] * below) / out;
    p[3] = out;
}

// Coverage of a signed distance (pixels, negative inside) with a one-pixel soft edge.
float Inside(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Signed distance to a box centred on the origin. The radius should not exceed the smaller half
// size; when it equals halfHeight, the ends become half circles.
float RoundedBox(float x, float y, float halfWidth, float halfHeight, float radius) {
    const float qx = std::abs(x) - halfWidth + radius, qy = std::abs(y) - halfHeight + radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Distance to the nearest point of the line from a to b, with t clamped so that points beyond an
// end measure to that end. It is never negative: callers subtract a thickness to get a stroke with
// round ends. The two ends must differ.
float Segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t);
}

// An upward chevron: its tip at (0, tipY), arms reaching `halfSpan` to each side, `drop` lower.
float Chevron(float x, float y, float tipY, float halfSpan, float drop, float thickness) {
    // Taking |x| mirrors one arm to both sides. `thickness` is half the stroke's width.
    return Segment(std::abs(x), y, 0, tipY, halfSpan, tipY - drop) - thickness;
}

float Diamond(float x, float y, float cx, float cy, float halfWidth, float halfHeight) {
    // Zero on the outline and negative inside, but elsewhere only roughly a distance in pixels.
    // That is enough for the narrow soft edge of Inside.
    return (std::abs(x - cx) / halfWidth + std::abs(y - cy) / halfHeight - 1) * std::min(halfWidth, halfHeight) * 0.7f;
}

struct NoteLook {
    Colour Base;
    Colour Light;  // rim and marks
    Colour Dark;   // lower part of the fill
};

NoteLook LookOf(const std::string& kind) {
    if (kind == "Click") return {{0.12f, 0.72f, 1.0f}, {0.78f, 0.96f, 1.0f}, {0.04f, 0.36f, 0.7f}};
    if (kind == "Drag") return {{1.0f, 0.78f, 0.16f}, {1.0f, 0.97f, 0.75f}, {0.72f, 0.45f, 0.02f}};
    if (kind == "Flick") return {{1.0f, 0.24f, 0.66f}, {1.0f, 0.84f, 0.95f}, {0.62f, 0.06f, 0.4f}};
    if (kind == "Hold") return {{0.2f, 0.95f, 0.5f}, {0.82f, 1.0f, 0.88f}, {0.04f, 0.55f, 0.26f}};
    if (kind == "DFlick_Other") return {{0.66f, 0.4f, 1.0f}, {0.92f, 0.86f, 1.0f}, {0.36f, 0.16f, 0.7f}};
    // Any other name ends up with these colours too, not just DFlick.
    return {{1.0f, 0.5f, 0.1f}, {1.0f, 0.92f, 0.75f}, {0.7f, 0.26f, 0.02f}};  // DFlick
}

}  // namespace

// Heads are 384 × 128 pixels for a quad of 3 × 1 track units: 128 pixels per unit, the bar on
// the middle row, marks pointing up the track above it.
Picture NoteTexture(const std::string& kind, bool highlighted) {
    // The shapes below use pixel constants fitted to this size; changing it means rescaling them
    // as well.
    const int w = 384, h = 128;
    Picture picture(w, h);
    const NoteLook look = LookOf(kind);
    const Colour gold{1.0f, 0.86f, 0.38f}, outline{0.02f, 0.03f, 0.07f};
    // rfind with position 0 is a starts-with test, so DFlick and DFlick_Other share a shape and
    // differ only in colour.
    const bool flick = kind == "Flick", dFlick = kind.rfind("DFlick", 0) == 0;
    const float halfWidth = kind == "Drag" ? 166.0f : 176.0f;
    const float halfHeight = kind == "Drag" ? 13.0f : flick ? 20.0f : dFlick ? 18.0f : 26.0f;
    const float rimWidth = kind == "Drag" ? 2.5f : 3.5f;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured from the picture's centre to the pixel's centre, so the top row has fy =
            // 63.5 and the bottom row −63.5.
            const float fx = x + 0.5f - w / 2.0f, fy = h / 2.0f - (y + 0.5f);  // up is +y
            // A radius equal to the half height rounds the ends completely; Hold keeps nearly
            // square corners.
            float bar = RoundedBox(fx, fy, halfWidth, halfHeight, kind == "Hold" ? 7.0f : halfHeight);
            // The huge value loses every min, so a kind without a mark is shaped by the bar alone.
            // The test against 1e8 further down recognises this case.
            float mark = 1e9f;  // a light part drawn on top of the fill
            if (kind == "Drag") {
                mark = Diamond(fx, fy, 0, 0, 30, 24);
                for (const float at : {-118.0f, -64.0f, 64.0f, 118.0f}) mark = std::min(mark, std::hypot(fx - at, fy) - 6.5f);
                // The minimum of two distances is the union of the shapes. The larger diamond
                // joins the bar and leaves a border of ordinary fill around the lighter mark; the
                // chevrons below do the same with a thicker stroke.
                bar = std::min(bar, Diamond(fx, fy, 0, 0, 38, 30));
            } else if (flick) {
                mark = Chevron(fx, fy, 60, 92, 44, 11);
                bar = std::min(bar, Chevron(fx, fy, 60, 92, 44, 16));
            } else if (dFlick) {
                // Two equal chevrons, 23 pixels apart, stacked up the track.
                mark = std::min(Chevron(fx, fy, 38, 78, 30, 8), Chevron(fx, fy, 61, 78, 30, 8));
                bar = std::min(bar, std::min(Chevron(fx, fy, 38, 78, 30, 12), Chevron(fx, fy, 61, 78, 30, 12)));
            } else if (kind == "Hold") {
                // Brackets at both ends that open up the track, where the body starts.
                for (const float side : {-1.0f, 1.0f}) {
                    // Multiplying by the side mirrors x, so one box centred at 166 serves both
                    // ends. It reaches from the middle row to 44 pixels above it.
                    const float ex = fx * side;
                    mark = std::min(mark, RoundedBox(ex - 166, fy - 22, 9, 22, 4));
                }
                bar = std::min(bar, mark + 3);
            }
            // Everything from here on follows the joined outline, so glow and rim run around bar
            // and mark as one shape.
            const float d = std::min(bar, mark);

            // Outer glow, a dark outline that keeps the shape apart from any lane, then the fill.
            const float outside = std::max(d, 0.0f);
            if (highlighted) {
                Over(picture, x, y, gold, 0.85f * std::exp(-outside / 7.0f) * (1 - Inside(d - 3)));
                // A grown shape multiplied by the complement of the original leaves only the band
                // between them. At d = 2 the factors are 1 and 1, so white is at 0.9; inside the
                // shape the second factor is 0.
                Over(picture, x, y, {1, 1, 1}, 0.9f * Inside(d - 3.5f) * (1 - Inside(d)));
            } else {
                // The glow is held back where the outline goes, so its colour does not tint the
                // dark band drawn next.
                Over(picture, x, y, look.Base, 0.38f * std::exp(-outside / 6.0f) * (1 - Inside(d - 2.5f)));
                Over(picture, x, y, outline, 0.75f * Inside(d - 2.5f) * (1 - Inside(d)));
            }
            const float fill = Inside(d);
            if (fill <= 0) continue;
            // Lighter at the top, deeper at the bottom, like a lit bar.
            const float shade = std::clamp(0.5f + fy / (2 * halfHeight + 8), 0.0f, 1.0f);
            Colour c = Mix(look.Dark, look.Base, Smooth(0.0f, 0.75f, shade));
            c = Mix(c, look.Light, Smooth(0.7f, 1.0f, shade) * 0.55f);
            if (highlighted) c = Mix(c, {1, 1, 1}, 0.22f);
            // 1 near the outline and 0 once the pixel lies more than rimWidth + 0.5 inside, which
            // leaves a line along the edge.
            const float rim = Inside(d + rimWidth) < 1 ? 1 - Inside(d + rimWidth) : 0.0f;
            c = Mix(c, highlighted ? Colour{1.0f, 0.95f, 0.7f} : look.Light, rim * 0.9f);
            // Comes after the rim so that the mark stays light up to its own border.
            if (mark < 1e8f) c = Mix(c, highlighted ? Colour{1, 1, 1} : look.Light, Inside(mark) * 0.75f);
            // A dark groove along the middle row, full within 1.5 pixels and gone at 3.5. The bar
            // + 8 term stops it 8 pixels short of the bar's outline.
            if (kind == "Hold") c = Mix(c, look.Dark, (1 - Smooth(1.5f, 3.5f, std::abs(fy))) * Inside(bar + 8) * 0.7f);
            Over(picture, x, y, c, fill);
        }
    return picture;
}

Picture TrackTexture(const std::string& part) {
    const bool tall = part == "Track_Body" || part == "Track_Applique" || part == "Note_Hold_Applique";
    // Columns are 128 × 512, Track_Line 256 × 32, Note_DFlickLine 128 × 32 and the rest 128 × 128.
    // A name that matches no branch below gets a picture of the last size with nothing drawn on
    // it.
    const int w = part == "Track_Line" ? 256 : 128, h = tall ? 512 : part == "Track_Line" ? 32 : part == "Note_DFlickLine" ? 32 : 128;
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // u and v are fractions of the picture, taken at pixel centres, so most widths below
            // scale with the size. v runs upwards although rows are stored from the top.
            const float u = (x + 0.5f) / w, v = 1 - (y + 0.5f) / h;  // v = 0 at the bottom (the judgement line)
            const float edge = std::min(u, 1 - u);                      // 0 at the sides
            if (part == "Track_Body") {
                // Dark glass, a sheen down one side, bright rails that fade towards the far end.
                const float far = 1 - Smooth(0.82f, 1.0f, v);
                // The glass thins with distance, from 0.6 at the judgement line to about 0.42
                // where `far` starts to fade it out.
                Over(picture, x, y, {0.035f, 0.05f, 0.1f}, (0.6f - 0.22f * v) * far);
                Over(picture, x, y, {0.4f, 0.55f, 0.85f}, 0.06f * (1 - Smooth(0.0f, 0.08f, std::abs(u - 0.3f))) * far);
                Over(picture, x, y, {0.45f, 0.75f, 1.0f}, 0.22f * (1 - Smooth(0.0f, 0.1f, edge)) * (1 - 0.7f * v) * far);
                // Drawn last so the rails stay on top of glass and glow. They are solid up to 1.2
                // % of the width, about 1.5 pixels, and gone at 3 %.
                Over(picture, x, y, {0.7f, 0.9f, 1.0f}, (1 - Smooth(0.012f, 0.03f, edge)) * (0.95f - 0.8f * v) * far);
            } else if (part == "Track_Bottom") {
                // A glow hanging under the judgement line (the picture's top is the line).
                const float fall = std::pow(v, 1.6f);
                // The inner term is 0 across the middle half and rises to 1 at the sides, where
                // the glow drops to 40 %.
                Over(picture, x, y, {0.35f, 0.6f, 1.0f}, 0.5f * fall * (1 - Smooth(0.0f, 0.25f, 0.25f - std::min(edge, 0.25f)) * 0.6f));
                Over(picture, x, y, {0.7f, 0.9f, 1.0f}, (1 - Smooth(0.012f, 0.03f, edge)) * 0.8f * fall);
            } else if (part == "Track_Line") {
                const float across = std::abs(v - 0.5f) * 2;  // 0 in the middle, 1 at the edges
                const float ends = Smooth(0.0f, 0.03f, edge);
                Over(picture, x, y, {0.5f, 0.8f, 1.0f}, 0.7f * std::exp(-across * 3.5f) * ends);
                // The white core goes over the blue glow, covering about the middle quarter of the
                // height.
                Over(picture, x, y, {1.0f, 1.0f, 1.0f}, (1 - Smooth(0.22f, 0.34f, across)) * ends);
            } else if (part == "Track_Applique") {
                // A light column rising from the judgement line, with faint scan lines.
                const float rise = std::pow(1 - v, 2.2f) * Smooth(0.0f, 0.12f, edge);
                Over(picture, x, y, {0.4f, 0.65f, 1.0f}, 0.4f * rise);
                // Splits the height into 24 bands and measures the distance to the middle of each,
                // so a line appears about every 21 pixels.
                const float line = std::abs(std::fmod(v * 24, 1.0f) - 0.5f);
                Over(picture, x, y, {0.75f, 0.9f, 1.0f}, 0.16f * (1 - Smooth(0.06f, 0.12f, line)) * rise);
            } else if (part == "Track_Light_P" || part == "Track_Light_G") {
                const bool precise = part == "Track_Light_P";
                // The different divisors make the round falloff an ellipse, wider than it is high.
                // The white centre uses a steeper exponent than the coloured halo.
                const float dx = (u - 0.5f) / 0.3f, dy = (v - 0.5f) / 0.16f;
                const float r = dx * dx + dy * dy;
                Over(picture, x, y, precise ? Colour{1.0f, 0.8f, 0.3f} : Colour{0.35f, 0.7f, 1.0f}, 0.85f * std::exp(-r * 0.6f));
                Over(picture, x, y, {1.0f, 1.0f, 1.0f}, 0.8f * std::exp(-r * 3.0f));
            } else if (part == "Note_Hold_Body") {
                // The same across its whole length, so stretching does not show.
                Over(picture, x, y, {0.12f, 0.7f, 0.38f}, 0.4f * Smooth(0.0f, 0.02f, edge));
                Over(picture, x, y, {0.5f, 1.0f, 0.7f}, 0.25f * (1 - Smooth(0.0f, 0.12f, std::abs(u - 0.5f))));
                // A falling ramp times a rising one leaves a rail just inside each side, softened
                // against the border.
                Over(picture, x, y, {0.75f, 1.0f, 0.85f}, (1 - Smooth(0.04f, 0.075f, edge)) * Smooth(0.0f, 0.02f, edge));
            } else if (part == "Note_Hold_End") {
                // A rounded cap at the top that blends into the body below.
                const float fx = (u - 0.5f) * w, fy = (v - 0.55f) * h;
                const float d = RoundedBox(fx, fy, w * 0.47f, h * 0.3f, h * 0.3f);
                // Below the cap's centre the sides are straight and use the same ramp as
                // Note_Hold_Body, so the two outlines meet.
                const float body = v < 0.55f ? Smooth(0.0f, 0.02f, edge) : Inside(d);
                Over(picture, x, y, {0.12f, 0.7f, 0.38f}, 0.55f * body);
                // The first product is a rim about 6 pixels wide around the cap. The second part
                // continues the body's side rails, with the same numbers as there.
                Over(picture, x, y, {0.8f, 1.0f, 0.88f}, Inside(d) * (1 - Inside(d + 6)) + (v < 0.55f ? (1 - Smooth(0.04f, 0.075f, edge)) * Smooth(0.0f, 0.02f, edge) : 0.0f));
            } else if (part == "Note_Hold_Applique") {
                // Energy flowing up from the head while it is held.
                const float rise = std::pow(1 - v, 1.5f) * Smooth(0.0f, 0.1f, edge);
                Over(picture, x, y, {0.7f, 1.0f, 0.8f}, 0.55f * rise);
                Over(picture, x, y, {1.0f, 1.0f, 1.0f}, 0.6f * rise * (1 - Smooth(0.0f, 0.1f, std::abs(u - 0.5f))));
            } else if (part == "Note_DFlickLine") {
                const float across = std::abs(v - 0.5f) * 2;
                Over(picture, x, y, {1.0f, 1.0f, 1.0f}, 0.5f * std::exp(-across * 3.0f));
                Over(picture, x, y, {1.0f, 1.0f, 1.0f}, 1 - Smooth(0.25f, 0.4f, across));
            }
        }
    return picture;
}

// A dark play background in the palette of `spec`: a sky gradient, a glow on the horizon behind
// the tracks and a floor of fading grid lines; nothing bright enough to compete with the notes.
Picture SkinBackground(int width, int height, const ArtSpec& spec) {
    Picture picture(width, height);
    // Seeded from the spec, so the same spec and size put the stars in the same places.
    Random random(spec.Seed);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float horizon = 0.56f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;  // v down
            // The gradient runs outwards from the horizon: spec.Top is the colour at the horizon,
            // and spec.Bottom is reached at the upper edge. The next line leads back to
            // spec.Bottom below it, by up to 90 %.
            Colour c = Mix(spec.Bottom, spec.Top, Smooth(0.0f, horizon, v));
            if (v > horizon) c = Mix(spec.Top, spec.Bottom, Smooth(horizon, 1.0f, v) * 0.9f);
            // Measured in picture heights on both axes, so the glow keeps its shape at any aspect
            // ratio.
            const float gx = (u - 0.5f) * aspect, gy = v - horizon;
            c = Mix(c, spec.Accent, 0.32f * std::exp(-(gx * gx / 0.35f + gy * gy / 0.012f)));
            c = Mix(c, spec.Accent, 0.12f * std::exp(-(gx * gx + gy * gy) / 0.18f));
            if (v > horizon) {
                // Floor lines receding to the horizon.
                const float depth = (v - horizon) / (1 - horizon);
                // Dividing by the depth gives the perspective: lines spread towards the viewer and
                // meet at the horizon. The lower bound keeps the quotient finite there.
                const float across = gx / std::max(depth, 0.02f);
                // The half in the offset puts a line exactly in the centre: across = 0 gives a
                // fraction of 0.5 and so a distance of 0.
                const float ax = std::abs(std::fmod(across * 3 + 100.5f, 1.0f) - 0.5f);
                // Uses 1 / depth, so rows crowd together towards the horizon: they fall at depths
                // 1, 0.6, about 0.43 and so on.
                const float row = std::abs(std::fmod(1 / std::max(depth, 0.02f) * 1.5f, 1.0f) - 0.5f);
                const float fade = Smooth(0.0f, 0.5f, depth) * 0.16f;
                // From a depth of 0.05 on the depth cancels out, leaving a constant 0.04 in grid
                // units, which looks wider the closer the line is. Nearer the horizon the lines
                // get finer still.
                const float lineX = 1 - Smooth(0.0f, 0.02f / std::max(depth, 0.05f) * depth * 2, ax);
                const float lineY = 1 - Smooth(0.0f, 0.06f, row);
                c = Mix(c, spec.Accent, std::max(lineX, lineY * 0.6f) * fade);
            }
            // 1 in the centre and about 0.5 in the corners.
            const float vignette = 1 - 0.45f * std::pow(std::hypot(u - 0.5f, (v - 0.5f) * 1.2f) * 1.35f, 2.0f);
            float* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = std::max(0.0f, c[static_cast<std::size_t>(k)] * vignette);
            // Set directly, so the picture is opaque before the stars are laid over it.
            p[3] = 1;
        }
    // A few faint stars in the sky.
    for (int i = 0; i < 60; ++i) {
        // The stars stay in the upper 45 %, above the horizon at 56 %. The order of the random
        // draws is part of the result: inserting one moves all later stars.
        const int sx = static_cast<int>(random.Unit() * width), sy = static_cast<int>(random.Unit() * height * 0.45f);
        const float size = 0.5f + static_cast<float>(random.Unit()) * 1.0f, bright = 0.2f + 0.3f * static_cast<float>(random.Unit());
        // Two pixels each way are enough: with a radius of at most 1.5, coverage reaches zero at a
        // distance of 2. The bounds test is needed because Over does not clip.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (sx + dx >= 0 && sy + dy >= 0 && sx + dx < width && sy + dy < height)
                    Over(picture, sx + dx, sy + dy, {0.85f, 0.9f, 1.0f}, bright * Inside(std::hypot(static_cast<float>(dx), static_cast<float>(dy)) - size));
    }
    return picture;
}

// The full-screen applique: thin light streaks across the screen, repeating seamlessly along v
// so the tempo scroll never shows a seam.
Picture BackGroundApplique() {
    const int w = 256, h = 256;
    Picture picture(w, h);
    Random random(77);
    struct Streak {
        // V is the streak's centre line and Width its falloff; Start and End bound it along u. All
        // four are fractions of the picture.
        float V, Width, Start, End, Strength;
    };
    std::vector<Streak> streaks;
    for (int i = 0; i < 9; ++i) {
        // Drawn first because the end is computed from it. The values in the braces below are
        // evaluated from left to right, so the random sequence is fixed.
        const float start = static_cast<float>(random.Unit()) * 0.6f;
        streaks.push_back({static_cast<float>(random.Unit()), 0.003f + 0.006f * static_cast<float>(random.Unit()), start,
                           start + 0.25f + 0.4f * static_cast<float>(random.Unit()), 0.35f + 0.5f * static_cast<float>(random.Unit())});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            float a = 0;
            for (const Streak& s : streaks) {
                float dv = std::abs(v - s.V);
                // The shorter way around the seam: a pixel at v = 0.98 and a streak at 0.02 are
                // 0.04 apart, not 0.96.
                dv = std::min(dv, 1 - dv);  // wraps
                const float along = Smooth(s.Start, s.Start + 0.1f, u) * (1 - Smooth(s.End - 0.1f, s.End, u));
                // Takes the strongest streak instead of the sum, so crossings do not turn into
                // bright spots.
                a = std::max(a, s.Strength * std::exp(-dv * dv / (s.Width * s.Width)) * along);
            }
            float* p = picture.At(x, y);
            // Each pixel gets the streak colour, even at alpha 0. With straight alpha, filtering
            // between neighbours then cannot pull in a darker colour.
            p[0] = 0.75f, p[1] = 0.88f, p[2] = 1.0f, p[3] = std::min(1.0f, a);
        }
    return picture;
}

}  // namespace ContentBuilder
