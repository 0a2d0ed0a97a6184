/*
 * Draws the loading screen's pictures in code and writes them as PNG files: four background
 * scenes, a strip of animation frames for each of four characters, and a dark gradient. Scenes and
 * characters are painted on a PixelCanvas of small art pixels, which Paint then enlarges into a
 * Picture; the gradient goes straight into its Picture. Painting has no layers, so a later call
 * covers an earlier one and the order of calls sets the depth. Each scene owns a Dice with a fixed
 * seed, so adding, removing or moving one random draw changes everything drawn after it in that
 * scene.
 */
#include "PixelArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "Art.h"
#include "screens/TransitionArt.h"

namespace ContentBuilder {

namespace {

namespace Art = TOVAMI::GameUI::TransitionArt;
constexpr float kPi = 3.14159265f;

// xorshift32: the same pixels on every machine.
class Dice {
public:
    // A zero state would stay zero through the shifts and xors below, so a zero seed is replaced
    // by 1.
    explicit Dice(std::uint32_t seed) : state_(seed ? seed : 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Runs from 0 up to 0.99999 in steps of 0.00001; 1 itself is not reached.
    float Unit() { return static_cast<float>(Next() % 100000) / 100000.0f; }
    // Both ends are included. The caller must keep high at or above low, because high = low - 1
    // would make the divisor zero.
    int Range(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1));
    }

private:
    std::uint32_t state_;
};

// t is not clamped, so a value outside 0 to 1 extrapolates past the two colours.
Colour Lerp(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The 4 × 4 ordered-dither threshold of a pixel, in (0, 1).
float Bayer(int x, int y) {
    // The sixteen ranks become thresholds from 0.03125 to 0.96875. An amount of 0 therefore passes
    // nowhere and an amount of 1 passes everywhere, while 0.5 passes ranks 0 to 7, which is half
    // the pixels.
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<float>(m[y & 3][x & 3]) + 0.5f) / 16.0f;
}

// A grid of art pixels, each empty or one colour with an alpha. y runs down.
class PixelCanvas {
public:
    // Both sizes must be positive, and the product is taken as int before the cast.
    PixelCanvas(int width, int height)
        : w_(width), h_(height), pixels_(static_cast<std::size_t>(width * height)) {}
    int Width() const { return w_; }
    int Height() const { return h_; }

    // Replaces the whole pixel, alpha and solidity included; nothing is blended. Coordinates off
    // the grid are dropped, which lets shapes, glows and buildings run over the edges without
    // clipping of their own.
    void Set(int x, int y, const Colour& c, float alpha = 1, bool solid = true) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Pixel& p = pixels_[static_cast<std::size_t>(y * w_ + x)];
        p = {c, alpha, true, solid};
    }
    // Unlike Set, this has no range check, so callers must clamp their coordinates first, as Stars
    // does.
    const Colour& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * w_ + x)].C; }
    // Off-grid positions count as not solid, so Outline can ask about the neighbours of edge
    // pixels.
    bool Solid(int x, int y) const {
        return x >= 0 && y >= 0 && x < w_ && y < h_ && pixels_[static_cast<std::size_t>(y * w_ + x)].IsSolid;
    }

    // Both corners are included, and a reversed pair such as y1 = y0 - 1 draws nothing.
    void Rect(int x0, int y0, int x1, int y1, const Colour& c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }

    // A filled ellipse lit from the upper left: a shaded lower-right rim and a small highlight.
    void Ball(float cx, float cy, float rx, float ry, const Colour& base, const Colour& shade,
              const Colour& light) {
        // The casts truncate, so the box is widened by one pixel on each side; the r2 test below
        // decides what is really inside.
        for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
            for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
                // Measured from the pixel's centre and divided by the radii, which turns the
                // ellipse into a unit circle.
                const float nx = (static_cast<float>(x) + 0.5f - cx) / rx,
                            ny = (static_cast<float>(y) + 0.5f - cy) / ry;
                const float r2 = nx * nx + ny * ny;
                if (r2 > 1) continue;
                // Positive towards the upper left and negative towards the lower right, because y
                // runs down.
                const float lit = -(nx * 0.6f + ny * 0.8f);
                const float spot = std::hypot(nx + 0.4f, ny + 0.45f);
                // The highlight is tested first, so it wins over the rim. The r2 limit keeps the
                // shade out of the middle of the shape.
                Set(x, y, spot < 0.28f ? light : (lit < -0.35f && r2 > 0.3f) ? shade : base);
            }
    }

    // A 1-pixel outline around every solid pixel (the shadow is not solid and gets none).
    void Outline(const Colour& c) {
        // The ring is collected before any of it is drawn. Setting pixels during the scan would
        // make them solid, and the outline would then grow from itself across the grid.
        std::vector<std::pair<int, int>> ring;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (!Solid(x, y) &&
                    (Solid(x - 1, y) || Solid(x + 1, y) || Solid(x, y - 1) || Solid(x, y + 1)))
                    ring.emplace_back(x, y);
        // Shadow pixels that touch the body are overwritten here too, since they are filled but
        // not solid. Where a shape touches the edge of the grid there is no room for the line.
        for (const auto& [x, y] : ring) Set(x, y, c);
    }

    // Copies the grid into `picture` at (left, top), each art pixel `scale` × `scale`.
    void Paint(Picture& picture, int left, int top, int scale) const {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Pixel& p = pixels_[static_cast<std::size_t>(y * w_ + x)];
                // Empty pixels leave the picture's own contents in place; filled ones overwrite
                // all four channels, alpha included.
                if (!p.Filled) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        float* out = picture.At(left + x * scale + dx, top + y * scale + dy);
                        out[0] = p.C[0], out[1] = p.C[1], out[2] = p.C[2], out[3] = p.Alpha;
                    }
            }
    }

