/*
 * Paints the pictures of the HUD and the pause panel in code and writes them as PNG files. Each
 * painter lays one or more layers on a new picture: a layer's function gets a pixel position, may
 * set the colour and returns the coverage, so later layers lie over earlier ones. Most shapes come
 * from signed distances in pixels, negative inside, with y running down. HudPictures calls the
 * painters and pairs each picture with a name, which WriteHudPictures turns into a file name.
 */
#include "HudArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Art.h"
#include "Shapes.h"
#include "common/GameTheme.h"

namespace ContentBuilder {

namespace {

using namespace Shapes;

// ---- difficulty badges ------------------------------------------------------------------------

struct BadgeStyle {
    const char* Text;
    // Darkened to 0.3, it also colours the shadow of the letters.
    Colour Body;
    // Used as it is for the light inner line, and darkened to 0.55 for the border.
    Colour Rim;
    Colour Letters;
};

Picture Badge(const BadgeStyle& style) {
    const int size = 160;
    Picture picture(size, size);
    const V2 centre{size / 2.0f, size / 2.0f};
    // A soft shadow, the body with a vertical gradient, a dark border and a light inner rim.
    Layer(picture, [&](float x, float y, Colour& c) {
        c = {0, 0, 0};
        // Sampling 3 px higher moves the shadow 3 px down, so it shows below the body.
        const float d = Hexagon(V2{x, y - 3} - centre, 62) - 6;
        return 0.4f * (1 - Smooth(-2, 9, d));
    });
    Layer(picture, [&](float x, float y, Colour& c) {
        const float d = Hexagon(V2{x, y} - centre, 62) - 6;
        const float v = y / size;
        c = Mix(Mix(style.Body, {1, 1, 1}, 0.22f), Scaled(style.Body, 0.62f), Smooth(0.1f, 0.95f, v));
        // A gloss on the upper half.
        if (y < centre.y - 4) c = Mix(c, {1, 1, 1}, 0.1f * (1 - v * 1.6f));
        // -d is the depth below the edge: the border is solid for 1.5 px and gone at 3 px.
        const float border = 1 - Smooth(1.5f, 3.0f, -d);
        c = Mix(c, Scaled(style.Rim, 0.55f), border);
        // Adding 10 puts the line's middle 10 px inside the edge, clear of the dark border.
        const float rim = 1 - Smooth(0.6f, 1.8f, std::abs(d + 10));
        c = Mix(c, style.Rim, rim * 0.85f);
        return Fill(d);
    });
    const int scale = 7;
    const int width = TextWidth(style.Text, scale);
    // A glyph is 7 cells tall, so the text takes 7 * 7 = 49 px and y0 = (160 - 49) / 2 = 55,
    // rounded down.
    const int x0 = (size - width) / 2, y0 = (size - 7 * scale) / 2;
    // The shadow has to be drawn before the letters, or it would cover them.
    DrawText(picture, style.Text, x0 + 2, y0 + 3, scale, Scaled(style.Body, 0.3f), 0.6f);
    DrawText(picture, style.Text, x0, y0, scale, style.Letters, 1);
    return picture;
}

// ---- pause button, rings, frames, icons ---------------------------------------------------------

Picture PauseButton() {
    Picture picture(128, 128);
    const V2 centre{64, 64};
    Layer(picture, [&](float x, float y, Colour& c) {
        c = {0.05f, 0.07f, 0.13f};
        return 0.62f * Fill(Length(V2{x, y} - centre) - 57);
    });
    // The line runs from radius 52.8 to 57.2 and so covers the rim of the disc, which ends at 57.
    Layer(picture, [&](float x, float y, Colour&) { return Fill(std::abs(Length(V2{x, y} - centre) - 55) - 2.2f); });
    Layer(picture, [&](float x, float y, Colour&) {
        // The bars sit 13 px either side of the middle and are 12 px wide, which leaves a gap of
        // 14 px.
        const float left = RoundedBox(V2{x, y} - V2{51, 64}, {6, 21}, 3);
        const float right = RoundedBox(V2{x, y} - V2{77, 64}, {6, 21}, 3);
        return Fill(std::min(left, right));
    });
    return picture;
}

// A thin ring with a soft glow around it.
Picture Ring() {
    const int size = 256;
    Picture picture(size, size);
    Layer(picture, [&](float x, float y, Colour&) {
        const float d = std::abs(Length(V2{x - size / 2.0f, y - size / 2.0f}) - 104);
        // Taking the larger value, not the sum, keeps the line at full strength without exceeding
        // 1. At the picture's edge, 24 px from the line, the glow is about 0.001, less than one
        // step of an 8-bit channel, so no square shows.
        return std::max(Fill(d - 2.5f), 0.55f * std::exp(-d * d / 90.0f));
    });
    return picture;
}

Picture ButtonFrame() {
    Picture picture(320, 112);
    const V2 centre{160, 56};
    Layer(picture, [&](float x, float y, Colour&) {
        // Half sizes of 154 by 50 leave a margin of 6 px on all sides. Both layers must use the
        // same box, or the outline would leave the fill.
        const float d = RoundedBox(V2{x, y} - centre, {154, 50}, 22);
        const float gloss = 0.1f * (1 - y / 112.0f);
        // Coverage falls from about 0.3 at the top to 0.2 at the bottom, so the button stays
        // see-through.
        return (0.2f + gloss) * Fill(d);
    });
    Layer(picture, [&](float x, float y, Colour&) {
        const float d = RoundedBox(V2{x, y} - centre, {154, 50}, 22);
        // The shift by 1.5 places the 3 px line between d = -3 and d = 0, wholly inside the box.
        return 0.95f * Fill(std::abs(d + 1.5f) - 1.5f);
    });
    return picture;
}

Picture IconContinue() {
    Picture picture(96, 96);
    // The corners average to (48, 48), so the triangle's weight sits in the middle of the picture
    // although its box lies to the right.
    const std::array<V2, 3> triangle{V2{34, 22}, V2{34, 74}, V2{76, 48}};
    Layer(picture, [&](float x, float y, Colour&) { return Fill(Polygon(V2{x, y}, triangle) - 3); });
    return picture;
}

Picture IconBack() {
    Picture picture(96, 96);
    Layer(picture, [&](float x, float y, Colour&) {
        const V2 p{x, y};
        // All three strokes start at the arrow's tip (26, 48), and the 4.5 px taken off below
        // makes them 9 px wide with round ends.
        const float d = std::min({Segment(p, {26, 48}, {72, 48}), Segment(p, {26, 48}, {46, 28}), Segment(p, {26, 48}, {46, 68})});
        return Fill(d - 4.5f);
    });
    return picture;
}

// Draws the arc and its arrow head as two layers. Both derive from the angle 1.5π + 0.55, written
// once as `from` and once as `end`, so a change to one needs the same change to the other.
Picture IconRestart() {
    Picture picture(96, 96);
    const V2 centre{48, 50};
    const float radius = 24;
    // An arc open at the top right, with the arrow head at its end pointing along the turn.
    Layer(picture, [&](float x, float y, Colour&) {
        const V2 p = V2{x, y} - centre;
        float angle = std::atan2(p.y, p.x);  // y down: −π/2 is straight up
        if (angle < 0) angle += 2 * kPi;
        // The arc starts 0.55 rad to the right of straight up and runs clockwise, leaving a gap of
        // 0.9 rad before it meets its start again.
        const float from = 1.5f * kPi + 0.55f, span = 2 * kPi - 0.9f;
        // `along` is the angle travelled from the start, wrapped to be non-negative so that one
        // comparison with `span` finds the gap.
        float along = angle - from;
        while (along < 0) along += 2 * kPi;
        float d = std::abs(Length(p) - radius) - 4.5f;
        // In the gap the distance to the nearer arc end counts, which gives both ends a round cap.
        if (along > span) {
            const V2 a = V2{std::cos(from), std::sin(from)} * radius;
            const V2 b = V2{std::cos(from + span), std::sin(from + span)} * radius;
            d = std::min(Length(p - a), Length(p - b)) - 4.5f;
        }
        return Fill(d);
    });
    const float end = 1.5f * kPi + 0.55f;
    const V2 tip = centre + V2{std::cos(end), std::sin(end)} * radius;
    // Tangent of the turn at its start (clockwise on screen), the head points against it.
    const V2 tangent{-std::sin(end), std::cos(end)};
    const V2 normal{std::cos(end), std::sin(end)};
    // The point lies 14 px ahead of the arc's start, in the gap, which is about 0.9 * 24 = 21.6 px
    // long. The base lies 4 px back on the arc and is 22 px wide, so it covers the round cap.
    const std::array<V2, 3> head{tip + tangent * -14.0f, tip + normal * 11.0f + tangent * 4.0f, tip + normal * -11.0f + tangent * 4.0f};
    Layer(picture, [&](float x, float y, Colour&) { return Fill(Polygon(V2{x, y}, head) - 1); });
    return picture;
}

// ---- bars, bands and glows --------------------------------------------------------------------

Picture ProgressFill() {
    Picture picture(512, 16);
    Layer(picture, [&](float x, float y, Colour& c) {
        const float u = x / 512.0f;
        // The power holds the blue back: halfway along, only 0.5^1.5 = 0.35 of the light colour is
        // mixed in.
        c = Mix({0.25f, 0.62f, 1.0f}, {0.92f, 0.98f, 1.0f}, std::pow(u, 1.5f));
        const float v = std::abs(y / 16.0f - 0.5f);
        // Full coverage up to 4.8 px from the middle line, then a fade to nothing at 8 px, the
        // picture's edge.
        return 1 - Smooth(0.3f, 0.5f, v);
    });
    return picture;
}

Picture TopShade() {
    // Nothing varies across x, so a few columns are enough.
    Picture picture(8, 256);
    Layer(picture, [&](float, float y, Colour& c) {
        c = {0.01f, 0.015f, 0.04f};
        // The shade drops quickly: 0.7 at the top, about 0.23 halfway down and nothing at the
        // bottom.
        return 0.7f * std::pow(1 - y / 256.0f, 1.6f);
    });
    return picture;
}

Picture CompleteBand() {
    Picture picture(1024, 160);
    Layer(picture, [&](float x, float y, Colour&) {
        const float u = x / 1024.0f;
        // Fades in over the first 24 % of the width, about 246 px, and out over the last, so the
        // band has no hard ends.
        const float across = Smooth(0.0f, 0.24f, u) * Smooth(0.0f, 0.24f, 1 - u);
        // The cosine dims the body from 1 at the middle to 0.6 at 64 px, where the fade has
        // already brought it to nothing.
        const float body = 0.5f * (1 - Smooth(52, 64, std::abs(y - 80))) * (0.8f + 0.2f * std::cos((y - 80) / 64 * kPi));
        // The lines lie 68 px from the middle, just outside the body, which ends at 64 px.
        const float lines = std::max(Fill(std::abs(y - 12) - 1.5f), Fill(std::abs(y - 148) - 1.5f));
        return across * std::max(body, lines);
    });
    return picture;
}

Picture Glow() {
    Picture picture(512, 256);
    Layer(picture, [&](float x, float y, Colour&) {
        // Different divisors make the glow wide and flat. At the left and right sides the bell
        // curve alone would still be about 0.01, enough for a faint rim.
        const float dx = (x - 256) / 120, dy = (y - 128) / 50;
        // Brought to nothing before the picture's edge, so no rim shows when it is stretched.
        const float edge = 1 - Smooth(0.75f, 1.0f, std::max(std::abs(x - 256) / 256, std::abs(y - 128) / 128));
        return std::exp(-(dx * dx + dy * dy)) * edge;
    });
    return picture;
}

// A slanted streak of light that sweeps across the banner text.
Picture Shine() {
    Picture picture(128, 256);
    Layer(picture, [&](float x, float y, Colour&) {
        // Distance from the slanted middle line, measured along x. The line passes x = 108.8 at
        // the top and x = 19.2 at the bottom.
        const float d = x - (64 + (y - 128) * -0.35f);
        // Fades the streak's ends, where the slant brings it close to the sides and they would cut
        // it off.
        const float along = 1 - Smooth(90, 128, std::abs(y - 128));
        return 0.9f * std::exp(-d * d / 150.0f) * along;
    });
    return picture;
}

Picture PauseBand() {
    Picture picture(64, 256);
    Layer(picture, [&](float, float y, Colour& c) {
        const float v = y / 256.0f;
        c = Mix({0.05f, 0.07f, 0.14f}, {0.02f, 0.03f, 0.07f}, v);
        return 0.8f;
    });
    Layer(picture, [&](float, float y, Colour& c) {
        c = {0.55f, 0.75f, 1.0f};
        // Both lines are centred 2.5 px from their edge, at 2.5 and 256 - 2.5 = 253.5.
        return 0.9f * std::max(Fill(std::abs(y - 2.5f) - 1.2f), Fill(std::abs(y - 253.5f) - 1.2f));
    });
    return picture;
}

// ---- the figure on the pause panel: a faceted crystal with an orbit, shards and sparkles ------------

Picture PauseCharacter() {
    // The order of the layers gives the depth: halo, far half of the orbit, shards, crystal, near
    // half of the orbit, sparkles. Moving a layer changes what hides what.
    const int w = 512, h = 1024;
    Picture picture(w, h);
    const V2 centre{256, 470};
    // Halo and a glow on the ground.
    Layer(picture, [&](float x, float y, Colour& c) {
        const float dx = (x - centre.x) / 230, dy = (y - centre.y) / 330;
        c = {0.42f, 0.55f, 1.0f};
        const float halo = 0.42f * std::exp(-(dx * dx + dy * dy) * 1.6f);
        const float gx = (x - 256) / 150, gy = (y - 900) / 22;
        // Both fade out well inside the picture, so its rectangle never shows.
        const float edge = (1 - Smooth(0.7f, 1.0f, std::abs(x - 256) / 256)) * (1 - Smooth(0.8f, 1.0f, std::abs(y - 512) / 512));
        return std::max(halo, 0.5f * std::exp(-(gx * gx + gy * gy))) * edge;
    });
    // The orbit: an ellipse tilted a little; its far half lies behind the crystal.
    const float tilt = -0.22f, rx = 215, ry = 58;
    const auto orbit = [&](float x, float y, bool front) {
        const V2 p = V2{x, y} - centre;
        const float cs = std::cos(tilt), sn = std::sin(tilt);
        // Turns the point into the ellipse's own axes. The negative tilt lifts the right end on
        // the screen.
        const V2 q{p.x * cs + p.y * sn, -p.x * sn + p.y * cs};
        const float e = Length(V2{q.x / rx, q.y / ry});
        // Only roughly a distance in pixels: a step outwards changes it by 0.9 per pixel on the
        // short axis but by about 0.24 on the long one. The line is therefore near 1.8 px to each
        // side of its middle at the front and about 6.6 px at the left and right ends.
        const float d = (e - 1) * std::min(rx, ry) * 0.9f;
        // The lower half counts as the front. Each point belongs to exactly one half, so the two
        // passes never draw over each other.
        if ((q.y > 0) != front) return 0.0f;
        return std::max(0.85f * Fill(std::abs(d) - 1.6f), 0.35f * std::exp(-d * d / 60));
    };
    Layer(picture, [&](float x, float y, Colour& c) {
        c = {0.7f, 0.82f, 1.0f};
        return orbit(x, y, false) * 0.7f;
    });
    // Shards beside the crystal, drawn before it.
    struct Shard {
        V2 Centre;
        // Half is half the width, Tall half the height, and a positive Angle leans the top to the
        // right.
        float Half, Tall, Angle;
    };
    const Shard shards[] = {{{108, 690}, 30, 80, 0.35f}, {{410, 300}, 24, 62, -0.3f}, {{404, 760}, 18, 46, -0.5f}};
    for (const Shard& s : shards) {
        const std::array<V2, 4> kite{V2{0, -s.Tall}, V2{s.Half, -s.Tall * 0.2f}, V2{0, s.Tall}, V2{-s.Half, -s.Tall * 0.2f}};
        Layer(picture, [&](float x, float y, Colour& c) {
            const V2 p = V2{x, y} - s.Centre;
            const float cs = std::cos(s.Angle), sn = std::sin(s.Angle);
            // The point is turned instead of the kite, so the outline and the split into a light
            // and a dark side stay in the shard's own frame and lean with it.
            const V2 q{p.x * cs + p.y * sn, -p.x * sn + p.y * cs};
            const float d = Polygon(q, kite);
            c = q.x < 0 ? Colour{0.72f, 0.84f, 1.0f} : Colour{0.38f, 0.46f, 0.92f};
            c = Mix(c, {1, 1, 1}, 0.8f * (1 - Smooth(0.5f, 2.0f, -d)));
            return 0.92f * Fill(d);
        });
    }
    // The crystal: four facets around an off-centre junction, light from the upper left.
    const V2 top{256, 130}, right{384, 430}, bottom{256, 830}, left{128, 430}, junction{276, 468};
    const std::array<V2, 4> outline{top, right, bottom, left};
    // The sign tells on which side of the line from a to b the point lies. With y down, positive
    // is the right-hand side when walking from a to b.
    const auto side = [](V2 p, V2 a, V2 b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    Layer(picture, [&](float x, float y, Colour& c) {
        const V2 p{x, y};
        const float d = Polygon(p, outline);
        // Joining the two tests with && works because the junction lies below the line from left
        // to right, and for `west` because it lies to the right of the line from top to bottom. A
        // junction moved across either line would need || in that test.
        const bool upper = side(p, left, junction) < 0 && side(p, junction, right) < 0;
        const bool west = side(p, top, junction) > 0 && side(p, junction, bottom) > 0;
        // Facets: upper-left bright, upper-right mid, lower-left mid-deep, lower-right deep.
        if (upper) c = west ? Colour{0.86f, 0.94f, 1.0f} : Colour{0.6f, 0.74f, 1.0f};
        else c = west ? Colour{0.46f, 0.56f, 0.98f} : Colour{0.28f, 0.3f, 0.78f};
        // A gentle gradient down the crystal and a light core at the junction.
        c = Mix(c, Scaled(c, 0.78f), Smooth(130, 830, y) * 0.6f);
        // A bell curve with a spread of 70 px, so the light is mostly gone before it reaches the
        // far tips.
        const float core = std::exp(-Dot(p - junction, p - junction) / (2 * 70.0f * 70.0f));
        c = Mix(c, {1, 1, 1}, core * 0.55f);
        // Facet edges as thin bright seams, the outline as a bright rim.
        const float seams = std::min({Segment(p, top, junction), Segment(p, right, junction), Segment(p, bottom, junction),
                                      Segment(p, left, junction)});
        c = Mix(c, {1, 1, 1}, 0.7f * Fill(seams - 1.0f));
        c = Mix(c, {1, 1, 1}, 0.9f * (1 - Smooth(1.0f, 3.5f, -d)));
        return Fill(d);
    });
    Layer(picture, [&](float x, float y, Colour& c) {
        c = {0.85f, 0.92f, 1.0f};
        return orbit(x, y, true);
    });
    // Four-pointed sparkles.
    const std::array<std::array<float, 3>, 6> sparkles{{{150, 220, 26}, {372, 170, 16}, {430, 520, 20}, {84, 470, 14}, {300, 900, 12}, {196, 760, 10}}};
    // Each entry is x, y and the length of the rays.
    for (const auto& s : sparkles)
        Layer(picture, [&](float x, float y, Colour&) {
            const float dx = std::abs(x - s[0]), dy = std::abs(y - s[1]);
            // Two crossed rays: each is a few pixels thick across its axis and fades to nothing at
            // the sparkle's length.
            const float star = std::max(std::exp(-dy * dy / 3.0f) * (1 - Smooth(0, s[2], dx)),
                                        std::exp(-dx * dx / 3.0f) * (1 - Smooth(0, s[2], dy)));
            const float dot = std::exp(-(dx * dx + dy * dy) / (s[2] * 0.6f));
            return std::max(star, dot);
        });
    return picture;
}

}  // namespace

std::vector<std::pair<std::string, Picture>> HudPictures() {
    std::vector<std::pair<std::string, Picture>> pictures;
    // One badge per difficulty index: Easy, Parallel, Rhythm (and test play), Havoc, Error.
    // The difficulty colours of the interface; Error's badge is near black inside its colour.
    const auto& colours = TOVAMI::GameUI::Palette::Difficulty;
    // Reads entries 0 to 4, so the palette's order decides which badge gets which colour.
    const auto rgb = [&](std::size_t i) { return Colour{colours[i].r, colours[i].g, colours[i].b}; };
    const BadgeStyle badges[] = {
        {"EZ", rgb(0), {0.8f, 1.0f, 0.85f}, {1, 1, 1}},
        {"PL", rgb(1), {0.78f, 0.9f, 1.0f}, {1, 1, 1}},
        {"RY", rgb(2), {0.9f, 0.8f, 1.0f}, {1, 1, 1}},
        {"HC", rgb(3), {1.0f, 0.78f, 0.74f}, {1, 1, 1}},
        {"ER", {0.16f, 0.03f, 0.05f}, rgb(4), {1.0f, 0.42f, 0.42f}},
    };
    // The position in `badges` becomes the number in the file name, so a reordered table would
    // change which picture belongs to which difficulty.
    for (int i = 0; i < 5; ++i) pictures.emplace_back("LevelHarder_" + std::to_string(i), Badge(badges[i]));
    pictures.emplace_back("PauseButton", PauseButton());
    pictures.emplace_back("Ring", Ring());
    pictures.emplace_back("ButtonFrame", ButtonFrame());
    pictures.emplace_back("IconBack", IconBack());
    pictures.emplace_back("IconRestart", IconRestart());
    pictures.emplace_back("IconContinue", IconContinue());
    pictures.emplace_back("ProgressFill", ProgressFill());
    pictures.emplace_back("TopShade", TopShade());
    pictures.emplace_back("CompleteBand", CompleteBand());
    pictures.emplace_back("Glow", Glow());
    pictures.emplace_back("Shine", Shine());
    pictures.emplace_back("PauseBand", PauseBand());
    pictures.emplace_back("PauseCharacter", PauseCharacter());
    return pictures;
}

void WriteHudPictures(const std::filesystem::path& folder) {
    // Painting is complete before writing starts, since the whole list is built first.
    for (const auto& [name, picture] : HudPictures()) WritePng(folder / (name + ".png"), picture, true);
}

}  // namespace ContentBuilder
