/*
 * Paints a set of white icons from signed distances and writes them as PNG files. The painters
 * combine simple distances, where min joins shapes, max intersects them and Cut carves one out of
 * another, and hand the result to Icon, which turns it into coverage. Positions are fractions of
 * the icon size with y running down, while roundings and line widths are fixed pixel counts.
 * HomePictures pairs each icon with its name and WriteHomePictures saves it under that name.
 */
#include "HomeArt.h"

#include <array>

#include "Shapes.h"
#include "screens/HomePanel.h"

namespace ContentBuilder {

namespace {

using namespace Shapes;
namespace Icons = TOVAMI::GameUI::Central::HomeArt;

constexpr int Size = Icons::IconSize;
constexpr float S = static_cast<float>(Size);

// One white shape from its signed distance (pixels, negative inside).
template <class Distance>
Picture Icon(Distance distance) {
    Picture p(Size, Size);
    // The colour argument is left untouched, so a shape decides coverage alone.
    Layer(p, [&](float x, float y, Colour&) { return Fill(distance(V2{x, y})); });
    return p;
}

float Circle(V2 p, V2 c, float r) {
    return Length(p - c) - r;
}
float Ring(V2 p, V2 c, float r, float width) {
    // `width` is the full line width, half of it on either side of r.
    return std::abs(Length(p - c) - r) - width / 2;
}
float Cut(float shape, float hole) {
    // Inside only where the point is in the shape and outside the hole: a shape of -10 and a hole
    // of -3 give 3, so the point stays empty.
    return std::max(shape, -hole);
}

Picture Play() {
    const std::array<V2, 3> triangle{{{S * 0.34f, S * 0.22f}, {S * 0.8f, S * 0.5f}, {S * 0.34f, S * 0.78f}}};
    // Subtracting from a distance grows the shape by that many pixels and rounds its corners.
    return Icon([&](V2 p) { return Polygon(p, triangle) - 5; });
}

// An open book: two pages rising from the spine.
Picture Story() {
    const std::array<V2, 4> leftPage{
        {{S * 0.14f, S * 0.26f}, {S * 0.47f, S * 0.32f}, {S * 0.47f, S * 0.8f}, {S * 0.14f, S * 0.72f}}};
    const std::array<V2, 4> rightPage{
        {{S * 0.53f, S * 0.32f}, {S * 0.86f, S * 0.26f}, {S * 0.86f, S * 0.72f}, {S * 0.53f, S * 0.8f}}};
    return Icon([&](V2 p) {
        const float pages = std::min(Polygon(p, leftPage), Polygon(p, rightPage)) - 2;
        const float lines = std::min({Segment(p, {S * 0.22f, S * 0.42f}, {S * 0.4f, S * 0.45f}),
                                      Segment(p, {S * 0.22f, S * 0.54f}, {S * 0.4f, S * 0.57f}),
                                      Segment(p, {S * 0.6f, S * 0.45f}, {S * 0.78f, S * 0.42f}),
                                      Segment(p, {S * 0.6f, S * 0.57f}, {S * 0.78f, S * 0.54f})}) -
                            2.5f;
        // The lines are 5 px strokes cut through the pages, so the background shows through them.
        return Cut(pages, lines);
    });
}

// A trophy: a cup with handles on a stem and a base.
Picture Dan() {
    return Icon([&](V2 p) {
        const float cup = RoundedBox(p - V2{S * 0.5f, S * 0.34f}, {S * 0.22f, S * 0.17f}, S * 0.08f);
        const float bowl = Circle(p, {S * 0.5f, S * 0.42f}, S * 0.22f);
        // With y running down, the max keeps only the part of the circle above 0.5 S.
        const float body = std::min(cup, std::max(bowl, p.y - S * 0.5f));
        const float handles = std::min(Ring(p, {S * 0.25f, S * 0.36f}, S * 0.09f, 7),
                                       Ring(p, {S * 0.75f, S * 0.36f}, S * 0.09f, 7));
        const float stem = RoundedBox(p - V2{S * 0.5f, S * 0.68f}, {S * 0.05f, S * 0.08f}, 2);
        const float base = RoundedBox(p - V2{S * 0.5f, S * 0.8f}, {S * 0.2f, S * 0.05f}, 4);
        // The last term is |x - 0.5 S| - 0.36 S, which limits the handles to that distance from
        // the middle. Their inner halves vanish inside the cup.
        return std::min({body, std::max(handles, -(S * 0.36f - std::abs(p.x - S * 0.5f))), stem, base});
    });
}

// A shopping bag with a handle.
Picture Store() {
    return Icon([&](V2 p) {
        const float bag = RoundedBox(p - V2{S * 0.5f, S * 0.6f}, {S * 0.3f, S * 0.24f}, S * 0.06f);
        // Only the arch above 0.38 S is kept. The bag's top edge is at 0.6 - 0.24 = 0.36 S, so the
        // two overlap and join.
        const float handle = std::max(Ring(p, {S * 0.5f, S * 0.36f}, S * 0.14f, 8), p.y - S * 0.38f);
        return std::min(bag, handle);
    });
}

// A gear: a ring with eight teeth around a hole.
Picture Settings() {
    return Icon([&](V2 p) {
        const V2 c{S * 0.5f, S * 0.5f};
        const V2 d = p - c;
        const float angle = std::atan2(d.y, d.x);
        const float teeth = std::cos(angle * 8);
        // The cosine peaks eight times a turn. Being above 0.3 for about 18 of every 45 degrees,
        // it raises the radius there from 0.3 S to 0.38 S.
        const float outer = Length(d) - (S * 0.3f + (teeth > 0.3f ? S * 0.08f : 0));
        return Cut(outer, Circle(p, c, S * 0.13f));
    });
}

// The prism: a cut gem.
Picture Prism() {
    const std::array<V2, 5> gem{{{S * 0.5f, S * 0.88f},
                                 {S * 0.12f, S * 0.4f},
                                 {S * 0.28f, S * 0.16f},
                                 {S * 0.72f, S * 0.16f},
                                 {S * 0.88f, S * 0.4f}}};
    return Icon([&](V2 p) {
        const float facets = std::min({Segment(p, {S * 0.12f, S * 0.4f}, {S * 0.88f, S * 0.4f}),
                                       Segment(p, {S * 0.36f, S * 0.4f}, {S * 0.5f, S * 0.84f}),
                                       Segment(p, {S * 0.64f, S * 0.4f}, {S * 0.5f, S * 0.84f})}) -
                             2.5f;
        return Cut(Polygon(p, gem) - 2, facets);
    });
}

// Fluidium: a drop.
Picture Fluidium() {
    return Icon([&](V2 p) {
        const float bulb = Circle(p, {S * 0.5f, S * 0.62f}, S * 0.26f);
        // The base corners lie 0.25 S from the bulb's centre, just inside its radius of 0.26 S, so
        // they never stick out.
        const std::array<V2, 3> tip{{{S * 0.5f, S * 0.1f}, {S * 0.73f, S * 0.52f}, {S * 0.27f, S * 0.52f}}};
        const float shine = Ring(p, {S * 0.5f, S * 0.62f}, S * 0.15f, 6);
        // The highlight keeps only the ring's lower left arc, where x < 0.44 S and y > 0.6 S.
        return Cut(std::min(bulb, Polygon(p, tip)),
                   std::max(shine, std::max(p.x - S * 0.44f, S * 0.6f - p.y)));
    });
}

}  // namespace

std::vector<std::pair<std::string, Picture>> HomePictures() {
    return {{std::string(Icons::Play), Play()},         {std::string(Icons::Story), Story()},
            {std::string(Icons::Dan), Dan()},           {std::string(Icons::Store), Store()},
            {std::string(Icons::Settings), Settings()}, {std::string(Icons::Prism), Prism()},
            {std::string(Icons::Fluidium), Fluidium()}};
}

void WriteHomePictures(const std::filesystem::path& folder) {
    // All icons are painted and held in memory before the first file is written.
    for (const auto& [name, picture] : HomePictures()) WritePng(folder / (name + ".png"), picture, true);
}

}  // namespace ContentBuilder