private:
    // Filled decides whether Paint copies the pixel, IsSolid whether Outline draws around it. A
    // shadow pixel has the first without the second.
    struct Pixel {
        Colour C{0, 0, 0};
        float Alpha = 0;
        bool Filled = false;
        bool IsSolid = false;
    };
    int w_, h_;
    std::vector<Pixel> pixels_;
};

// ---- characters ------------------------------------------------------------------------------

const Colour Ink{0.07f, 0.05f, 0.15f};
const Colour White{1, 1, 1};
// A shape resting on the ground has its lower edge at Ground + 1, so that row 29 is the last one
// it fills; the two rows below take the shadow.
constexpr int Ground = 29;  // the row the characters stand on

// `width` is the reach to each side of cx, not the full width. With cx = 16 and width = 8 the
// upper row covers columns 8 to 24 and the fainter lower row 11 to 20.
void Shadow(PixelCanvas& c, float cx, float width) {
    for (int x = static_cast<int>(cx - width); x <= static_cast<int>(cx + width); ++x)
        c.Set(x, Ground + 1, Ink, 0.35f, false);
    for (int x = static_cast<int>(cx - width * 0.6f); x <= static_cast<int>(cx + width * 0.6f); ++x)
        c.Set(x, Ground + 2, Ink, 0.2f, false);
}

// (x, y) is the upper left of a block 2 wide and 3 high. A closed eye keeps just the middle row,
// so it stays centred where the open one was.
void Eye(PixelCanvas& c, int x, int y, bool closed) {
    if (closed) {
        c.Set(x, y + 1, Ink), c.Set(x + 1, y + 1, Ink);
        return;
    }
    c.Rect(x, y, x + 1, y + 2, Ink);
    c.Set(x, y, White);
}

// A blob with headphones, bouncing with squash and stretch.
PixelCanvas Jelly(int frame) {
    // One entry for each of eight frames, so `frame` must lie in 0 to 7. Frame 0 is the landing,
    // wide and flat; frame 4 is the top of the hop.
    static constexpr float lift[8] = {0, 3, 5.5f, 7, 7.5f, 7, 5.5f, 3};
    static constexpr float rx[8] = {10.5f, 8, 7.5f, 8, 8.5f, 8, 7.5f, 8};
    static constexpr float ry[8] = {6.5f, 8.5f, 9, 8.5f, 8, 8.5f, 9, 8.5f};
    PixelCanvas c(Art::CharacterCell, Art::CharacterCell);
    // Subtracting the current radius keeps the underside on the ground whatever the squash. Frame
    // 0 gives 30 - 6.5 - 0 = 23.5, so the lower edge is at 30; frame 4 gives 30 - 8 - 7.5 = 14.5,
    // with the edge at 22.5.
    const float cx = 16, cy = static_cast<float>(Ground) + 1 - ry[frame] - lift[frame];
    // The shadow narrows as the body rises, from 8 on the ground to 4.25 at the top.
    Shadow(c, cx, 8 - lift[frame] * 0.5f);
    c.Ball(cx, cy, rx[frame], ry[frame], {0.42f, 0.9f, 0.76f}, {0.2f, 0.6f, 0.6f}, {0.86f, 1, 0.94f});
    const Colour band{0.28f, 0.27f, 0.4f}, cup{1.0f, 0.42f, 0.6f};
    for (int x = static_cast<int>(cx - rx[frame]); x <= static_cast<int>(cx + rx[frame]); ++x) {
        // The band follows the upper half of an ellipse 1.2 pixels larger than the body. The test
        // below keeps the square root's argument from going negative.
        const float nx = (static_cast<float>(x) + 0.5f - cx) / (rx[frame] + 1.2f);
        if (std::abs(nx) > 1) continue;
        c.Set(x, static_cast<int>(cy - (ry[frame] + 1.2f) * std::sqrt(1 - nx * nx)), band);
    }
    // Drawn after the band so that the cups cover its ends.
    for (const int side : {-1, 1}) {
        const int x = static_cast<int>(cx + side * (rx[frame] - 0.5f));
        c.Rect(x - 1, static_cast<int>(cy) - 2, x + 1, static_cast<int>(cy) + 1, cup);
    }
    const int ey = static_cast<int>(cy) - 1;
    Eye(c, static_cast<int>(cx) - 3, ey, false);
    Eye(c, static_cast<int>(cx) + 2, ey, false);
    c.Set(static_cast<int>(cx) - 5, ey + 3, {1, 0.6f, 0.7f});
    c.Set(static_cast<int>(cx) + 5, ey + 3, {1, 0.6f, 0.7f});
    c.Set(static_cast<int>(cx), ey + 4, Ink);
    // The outline comes last, once the silhouette is complete; a part added after it would have no
    // line around it.
    c.Outline(Ink);
    return c;
}

