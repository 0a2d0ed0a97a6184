#include "SelectionArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Shapes.h"
#include "screens/SelectionArt.h"

namespace ContentBuilder {

namespace {

using namespace Shapes;
using TOVAMI::GameUI::UiPicture;
namespace Pictures = TOVAMI::GameUI::Central::SelectionPictures;

Picture Blank(const UiPicture& spec) {
    return Picture(spec.Width, spec.Height);
}

// A padlock: the shackle's arch on a rounded body, the keyhole cut through.
Picture Lock() {
    Picture p = Blank(Pictures::Lock);
    Layer(p, [&](float x, float y, Colour&) {
        const V2 q{x, y};
        const float arch = y <= 50 ? std::abs(Length(q - V2{64, 50}) - 21) - 6.5f : 1e9f;
        const float legs = std::min(Segment(q, {43, 50}, {43, 66}), Segment(q, {85, 50}, {85, 66})) - 6.5f;
        const float body = RoundedBox(q - V2{64, 88}, {38, 29}, 9);
        const float hole = std::min(Length(q - V2{64, 82}) - 7.5f, RoundedBox(q - V2{64, 94}, {3.5f, 10}, 2));
        return std::max(Fill(std::min(arch, legs)), Fill(body)) * (1 - Fill(hole));
    });
    return p;
}

// A rounded diamond: a body at three quarters and a full inner rim, so one tint shows both.
Picture ResultBadge() {
    Picture p = Blank(Pictures::ResultBadge);
    const std::array<V2, 4> corners{V2{64, 8}, V2{120, 64}, V2{64, 120}, V2{8, 64}};
    Layer(p, [&](float x, float y, Colour&) {
        const float d = Polygon(V2{x, y}, corners) + 2;
        const float rim = Fill(std::abs(d + 9) - 2);
        return std::max(0.72f * Fill(d), rim);
    });
    return p;
}

// A five-pointed star inside a ring.
Picture Seal() {
    Picture p = Blank(Pictures::Seal);
    const V2 centre{48, 48};
    std::array<V2, 10> star{};
    for (std::size_t i = 0; i < star.size(); ++i) {
        const float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float radius = i % 2 == 0 ? 27.0f : 11.5f;
        star[i] = centre + V2{std::cos(angle), std::sin(angle)} * radius;
    }
    Layer(p, [&](float x, float y, Colour&) {
        const V2 q{x, y};
        const float ring = Fill(std::abs(Length(q - centre) - 40) - 3);
        return std::max(ring, Fill(Polygon(q, star)));
    });
    return p;
}

// The chosen card's frame: a fine rim with a soft glow on both sides of it, 24 pixels inside the
// picture's edge (the glow's reach), corners of the controls' radius.
Picture CardFrame() {
    Picture p = Blank(Pictures::CardFrame);
    const V2 centre{80, 80};
    Layer(p, [&](float x, float y, Colour&) {
        const float d = RoundedBox(V2{x, y} - centre, {56, 56}, 32);
        const float line = Fill(std::abs(d) - 2);
        const float glow = 0.6f * std::exp(-d * d / (d > 0 ? 90.0f : 40.0f));
        return std::max(line, glow);
    });
    return p;
}

// A house: the roof's two strokes over an open-fronted body.
Picture Home() {
    Picture p = Blank(Pictures::Home);
    Layer(p, [&](float x, float y, Colour&) {
        const V2 q{x, y};
        const float roof = std::min(Segment(q, {20, 48}, {48, 22}), Segment(q, {48, 22}, {76, 48}));
        const float body = std::min(
            {Segment(q, {30, 44}, {30, 74}), Segment(q, {30, 74}, {66, 74}), Segment(q, {66, 74}, {66, 44})});
        const float door = RoundedBox(q - V2{48, 66}, {6, 9}, 2);
        return std::max(Fill(std::min(roof, body) - 4.5f), Fill(door));
    });
    return p;
}

}  // namespace

std::vector<std::pair<std::string, Picture>> SelectionPictures() {
    return {
        {std::string(Pictures::Lock.Name), Lock()}, {std::string(Pictures::ResultBadge.Name), ResultBadge()},
        {std::string(Pictures::Seal.Name), Seal()}, {std::string(Pictures::CardFrame.Name), CardFrame()},
        {std::string(Pictures::Home.Name), Home()},
    };
}

void WriteSelectionPictures(const std::filesystem::path& folder) {
    for (const auto& [name, picture] : SelectionPictures()) WritePng(folder / (name + ".png"), picture, true);
}

}  // namespace ContentBuilder