// A small robot walking: bobbing head with a screen face, swinging arms, an antenna light.
PixelCanvas Bot(int frame) {
    static constexpr int legLift[8] = {0, 1, 2, 1, 0, 0, 0, 0};
    PixelCanvas c(Art::CharacterCell, Art::CharacterCell);
    // The body and head sit one pixel lower in frames 2, 3, 6 and 7, so they dip twice in a cycle,
    // once for each step.
    const int bob = (frame % 4 < 2) ? 0 : 1;
    Shadow(c, 16, 8);
    const Colour shell{0.78f, 0.84f, 0.96f}, shellShade{0.5f, 0.56f, 0.74f}, dark{0.2f, 0.22f, 0.32f};
    const Colour body{0.36f, 0.62f, 1.0f}, bodyShade{0.22f, 0.4f, 0.8f};
    // Legs: the left one lifts in the first half of the cycle, the right one in the second.
    const int left = legLift[frame], right = legLift[(frame + 4) % 8];
    c.Rect(11, 24 - left, 13, Ground - left, dark);
    c.Rect(11, Ground - left, 14, Ground - left, dark);
    c.Rect(18, 24 - right, 20, Ground - right, dark);
    c.Rect(18, Ground - right, 21, Ground - right, dark);
    // Body and arms.
    c.Rect(10, 17 + bob, 21, 24 + bob, body);
    c.Rect(10, 23 + bob, 21, 24 + bob, bodyShade);
    c.Rect(14, 19 + bob, 16, 20 + bob, {1.0f, 0.82f, 0.35f});
    // Rises from 0 to 4 and falls back to 1 over the eight frames. Halved, it moves the arms in
    // opposite directions: the left starts at row 18 and the right at 20, and by frame 4 they have
    // changed places, before the bob is added.
    const int swing = (frame < 4) ? frame : 8 - frame;
    c.Rect(7, 18 + bob + swing / 2, 8, 22 + bob + swing / 2, shellShade);
    c.Rect(23, 20 + bob - swing / 2, 24, 24 + bob - swing / 2, shellShade);
    // Head with its screen.
    c.Rect(9, 6 + bob, 22, 16 + bob, shell);
    c.Rect(9, 15 + bob, 22, 16 + bob, shellShade);
    c.Rect(21, 7 + bob, 22, 16 + bob, shellShade);
    c.Rect(11, 8 + bob, 20, 13 + bob, {0.07f, 0.11f, 0.22f});
    const bool blink = frame == 5;
    const Colour eye{0.35f, 0.95f, 1.0f};
    for (const int x : {13, 17}) {
        if (blink)
            c.Rect(x, 11 + bob, x + 1, 11 + bob, eye);
        else
            c.Rect(x, 9 + bob, x + 1, 11 + bob, eye);
    }
    // Antenna, its light pulsing.
    c.Rect(15, 3 + bob, 15, 5 + bob, dark);
    const Colour light = frame % 4 < 2 ? Colour{1.0f, 0.42f, 0.38f} : Colour{1.0f, 0.8f, 0.4f};
    // Without the bob the light starts at row 1, which leaves row 0 free for its outline.
    c.Rect(14, 1 + bob, 16, 2 + bob, light);
    c.Outline(Ink);
    return c;
}

// An eighth note with a face, hopping, its flag waving.
PixelCanvas Note(int frame) {
    static constexpr float lift[8] = {0, 2, 4, 5.5f, 6, 5.5f, 4, 2};
    PixelCanvas c(Art::CharacterCell, Art::CharacterCell);
    const float squash = frame == 0 ? 1.5f : 0;
    // The squash term offsets the flatter head. In frame 0 the centre is 25.75 and the vertical
    // radius 4.25, so the lower edge still meets 30.
    const float hx = 12, hy = static_cast<float>(Ground) + 1 - 5 - lift[frame] + squash * 0.5f;
    Shadow(c, 13, 6 - lift[frame] * 0.5f);
    const Colour violet{0.66f, 0.5f, 1.0f}, violetShade{0.42f, 0.28f, 0.8f}, violetLight{0.9f, 0.84f, 1.0f};
    const int stemX = static_cast<int>(hx + 5);
    const int top = static_cast<int>(hy) - 17;
    // The stem is drawn before the head, which covers its lower end.
    c.Rect(stemX, top, stemX + 1, static_cast<int>(hy), violetShade);
    // The flag: a thick curve off the stem's top, swaying with the hop.
    const float sway = std::sin(static_cast<float>(frame) / 8 * 2 * kPi) * 1.5f;
    for (int i = 0; i < 9; ++i) {
        const float t = static_cast<float>(i) / 8;
        const int x = stemX + 2 + i;
        // The sine term vanishes at both ends of the flag, so the sway moves its middle while the
        // root stays on the stem and the tip stays 7 rows below.
        const int y = top + static_cast<int>(t * 7 + std::sin(t * kPi) * (2 + sway));
        c.Rect(x, y, x, y + 2 - (i > 6 ? 1 : 0), violet);
    }
    c.Ball(hx, hy, 6.5f + squash, 5 - squash * 0.5f, violet, violetShade, violetLight);
    const int ey = static_cast<int>(hy) - 1;
    Eye(c, static_cast<int>(hx) - 3, ey, frame == 3);
    Eye(c, static_cast<int>(hx) + 1, ey, frame == 3);
    c.Set(static_cast<int>(hx) - 1, ey + 3, Ink);
    c.Set(static_cast<int>(hx), ey + 3, Ink);
    c.Outline(Ink);
    return c;
}

// A round bird hovering on beating wings.
PixelCanvas Bird(int frame) {
    // Negative values raise the wing, because y runs down.
    static constexpr float wing[8] = {-5, -3, 0, 3, 4, 2, -1, -4};  // wing tip height, art pixels
    PixelCanvas c(Art::CharacterCell, Art::CharacterCell);
    const float bob = std::sin(static_cast<float>(frame) / 8 * 2 * kPi) * 1.2f;
    const float cx = 15, cy = 18 + bob;
    Shadow(c, 15, 5);
    const Colour feather{1.0f, 0.76f, 0.3f}, featherShade{0.92f, 0.48f, 0.2f},
        featherLight{1.0f, 0.95f, 0.7f};
    c.Rect(static_cast<int>(cx) - 10, static_cast<int>(cy) - 2, static_cast<int>(cx) - 8,
           static_cast<int>(cy), featherShade);
    c.Ball(cx, cy, 8.5f, 7.5f, feather, featherShade, featherLight);
    // The belly passes the same colour for base and light, which hides the highlight spot.
    c.Ball(cx + 2, cy + 3, 4.5f, 3, {1.0f, 0.92f, 0.72f}, {1.0f, 0.84f, 0.56f}, {1.0f, 0.92f, 0.72f});
    // The wing: an ellipse beating above and below the shoulder, outside the body at its ends.
    const float wx = cx - 4, wy = cy - 1 + wing[frame] * 0.9f;
    c.Ball(wx, wy, 5.5f, 2.5f, featherShade, {0.78f, 0.34f, 0.14f}, feather);
    // One extra pixel at the tip, pointing up or down with the wing.
    c.Set(static_cast<int>(wx) - 5, static_cast<int>(wy) + (wing[frame] < 0 ? -1 : 1), featherShade);
    // Beak, eye, cheek, feet.
    const int bx = static_cast<int>(cx) + 8, by = static_cast<int>(cy) - 1;
    c.Rect(bx, by, bx + 2, by + 1, {1.0f, 0.45f, 0.25f});
    c.Set(bx + 3, by + 1, {1.0f, 0.45f, 0.25f});
    Eye(c, static_cast<int>(cx) + 4, static_cast<int>(cy) - 4, frame == 6);
    c.Set(static_cast<int>(cx) + 6, static_cast<int>(cy) - 0, {1, 0.55f, 0.5f});
    c.Rect(static_cast<int>(cx) - 1, static_cast<int>(cy) + 8, static_cast<int>(cx) - 1,
           static_cast<int>(cy) + 9, {1.0f, 0.45f, 0.25f});
    c.Rect(static_cast<int>(cx) + 2, static_cast<int>(cy) + 8, static_cast<int>(cx) + 2,
           static_cast<int>(cy) + 9, {1.0f, 0.45f, 0.25f});
    c.Outline(Ink);
    return c;
}

// Lays the frames side by side, frame 0 at the left. The characters' tables hold eight entries, so
// `frames` must not exceed 8 for them.
Picture Sheet(const std::function<PixelCanvas(int)>& draw, int frames) {
    const int cell = Art::CharacterCell * Art::CharacterScale;
    Picture sheet(cell * frames, cell);
    for (int f = 0; f < frames; ++f) draw(f).Paint(sheet, f * cell, 0, Art::CharacterScale);
    return sheet;
}

// ---- scenes ----------------------------------------------------------------------------------

constexpr int W = Art::BackgroundWidth, H = Art::BackgroundHeight;

// A vertical gradient in `steps` bands with ordered dithering between neighbouring bands.
void Sky(PixelCanvas& c, const Colour& top, const Colour& bottom, int fromY, int toY, int steps) {
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < W; ++x) {
            // Runs from 0 on the first row to steps - 1 on the last; the max avoids a division by
            // zero when there is a single row.
            const float f = static_cast<float>(y - fromY) / static_cast<float>(std::max(1, toY - fromY - 1)) *
                            static_cast<float>(steps - 1);
            int band = static_cast<int>(f);
            // The fraction decides how many pixels already take the next band. At f = 1.3, five of
            // the sixteen thresholds lie below 0.3, so 5 pixels in 16 show band 2 and the rest
            // band 1.
            if (f - static_cast<float>(band) > Bayer(x, y)) ++band;
            c.Set(x, y,
                  Lerp(top, bottom,
                       static_cast<float>(std::min(band, steps - 1)) / static_cast<float>(steps - 1)));
        }
}

// Mixes `colour` into the pixel by `amount`, dithered to whole pixels.
void Tint(PixelCanvas& c, int x, int y, const Colour& colour, float amount) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    if (amount > Bayer(x, y)) c.Set(x, y, colour);
}

// Needs the sky painted first, because the arms of bright stars read the colours around them.
void Stars(PixelCanvas& c, Dice& dice, int count, int maxY) {
    for (int i = 0; i < count; ++i) {
        // Declarators in one declaration are evaluated from left to right, so x is drawn before y
        // with any compiler. As two arguments of one call their order would be open.
        const int x = dice.Range(0, W - 1), y = dice.Range(0, maxY);
        const float bright = dice.Unit();
        const Colour star = Lerp({0.55f, 0.6f, 0.85f}, {1, 1, 0.95f}, bright);
        c.Set(x, y, star);
        if (bright > 0.93f)
            for (const auto& [dx, dy] :
                 std::array<std::pair<int, int>, 4>{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}})
                c.Set(x + dx, y + dy,
                      Lerp(star, c.At(std::clamp(x + dx * 2, 0, W - 1), std::clamp(y + dy * 2, 0, H - 1)),
                           0.5f));
    }
}

void Disc(PixelCanvas& c, float cx, float cy, float r, const Colour& colour) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
            if (std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) <= r)
                c.Set(x, y, colour);
}

void Glow(PixelCanvas& c, float cx, float cy, float r, const Colour& colour, float strength) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / r;
            // The amount falls with the square of the distance left to the rim, so the glow thins
            // out with no visible edge.
            if (d < 1) Tint(c, x, y, colour, strength * (1 - d) * (1 - d));
        }
}

// A ridge line from a random walk: the height above `base` at every column.
std::vector<int> Ridge(Dice& dice, int base, int low, int high, int roughness) {
    std::vector<int> heights(W);
    float h = static_cast<float>(dice.Range(low, high)), slope = 0;
    for (int x = 0; x < W; ++x) {
        // The walk changes the slope rather than the height, which gives long flanks instead of
        // jitter. With roughness 3 the slope shifts by at most 0.45 per column.
        slope = std::clamp(slope + (dice.Unit() - 0.5f) * static_cast<float>(roughness) * 0.3f, -2.0f, 2.0f);
        h = std::clamp(h + slope, static_cast<float>(low), static_cast<float>(high));
        // At either limit the slope turns round at half strength, so the ridge moves away instead
        // of running flat along the limit.
        if (h <= static_cast<float>(low) || h >= static_cast<float>(high)) slope = -slope * 0.5f;
        heights[static_cast<std::size_t>(x)] = base - static_cast<int>(h);
    }
    return heights;
}

// The strip the characters run on: a floor with a lit edge.
void Floor(PixelCanvas& c, int top, const Colour& edge, const Colour& floor, const Colour& deep) {
    for (int x = 0; x < W; ++x) c.Set(x, top, edge);
    Sky(c, floor, deep, top + 1, H, 4);
}

PixelCanvas NightCity() {
    PixelCanvas c(W, H);
    Dice dice(11);
    Sky(c, {0.04f, 0.05f, 0.16f}, {0.26f, 0.2f, 0.46f}, 0, 215, 9);
    Stars(c, dice, 170, 150);
    Glow(c, 370, 52, 46, {0.5f, 0.5f, 0.8f}, 0.5f);
    Disc(c, 370, 52, 15, {0.96f, 0.94f, 0.82f});
    Disc(c, 365, 47, 3, {0.85f, 0.84f, 0.74f});
    Disc(c, 375, 58, 2, {0.85f, 0.84f, 0.74f});
    // Draws one row of buildings from left to right. It takes the scene's dice by reference, so
    // the second row carries on from where the first stopped.
    const auto skyline = [&](int base, int low, int high, const Colour& wall, const Colour& window,
                             float lit) {
        // Starts up to 12 columns off the left side so that the first building can be cut by the
        // edge. Each pass moves on by at least 12, so the loop ends.
        for (int x = -dice.Range(0, 12); x < W;) {
            const int width = dice.Range(12, 34), height = dice.Range(low, high);
            c.Rect(x, base - height, x + width - 1, base, wall);
            if (dice.Unit() < 0.3f)
                c.Rect(x + width / 2, base - height - 6, x + width / 2, base - height - 1, wall);
            // Windows are 2 by 3 pixels on a grid of 4 by 5. Each position uses one draw whether
            // or not it is lit.
            for (int wy = base - height + 4; wy < base - 4; wy += 5)
                for (int wx = x + 3; wx < x + width - 3; wx += 4)
                    if (dice.Unit() < lit) c.Rect(wx, wy, wx + 1, wy + 2, window);
            x += width + dice.Range(0, 3);
        }
    };
    skyline(214, 30, 95, {0.13f, 0.11f, 0.28f}, {0.3f, 0.26f, 0.5f}, 0.35f);
    skyline(222, 25, 120, {0.06f, 0.05f, 0.15f}, {1.0f, 0.8f, 0.45f}, 0.28f);
    Floor(c, 222, {0.55f, 0.4f, 0.85f}, {0.08f, 0.06f, 0.18f}, {0.03f, 0.02f, 0.07f});
    for (int x = 20; x < W; x += 64) {
        c.Rect(x, 190, x, 221, {0.1f, 0.09f, 0.2f});
        // The glow comes after the post and before the lamp head, which keeps the head free of
        // dithering.
        Glow(c, static_cast<float>(x) + 0.5f, 190, 14, {1.0f, 0.85f, 0.55f}, 0.7f);
        c.Rect(x - 1, 188, x + 1, 189, {1.0f, 0.92f, 0.7f});
    }
    return c;
}

PixelCanvas SunsetSea() {
    PixelCanvas c(W, H);
    Dice dice(23);
    const int horizon = 170;
    Sky(c, {0.3f, 0.16f, 0.45f}, {1.0f, 0.62f, 0.4f}, 0, horizon, 10);
    Glow(c, 150, 160, 90, {1.0f, 0.8f, 0.55f}, 0.55f);
    // The sun, striped below its middle.
    for (int y = horizon - 36; y < horizon; ++y)
        for (int x = 114; x <= 186; ++x) {
            // The sun's centre is 2 rows above the horizon and its radius is 34, so the loop's end
            // at the horizon cuts it nearly in half.
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - 150, static_cast<float>(y) + 0.5f - horizon + 2);
            const int row = y - (horizon - 18);
            // The gaps widen downwards: counted from row 0 at horizon - 18, they are row 5, rows
            // 10 and 11, and rows 15 to 17. The sky and its glow show through them.
            if (d <= 34 && !(row > 0 && row % 5 < 1 + row / 7))
                c.Set(x, y,
                      Lerp({1.0f, 0.95f, 0.62f}, {1.0f, 0.55f, 0.4f},
                           static_cast<float>(y - horizon + 36) / 36));
        }
    // Clouds: soft bars.
    for (int i = 0; i < 7; ++i) {
        const int cy = dice.Range(20, 120), cx = dice.Range(0, W), len = dice.Range(40, 110);
        for (int x = cx - len / 2; x < cx + len / 2; ++x) {
            // Falls from 1 at the middle to 0 at the tips. Scaled by 1.5 below, it leaves about
            // the middle third of the upper bar solid and dithers the rest.
            const float edge = 1 - std::abs(static_cast<float>(x - cx)) / static_cast<float>(len / 2);
            Tint(c, x, cy, {1.0f, 0.75f, 0.7f}, edge * 1.5f);
            Tint(c, x + 6, cy + 1, {0.85f, 0.5f, 0.6f}, edge);
        }
    }
    // Islands on the horizon.
    for (const auto& [x0, width, height] :
         std::array<std::array<int, 3>, 3>{{{300, 70, 9}, {380, 40, 5}, {20, 50, 6}}})
        for (int x = x0; x < x0 + width; ++x) {
            const float t = static_cast<float>(x - x0) / static_cast<float>(width);
            // Half a sine wave makes the hump. Where the height rounds down to 0 the Rect is
            // reversed and draws nothing.
            const int h = static_cast<int>(std::sin(t * kPi) * static_cast<float>(height));
            c.Rect(x, horizon - h, x, horizon - 1, {0.32f, 0.16f, 0.34f});
        }
    Sky(c, {0.36f, 0.2f, 0.42f}, {0.08f, 0.05f, 0.18f}, horizon, 222, 6);
    // The sun's path on the water.
    for (int y = horizon + 1; y < 222; y += 2) {
        // The glints scatter more widely towards the viewer, from about 11 to either side at the
        // horizon to about 56 at the last row, while the fade falls from 0.98 to 0.15.
        const float spread = 10 + static_cast<float>(y - horizon) * 0.9f;
        for (int i = 0; i < 5; ++i) {
            const int x = 150 + static_cast<int>((dice.Unit() - 0.5f) * spread * 2), len = dice.Range(3, 10);
            const float fade = 1 - static_cast<float>(y - horizon) / 60;
            for (int k = 0; k < len; ++k) Tint(c, x + k, y, {1.0f, 0.78f, 0.52f}, fade * 1.6f);
        }
    }
    // A boardwalk to run on.
    Floor(c, 222, {0.95f, 0.62f, 0.48f}, {0.26f, 0.14f, 0.24f}, {0.08f, 0.04f, 0.1f});
    for (int x = 0; x < W; x += 18) c.Rect(x, 223, x, H - 1, {0.14f, 0.07f, 0.15f});
    return c;
}

PixelCanvas AuroraPeaks() {
    PixelCanvas c(W, H);
    Dice dice(37);
    Sky(c, {0.01f, 0.03f, 0.1f}, {0.06f, 0.18f, 0.26f}, 0, 222, 8);
    Stars(c, dice, 140, 170);
    // Ribbons of light, green at their foot and violet at their top.
    for (int ribbon = 0; ribbon < 3; ++ribbon) {
        const float base = 70.0f + static_cast<float>(ribbon) * 22, phase = static_cast<float>(ribbon) * 1.7f;
        for (int x = 0; x < W; ++x) {
            const float fx = static_cast<float>(x);
            const float foot =
                base + std::sin(fx * 0.018f + phase) * 18 + std::sin(fx * 0.05f + phase * 2) * 5;
            const float height = 34 + std::sin(fx * 0.03f + phase) * 14;
            const float strength = 0.55f + 0.45f * std::sin(fx * 0.011f + phase * 3);
            // k counts upwards from the ribbon's foot, so t is 0 at the foot and approaches 1 at
            // the top.
            for (int k = 0; k < static_cast<int>(height); ++k) {
                const float t = static_cast<float>(k) / height;
                const Colour colour =
                    t < 0.4f ? Lerp({0.3f, 1.0f, 0.62f}, {0.3f, 0.85f, 0.95f}, t / 0.4f)
                             : Lerp({0.3f, 0.85f, 0.95f}, {0.62f, 0.45f, 1.0f}, (t - 0.4f) / 0.6f);
                // Fades in over the lowest 8 percent and out towards the top. The amount stays at
                // or below 0.9, so the two highest thresholds in each 4 × 4 block are not passed
                // and those pixels keep the sky and stars.
                Tint(c, x, static_cast<int>(foot) - k, colour,
                     strength * (1 - t) * (t < 0.08f ? t / 0.08f : 1) * 0.9f);
            }
        }
    }
    const auto range = [&](int base, int low, int high, const Colour& rock, const Colour& snow) {
        const std::vector<int> ridge = Ridge(dice, base, low, high, 3);
        for (int x = 0; x < W; ++x) {
            const int top = ridge[static_cast<std::size_t>(x)];
            c.Rect(x, top, x, base, rock);
            // The snow is 4 to 6 rows deep, varied by column to roughen its lower edge. It appears
            // only where the ridge is higher than half of `high`: over 55 for the far range, over
            // 30 for the near one.
            for (int y = top; y < top + 4 + (x * 7 % 3); ++y)
                if (top < base - high / 2) Tint(c, x, y, snow, 0.9f);
        }
    };
    range(222, 40, 110, {0.1f, 0.2f, 0.3f}, {0.75f, 0.86f, 0.95f});
    range(222, 15, 60, {0.05f, 0.1f, 0.17f}, {0.55f, 0.66f, 0.8f});
    // Pines along the foot.
    for (int x = dice.Range(0, 10); x < W; x += dice.Range(9, 20)) {
        const int height = dice.Range(14, 30);
        for (int k = 0; k < height; ++k) {
            // Builds tiers of branches 6 rows high, each widening upwards before the next steps
            // back in. For height 20 the half width is 4 at k = 0, 5 at k = 5 and 2 at k = 6, and
            // the tip is a single pixel.
            const int half = (k % 6) / 2 + (height - k) / 5;
            c.Rect(x - half, 221 - k, x + half, 221 - k, {0.02f, 0.06f, 0.1f});
        }
    }
    Floor(c, 222, {0.6f, 0.85f, 0.95f}, {0.1f, 0.16f, 0.24f}, {0.03f, 0.05f, 0.09f});
    return c;
}

PixelCanvas BlossomDusk() {
    PixelCanvas c(W, H);
    Dice dice(53);
    Sky(c, {0.24f, 0.16f, 0.42f}, {0.98f, 0.66f, 0.66f}, 0, 222, 9);
    Stars(c, dice, 50, 70);
    Glow(c, 330, 150, 70, {1.0f, 0.85f, 0.75f}, 0.5f);
    Disc(c, 330, 150, 22, {1.0f, 0.9f, 0.8f});
    // Rolling hills, far to near.
    const std::array<Colour, 3> hills{{{0.62f, 0.42f, 0.66f}, {0.42f, 0.28f, 0.52f}, {0.24f, 0.15f, 0.34f}}};
    for (int layer = 0; layer < 3; ++layer)
        for (int x = 0; x < W; ++x) {
            const float fx = static_cast<float>(x), l = static_cast<float>(layer);
            // Each nearer layer starts 14 rows lower, with shorter and flatter waves, and covers
            // the foot of the one behind it.
            const int top = 180 + layer * 14 +
                            static_cast<int>(std::sin(fx * (0.012f + l * 0.006f) + l * 2.1f) * (14 - l * 3));
            c.Rect(x, top, x, 221, hills[static_cast<std::size_t>(layer)]);
        }
    // A cherry tree: a crooked trunk and a crown of blossom clusters.
    const Colour bark{0.2f, 0.1f, 0.16f};
    for (int y = 110; y <= 221; ++y) {
        const int x = 84 + static_cast<int>(std::sin(static_cast<float>(y) * 0.05f) * 5);
        const int half = 3 + (221 - y) / 40;
        c.Rect(x - half, y, x + half, y, bark);
    }
    for (const auto& [x0, y0, x1, y1] :
         std::array<std::array<int, 4>, 3>{{{86, 140, 130, 105}, {84, 150, 45, 120}, {88, 125, 100, 80}}})
        for (int i = 0; i <= 40; ++i) {
            const float t = static_cast<float>(i) / 40;
            const int x = x0 + static_cast<int>(static_cast<float>(x1 - x0) * t),
                      y = y0 + static_cast<int>(static_cast<float>(y1 - y0) * t);
            c.Rect(x - 1, y - 1, x + 1, y + 1, bark);
        }
    // The crown: many small clusters, lit as one ball from the upper left, speckled.
    const float crownX = 92, crownY = 92, crownRx = 62, crownRy = 36;
    for (int i = 0; i < 140; ++i) {
        // The square root spreads the clusters evenly over the crown's area; a plain random reach
        // would crowd them at the centre.
        const float angle = dice.Unit() * 2 * kPi, reach = std::sqrt(dice.Unit());
        const float cx = crownX + std::cos(angle) * reach * crownRx,
                    cy = crownY + std::sin(angle) * reach * crownRy;
        const float r = 3 + dice.Unit() * 5;
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                if (std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) > r) continue;
                const float nx = (static_cast<float>(x) - crownX) / crownRx,
                            ny = (static_cast<float>(y) - crownY) / crownRy;
                // The first part is measured from the crown's centre, so all clusters share one
                // light; the second brightens the top of each cluster to set it apart. At the
                // crown's centre the result is 0.25 or -0.15, both of which give the middle pink.
                const float lit =
                    -(nx * 0.55f + ny * 0.8f) + (static_cast<float>(y) < cy - r * 0.3f ? 0.25f : -0.15f);
                // Drawn once for each pixel inside a cluster, so a change to the cluster sizes or
                // count also moves the falling petals.
                const float speckle = dice.Unit();
                Colour petal = lit > 0.45f   ? Colour{1.0f, 0.86f, 0.92f}
                               : lit < -0.3f ? Colour{0.8f, 0.4f, 0.62f}
                                             : Colour{0.97f, 0.64f, 0.79f};
                if (speckle < 0.08f)
                    petal = Lerp(petal, {1, 1, 1}, 0.5f);
                else if (speckle > 0.93f)
                    petal = Lerp(petal, {0.55f, 0.22f, 0.45f}, 0.4f);
                c.Set(x, y, petal);
            }
    }
    // Petals in the air.
    for (int i = 0; i < 90; ++i) {
        const int x = dice.Range(0, W - 1), y = dice.Range(40, 215);
        c.Set(x, y, {1.0f, 0.8f, 0.88f});
        if (i % 3 == 0) c.Set(x + 1, y, {0.95f, 0.6f, 0.75f});
    }
    Floor(c, 222, {1.0f, 0.78f, 0.82f}, {0.2f, 0.12f, 0.24f}, {0.07f, 0.04f, 0.09f});
    return c;
}

// Expects a canvas of W × H, which fills the picture exactly.
Picture Scene(const PixelCanvas& canvas) {
    Picture picture(W * Art::BackgroundScale, H * Art::BackgroundScale);
    canvas.Paint(picture, 0, 0, Art::BackgroundScale);
    return picture;
}

// The dark fade behind the tips and the characters: clear above the middle, deep at the foot.
Picture Shade() {
    Picture picture(4, 256);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            // Zero down to row 89, then rising to 1 at row 255; the 255 belongs to the height of
            // 256.
            const float t = std::clamp((static_cast<float>(y) / 255 - 0.35f) / 0.65f, 0.0f, 1.0f);
            float* p = picture.At(x, y);
            p[0] = 0.01f, p[1] = 0.015f, p[2] = 0.05f;
            // A smoothstep curve, level at both ends so that the fade has no visible start.
            // Halfway, at t = 0.5, the alpha is 0.41, and it ends at 0.82.
            p[3] = 0.82f * t * t * (3 - 2 * t);
        }
    return picture;
}

}  // namespace

std::vector<std::pair<std::string, Picture>> LoadingPictures() {
    std::vector<std::pair<std::string, Picture>> pictures;
    // The position in this list becomes the number in the BG_ name. The length comes from Art: a
    // larger count without another painter here would leave null entries, which the loop would
    // call.
    const std::array<PixelCanvas (*)(), Art::BackgroundCount> scenes{&NightCity, &SunsetSea, &AuroraPeaks,
                                                                     &BlossomDusk};
    for (int i = 0; i < Art::BackgroundCount; ++i)
        pictures.emplace_back("BG_" + std::to_string(i), Scene(scenes[static_cast<std::size_t>(i)]()));
    // Art::Shade is the picture's name, while the unqualified Shade is the function above.
    pictures.emplace_back(std::string(Art::Shade), Shade());
    // Must keep the order of Art::Characters, because name and frame count are taken from there by
    // index.
    const std::array<PixelCanvas (*)(int), Art::Characters.size()> characters{&Jelly, &Bot, &Note, &Bird};
    for (std::size_t i = 0; i < characters.size(); ++i)
        pictures.emplace_back("Char_" + std::string(Art::Characters[i].Name),
                              Sheet(characters[i], Art::Characters[i].Frames));
    return pictures;
}

// The last argument to WritePng is false for names that begin with BG_ and true for the others;
// rfind with position 0 tests only the start of the name.
void WriteLoadingPictures(const std::filesystem::path& folder) {
    for (const auto& [name, picture] : LoadingPictures())
        WritePng(folder / (name + ".png"), picture, name.rfind("BG_", 0) != 0);
}

}  // namespace ContentBuilder
