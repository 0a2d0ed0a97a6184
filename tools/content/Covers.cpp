/*
 * Paints cover pictures from code alone: Cover finds the painter for the requested scene name,
 * wraps a fresh canvas and the spec in a Scene, runs the painter and turns the canvas into a
 * Picture. A painter sets the light position, lays down a sky and then works from back to front,
 * so the order of the calls decides what hides what; it ends with Standard, which grades the
 * finished picture. Positions run from 0 to the canvas aspect in x and from 0 at the top to 1 at
 * the bottom in y, so larger y means lower. Shapes are signed distances, negative inside, joined
 * with min, intersected with max and cut by taking max with a negated distance. Chance comes
 * either from the generator in the Scene, where one extra draw shifts everything drawn later, or
 * from fixed seeds, which do not depend on call order.
 */
#include "Covers.h"

#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>

#include "Paint.h"
#include "Synth.h"

namespace ContentBuilder {

namespace {

using namespace Paint;
constexpr float kPi = std::numbers::pi_v<float>;

// What every scene works with: the canvas, the recipe, its light and its own random numbers.
struct Scene {
    // Canvas and spec are held by reference, so both must outlive the Scene. Cover meets this by
    // creating the canvas first and using the Scene only inside its own call.
    Canvas& C;
    const CoverSpec& S;
    Light L;
    Random R;
    // Only the tint of the light is set here. Its position stays at the default until the painter
    // assigns it, and that must happen before the sky or any shaded shape is painted, because they
    // are handed this light.
    Scene(Canvas& canvas, const CoverSpec& spec) : C(canvas), S(spec), R(spec.Seed * 7919u + 13u) { L.Tint = spec.Light; }
    // Width measured in picture heights. Painters use it for anything that must reach or hang from
    // the right edge; plain numbers such as 1.3 are fixed distances from the left.
    float W() const { return C.Aspect; }
    // Size of one pixel in the same units as the coordinates. It gives edges their one-pixel blend
    // and keeps hairlines visible at any resolution.
    float Px() const { return C.Pixel; }
    float Unit() { return static_cast<float>(R.Unit()); }
    // Takes exactly one draw from the shared generator, so adding, removing or reordering a call
    // changes everything random that follows in the same scene.
    float Between(float a, float b) { return a + (b - a) * Unit(); }
    // Gives a noise or layout seed that depends on the spec and a fixed number, without touching
    // the generator. The numbers used in this code stay below 977, so neighbouring spec seeds do
    // not collide: seed 1 starts at 977 and seed 2 at 1954.
    std::uint32_t Seed(std::uint32_t k) const { return S.Seed * 977u + k; }
};

// A factor above 1 is allowed and brightens instead; some painters pass 1.2 to 1.5 to lift a very
// dark zenith colour.
Colour Dark(const Colour& c, float k) { return Scaled(c, k); }

// A soft-topped mass of land or rock, `half` wide either side of `x`, its top at `top`.
void Mound(Scene& s, float x, float half, float top, float rough, const Colour& colour, float rim, std::uint32_t seed, float soft = 0) {
    // Height of the land at a given x. Outside the half width it answers 2, which lies below the
    // bottom edge at 1, so nothing is painted there and the square root never sees a negative
    // number. In the middle the dome is at `top`; at the rim it has dropped nine tenths of the way
    // to the bottom, for example from 0.86 to 0.986. The roughness is subtracted, so it raises the
    // crest, and it fades to nothing at the rim.
    const auto crest = [&](float px) {
        const float u = (px - x) / half;
        if (std::abs(u) >= 1) return 2.0f;
        const float dome = top + (1 - std::sqrt(1 - u * u)) * (1 - top) * 0.9f;
        return dome - rough * (0.5f + 0.5f * Fbm(px * 14, 0.5f, 4, seed)) * (1 - u * u);
    };
    // The distance is simply crest height minus y, negative below the crest. The box starts
    // `rough` above the top to leave room for the bumps. The colour darkens with depth and reaches
    // its floor of 75 percent a third of a picture height below the top.
    Shape(s.C, {x - half, top - rough, x + half, 1}, [&](V2 p) { return crest(p.x) - p.y; },
          [&](V2 p) { return Scaled(colour, 1 - 0.25f * std::clamp((p.y - top) * 3, 0.0f, 1.0f)); }, s.L, 0.01f, rim, soft);
}

// A headland of rock: a shelf at `top` around `x`, falling away in broken steps either side,
// boulders piled along its slopes, down to the bottom of the picture.
void Headland(Scene& s, float x, float shelf, float top, float slope, const Colour& colour, float rim, std::uint32_t seed) {
    // A private generator from the given seed places the boulders, so a headland can be added or
    // moved without disturbing the scene's own sequence of draws.
    Random random(seed);
    std::vector<std::pair<V2, float>> boulders;
    // Ground height at px. Within `shelf` of the centre `out` is zero and the ground is level with
    // only 30 percent of the ridged roughness; beyond that it falls by `slope` per unit. With
    // shelf 0.09, slope 0.5 and top 0.595, a point 0.2 to the side has out 0.11 and so lies at
    // 0.65 before the roughness is added.
    const auto profile = [&](float px) {
        const float out = std::max(0.0f, std::abs(px - x) - shelf);
        return top + out * slope + 0.012f * Ridged(px * 9, 0.3f, 4, seed) * (out > 0 ? 1.0f : 0.3f);
    };
    // Nine boulders alternate between the sides, five left and four right, starting at the shelf's
    // end and reaching up to 0.35 further out. Each centre is sunk by 0.3 of its radius below the
    // profile, so the stone looks bedded in the slope and not balanced on it.
    for (int i = 0; i < 9; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f, along = shelf + static_cast<float>(random.Unit()) * 0.35f;
        const float px = x + side * along, r = 0.03f + 0.04f * static_cast<float>(random.Unit());
        boulders.push_back({{px, profile(px) + r * 0.3f}, r});
    }
    // Ground and boulders are merged with min into a single silhouette before painting, so no edge
    // shows where a stone meets the slope. The small high-frequency noise added afterwards chips
    // the outline of both alike.
    const auto sdf = [&](V2 p) {
        float d = profile(p.x) - p.y;
        for (const auto& [c, r] : boulders) d = std::min(d, Circle(p, c, r));
        return d + 0.004f * Noise(p.x * 90, p.y * 90, seed + 1);
    };
    Shape(s.C, {0, top - 0.06f, s.W(), 1}, sdf, [&](V2 p) {
        // Noise is cut into steps to look like flat rock faces: multiplied by 3 and floored it
        // gives 0, 1 or 2, which become brightness 0.7, 0.85 and 1.0. The result is then darkened
        // towards the bottom.
        const float facet = 0.7f + 0.3f * std::floor((0.5f + 0.5f * Noise(p.x * 18, p.y * 18, seed + 4)) * 3) / 2;
        return Scaled(colour, facet * (1 - 0.3f * std::clamp((p.y - top) * 2.5f, 0.0f, 1.0f)));
    }, s.L, 0.01f, rim);
}

// Thin streaks of rain slanting by `slant`.
void Rain(Scene& s, float strength, float slant, const Colour& tint) {
    // The noise is sampled 260 times per unit across but only 5 times down, which stretches its
    // blobs into streaks. Adding y times the slant to x tilts them: a streak follows constant x +
    // y * slant, so a positive slant carries it to the left as it falls. Only the peaks above 0.62
    // survive, and a slow second noise thins the rain in patches.
    s.C.Glow(s.C.Whole(), [&](V2 p) {
        const float u = (p.x + p.y * slant) * 260;
        const float n = Noise(u, p.y * 5, s.Seed(71));
        const float streak = Smooth(0.62f, 0.95f, n) * (0.5f + 0.5f * Noise(p.x * 3, p.y * 3, s.Seed(72)));
        return Scaled(tint, strength * streak);
    });
}

// Birds far off: small strokes in a loose flock around `at`.
void Birds(Scene& s, V2 at, int count, float size, const Colour& colour) {
    // Each bird takes four draws here, two for its place, one for its size and one for its wing
    // angle, so changing `count` alters later random choices in the scene.
    for (int i = 0; i < count; ++i) {
        const V2 c{at.x + s.Between(-0.18f, 0.18f), at.y + s.Between(-0.07f, 0.07f)};
        const float k = size * s.Between(0.6f, 1.2f), flap = s.Between(0.2f, 0.6f);
        const V2 left{c.x - k, c.y - k * flap}, right{c.x + k, c.y - k * flap};
        // The wings are two thin capsules from the body up and out to the tips; their thickness is
        // 9 percent of the span on one side, so small birds get proportionally finer strokes.
        Shape(s.C, {c.x - k * 1.5f, c.y - k * 1.5f, c.x + k * 1.5f, c.y + k}, [&](V2 p) {
            return std::min(Capsule(p, left, c, k * 0.09f), Capsule(p, c, right, k * 0.09f));
        }, [&](V2) { return colour; }, s.L, 0, 0);
    }
}

// A lit ball: shaded from the light's side, a thin bright rim and a glow of its own air.
void Sphere(Scene& s, V2 c, float r, const Colour& colour, const Colour& air, float soft = 0) {
    // Unit vector from the ball to the light. When the light sits exactly at the centre, as with
    // the core of the orrery, there is no direction to normalise, so straight up is used instead
    // of dividing by zero.
    const V2 toLight = [&] {
        const V2 d = s.L.At - c;
        const float l = Shapes::Length(d);
        return l > 0 ? d * (1 / l) : V2{0, -1};
    }();
    s.C.Layer({c.x - r * 1.1f, c.y - r * 1.1f, c.x + r * 1.1f, c.y + r * 1.1f}, [&](V2 p, Colour& ink) {
        const V2 q = (p - c) * (1 / r);
        const float rr = Shapes::Dot(q, q);
        const float cover = Cover(Shapes::Length(p - c) - r, s.Px(), soft);
        if (cover <= 0) return 0.0f;
        // Height of the ball's surface above the picture plane, with the radius as 1. Edge pixels
        // blended just outside the disc have a squared distance above 1, so the value under the
        // root is held at zero.
        const float z = std::sqrt(std::max(0.0f, 1 - rr));
        // The surface normal is (q.x, q.y, z) and the light direction gets a constant 0.35 towards
        // the viewer. The middle of the disc therefore receives 0.35, the rim facing the light 1,
        // and the far side is held at zero, where the ball still keeps 12 percent of its colour.
        const float lambert = std::max(0.0f, q.x * toLight.x + q.y * toLight.y + z * 0.35f);
        const float texture = 0.06f * Fbm(q.x * 3 + 11, q.y * 9, 4, s.Seed(300));
        ink = Scaled(Mix(Scaled(colour, 0.12f), colour, std::min(1.0f, lambert)), 1 + texture);
        // The air shows from three quarters of the radius outwards and follows the light. The
        // added 0.2 keeps a faint rim, a tenth of the mix, along the dark side so that the ball
        // does not vanish into the night.
        ink = Mix(ink, air, Smooth(0.75f, 1.0f, std::sqrt(rr)) * 0.5f * std::min(1.0f, lambert + 0.2f));
        return cover;
    });
    Glow(s.C, c, r * 1.1f, Scaled(air, 0.25f), 0.6f);
}

// An ellipse band (an orbit, a planet's ring), `front` painting only its near half.
void Band(Scene& s, V2 c, V2 radius, float tilt, float width, const Colour& colour, float strength, int half) {
    // The box is a square large enough for the longer radius in any direction, so the tilt needs
    // no separate calculation; the extra four widths leave space for the line itself.
    const float reach = std::max(radius.x, radius.y) + width * 4;
    s.C.Layer({c.x - reach, c.y - reach, c.x + reach, c.y + reach}, [&](V2 p, Colour& ink) {
        // The point is turned back by the tilt so that the ellipse can be measured with upright
        // axes. The half test below uses this turned point too, so the dividing line between near
        // and far follows the tilt.
        const V2 q = Rotate(p, c, -tilt) - c;
        // A positive `half` keeps the lower, nearer part, a negative one the upper, farther part,
        // and zero the whole ring. To pass a ring around a ball, paint it with -1, then the ball,
        // then the ring again with 1.
        if (half > 0 && q.y < 0) return 0.0f;
        if (half < 0 && q.y > 0) return 0.0f;
        // Taking the absolute distance to the ellipse turns the filled shape into an outline, and
        // subtracting the width gives a line twice that thick in total.
        const float d = std::abs(Ellipse(c + q, c, radius)) - width;
        ink = colour;
        return Cover(d, s.Px()) * strength;
    }, false);
}

// A toothed wheel turned by `turn`, metal shaded from the light, a bright hub.
void Gear(Scene& s, V2 c, float r, int teeth, float turn, const Colour& metal, float soft = 0) {
    // Total height of a tooth. The rim swings half of it either way, so a wheel of radius 0.26 has
    // a tooth height of 0.0312 and runs between 0.2444 and 0.2756.
    const float tooth = r * 0.12f;
    const auto sdf = [&](V2 p) {
        const V2 d = p - c;
        const float a = std::atan2(d.y, d.x) + turn, len = Shapes::Length(d);
        // The cosine is amplified and then clamped, which turns a soft wave into flat tooth tops
        // and flat gaps with steep flanks. The number of teeth must be whole, which the int type
        // ensures, or a broken tooth would appear where atan2 jumps from pi to -pi.
        const float wave = std::clamp(std::cos(a * static_cast<float>(teeth)) * 2.2f, -1.0f, 1.0f);
        float outer = len - (r + tooth * 0.5f * wave);
        const float hole = r * 0.18f - len;
        // Spokes: five windows cut out between the hub and the rim.
        const float windows = std::max({len - r * 0.72f, r * 0.32f - len, std::cos(a * 5) - 0.45f});
        // Three conditions combined with max: inside the toothed rim, outside the axle hole of
        // 0.18 radii, and not in a window. The windows lie between 0.32 and 0.72 radii wherever
        // the fivefold cosine is below 0.45, so what remains there forms five spokes. The angle
        // already contains `turn`, so spokes and teeth rotate together.
        return std::max({outer, hole, -windows});
    };
    Shape(s.C, {c.x - r * 1.2f, c.y - r * 1.2f, c.x + r * 1.2f, c.y + r * 1.2f}, sdf, [&](V2 p) {
        const V2 d = (p - c) * (1 / r);
        const V2 toLight = s.L.At - c;
        // Held above zero so that a light placed exactly on the wheel's centre does not cause a
        // division by zero.
        const float l = std::max(1e-4f, Shapes::Length(toLight));
        const float sheen = 0.55f + 0.45f * (d.x * toLight.x / l + d.y * toLight.y / l);
        // Fine circular brightness ripples imitate turned metal. The radius is counted in wheel
        // radii, so a large and a small wheel show the same number of rings.
        const float rings = 0.9f + 0.1f * std::sin(Shapes::Length(d) * 60);
        return Scaled(metal, std::clamp(sheen, 0.25f, 1.2f) * rings);
    }, s.L, r * 0.05f, 0.8f, soft);
}

// A crystal shard: a six-sided prism with a pointed end, two facets shaded apart, light inside.
void Shard(Scene& s, V2 base, float height, float width, float angle, const Colour& dark, const Colour& bright, float soft = 0) {
    // With y pointing down, angle 0 gives the axis (0, -1), straight up, and `side` (1, 0). A
    // positive angle leans the shard to the right.
    const V2 axis{std::sin(angle), -std::cos(angle)}, side{-axis.y, axis.x};
    const V2 tip = base + axis * height, shoulder = base + axis * (height * 0.78f);
    // The corners run once round the outline. `width` is half the breadth at the shoulders, which
    // sit at 78 percent of the height, and the foot is a fifth narrower. Moon repeats these
    // proportions by hand for its reflections, so a change here must be made there as well.
    const std::array<V2, 5> outline{base + side * (width * 0.8f), shoulder + side * width, tip, shoulder - side * width, base - side * (width * 0.8f)};
    Shape(s.C, {std::min({base.x, tip.x}) - width * 2, std::min({base.y, tip.y}) - width * 2, std::max({base.x, tip.x}) + width * 2,
                std::max({base.y, tip.y}) + width * 2},
          [&](V2 p) { return Poly(p, outline); },
          [&](V2 p) {
              const V2 d = p - base;
              // Position in the shard's own axes: across runs from -1 to 1 between the edges and
              // along from 0 at the foot to 1 at the tip.
              const float across = Shapes::Dot(d, side) / width, along = Shapes::Dot(d, axis) / height;
              // The face is split lengthwise into three flat tones, bright to the right of 0.15,
              // middling down to -0.35 and dark beyond it. The hard steps are what makes the flat
              // polygon read as a faceted solid.
              const float facet = across > 0.15f ? 1.0f : across > -0.35f ? 0.65f : 0.35f;
              // The inner light is strongest on the axis, fades quickly towards the edges and
              // grows from 0.4 at the foot to 1 at the tip.
              const float inner = std::exp(-std::pow(across * 1.5f, 2.0f)) * (0.4f + 0.6f * along);
              return Mix(Scaled(dark, 0.6f + 0.6f * facet), bright, std::min(1.0f, inner * 0.7f + along * 0.25f * facet));
          }, s.L, width * 0.25f, 1.0f, soft);
}

// A flame: a flickering teardrop, white at its heart.
void Flame(Scene& s, V2 base, float size, const Colour& colour) {
    // The box must hold the whole teardrop, which reaches 2.4 sizes above the base and 0.3 below
    // it, plus room for the soft edge.
    s.C.Glow({base.x - size, base.y - size * 2.6f, base.x + size, base.y + size * 0.4f}, [&](V2 p) {
        const float u = (p.x - base.x) / size, v = (base.y - p.y) / size;  // v up
        // The seed includes the position, so several fires in one picture flicker differently: x
        // 0.5 adds 48. The position has to be zero or more, because converting a negative float to
        // an unsigned number is undefined.
        const float flicker = 0.15f * Noise(v * 3, p.x * 40, s.Seed(400 + static_cast<std::uint32_t>(base.x * 97)));
        // Half width of the flame in sizes. It is zero at v = -0.3 and at v = 2.4 and fullest in
        // between: about 0.30 at the base and 0.37 one size up. Both inner limits stop negative
        // values outside that span.
        const float w = std::max(0.0f, 0.55f * (1 - v / 2.4f) * std::sqrt(std::max(0.0f, v + 0.3f)));
        // The sideways flicker is multiplied by the height, so the flame stays fixed to its base
        // and only its tip wanders.
        const float d = std::abs(u - flicker * v) - w;
        const float k = Smooth(0.15f, -0.1f, d) * Smooth(-0.35f, 0.0f, v);
        // The near-white heart is narrower than the body and dies out between 0.3 and 1.4 sizes
        // above the base, leaving the tip in the flame's own colour.
        const float heart = Smooth(0.1f, -0.2f, d + v * 0.1f) * (1 - Smooth(0.3f, 1.4f, v));
        return Add(Scaled(colour, k * 1.4f), Scaled({1, 0.95f, 0.8f}, heart));
    });
    Glow(s.C, {base.x, base.y - size * 0.8f}, size * 2.2f, colour, 0.35f);
}

// A row of buildings between `x0` and `x1` standing on `ground`: random heights, lit windows.
void Buildings(Scene& s, float x0, float x1, float ground, float low, float high, float unit, const Colour& wall, const Colour& window,
               float lit, std::uint32_t seed, float soft = 0, bool roofs = false) {
    // Layout comes from a private generator, so the row depends only on its arguments and its
    // seed. Within the loop the draws must stay in the same order, or the whole street changes.
    Random random(seed);
    // Advances by each building's width plus a small gap until x1 is passed, so the last building
    // may stick out beyond it. `unit` must be positive or the loop would not advance.
    for (float x = x0; x < x1;) {
        const float w = unit * (0.6f + 0.9f * static_cast<float>(random.Unit()));
        // The power of 1.6 favours low buildings, leaving a few tall ones. A draw of 0.5 becomes
        // 0.33, so with limits 0.16 and 0.45 the height is about 0.256 and not the midpoint 0.305.
        const float h = low + (high - low) * static_cast<float>(std::pow(random.Unit(), 1.6));
        const float top = ground - h, cx = x + w / 2;
        const bool spire = random.Chance(0.15);
        // One number per building, used to decide its windows, so that two buildings with the same
        // grid do not light the same panes.
        const std::uint32_t own = random.Next();
        // The box leaves two units above the wall, enough for a spire of 1.2 units or a gable of
        // at most about 0.7, and a unit on either side for the eaves.
        Shape(s.C, {x - unit, top - unit * 2, x + w + unit, ground + s.Px()}, [&](V2 p) {
            float d = BoxDistance(p, {cx, (top + ground) / 2}, {w / 2, (ground - top) / 2});
            // Spire and gable start one pixel below the top of the wall. The overlap prevents a
            // hairline of sky between the two shapes.
            if (spire) d = std::min(d, Poly(p, std::array<V2, 3>{V2{cx - w * 0.18f, top + s.Px()}, V2{cx + w * 0.18f, top + s.Px()}, V2{cx, top - unit * 1.2f}}));
            if (roofs) d = std::min(d, Poly(p, std::array<V2, 3>{V2{x - unit * 0.05f, top + s.Px()}, V2{x + w + unit * 0.05f, top + s.Px()}, V2{cx, top - w * 0.45f}}));
            return d;
        }, [&](V2 p) {
            // Grid coordinates counted from the building's top left corner: a column is 0.16 units
            // wide and a row 0.22 high. The upper parts of the two fractions form the pane, and
            // the first column, the first row and a strip on the right stay solid wall.
            const float gx = (p.x - x) / (unit * 0.16f), gy = (p.y - top) / (unit * 0.22f);
            const bool pane = std::fmod(gx, 1.0f) > 0.35f && std::fmod(gy, 1.0f) > 0.4f && gx > 1 && p.x < x + w - unit * 0.1f && gy > 1;
            // The hash uses only the whole column and row, so a pane is lit or dark as one piece.
            // The same number serves twice: below `lit` the window is on, and its value also
            // varies the brightness a little between lit panes.
            const float on = Hash(static_cast<std::uint32_t>(gx), static_cast<std::uint32_t>(gy), own);
            return pane && on < lit ? Mix(window, {1, 1, 1}, 0.2f * on) : wall;
        }, s.L, unit * 0.06f, 0.5f, soft);
        x += w + unit * 0.05f;
    }
}

// Common last step of the scenes. It works on the picture as it stands, so anything painted after
// it would miss the bloom and the grading.
void Standard(Scene& s, float bloom = 0.7f, float vignette = 0.35f) {
    Bloom(s.C, 0.62f, bloom, 0.05f);
    FinishSpec finish;
    finish.Vignette = vignette;
    finish.Contrast = 1.12f;
    finish.Seed = s.Seed(99);
    // The darkest and lightest tones are tinted with small shares of the scene's own zenith and
    // light colours, which keeps the grade in the palette of the spec.
    finish.Shadows = Scaled(s.S.Zenith, 0.05f);
    finish.Highlights = Scaled(s.S.Light, 0.03f);
    Finish(s.C, finish);
}

// ---- the scenes ------------------------------------------------------------------------------

// Lastlight: a lighthouse on its rocks throws its beam across a stormy sea at night.
void Lighthouse(Scene& s) {
    const float tx = 1.24f, base = 0.6f, top = 0.37f;
    // The light is the lantern itself, so the beam, the clouds, the sea and the rims of the rocks
    // agree about where the brightness comes from.
    s.L.At = {tx, top - 0.02f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.62f, 0, 0.22f, 0.55f}, s.L);
    Clouds(s.C, {0.0f, 0.56f, 0.72f, 1.1f, 2.6f, Dark(s.S.Zenith, 0.7f), Mix(s.S.Middle, s.S.Light, 0.45f), 0.9f, s.Seed(1)}, s.L);
    // The beam: a long cone to the left and a shorter one to the right, broken up by the weather.
    s.C.Glow(s.C.Whole(), [&](V2 p) {
        const V2 d = p - s.L.At;
        const float r = Shapes::Length(d);
        const float angle = std::atan2(d.y, d.x);
        const auto cone = [&](float direction, float spread, float length) {
            // Shortest angle between the point and the beam, needed because atan2 jumps at the
            // left where the long beam points. For direction 3.24 an angle of -3.0 is 6.24 away,
            // which folds to 0.04. A slightly negative result does no harm because it is squared
            // next.
            float a = std::abs(angle - direction);
            a = std::min(a, 2 * kPi - a);
            return std::exp(-std::pow(a / spread, 2.0f)) * std::exp(-r / length);
        };
        const float weather = 0.6f + 0.4f * Fbm(p.x * 4, p.y * 8, 3, s.Seed(2));
        const float k = (cone(kPi + 0.1f, 0.07f + r * 0.02f, 0.9f) * 0.85f + cone(-0.08f, 0.05f, 0.25f) * 0.5f) * weather;
        // The last factor darkens the beam within a twelfth of a picture height of the lantern,
        // where both cones would otherwise pile up into a blot; the glows added later fill that
        // spot.
        return Scaled(s.S.Light, k * std::min(1.0f, r * 12));
    });
    s.L.At = {tx, top - 0.02f};
    Ridge(s.C, {0.615f, 0.03f, 3, 4, 0.3f, Dark(s.S.Horizon, 0.35f), s.S.Horizon, 0.75f, 0.3f, 0, s.Seed(3)}, s.L);
    Water(s.C, {0.62f, 0.006f, Dark(s.S.Zenith, 0.8f), 0.55f, 0.7f, s.Seed(4)}, s.L);
    // Rolling swell: long crests, closer together towards the horizon, lit from the beam.
    s.C.Layer({0, 0.62f, s.W(), 1}, [&](V2 p, Colour& c) {
        // Depth is 0 at the horizon and 1 at the bottom edge. The horizontal scale falls from 20
        // to about 2.6 as it grows, so near crests are long. The square root changes fastest near
        // zero, which packs the crests together towards the horizon.
        const float depth = (p.y - 0.62f) / 0.38f;
        const float n = Noise(p.x * 3 / (0.15f + depth), std::sqrt(depth) * 70, s.Seed(5));
        const float crest = Smooth(0.45f, 0.9f, n) * (0.2f + 0.8f * depth);
        c = Mix(s.S.Middle, s.S.Light, 0.3f);
        return crest * 0.3f;
    }, false);
    const Colour rock = Mix(Dark(s.S.Zenith, 0.9f), s.S.Middle, 0.3f);
    // Surf breaking at the foot of the rock, behind which it rises.
    Specks(s.C, {220, {tx - 0.45f, 0.66f, tx + 0.5f, 0.8f}, 0.0016f, 2, {0.9f, 0.95f, 1}, 0.4f, false, s.Seed(9)});
    // The lighthouse rock comes after the surf, so the spray is seen behind it, and before the
    // tower, which stands on its shelf.
    Headland(s, tx, 0.09f, base - 0.005f, 0.5f, rock, 0.8f, s.Seed(6));
    Headland(s, 0.1f, 0.05f, 0.86f, 0.6f, Dark(rock, 0.7f), 0.3f, s.Seed(7));
    // The tower: a tapering white shaft with red bands, lit on the side towards the sky's glow.
    const auto half = [&](float y) { return 0.034f + (y - top) / (base - top) * 0.018f; };
    // The tower is the overlap of three conditions: within the tapering half width, which grows
    // from 0.034 at the top to 0.052 at the foot, below the gallery and above the base.
    Shape(s.C, {tx - 0.06f, top, tx + 0.06f, base + 0.01f}, [&](V2 p) {
        return std::max({std::abs(p.x - tx) - half(p.y), top + 0.012f - p.y, p.y - base});
    }, [&](V2 p) {
        // Position across the shaft, from -1 to 1 at any height. The root gives the falloff of a
        // round column, and the last factor makes the left side brighter than the right: 1.0
        // against 0.5 at the extremes before the roundness is applied.
        const float u = (p.x - tx) / half(p.y);
        const float round = 0.35f + 0.65f * std::sqrt(std::max(0.0f, 1 - u * u)) * (0.75f - 0.25f * u);
        // Divides the shaft into four equal stretches; the lower half of each takes the accent
        // colour and the upper half white.
        const float band = std::fmod((p.y - top) / (base - top) * 4.0f, 1.0f);
        const Colour paint = band > 0.5f ? s.S.Accent : Colour{0.92f, 0.92f, 0.9f};
        return Scaled(Mix(paint, s.S.Middle, 0.35f), round);
    }, s.L, 0.004f, 0.3f);
    // Gallery, lantern room and roof.
    Shape(s.C, {tx - 0.06f, top - 0.01f, tx + 0.06f, top + 0.02f}, [&](V2 p) { return BoxDistance(p, {tx, top + 0.006f}, {0.047f, 0.005f}); },
          [&](V2) { return Dark(s.S.Zenith, 0.6f); }, s.L, 0.003f, 0.6f);
    Shape(s.C, {tx - 0.04f, top - 0.06f, tx + 0.04f, top + 0.01f}, [&](V2 p) { return BoxDistance(p, {tx, top - 0.022f}, {0.026f, 0.022f}); },
          [&](V2 p) {
              // Window bars every 0.013. The half in 10.5 puts one bar exactly on the centre line,
              // and the 10 keeps the argument positive left of it, since fmod would return a
              // negative remainder there.
              const float mullion = std::abs(std::fmod((p.x - tx) / 0.013f + 10.5f, 1.0f) - 0.5f);
              return mullion < 0.08f ? Dark(s.S.Zenith, 0.5f) : Mix(s.S.Light, {1, 1, 1}, 0.5f);
          }, s.L, 0, 0);
    Shape(s.C, {tx - 0.04f, top - 0.1f, tx + 0.04f, top - 0.04f}, [&](V2 p) {
        return std::min(Poly(p, std::array<V2, 3>{V2{tx - 0.032f, top - 0.043f}, V2{tx + 0.032f, top - 0.043f}, V2{tx, top - 0.082f}}),
                        Circle(p, {tx, top - 0.086f}, 0.005f));
    }, [&](V2) { return Dark(s.S.Zenith, 0.55f); }, s.L, 0.004f, 0.7f);
    // A tight strong glow burns out the lamp and a wide weak one lights the air around it. Both
    // follow the roof, so they spill over it.
    Glow(s.C, {tx, top - 0.022f}, 0.03f, s.S.Light, 1.2f);
    Glow(s.C, {tx, top - 0.022f}, 0.12f, s.S.Light, 0.25f);
    Rain(s, 0.07f, 0.25f, Mix(s.S.Middle, {1, 1, 1}, 0.6f));
    Specks(s.C, {70, {tx - 0.35f, base - 0.05f, tx + 0.4f, base + 0.12f}, 0.0015f, 1, Mix(s.S.Light, {1, 1, 1}, 0.5f), 0.5f, false, s.Seed(8)});
    Standard(s, 0.8f, 0.45f);
}

// Grass along the bottom edge: single tapering blades that bend, dark against the scene.
void Grass(Scene& s, float ground, float height, const Colour& colour, std::uint32_t seed, int count = 420) {
    // As with the buildings, a private generator keeps the number of blades from affecting the
    // scene's other random choices.
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(random.Unit()) * s.W(), tall = height * (0.35f + 0.65f * static_cast<float>(random.Unit()));
        // The bend is drawn from -0.24 to 0.36 of the blade's height, so most of the grass leans
        // to the right as if in a light wind. One pixel is added to the width so that short blades
        // do not disappear.
        const float bend = (static_cast<float>(random.Unit()) - 0.4f) * tall * 0.6f, width = tall * 0.05f + s.Px();
        const V2 root{x, ground + 0.01f}, tip{x + bend, ground - tall};
        Shape(s.C, {std::min(root.x, tip.x) - width * 2, tip.y - width, std::max(root.x, tip.x) + width * 2, root.y}, [&](V2 p) {
            // t runs from 0 at the root to 1 at the tip. The sideways shift grows with its square,
            // so a blade leaves the ground upright and curves more towards the top, while its
            // width shrinks to nothing.
            const float t = std::clamp((root.y - p.y) / (root.y - tip.y), 0.0f, 1.0f);
            const float cx = root.x + bend * t * t;
            return std::max(std::abs(p.x - cx) - width * (1 - t), p.y - root.y);
        }, [&](V2) { return colour; }, s.L, width, 0.25f);
    }
}

// A broad tree: a tapering trunk that forks into limbs under a wide, lumpy crown.
void Tree(Scene& s, V2 foot, float size, const Colour& colour, std::uint32_t seed) {
    // The fork sits slightly left of the foot, which gives the trunk a lean. Crown and limbs are
    // placed relative to it, so they follow if it is moved.
    const V2 fork{foot.x - size * 0.04f, foot.y - size * 0.75f};
    std::vector<std::pair<V2, float>> clusters;
    Random random(seed);
    for (int i = 0; i < 30; ++i) {
        // Filling a flattened dome over the fork.
        const float a = kPi * (0.02f + 0.96f * static_cast<float>(random.Unit())), r = std::sqrt(static_cast<float>(random.Unit()));
        // The square root taken of the draw above spreads the clumps evenly over the area of the
        // dome instead of crowding them at the fork. The angle covers nearly half a turn and its
        // sine is positive, so the clumps stay above the fork; the dome is 0.95 sizes wide to a
        // side but only 0.5 high.
        clusters.push_back({{fork.x - std::cos(a) * r * size * 0.95f, fork.y - size * 0.1f - std::sin(a) * r * size * 0.5f},
                            size * (0.17f + 0.1f * static_cast<float>(random.Unit()))});
    }
    const V2 limbs[4] = {{fork.x - size * 0.6f, fork.y - size * 0.35f}, {fork.x + size * 0.65f, fork.y - size * 0.3f},
                         {fork.x - size * 0.2f, fork.y - size * 0.55f}, {fork.x + size * 0.25f, fork.y - size * 0.6f}};
    Shape(s.C, {foot.x - size * 1.5f, fork.y - size * 1.0f, foot.x + size * 1.5f, foot.y + size * 0.1f}, [&](V2 p) {
        const float t = std::clamp((foot.y - p.y) / (foot.y - fork.y), 0.0f, 1.0f);
        // The trunk narrows from 0.085 to 0.05 sizes towards the fork, with an extra flare of 0.06
        // that disappears in the lowest eighth. At size 0.13 the radius at the ground is therefore
        // about 0.019.
        float d = Capsule(p, foot, fork, size * (0.085f - 0.035f * t) + size * 0.06f * (1 - Smooth(0.0f, 0.12f, t)));
        for (const V2& limb : limbs) d = std::min(d, Capsule(p, fork, limb, size * 0.032f));
        float crown = 1;
        for (const auto& [c, r] : clusters) crown = std::min(crown, Circle(p, c, r));
        // The noise roughens only the crown, before it is joined to the wood, so the leaves look
        // ragged while the trunk and limbs keep smooth edges.
        crown += size * 0.05f * Fbm(p.x / size * 9, p.y / size * 9, 3, seed);
        return std::min(d, crown);
    }, [&](V2) { return colour; }, s.L, size * 0.07f, 0.9f);
}

// First Light: the sun clears a range of hills; a lone tree stands on the nearest one.
void Sunrise(Scene& s) {
    s.L.At = {0.58f, 0.5f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.58f, 0.04f, 0.16f, 0.7f}, s.L);
    // Sky, clouds and birds come first, then ranges that grow darker as they come nearer, with a
    // strip of mist after each of the two far ones to separate them.
    Clouds(s.C, {0.06f, 0.42f, 0.58f, 1.5f, 3.2f, Mix(s.S.Zenith, s.S.Middle, 0.55f), Mix(s.S.Light, s.S.Accent, 0.3f), 0.9f, s.Seed(1)}, s.L);
    Birds(s, {0.98f, 0.33f}, 7, 0.01f, Dark(s.S.Zenith, 0.4f));
    const Colour far = Dark(Mix(s.S.Middle, s.S.Horizon, 0.25f), 0.8f), mid = Dark(Mix(s.S.Zenith, s.S.Middle, 0.5f), 0.6f),
                 near = Dark(s.S.Zenith, 0.4f);
    Ridge(s.C, {0.6f, 0.17f, 1.1f, 5, 0.75f, far, s.S.Horizon, 0.2f, 0.9f, 0, s.Seed(2)}, s.L);
    Mist(s.C, 0.61f, 0.018f, Mix(s.S.Horizon, s.S.Light, 0.5f), 0.6f, s.Seed(3));
    Ridge(s.C, {0.72f, 0.12f, 1.5f, 5, 0.35f, mid, far, 0.15f, 0.45f, 0, s.Seed(4)}, s.L);
    Mist(s.C, 0.75f, 0.022f, Mix(s.S.Horizon, s.S.Middle, 0.4f), 0.45f, s.Seed(5));
    // The hill is kept in a variable because its crest is needed before it is painted.
    RidgeSpec hill{0.9f, 0.12f, 0.7f, 4, 0.0f, near, mid, 0.1f, 0.8f, 0, s.Seed(6)};
    const float treeX = 1.34f;
    // The foot is placed 0.01 below the crest and the hill is painted straight afterwards, so the
    // ground covers the end of the trunk. Painted the other way round, the tree would stand in
    // front of the slope.
    Tree(s, {treeX, Crest(hill, treeX) + 0.01f}, 0.13f, Dark(near, 0.75f), s.Seed(7));
    Ridge(s.C, hill, s.L);
    Grass(s, 1.0f, 0.09f, Dark(near, 0.55f), s.Seed(9));
    Shafts(s.C, s.L, 0.14f, 0.7f);
    Specks(s.C, {45, {0, 0.35f, s.W(), 0.95f}, 0.0018f, 1.5f, Mix(s.S.Light, {1, 1, 1}, 0.3f), 0.3f, false, s.Seed(8)});
    Standard(s, 0.8f);
}

// Tutorial: a practice ground of light, target rings hovering over a glowing floor grid.
void Rings(Scene& s) {
    const float horizon = 0.6f;
    const V2 centre{1.1f, 0.42f};
    s.L.At = centre;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.3f, 0.6f}, s.L);
    Stars(s.C, 160, 0.55f, s.Seed(1), 0.7f);
    Clouds(s.C, {0.3f, 0.62f, 0.4f, 1.2f, 5, Dark(s.S.Middle, 0.7f), Mix(s.S.Horizon, s.S.Light, 0.4f), 0.5f, s.Seed(2)}, s.L);
    Ridge(s.C, {horizon, 0.05f, 1.5f, 4, 0.6f, Dark(s.S.Zenith, 0.7f), s.S.Horizon, 0.6f, 0.7f, 0, s.Seed(3)}, s.L);
    // The floor: a perspective grid that glows under the rings.
    s.C.Layer({0, horizon, s.W(), 1}, [&](V2 p, Colour& c) {
        const float depth = (p.y - horizon) / (1 - horizon);
        // Perspective distance is the inverse of the depth below the horizon. The limit of 0.02
        // caps it at 50, since at the horizon itself it would be infinite.
        const float z = 1 / std::max(0.02f, depth);
        const float gx = (p.x - centre.x) * z * 3, gz = z * 1.5f;
        // Distance to the nearest grid line in grid cells. The offset of 1000 keeps the argument
        // positive left of the centre, and the extra half places a line exactly under the rings.
        const float lx = std::abs(std::fmod(gx + 1000.5f, 1.0f) - 0.5f), lz = std::abs(std::fmod(gz, 1.0f) - 0.5f);
        // The line width grows with the distance z, because a pixel covers more of a grid cell far
        // away; with a fixed width, distant lines would break up into dots.
        const float line = std::max(1 - Smooth(0.0f, 0.03f * z * 0.4f + 0.01f, lx), 1 - Smooth(0.0f, 0.02f * z * 0.5f + 0.01f, lz) * 1.0f);
        const float pool = std::exp(-std::pow((p.x - centre.x) / (0.35f + depth * 0.5f), 2.0f));
        c = Mix(Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.3f * pool + 0.1f);
        // The lines fade in over the first 30 percent of the floor, hiding the part near the
        // horizon where they lie too close together to tell apart. They are brighter in the pool
        // of light under the rings.
        c = Mix(c, s.S.Light, line * (0.25f + 0.6f * pool) * Smooth(0.0f, 0.3f, depth));
        return 1.0f;
    });
    // A stack of target rings, the nearest largest, each a bright line with a soft glow.
    for (int i = 0; i < 5; ++i) {
        // Five rings, the lowest and widest first: the radius falls from 0.34 to 0.12 while the
        // centre climbs from 0.58 to 0.28. The height stays 22 percent of the width, so they look
        // like flat circles seen from the same angle.
        const float k = static_cast<float>(i);
        const V2 c{centre.x, centre.y + 0.16f - k * 0.075f};
        const V2 r{0.34f - k * 0.055f, (0.34f - k * 0.055f) * 0.22f};
        // A broad dim band painted just outside the ring acts as its halo; the thin bright one
        // must come second to remain crisp.
        Band(s, c, {r.x * 1.04f, r.y * 1.04f}, 0, 0.012f, Scaled(s.S.Accent, 0.35f), 0.5f, 0);
        Band(s, c, r, 0, 0.0025f, Mix(s.S.Light, {1, 1, 1}, 0.5f), 1.0f, 0);
    }
    Glow(s.C, {centre.x, centre.y - 0.05f}, 0.05f, s.S.Light, 1.2f);
    Glow(s.C, {centre.x, 0.86f}, 0.3f, s.S.Accent, 0.25f);
    Specks(s.C, {60, {0.4f, 0.1f, s.W(), 0.9f}, 0.0025f, 1.5f, s.S.Light, 0.45f, false, s.Seed(4)});
    Specks(s.C, {14, {0, 0, s.W(), 1}, 0.03f, 1, s.S.Accent, 0.06f, true, s.Seed(5)});
    Standard(s, 1.0f);
}

// A paper boat: a folded hull under a peaked sail, its facets shaded apart.
void PaperBoat(Scene& s, V2 c, float size, const Colour& paper) {
    // The point c is the middle of the waterline, and the boat is built upwards from it: a hull of
    // 0.35 sizes and a sail of 0.8 above that. Boats copies these proportions for the reflections,
    // so the two must be changed together.
    const float w = size, h = size * 0.35f;
    const std::array<V2, 4> hull{V2{c.x - w, c.y - h}, V2{c.x + w, c.y - h}, V2{c.x + w * 0.62f, c.y}, V2{c.x - w * 0.62f, c.y}};
    const std::array<V2, 3> sail{V2{c.x - w * 0.55f, c.y - h}, V2{c.x + w * 0.55f, c.y - h}, V2{c.x + w * 0.05f, c.y - h - size * 0.8f}};
    const Box box{c.x - w * 1.2f, c.y - size * 1.3f, c.x + w * 1.2f, c.y + s.Px() * 2};
    Shape(s.C, box, [&](V2 p) { return Poly(p, sail); }, [&](V2 p) {
        // The fold of the sail runs down from its peak, slightly right of the middle, and the half
        // turned away from the light is darker.
        return Scaled(paper, p.x < c.x + w * 0.05f ? 1.0f : 0.72f);
    }, s.L, size * 0.04f, 0.8f);
    Shape(s.C, box, [&](V2 p) { return Poly(p, hull); }, [&](V2 p) {
        // The middle panel of the hull is lighter than the folded ends, and both darken by a fifth
        // from the rim down to the water.
        const float fold = std::abs(p.x - c.x) < w * 0.55f ? 0.85f : 0.62f;
        return Scaled(paper, fold * (0.8f + 0.2f * (c.y - p.y) / h));
    }, s.L, size * 0.03f, 0.6f);
}

// Paper Boats: paper boats drift on a still pond at dusk, among reeds and fireflies.
void Boats(Scene& s) {
    const float horizon = 0.56f;
    s.L.At = {1.25f, 0.47f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0.03f, 0.2f, 0.7f}, s.L);
    Clouds(s.C, {0.05f, 0.45f, 0.5f, 1.3f, 4, Mix(s.S.Zenith, s.S.Middle, 0.6f), Mix(s.S.Light, s.S.Horizon, 0.4f), 0.85f, s.Seed(1)}, s.L);
    const Colour trees = Dark(Mix(s.S.Zenith, s.S.Middle, 0.4f), 0.55f);
    Ridge(s.C, {horizon - 0.005f, 0.07f, 5, 5, 0.0f, trees, s.S.Horizon, 0.45f, 0.5f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {horizon + 0.002f, 0.035f, 9, 4, 0.2f, Dark(trees, 0.7f), s.S.Horizon, 0.1f, 0.5f, 0, s.Seed(3)}, s.L);
    Water(s.C, {horizon + 0.004f, 0.0025f, Dark(s.S.Zenith, 0.7f), 0.35f, 0.45f, s.Seed(4)}, s.L);
    const Colour paper = Mix({0.95f, 0.93f, 0.88f}, s.S.Horizon, 0.25f);
    // Listed from far to near, with y and size growing together. They are painted in this order,
    // so a nearer boat would cover a farther one.
    const struct {
        V2 At;
        float Size;
    } boats[] = {{{0.42f, 0.66f}, 0.035f}, {{1.12f, 0.7f}, 0.05f}, {{0.78f, 0.83f}, 0.085f}};
    for (const auto& b : boats) {
        // Rings spread from each boat; its reflection hangs under it.
        for (int k = 1; k <= 3; ++k)
            Band(s, {b.At.x, b.At.y + b.Size * 0.05f}, {b.Size * (1.2f + 0.6f * static_cast<float>(k)), b.Size * (0.18f + 0.09f * static_cast<float>(k))}, 0,
                 s.Px() * 1.2f, Mix(s.S.Horizon, s.S.Light, 0.5f), 0.35f / static_cast<float>(k), 0);
        // The reflection is painted before the boat, so the hull covers the seam at the waterline.
        s.C.Layer({b.At.x - b.Size * 1.2f, b.At.y, b.At.x + b.Size * 1.2f, b.At.y + b.Size * 1.3f}, [&](V2 p, Colour& c) {
            // Mirrors the point at the waterline and then tests it against the upright boat: for
            // the boat at 0.83 a pixel at 0.85 looks up what is at 0.81. The small noise on x
            // makes the mirror image ripple.
            const V2 q{p.x + Noise(p.x * 80, p.y * 300, s.Seed(5)) * 0.002f, 2 * b.At.y - p.y};
            const float w = b.Size, h = b.Size * 0.35f;
            const float hull = Poly(q, std::array<V2, 4>{V2{b.At.x - w, b.At.y - h}, V2{b.At.x + w, b.At.y - h}, V2{b.At.x + w * 0.62f, b.At.y},
                                                        V2{b.At.x - w * 0.62f, b.At.y}});
            const float sail = Poly(q, std::array<V2, 3>{V2{b.At.x - w * 0.55f, b.At.y - h}, V2{b.At.x + w * 0.55f, b.At.y - h},
                                                        V2{b.At.x + w * 0.05f, b.At.y - h - b.Size * 0.8f}});
            c = Mix(Dark(paper, 0.5f), s.S.Zenith, 0.4f);
            return Cover(std::min(hull, sail), s.Px(), s.Px() * 2) * 0.55f;
        }, false);
        PaperBoat(s, b.At, b.Size, paper);
    }
    // Reeds at both edges: tall bending stalks, a few with seed heads.
    const Colour reed = Dark(s.S.Zenith, 0.35f);
    // Even numbers go to the left edge and odd ones to the right, and the lean is biased by 0.03
    // towards the middle so that the reeds frame the pond.
    for (int i = 0; i < 46; ++i) {
        const bool left = i % 2 == 0;
        const float x = left ? s.Between(-0.02f, 0.28f) : s.Between(s.W() - 0.3f, s.W() + 0.02f);
        const float tall = s.Between(0.2f, 0.5f), lean = s.Between(-0.05f, 0.05f) + (left ? 0.03f : -0.03f);
        const V2 root{x, 1.02f}, tip{x + lean, 1.0f - tall};
        // The draw is made for each reed whether or not it gets a head, so the share can be
        // changed without moving the reeds.
        const bool head = s.Unit() < 0.35f;
        Shape(s.C, {std::min(root.x, tip.x) - 0.02f, tip.y - 0.05f, std::max(root.x, tip.x) + 0.02f, 1}, [&](V2 p) {
            // The stalk bends with the square of its height, stays straight at the root and
            // narrows upwards. Roots lie at 1.02, outside the picture, so no cut end is visible.
            const float t = std::clamp((root.y - p.y) / (root.y - tip.y), 0.0f, 1.0f);
            float d = std::abs(p.x - (root.x + lean * t * t)) - 0.0025f * (1.2f - t);
            d = std::max(d, std::max(p.y - root.y, tip.y - p.y));
            if (head) d = std::min(d, Capsule(p, tip, tip + V2{lean * 0.05f, 0.035f}, 0.0045f));
            return d;
        }, [&](V2) { return reed; }, s.L, 0.002f, 0.6f);
    }
    Specks(s.C, {40, {0.1f, 0.45f, s.W() - 0.1f, 0.95f}, 0.0025f, 1.2f, {1, 0.85f, 0.45f}, 0.7f, false, s.Seed(6)});
    Standard(s, 0.8f);
}

// A diamond kite with cross spars and a ribbon tail that swings down behind it.
void Kite(Scene& s, V2 c, float size, float lean, const Colour& a, const Colour& b, float soft) {
    // The corners are set on an upright kite and turned about c. The lower arm is half as long
    // again as the upper one, which gives the diamond its shape and its lower end the place where
    // the tail is tied.
    const V2 top = Rotate({c.x, c.y - size}, c, lean), bottom = Rotate({c.x, c.y + size * 1.5f}, c, lean);
    const V2 left = Rotate({c.x - size * 0.8f, c.y}, c, lean), right = Rotate({c.x + size * 0.8f, c.y}, c, lean);
    const std::array<V2, 4> diamond{top, right, bottom, left};
    // The tail first: a ribbon waving down and away, bows along it.
    const float length = size * 5.5f;
    s.C.Layer({bottom.x - length, bottom.y - size, bottom.x + length * 0.5f, bottom.y + length + size}, [&](V2 p, Colour& ink) {
        // Runs from 0 where the tail is tied to 1 at its end; outside that range nothing is
        // painted. The tail starts at the turned lower corner but hangs straight down, so only its
        // wave depends on the lean.
        const float t = (p.y - bottom.y) / length;
        if (t < 0 || t > 1) return 0.0f;
        const float x = bottom.x - t * size * 1.6f + std::sin(t * 9 + lean * 4) * size * 0.35f * (0.3f + t);
        const float d = std::abs(p.x - x) - size * 0.035f * (1 - 0.5f * t);
        ink = std::fmod(t * 6, 1.0f) < 0.5f ? a : b;
        return Cover(d, s.Px(), soft) * (1 - Smooth(0.8f, 1.0f, t));
    });
    for (int i = 1; i <= 5; ++i) {
        const float t = static_cast<float>(i) / 6;
        // Follows the same curve as the ribbon above; if one formula is changed the other must be
        // too, or the bows float beside the tail. They sit at sixths of the length and leave out
        // both ends.
        const V2 m{bottom.x - t * size * 1.6f + std::sin(t * 9 + lean * 4) * size * 0.35f * (0.3f + t), bottom.y + t * length};
        Shape(s.C, {m.x - size * 0.3f, m.y - size * 0.2f, m.x + size * 0.3f, m.y + size * 0.2f}, [&](V2 p) {
            return std::min(Poly(p, std::array<V2, 3>{m, V2{m.x - size * 0.22f, m.y - size * 0.1f}, V2{m.x - size * 0.22f, m.y + size * 0.1f}}),
                            Poly(p, std::array<V2, 3>{m, V2{m.x + size * 0.22f, m.y + size * 0.1f}, V2{m.x + size * 0.22f, m.y - size * 0.1f}}));
        }, [&](V2) { return i % 2 ? b : a; }, s.L, 0, 0, soft);
    }
    Shape(s.C, {c.x - size * 2, c.y - size * 2, c.x + size * 2, c.y + size * 2}, [&](V2 p) { return Poly(p, diamond); }, [&](V2 p) {
        // Turns the point back into the upright kite so that the quarters line up with the spars.
        const V2 q = Rotate(p, c, -lean);
        // True when exactly one of the two comparisons holds, which gives the two quarters facing
        // each other diagonally the same colour.
        const bool quarter = (q.x < c.x) != (q.y < c.y);
        // Sunlight through the sail: lighter towards the top.
        return Scaled(quarter ? a : b, 0.85f + 0.25f * (c.y - q.y) / size);
    }, s.L, size * 0.05f, 0.4f, soft);
    Shape(s.C, {c.x - size * 2, c.y - size * 2, c.x + size * 2, c.y + size * 2}, [&](V2 p) {
        return std::min(Capsule(p, top, bottom, size * 0.018f), Capsule(p, left, right, size * 0.018f));
    }, [&](V2) { return Dark(b, 0.35f); }, s.L, 0, 0, soft);
}

// Kitestring: kites climb into a bright sky of tall clouds over green hills.
void Kites(Scene& s) {
    s.L.At = {1.6f, 0.08f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.78f, 0.035f, 0.15f, 0.6f}, s.L);
    Clouds(s.C, {0.3f, 0.78f, 0.55f, 1.5f, 1.6f, Mix(s.S.Middle, s.S.Zenith, 0.45f), {1, 1, 1}, 0.95f, s.Seed(1)}, s.L);
    Clouds(s.C, {0.05f, 0.3f, 0.35f, 2.0f, 5, Mix(s.S.Middle, s.S.Zenith, 0.3f), {1, 1, 1}, 0.6f, s.Seed(7)}, s.L);
    const Colour green{0.3f, 0.6f, 0.32f};
    Ridge(s.C, {0.76f, 0.06f, 1.2f, 4, 0.3f, Mix(green, s.S.Middle, 0.55f), s.S.Horizon, 0.2f, 0.15f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {0.85f, 0.08f, 0.9f, 4, 0.0f, Dark(green, 0.9f), s.S.Middle, 0.05f, 0.2f, 0, s.Seed(3)}, s.L);
    Ridge(s.C, {0.97f, 0.09f, 0.7f, 4, 0.0f, Dark(green, 0.62f), s.S.Middle, 0.0f, 0.2f, 0, s.Seed(4)}, s.L);
    // Small and distant kites first, the large one last and in front. The smallest is also
    // slightly blurred to push it back.
    const struct {
        V2 At;
        float Size, Lean, Soft;
        Colour A, B;
    } kites[] = {{{0.38f, 0.3f}, 0.04f, 0.3f, 0.002f, {1, 1, 1}, Mix(s.S.Accent, s.S.Zenith, 0.6f)},
                 {{1.42f, 0.42f}, 0.05f, -0.25f, 0.0f, {1, 0.82f, 0.2f}, s.S.Zenith},
                 {{0.95f, 0.2f}, 0.1f, 0.12f, 0.0f, s.S.Accent, {1, 1, 1}}};
    for (const auto& k : kites) {
        // Strings run down to a hill out of sight.
        const V2 from = Rotate({k.At.x, k.At.y + k.Size * 0.2f}, k.At, k.Lean), to{0.72f, 1.05f};
        // The string is painted before its kite, so its upper end disappears behind the sail. The
        // sine adds a sideways sag of at most 0.04 that vanishes at both ends, so the string still
        // meets the kite.
        s.C.Layer({std::min(from.x, to.x) - 0.05f, from.y, std::max(from.x, to.x) + 0.05f, 1}, [&](V2 p, Colour& c) {
            const float t = std::clamp((p.y - from.y) / (to.y - from.y), 0.0f, 1.0f);
            const float x = from.x + (to.x - from.x) * t + std::sin(t * kPi) * 0.04f;
            c = {0.95f, 0.95f, 0.95f};
            return Cover(std::abs(p.x - x) - s.Px() * 0.4f, s.Px()) * 0.55f;
        }, false);
        Kite(s, k.At, k.Size, k.Lean, k.A, k.B, k.Soft);
    }
    Grass(s, 1.0f, 0.07f, Dark(green, 0.4f), s.Seed(5), 360);
    Specks(s.C, {30, {0, 0.5f, s.W(), 1}, 0.002f, 1, {1, 1, 0.9f}, 0.3f, false, s.Seed(6)});
    Standard(s, 0.4f, 0.25f);
}

// Dawnline: a suspension bridge spans a still inlet as the sun comes up behind it.
void Bridge(Scene& s) {
    const float horizon = 0.62f, deck = 0.545f;
    s.L.At = {0.6f, 0.575f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0.045f, 0.2f, 0.8f}, s.L);
    Clouds(s.C, {0.05f, 0.42f, 0.45f, 1.2f, 4.5f, Mix(s.S.Zenith, s.S.Middle, 0.5f), Mix(s.S.Light, s.S.Accent, 0.4f), 0.85f, s.Seed(1)}, s.L);
    Ridge(s.C, {horizon - 0.01f, 0.07f, 1.4f, 5, 0.5f, Dark(s.S.Middle, 0.7f), s.S.Horizon, 0.55f, 0.6f, 0, s.Seed(2)}, s.L);
    Mist(s.C, horizon - 0.005f, 0.012f, Mix(s.S.Horizon, s.S.Light, 0.5f), 0.6f, s.Seed(3));
    const Colour steel = Dark(s.S.Zenith, 0.35f);
    const float towers[2] = {0.38f, 1.42f}, towerTop = 0.2f;
    // Height of the cable at x in three pieces that meet at the tower tops. Between the towers it
    // is a parabola whose lowest point is 0.02 above the deck line. Towards either side it
    // descends to 98 percent of the way to the deck, about 0.538 against 0.545.
    const auto cable = [&](float x) {
        if (x < towers[0]) return towerTop + (deck - towerTop) * std::pow((towers[0] - x) / towers[0], 1.3f) * 0.98f;
        if (x > towers[1]) return towerTop + (deck - towerTop) * std::pow((x - towers[1]) / (s.W() - towers[1]), 1.3f) * 0.98f;
        const float u = (x - towers[0]) / (towers[1] - towers[0]) * 2 - 1;
        return towerTop + (deck - 0.02f - towerTop) * (1 - u * u);
    };
    // Deck, cable, towers and hangers are united in one shape, so the steel gets a common rim of
    // light and shows no joints.
    Shape(s.C, {0, towerTop - 0.02f, s.W(), horizon + 0.01f}, [&](V2 p) {
        float d = BoxDistance(p, {s.W() / 2, deck}, {s.W(), 0.006f});  // the deck
        d = std::min(d, std::abs(p.y - cable(p.x)) - 0.0018f);
        for (const float t : towers) {
            // Each tower is two slim legs 0.012 either side of its centre, tied by three cross
            // beams. They reach down to the horizon, where the water begins.
            d = std::min(d, BoxDistance(p, {t - 0.012f, (towerTop + horizon) / 2}, {0.0055f, (horizon - towerTop) / 2}));
            d = std::min(d, BoxDistance(p, {t + 0.012f, (towerTop + horizon) / 2}, {0.0055f, (horizon - towerTop) / 2}));
            for (const float y : {towerTop + 0.01f, 0.33f, 0.45f}) d = std::min(d, BoxDistance(p, {t, y}, {0.017f, 0.004f}));
        }
        // Hangers every little way from the cable down to the deck.
        const float gap = 0.028f, hx = std::round(p.x / gap) * gap;
        // hx is the multiple of 0.028 nearest to the point, so testing a single hanger is enough.
        // It is drawn only between the cable height at hx and the deck; without the test it would
        // stand above the cable.
        if (p.y > cable(hx) && p.y < deck) d = std::min(d, std::abs(p.x - hx) - 0.0007f);
        return d;
    }, [&](V2) { return steel; }, s.L, 0.003f, 0.8f);
    Glow(s.C, {towers[0], towerTop}, 0.004f, {1, 0.3f, 0.2f}, 1.0f);
    Glow(s.C, {towers[1], towerTop}, 0.004f, {1, 0.3f, 0.2f}, 1.0f);
    // Water follows once the bridge and the far shore are in place. The near mound comes after it,
    // because it rises in front of the inlet.
    Water(s.C, {horizon, 0.003f, Dark(s.S.Zenith, 0.6f), 0.4f, 0.8f, s.Seed(4)}, s.L);
    Birds(s, {1.1f, 0.3f}, 5, 0.009f, steel);
    Mound(s, 1.62f, 0.3f, 0.86f, 0.04f, Dark(s.S.Zenith, 0.25f), 0.5f, s.Seed(5));
    Shafts(s.C, s.L, 0.12f, 0.8f);
    Standard(s, 0.9f);
}

// Glasswing: a butterfly of glass hovers in a dark glade, light running through its wings.
void Butterfly(Scene& s) {
    const V2 body{1.08f, 0.47f};
    // The light is far from the butterfly, at the upper left, so that the shafts cross the glade
    // towards it.
    s.L.At = {0.55f, 0.12f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.6f, 0.5f}, s.L);
    Specks(s.C, {40, {0, 0, s.W(), 1}, 0.035f, 1.2f, s.S.Accent, 0.07f, true, s.Seed(1)});
    // Leaves out of focus at the edges.
    for (int i = 0; i < 14; ++i) {
        const bool left = i % 2 == 0;
        const V2 c{left ? s.Between(-0.1f, 0.35f) : s.Between(s.W() - 0.4f, s.W() + 0.1f), s.Between(0.55f, 1.1f)};
        const float size = s.Between(0.08f, 0.18f), a = s.Between(-1.2f, 1.2f);
        Shape(s.C, {c.x - size * 1.5f, c.y - size * 1.5f, c.x + size * 1.5f, c.y + size * 1.5f}, [&](V2 p) {
            const V2 q = Rotate(p, c, a);
            // A leaf is the overlap of two circles whose centres lie 0.55 sizes either side of the
            // middle. That gives a pointed shape with a half width of 0.45 sizes and a half length
            // of about 0.84. Larger leaves are also blurred more, as if nearer to the eye.
            return std::max(Circle(q, {c.x - size * 0.55f, c.y}, size), Circle(q, {c.x + size * 0.55f, c.y}, size));
        }, [&](V2) { return Dark(Mix(s.S.Zenith, s.S.Middle, 0.5f), 0.6f); }, s.L, 0.02f, 0.4f, 0.02f + size * 0.1f);
    }
    Shafts(s.C, s.L, 0.2f, 1.2f);
    // The wings: a pointed forewing and a rounded hindwing with a tail each side, glass veined
    // from the body, brighter at the rims, tinted towards the tips.
    const auto wing = [&](V2 p, float& vein, float& cells) {
        // Both sides are folded onto one by mirroring x at the body, so a single pair of wings is
        // described and the butterfly is exactly symmetric.
        const float side = p.x < body.x ? -1.0f : 1.0f;
        const V2 q{(p.x - body.x) * side, p.y - body.y};
        const float a0 = Ellipse(Rotate(q, {0.16f, -0.12f}, 0.62f), {0.16f, -0.12f}, {0.19f, 0.08f});
        const float a1 = Ellipse(Rotate(q, {0.27f, -0.2f}, 0.2f), {0.27f, -0.2f}, {0.07f, 0.09f});
        // Weight for joining the two ellipses of the forewing without a crease. Once they differ
        // by 0.02 or more, only the smaller distance counts; where they are equal the weight is
        // 0.5 and the line below lowers the distance by 0.01, which fills the corner between them.
        const float blend = std::clamp(0.5f + 0.5f * (a1 - a0) / 0.04f, 0.0f, 1.0f);
        const float fore = a1 + (a0 - a1) * blend - 0.04f * blend * (1 - blend);  // a smooth union
        const float hind = std::min(Ellipse(Rotate(q, {0.02f, 0.02f}, -0.5f), {0.14f, 0.1f}, {0.13f, 0.095f}),
                                    Capsule(q, {0.12f, 0.14f}, {0.14f, 0.24f}, 0.014f));
        const float a = std::atan2(q.y, q.x), r = Shapes::Length(q);
        // The sine marks directions fanning out from the body. Multiplying by the radius turns the
        // angle into something like a distance, so veins keep about the same thickness instead of
        // widening towards the tips.
        vein = 1 - Smooth(0.0f, 0.01f, std::abs(std::sin(a * 6 + 0.5f)) * r);
        cells = std::abs(Noise(q.x * 26, q.y * 26, s.Seed(2)));
        return std::min(fore, hind);
    };
    s.C.Layer({body.x - 0.45f, body.y - 0.36f, body.x + 0.45f, body.y + 0.3f}, [&](V2 p, Colour& c) {
        float vein = 0, cells = 0;
        const float d = wing(p, vein, cells);
        // Leaves early outside the outline; the small margin of 0.01 still lets the edge blend.
        if (d > 0.01f) return 0.0f;
        const float r = Shapes::Length(p - body);
        const float edge = std::exp(-std::abs(d) / 0.005f);
        // Cracks appear where the cell noise passes through zero, since `cells` holds its absolute
        // value.
        const float crack = (1 - Smooth(0.0f, 0.04f, cells)) * 0.6f;
        c = Mix(Mix(s.S.Middle, s.S.Accent, std::min(1.0f, r * 3.2f)), s.S.Light, 0.3f * (1 - cells));
        c = Mix(c, {1, 1, 1}, std::min(1.0f, edge * 0.95f + vein * 0.3f + crack * 0.35f));
        // Coverage is about half inside the wing and rises to 0.9 or more along the rim, so the
        // glade shows through the glass while the outline stays clear.
        return Cover(d, s.Px()) * (0.5f + 0.4f * edge + 0.1f * crack);
    }, false);
    Shape(s.C, {body.x - 0.02f, body.y - 0.14f, body.x + 0.02f, body.y + 0.16f}, [&](V2 p) {
        return std::min({Capsule(p, {body.x, body.y - 0.05f}, {body.x, body.y + 0.12f}, 0.008f), Circle(p, {body.x, body.y - 0.065f}, 0.011f)});
    }, [&](V2) { return Dark(s.S.Zenith, 0.5f); }, s.L, 0.004f, 0.8f);
    // The antennae are painted apart from the body with the bare coverage of two capsules, because
    // a rim of light would swallow lines this thin.
    s.C.Layer({body.x - 0.08f, body.y - 0.2f, body.x + 0.08f, body.y - 0.05f}, [&](V2 p, Colour& c) {
        c = Dark(s.S.Zenith, 0.4f);
        const float a = Capsule(p, {body.x - 0.004f, body.y - 0.07f}, {body.x - 0.05f, body.y - 0.17f}, 0.0012f);
        const float b = Capsule(p, {body.x + 0.004f, body.y - 0.07f}, {body.x + 0.05f, body.y - 0.17f}, 0.0012f);
        return Cover(std::min(a, b), s.Px());
    });
    Glow(s.C, body, 0.12f, s.S.Accent, 0.25f);
    Specks(s.C, {50, {body.x - 0.6f, body.y - 0.4f, body.x + 0.6f, body.y + 0.4f}, 0.0016f, 1.5f, s.S.Light, 0.6f, false, s.Seed(3)});
    Standard(s, 1.0f, 0.45f);
}

// A paper lantern rising, warm from the flame at its foot.
void Lantern(Scene& s, V2 c, float size, float soft) {
    const Colour warm = s.S.Light, deep = s.S.Accent;
    s.C.Layer({c.x - size, c.y - size * 1.4f, c.x + size, c.y + size * 1.4f}, [&](V2 p, Colour& ink) {
        // Height within the lantern in units of its half height, used both for the outline and for
        // the colour.
        const float v = (p.y - c.y) / size;  // −1 top … 1 bottom
        const float half = size * (0.5f + 0.12f * (1 - v * v)) * (v < 0 ? 0.9f : 0.8f + 0.2f * (1 - v));
        const float d = std::max(std::abs(p.x - c.x) - half, std::abs(p.y - c.y) - size);
        const float u = (p.x - c.x) / half;
        // The paper is brightest low down and in the middle, near the flame, and turns to the deep
        // colour towards the top; at the sides the light part of the mix is halved.
        ink = Mix(deep, Mix(warm, {1, 1, 0.85f}, 0.4f), Smooth(-1.0f, 1.0f, v) * (1 - 0.5f * u * u));
        return Cover(d, s.Px(), soft);
    });
    Glow(s.C, {c.x, c.y + size * 0.5f}, size * 1.6f, warm, 0.4f);
}

// Lanternfall: sky lanterns rise out of a dark valley and over its lake.
void Lanterns(Scene& s) {
    const float horizon = 0.66f;
    s.L.At = {0.9f, 0.55f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.35f, 0.45f}, s.L);
    Stars(s.C, 220, 0.6f, s.Seed(1));
    Ridge(s.C, {0.55f, 0.16f, 1.1f, 5, 0.7f, Dark(s.S.Zenith, 0.9f), s.S.Middle, 0.35f, 0.4f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {horizon, 0.08f, 1.8f, 5, 0.3f, Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.15f, 0.4f, 0, s.Seed(3)}, s.L);
    // Far lanterns, many and small, over the valley.
    for (int i = 0; i < 90; ++i) {
        // Squaring the depth makes small lanterns common and larger ones rare: a depth of 0.5
        // gives 0.007, while the largest possible is 0.016. The position also moves up slightly
        // with the depth.
        const float depth = s.Unit();
        const V2 c{s.Between(0.1f, s.W() - 0.1f), s.Between(0.12f, horizon - 0.02f) - depth * 0.05f};
        Lantern(s, c, 0.004f + 0.012f * depth * depth, 0);
    }
    // The water is painted after the far lanterns and before the near ones, so the large ones
    // drift in front of the lake.
    Water(s.C, {horizon + 0.002f, 0.004f, Dark(s.S.Zenith, 0.8f), 0.4f, 0.3f, s.Seed(4)}, s.L);
    // A few near ones, large and soft, drifting past.
    for (int i = 0; i < 7; ++i) {
        const V2 c{s.Between(0.1f, s.W() - 0.1f), s.Between(0.15f, 0.85f)};
        Lantern(s, c, s.Between(0.035f, 0.07f), 0.006f);
    }
    Mound(s, 0.15f, 0.35f, 0.88f, 0.05f, Dark(s.S.Zenith, 0.3f), 0.4f, s.Seed(5));
    Specks(s.C, {80, {0, 0.2f, s.W(), 1}, 0.0015f, 1.2f, s.S.Light, 0.6f, false, s.Seed(6)});
    Standard(s, 1.1f, 0.4f);
}

// Tidepool: under the water of a rock pool, jellyfish drift in the light from the surface.
void Reef(Scene& s) {
    // The light lies above the top edge, so the rays spread downwards from a point out of view.
    s.L.At = {0.75f, -0.25f};
    // The palette is passed upside down, with the horizon colour on top, because under water the
    // brightest part is the surface.
    Sky(s.C, {s.S.Horizon, s.S.Middle, s.S.Zenith, 1.0f, 0, 0.6f, 0.5f}, s.L);
    // Rays through the surface, swaying apart.
    s.C.Glow(s.C.Whole(), [&](V2 p) {
        const V2 d = p - s.L.At;
        // Measured from straight down, as the x and y arguments are swapped. The noise depends on
        // this angle alone, so its streaks run out from the light as rays.
        const float a = std::atan2(d.x, d.y);
        const float rays = Smooth(0.3f, 1.0f, 0.5f + 0.5f * Fbm(a * 9, 0.3f, 3, s.Seed(1)));
        return Scaled(s.S.Light, 0.22f * rays * (1 - Smooth(0.0f, 1.0f, p.y)));
    });
    Specks(s.C, {30, {0, 0, s.W(), 1}, 0.02f, 1, s.S.Light, 0.05f, true, s.Seed(2)});
    // The floor of sand, with caustics dancing on it.
    s.C.Layer({0, 0.72f, s.W(), 1}, [&](V2 p, Colour& c) {
        const float top = 0.8f + 0.04f * Fbm(p.x * 2, 0.1f, 3, s.Seed(3));
        const float cover = Cover(top - p.y, s.Px(), 0.01f);
        if (cover <= 0) return 0.0f;
        // Two noises of different scale are added as absolute values, so the sum is small only
        // where both are near zero. Those thin places, below 0.18, become the bright net of the
        // caustics.
        const float n = std::abs(Noise(p.x * 14, p.y * 28, s.Seed(4))) + std::abs(Noise(p.x * 20 + 3, p.y * 40, s.Seed(5))) * 0.6f;
        const float caustic = 1 - Smooth(0.0f, 0.18f, n);
        // The caustics lose up to half their strength towards the bottom edge.
        c = Mix(Mix(s.S.Middle, s.S.Accent, 0.15f), s.S.Light, caustic * 0.5f * (1 - Smooth(top, 1.0f, p.y) * 0.5f));
        return cover;
    });
    // Rocks and weed at both sides.
    const Colour rock = Dark(s.S.Zenith, 0.4f);
    // Both outcrops are centred just outside the picture, so only their inner slopes are seen and
    // they frame the pool.
    Headland(s, -0.05f, 0.08f, 0.56f, 0.9f, Mix(rock, s.S.Middle, 0.25f), 0.7f, s.Seed(6));
    Headland(s, s.W() + 0.05f, 0.06f, 0.62f, 1.0f, Mix(rock, s.S.Middle, 0.25f), 0.7f, s.Seed(7));
    for (int i = 0; i < 26; ++i) {
        const float x = i % 2 ? s.Between(0.0f, 0.45f) : s.Between(s.W() - 0.4f, s.W()), tall = s.Between(0.15f, 0.45f);
        const float phase = s.Between(0, 6), root = s.Between(0.85f, 1.02f);
        Shape(s.C, {x - 0.06f, root - tall - 0.02f, x + 0.06f, root}, [&](V2 p) {
            // t rises from 0 at the root to 1 at the tip. Multiplying the sway by it holds the
            // weed to the ground, and the individual phase keeps neighbouring stalks from moving
            // as one.
            const float t = std::clamp((root - p.y) / tall, 0.0f, 1.0f);
            const float cx = x + std::sin(t * 5 + phase) * 0.02f * t;
            return std::max(std::abs(p.x - cx) - 0.006f * (1 - t * 0.7f), std::max(p.y - root, root - tall - p.y));
        }, [&](V2) { return Mix(rock, s.S.Accent, 0.35f); }, s.L, 0.004f, 0.7f);
    }
    // Jellyfish: a glowing bell and trailing threads.
    const struct {
        // Painted from the small blurred ones to the large sharp one, which gives depth without
        // any sorting.
        V2 At;
        float Size, Soft;
    } jellies[] = {{{0.55f, 0.3f}, 0.04f, 0.006f}, {{1.32f, 0.22f}, 0.05f, 0.004f}, {{1.02f, 0.46f}, 0.1f, 0}};
    for (const auto& j : jellies) {
        s.C.Layer({j.At.x - j.Size * 1.2f, j.At.y + j.Size * 0.1f, j.At.x + j.Size * 1.2f, j.At.y + j.Size * 4}, [&](V2 p, Colour& c) {
            float d = 1;
            for (int k = 0; k < 6; ++k) {
                // Six threads spaced 0.3 sizes apart, at most 0.75 from the centre. Their number
                // also shifts the wave, so they do not run parallel.
                const float x0 = j.At.x + (static_cast<float>(k) - 2.5f) * j.Size * 0.3f;
                const float t = (p.y - j.At.y) / (j.Size * 3.5f);
                d = std::min(d, std::abs(p.x - x0 - std::sin(t * 8 + static_cast<float>(k)) * j.Size * 0.15f * t) - s.Px() * 0.6f);
            }
            c = Mix(s.S.Accent, s.S.Light, 0.5f);
            return Cover(d, s.Px(), j.Soft) * 0.6f * (1 - Smooth(j.At.y, j.At.y + j.Size * 3.8f, p.y));
        }, false);
        s.C.Layer({j.At.x - j.Size * 1.3f, j.At.y - j.Size * 1.1f, j.At.x + j.Size * 1.3f, j.At.y + j.Size * 0.4f}, [&](V2 p, Colour& c) {
            const V2 q{(p.x - j.At.x) / j.Size, (p.y - j.At.y) / j.Size};
            // Measured in bell sizes: a circle flattened vertically and cut off from below by a
            // wavy hem between 0.05 and 0.2. The result is multiplied by the size further down,
            // because Cover is used with distances in picture units.
            const float bell = std::max(Shapes::Length({q.x, q.y * 1.3f}) - 1, q.y - 0.15f * (1 + std::cos(q.x * 12)) * 0.5f - 0.05f);
            const float edge = std::exp(-std::abs(bell) * 7);
            c = Mix(s.S.Accent, {1, 1, 1}, 0.35f * edge + 0.2f * (1 - std::min(1.0f, Shapes::Length(q))));
            return Cover(bell * j.Size, s.Px(), j.Soft) * (0.45f + 0.5f * edge);
        }, false);
        Glow(s.C, j.At, j.Size * 1.2f, s.S.Accent, 0.3f);
    }
    Specks(s.C, {60, {0, 0.1f, s.W(), 1}, 0.002f, 2, {0.85f, 1, 1}, 0.5f, false, s.Seed(8)});
    Standard(s, 0.9f, 0.45f);
}

// Carousel: a carousel turns under strings of lights at a night fair.
void CarouselScene(Scene& s) {
    const V2 top{0.89f, 0.2f};
    const float eave = 0.44f, floor = 0.8f, reach = 0.5f;
    // The light is at the middle of the carousel, so the horses, poles and platform are lit from
    // inside and the canopy from below.
    s.L.At = {top.x, 0.58f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.85f, 0, 0.45f, 0.45f}, s.L);
    Stars(s.C, 120, 0.4f, s.Seed(1), 0.6f);
    Specks(s.C, {50, {0, 0.2f, s.W(), 0.85f}, 0.022f, 1.3f, s.S.Light, 0.09f, true, s.Seed(2)});
    // Strings of bulbs sagging across the top.
    for (int line = 0; line < 3; ++line) {
        const float y0 = 0.05f + 0.08f * static_cast<float>(line), sag = 0.08f;
        for (int k = 0; k <= 28; ++k) {
            const float x = static_cast<float>(k) / 28 * s.W();
            // Runs from -1 to 1 along the string, so the bulbs hang on a parabola fixed at both
            // edges and lowest in the middle. Adding the row number to the colour test below moves
            // the tinted bulbs along from string to string.
            const float u = x / s.W() * 2 - 1;
            Glow(s.C, {x, y0 + sag * (1 - u * u)}, 0.003f, Mix(s.S.Light, s.S.Accent, (k + line) % 3 == 0 ? 0.6f : 0.0f), 0.9f);
        }
    }
    const Colour wood = Dark(s.S.Accent, 0.45f), gold = Mix(s.S.Light, s.S.Accent, 0.3f);
    Glow(s.C, {top.x, 0.62f}, 0.3f, s.S.Light, 0.25f);
    // The platform, its rim lit.
    Shape(s.C, {top.x - reach - 0.05f, floor - 0.08f, top.x + reach + 0.05f, floor + 0.08f}, [&](V2 p) {
        return Ellipse(p, {top.x, floor}, {reach, 0.055f});
    }, [&](V2 p) { return Mix(wood, gold, Smooth(floor - 0.06f, floor + 0.04f, p.y) * 0.4f); }, s.L, 0.01f, 0.7f);
    // Poles with horses at different heights, going round.
    for (int k = 0; k < 9; ++k) {
        // Places nine poles on a circle seen from the side: the cosine gives the position across
        // and the sine the depth.
        const float a = static_cast<float>(k) / 9 * 2 * kPi + 0.3f;
        const float x = top.x + std::cos(a) * reach * 0.85f, depth = std::sin(a);
        // Poles on the far side are left out. With the starting angle of 0.3 the first five have a
        // depth above -0.2 and the last four are skipped.
        if (depth < -0.2f) continue;
        // Height and size depend on the angle: the horses ride between 0.52 and 0.68, and those
        // nearer the front are larger.
        const float bob = 0.6f + 0.08f * std::sin(a * 3), scale = 0.8f + 0.2f * depth;
        Shape(s.C, {x - 0.01f, eave, x + 0.01f, floor}, [&](V2 p) { return std::abs(p.x - x) - 0.0025f; }, [&](V2) { return gold; }, s.L, 0.002f, 0.8f);
        // Horses on the right half face right and those on the left face left. All parts of the
        // body are multiplied by this sign, so one drawing serves both directions.
        const float dir = std::cos(a) > 0 ? 1.0f : -1.0f, hs = 0.05f * scale;
        const V2 h{x, bob};
        Shape(s.C, {x - hs * 2, bob - hs * 1.6f, x + hs * 2, bob + hs * 1.6f}, [&](V2 p) {
            // The horse is a union of body, neck, head, four legs and tail, each measured in `hs`
            // from the middle of the body. Leave the parts overlapping, or gaps appear when the
            // scale changes.
            float d = Ellipse(p, h, {hs * 1.1f, hs * 0.45f});
            d = std::min(d, Capsule(p, {h.x + dir * hs * 0.8f, h.y - hs * 0.1f}, {h.x + dir * hs * 1.15f, h.y - hs * 0.85f}, hs * 0.22f));
            d = std::min(d, Ellipse(p, {h.x + dir * hs * 1.4f, h.y - hs * 0.85f}, {hs * 0.38f, hs * 0.2f}));
            for (const float leg : {-0.7f, -0.35f, 0.45f, 0.8f})
                d = std::min(d, Capsule(p, {h.x + leg * hs, h.y + hs * 0.2f}, {h.x + leg * hs * 1.25f - dir * hs * 0.2f, h.y + hs * 1.05f}, hs * 0.09f));
            d = std::min(d, Capsule(p, {h.x - dir * hs * 1.0f, h.y - hs * 0.1f}, {h.x - dir * hs * 1.4f, h.y + hs * 0.6f}, hs * 0.12f));
            return d;
        }, [&](V2) { return Mix({0.95f, 0.92f, 0.88f}, s.S.Accent, k % 3 == 0 ? 0.5f : 0.15f); }, s.L, hs * 0.15f, 0.7f);
    }
    // The canopy: a cone with a scalloped valance and bulbs all round its edge.
    Shape(s.C, {top.x - reach - 0.05f, top.y - 0.06f, top.x + reach + 0.05f, eave + 0.05f}, [&](V2 p) {
        const float t = (p.y - top.y) / (eave - top.y);
        // The half width grows evenly from the peak to the eave; the clamp then holds it, so the
        // valance hangs straight down below the cone.
        const float half = reach * std::clamp(t, 0.0f, 1.0f);
        // Up to 0.012 is added to the lower edge, longest where the sine is zero. The argument
        // covers twelve half waves across the canopy, which gives twelve scallops.
        const float scallop = 0.012f * (1 - std::abs(std::sin((p.x - top.x) / reach * kPi * 6)));
        float d = std::max(std::abs(p.x - top.x) - half, std::max(top.y - p.y, p.y - eave - scallop));
        d = std::min(d, Capsule(p, {top.x, top.y - 0.05f}, top, 0.004f));
        return d;
    }, [&](V2 p) {
        // The ratio of the offsets across and down is constant along lines through the peak, so
        // the stripes fan out from it. The lower limit avoids dividing by zero at the peak and
        // covers the small pole above it, where the offset is negative.
        const float stripe = std::fmod(std::abs((p.x - top.x) / std::max(0.01f, (p.y - top.y)) * 3) + 10, 1.0f) < 0.5f ? 1.0f : 0.0f;
        return Mix(Mix(s.S.Accent, {0.95f, 0.9f, 0.85f}, stripe), s.S.Zenith, 0.2f);
    }, s.L, 0.01f, 0.4f);
    for (int k = 0; k <= 24; ++k) {
        const float x = top.x - reach + reach * 2 * static_cast<float>(k) / 24;
        Glow(s.C, {x, eave + 0.006f}, 0.0035f, s.S.Light, 1.2f);
    }
    Specks(s.C, {40, {0, 0.5f, s.W(), 1}, 0.0018f, 1, s.S.Light, 0.5f, false, s.Seed(3)});
    Standard(s, 1.1f, 0.45f);
}

// Neon Rain: a city at night in the rain, its signs smeared across the wet street.
void Skyline(Scene& s) {
    const float street = 0.74f;
    s.L.At = {0.95f, 0.62f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, street, 0, 0.4f, 0.55f}, s.L);
    Clouds(s.C, {0.0f, 0.45f, 0.65f, 1.0f, 3, Dark(s.S.Zenith, 0.8f), Mix(s.S.Horizon, s.S.Light, 0.3f), 0.8f, s.Seed(1)}, s.L);
    const Colour haze = Mix(s.S.Middle, s.S.Horizon, 0.5f);
    // The far row is lower, paler and slightly soft. The mist painted between it and the next row
    // separates the two, so it must stay in between.
    Buildings(s, -0.05f, s.W() + 0.05f, street - 0.01f, 0.12f, 0.32f, 0.05f, Mix(Dark(s.S.Zenith, 0.9f), haze, 0.55f), Mix(haze, s.S.Light, 0.3f), 0.15f,
              s.Seed(2), 0.002f);
    Mist(s.C, street - 0.1f, 0.06f, haze, 0.35f, s.Seed(3));
    Buildings(s, -0.05f, s.W() + 0.05f, street, 0.16f, 0.45f, 0.085f, Dark(s.S.Zenith, 0.8f), Mix(s.S.Light, {1, 0.85f, 0.6f}, 0.5f), 0.3f, s.Seed(4));
    // Neon: upright signs and bars of colour on the nearer buildings (lines of light, no words).
    const Colour neon[3] = {s.S.Light, s.S.Accent, Mix(s.S.Light, s.S.Accent, 0.5f)};
    for (int i = 0; i < 12; ++i) {
        const V2 c{s.Between(0.05f, s.W() - 0.05f), s.Between(0.42f, street - 0.06f)};
        const bool upright = s.Unit() < 0.6f;
        // Upright signs are thin in x and long in y, lying ones the reverse; one draw settles the
        // length in both cases.
        const V2 half = upright ? V2{0.006f, s.Between(0.03f, 0.07f)} : V2{s.Between(0.03f, 0.07f), 0.005f};
        const Colour& tint = neon[i % 3];
        // A sign: a lit panel inside a bright tube, a glow spilling round it.
        s.C.Glow({c.x - 0.1f, c.y - 0.12f, c.x + 0.1f, c.y + 0.12f}, [&](V2 p) {
            const float d = BoxDistance(p, c, half, 0.004f);
            // Light peaks where the distance to the panel's edge is zero, which draws the tube.
            // Inside, a dim stripe pattern runs along the longer side; outside, the light dies
            // away over about 0.02.
            const float tube = std::exp(-std::pow(std::abs(d) / 0.0016f, 2.0f));
            const float panel = d < 0 ? 0.25f + 0.15f * std::sin((upright ? p.y : p.x) * 600) : 0.0f;
            return Scaled(tint, 1.4f * tube + panel + 0.35f * std::exp(-std::max(0.0f, d) / 0.02f));
        });
    }
    // Tall buildings at either side frame the street.
    Buildings(s, -0.1f, 0.32f, street + 0.02f, 0.5f, 0.7f, 0.14f, Dark(s.S.Zenith, 0.5f), Mix(s.S.Light, {1, 0.9f, 0.7f}, 0.6f), 0.25f, s.Seed(5));
    Buildings(s, s.W() - 0.3f, s.W() + 0.1f, street + 0.02f, 0.55f, 0.75f, 0.14f, Dark(s.S.Zenith, 0.5f), Mix(s.S.Accent, {1, 1, 1}, 0.3f), 0.25f,
              s.Seed(6));
    // The street is laid after the buildings and signs, followed by rain in front of everything so
    // far.
    Water(s.C, {street, 0.008f, Dark(s.S.Zenith, 0.7f), 0.3f, 0.4f, s.Seed(7)}, s.L);
    Rain(s, 0.09f, 0.12f, Mix(s.S.Light, {1, 1, 1}, 0.5f));
    Specks(s.C, {40, {0, 0, s.W(), 1}, 0.012f, 1.5f, s.S.Accent, 0.08f, true, s.Seed(8)});
    Standard(s, 1.2f, 0.45f);
}

// Cobalt: a cluster of blue crystals lights a cave from within.
void Crystals(Scene& s) {
    const V2 root{0.92f, 0.84f};
    s.L.At = {root.x, 0.55f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.5f, 0.6f}, s.L);
    // The cave: dark rock closing in from the edges, the mouth behind the crystals.
    s.C.Layer(s.C.Whole(), [&](V2 p, Colour& c) {
        // Position relative to the cave mouth, with 0.95 and 0.62 as its half width and half
        // height, so the length is 1 on the rim before noise breaks it up. The coverage uses the
        // negated value and thus paints the rock around the mouth, not the mouth.
        const V2 q{(p.x - s.W() / 2) / 0.95f, (p.y - 0.55f) / 0.62f};
        const float mouth = Shapes::Length(q) - 1 + 0.12f * Fbm(p.x * 4, p.y * 4, 4, s.Seed(1));
        c = Mix(Dark(s.S.Zenith, 0.5f), s.S.Middle, 0.2f * (0.5f + 0.5f * Fbm(p.x * 12, p.y * 12, 3, s.Seed(2))));
        return Cover(-mouth, s.Px(), 0.01f);
    });
    Specks(s.C, {24, {0.3f, 0.2f, s.W() - 0.3f, 0.8f}, 0.025f, 1, s.S.Accent, 0.06f, true, s.Seed(3)});
    // Far crystals, dim and soft, then the cluster itself.
    Ridge(s.C, {0.8f, 0.04f, 2.0f, 4, 0.5f, Mix(Dark(s.S.Zenith, 0.7f), s.S.Middle, 0.3f), s.S.Middle, 0.2f, 0.6f, 0, s.Seed(6)}, s.L);
    for (int i = 0; i < 10; ++i) {
        const V2 b{s.Between(0.25f, s.W() - 0.25f), s.Between(0.8f, 0.84f)};
        Shard(s, b, s.Between(0.04f, 0.1f), s.Between(0.008f, 0.016f), s.Between(-0.5f, 0.5f), Dark(s.S.Middle, 0.7f), Scaled(s.S.Light, 0.6f), 0.003f);
    }
    // The rock shelf comes before the cluster and its top matches the foot of the crystals at
    // 0.84, so they appear to grow out of it.
    Headland(s, root.x, 0.12f, 0.84f, 0.35f, Mix(Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.2f), 0.8f, s.Seed(4));
    // Angle and height belong together by index, so both lists must keep the nine entries the loop
    // reads. The angle also shifts the foot, which makes the cluster fan out: the fourth crystal,
    // angle 0.02 and height 0.58, stands almost upright and has a half width of about 0.06.
    const float angles[] = {-0.75f, -0.45f, -0.2f, 0.02f, 0.25f, 0.5f, 0.8f, -0.05f, 0.35f};
    const float heights[] = {0.2f, 0.34f, 0.46f, 0.58f, 0.42f, 0.3f, 0.18f, 0.28f, 0.22f};
    for (int i = 0; i < 9; ++i)
        Shard(s, {root.x + angles[i] * 0.1f, root.y}, heights[i], 0.025f + heights[i] * 0.06f, angles[i] * 0.75f, s.S.Middle, Mix(s.S.Light, {1, 1, 1}, 0.3f));
    Glow(s.C, {root.x, root.y - 0.12f}, 0.1f, s.S.Light, 0.5f);
    Glow(s.C, {root.x, root.y - 0.1f}, 0.35f, s.S.Accent, 0.15f);
    // Near shards out of focus in the corners.
    Shard(s, {0.08f, 1.05f}, 0.45f, 0.06f, 0.35f, Dark(s.S.Middle, 0.5f), Scaled(s.S.Light, 0.4f), 0.02f);
    Shard(s, {s.W() - 0.1f, 1.05f}, 0.35f, 0.05f, -0.3f, Dark(s.S.Middle, 0.5f), Scaled(s.S.Light, 0.4f), 0.015f);
    Specks(s.C, {80, {root.x - 0.5f, 0.2f, root.x + 0.5f, 0.9f}, 0.0016f, 2, s.S.Light, 0.7f, false, s.Seed(5)});
    Standard(s, 1.2f, 0.5f);
}

// Skyhook: a slender tower rises from a floating island through a sea of cloud.
void Tower(Scene& s) {
    const float x = 1.18f;
    s.L.At = {0.35f, 0.1f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.85f, 0.03f, 0.12f, 0.55f}, s.L);
    Clouds(s.C, {0.05f, 0.35f, 0.3f, 1.6f, 5, Mix(s.S.Middle, s.S.Zenith, 0.3f), {1, 1, 1}, 0.6f, s.Seed(1)}, s.L);
    // Islands: rock cones hanging in the air, grass on top, far ones paler and softer.
    const auto island = [&](V2 c, float w, float depth) {
        // `depth` stands for distance: 0 keeps the full rock and grass colours, and higher values
        // move them towards the sky colour and soften the edge.
        const Colour rock = Mix(Mix(Dark(s.S.Zenith, 0.7f), s.S.Accent, 0.25f), s.S.Middle, depth);
        const Colour grass = Mix(Colour{0.32f, 0.62f, 0.34f}, s.S.Middle, depth);
        Shape(s.C, {c.x - w * 1.3f, c.y - w * 0.3f, c.x + w * 1.3f, c.y + w * 1.5f}, [&](V2 p) {
            const float t = (p.y - c.y) / (w * 1.2f);
            // The half width shrinks in a straight line to nothing 1.2 widths below the top,
            // giving a hanging cone; the noise along y makes its sides ragged.
            const float half = w * (1 - t) * (0.85f + 0.25f * Noise(p.y / w * 4, c.x * 10, s.Seed(2)));
            const float top = c.y - w * 0.06f * (0.5f + 0.5f * Noise(p.x / w * 5, 1, s.Seed(3)));
            return std::max(std::abs(p.x - c.x) - half, std::max(top - p.y, p.y - c.y - w * 1.2f));
        }, [&](V2 p) {
            const float strata = 0.88f + 0.12f * Fbm(p.x / w * 2, (p.y - c.y) / w * 9, 3, s.Seed(4));
            // A thin cap takes the grass colour, and the rock beneath darkens with depth while the
            // stretched noise draws level layers.
            return p.y < c.y + w * 0.05f ? grass : Scaled(rock, strata * (1 - 0.35f * (p.y - c.y) / w));
        }, s.L, w * 0.05f, 0.5f, depth * 0.005f);
    };
    island({0.2f, 0.55f}, 0.07f, 0.6f);
    island({1.62f, 0.36f}, 0.06f, 0.65f);
    island({0.75f, 0.3f}, 0.035f, 0.75f);
    island({0.5f, 0.72f}, 0.11f, 0.35f);
    // The sea of clouds below.
    Clouds(s.C, {0.62f, 1.15f, 0.72f, 2.2f, 1.8f, Mix(s.S.Middle, s.S.Zenith, 0.5f), {1, 1, 1}, 1.0f, s.Seed(5)}, s.L);
    // The main island is painted after the sea of clouds and so stands in front of it, unlike the
    // four far ones above.
    island({x, 0.66f}, 0.17f, 0.0f);
    // The tower: a tapering white spire with lit bands, its tether running up out of sight.
    Shape(s.C, {x - 0.05f, -0.01f, x + 0.05f, 0.67f}, [&](V2 p) {
        // Half width of the spire, 0.006 at height 0.05 and 0.036 at 0.65 and below.
        const float half = 0.006f + 0.03f * std::clamp((p.y - 0.05f) / 0.6f, 0.0f, 1.0f);
        float d = std::max(std::abs(p.x - x) - half, p.y - 0.665f);
        // The tether has no upper limit, so it runs through the spire and on past the top edge;
        // the box starts at -0.01 to let it.
        d = std::min(d, std::abs(p.x - x) - 0.0015f);
        d = std::min(d, BoxDistance(p, {x, 0.42f}, {0.035f, 0.006f}));
        d = std::min(d, BoxDistance(p, {x, 0.55f}, {0.045f, 0.008f}));
        return d;
    }, [&](V2 p) {
        const float u = (p.x - x) / 0.035f;
        return Scaled(Colour{0.9f, 0.92f, 0.96f}, 0.5f + 0.45f * (0.5f - 0.5f * u));
    }, s.L, 0.004f, 0.8f);
    for (int k = 0; k < 6; ++k) Glow(s.C, {x, 0.18f + 0.08f * static_cast<float>(k)}, 0.0035f, s.S.Accent, 1.0f);
    Birds(s, {0.9f, 0.42f}, 6, 0.009f, Dark(s.S.Zenith, 0.5f));
    Shafts(s.C, s.L, 0.15f, 0.9f);
    Standard(s, 0.5f, 0.3f);
}

// Emberwalk: a lone walker crosses a ridge above a river of lava, embers rising round them.
void Ember(Scene& s) {
    const float horizon = 0.52f;
    s.L.At = {0.95f, 0.5f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.35f, 0.8f}, s.L);
    Clouds(s.C, {0.0f, 0.5f, 0.72f, 1.1f, 2.5f, Dark(s.S.Zenith, 0.8f), Mix(s.S.Horizon, s.S.Light, 0.4f), 0.9f, s.Seed(1)}, s.L);
    Ridge(s.C, {horizon, 0.2f, 1.2f, 5, 0.85f, Dark(s.S.Zenith, 0.9f), s.S.Middle, 0.4f, 0.8f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {0.6f, 0.08f, 1.6f, 5, 0.6f, Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.15f, 0.7f, 0, s.Seed(3)}, s.L);
    // The river: winding out of the far hills and swelling as it comes near, white-hot down the
    // middle, crusted at the banks.
    const auto centreAt = [&](float t) { return 0.9f + std::sin(t * 4.2f + 0.4f) * 0.3f * t - t * t * 0.55f; };
    s.C.Layer({0, 0.58f, s.W(), 1}, [&](V2 p, Colour& c) {
        const float t = (p.y - 0.58f) / 0.42f;
        // The centre line winds more and drifts left as it comes nearer, and the half width grows
        // with the square of t from 0.008 to 0.208. The glow added after this layer uses the same
        // function, so it stays on the river.
        const float centre = centreAt(t), half = 0.008f + 0.2f * t * t;
        const float d = std::abs(p.x - centre) - half * (0.85f + 0.3f * Noise(p.y * 40, 1, s.Seed(4)));
        const float heat = std::exp(-std::pow((p.x - centre) / (half + 1e-3f), 2.0f) * 1.5f);
        // The noise is scaled by the inverse of 0.2 + t, so crust plates grow with nearness. The
        // crust is weakened where the heat is high, leaving the middle of the stream bright.
        const float crust = Smooth(0.15f, 0.55f, Noise(p.x * 40 / (0.2f + t), p.y * 60 / (0.2f + t), s.Seed(5)));
        c = Mix(Mix(s.S.Accent, s.S.Light, heat), Dark(s.S.Accent, 0.35f), crust * 0.6f * (1 - heat));
        return Cover(d, s.Px(), 0.004f);
    });
    Glow(s.C, {centreAt(0.8f), 0.92f}, 0.35f, s.S.Accent, 0.35f);
    // A crag on the right and the walker on top of it, against the glow.
    const float wx = 1.38f, ground = 0.6f;
    Shape(s.C, {1.05f, ground - 0.02f, s.W(), 1}, [&](V2 p) {
        const float u = (p.x - wx) / 0.38f;
        // The crag falls away with the square of the distance from the walker, 0.4 to the right
        // and 0.6 to the left. At the left side of the box u is about -0.87 and the edge lies near
        // 1.05, below the picture, so the box does not cut it off visibly.
        const float top = ground + 0.02f * Noise(p.x * 30, 2, s.Seed(6)) + u * u * 0.4f + (u > 0 ? 0 : u * u * 0.2f);
        return top - p.y;
    }, [&](V2 p) { return Scaled(Dark(s.S.Zenith, 0.45f), 1 - 0.3f * Smooth(ground, 1.0f, p.y)); }, s.L, 0.012f, 1.0f);
    const float k = 0.16f;  // the walker's height
    Shape(s.C, {wx - k, ground - k * 1.2f, wx + k, ground + 0.02f}, [&](V2 p) {
        float d = Circle(p, {wx, ground - k * 0.86f}, k * 0.075f);
        // The body is one five-sided coat, rounded by subtracting a small distance. Head, legs and
        // staff are joined to it, and the lengths are fractions of the height k, so the figure
        // scales as a whole.
        d = std::min(d, Poly(p, std::array<V2, 5>{V2{wx - k * 0.07f, ground - k * 0.8f}, V2{wx + k * 0.09f, ground - k * 0.8f}, V2{wx + k * 0.2f, ground - k * 0.22f},
                                                 V2{wx + k * 0.05f, ground - k * 0.12f}, V2{wx - k * 0.18f, ground - k * 0.2f}}) - k * 0.01f);
        d = std::min(d, Capsule(p, {wx - k * 0.03f, ground - k * 0.2f}, {wx - k * 0.12f, ground}, k * 0.03f));
        d = std::min(d, Capsule(p, {wx + k * 0.06f, ground - k * 0.2f}, {wx + k * 0.15f, ground - k * 0.01f}, k * 0.03f));
        d = std::min(d, Capsule(p, {wx + k * 0.22f, ground - k * 1.05f}, {wx + k * 0.3f, ground}, k * 0.013f));
        return d;
    }, [&](V2) { return Dark(s.S.Zenith, 0.25f); }, s.L, 0.004f, 1.0f);
    Specks(s.C, {140, {0, 0.15f, s.W(), 1}, 0.0018f, 2, Mix(s.S.Light, s.S.Accent, 0.5f), 0.9f, false, s.Seed(7)});
    Shafts(s.C, s.L, 0.1f, 0.6f);
    Standard(s, 1.1f, 0.45f);
}

// Signalfire: beacons burn one after another along the peaks, the nearest roaring.
void Beacons(Scene& s) {
    s.L.At = {1.36f, 0.5f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.68f, 0, 0.45f, 0.6f}, s.L);
    Stars(s.C, 260, 0.6f, s.Seed(1));
    // Base, shade and seed for each range from far to near. They are kept as specs because their
    // crests are searched before they are painted.
    const RidgeSpec ranges[3] = {{0.56f, 0.14f, 1.3f, 5, 0.8f, Mix(s.S.Zenith, s.S.Middle, 0.5f), s.S.Middle, 0.4f, 0.6f, 0, s.Seed(2)},
                                 {0.68f, 0.18f, 1.0f, 5, 0.8f, Dark(s.S.Zenith, 0.9f), s.S.Middle, 0.2f, 0.8f, 0, s.Seed(3)},
                                 {0.84f, 0.25f, 0.7f, 5, 0.7f, Dark(s.S.Zenith, 0.55f), s.S.Middle, 0.05f, 1.0f, 0, s.Seed(4)}};
    // One row for each range. A zero marks an unused place and is skipped, and the first entry of
    // a row must be a real position, because the light is moved to the first fire found.
    const float xs[3][3] = {{0.22f, 0.55f, 0.9f}, {0.4f, 0.98f, 0}, {1.36f, 0, 0}};
    for (int r = 0; r < 3; ++r) {
        // Find the peaks first: the beacons light their own slopes.
        std::vector<V2> fires;
        for (const float x : xs[r]) {
            if (x == 0) continue;
            // Looks for the highest ground within 0.08 of the wanted place in steps of 0.002.
            // Smaller y is higher, so the search starts from 2, which is below the picture, and
            // keeps the smallest crest. The beacon then stands on a peak even if the seed changes.
            float best = x, top = 2;
            for (float u = x - 0.08f; u < x + 0.08f; u += 0.002f)
                if (Crest(ranges[r], u) < top) top = Crest(ranges[r], u), best = u;
            fires.push_back({best, top});
        }
        const float size = r == 2 ? 0.085f : r == 1 ? 0.035f : 0.016f;
        // The glow is painted before its range, so the mountain hides the lower part and the light
        // seems to rise from behind the peak.
        for (const V2& f : fires) Glow(s.C, {f.x, f.y - size}, size * 5, s.S.Accent, 0.3f);
        // The light moves with each range, so its slopes are lit by their own fire. It is set
        // again after the loop for the final steps.
        s.L.At = fires.front() - V2{0, size * 1.5f};
        Ridge(s.C, ranges[r], s.L);
        Mist(s.C, ranges[r].Base + 0.01f, 0.02f, Mix(s.S.Middle, s.S.Accent, 0.4f), 0.3f, s.Seed(5 + static_cast<std::uint32_t>(r)));
        for (const V2& f : fires) {
            // A stone tower with a brazier, then its fire.
            Shape(s.C, {f.x - size, f.y - size * 1.3f, f.x + size, f.y + size * 0.3f}, [&](V2 p) {
                // The base of the tower lies 0.2 sizes below the peak, which closes any gap where
                // the ground falls away at its corners.
                float d = Poly(p, std::array<V2, 4>{V2{f.x - size * 0.42f, f.y + size * 0.2f}, V2{f.x + size * 0.42f, f.y + size * 0.2f},
                                                   V2{f.x + size * 0.3f, f.y - size * 0.95f}, V2{f.x - size * 0.3f, f.y - size * 0.95f}});
                d = std::min(d, BoxDistance(p, {f.x, f.y - size}, {size * 0.42f, size * 0.06f}));
                return d;
            }, [&](V2 p) {
                // Thin darker lines mark the stone courses, six to a size. The offset of 10 keeps
                // the argument positive above the peak, where the difference reaches about -7.8.
                const float course = std::abs(std::fmod((p.y - f.y) / size * 6 + 10, 1.0f) - 0.5f) < 0.07f ? 0.75f : 1.0f;
                return Scaled(Dark(s.S.Zenith, 0.35f), course);
            }, s.L, size * 0.12f, 1.0f);
            Flame(s, {f.x, f.y - size * 1.05f}, size * 0.6f, s.S.Light);
        }
    }
    s.L.At = {1.36f, 0.4f};
    Specks(s.C, {90, {1.15f, 0.1f, 1.62f, 0.62f}, 0.0018f, 1.5f, s.S.Light, 0.9f, false, s.Seed(8)});
    Specks(s.C, {20, {0, 0.3f, s.W(), 1}, 0.02f, 1, s.S.Accent, 0.05f, true, s.Seed(9)});
    Standard(s, 1.1f, 0.4f);
}

// Overclock: a machine runs hot, its wheels turning round a white-hot core.
void Gears(Scene& s) {
    const V2 core{0.95f, 0.5f};
    // The light is the core itself, so wheels round it are bright on the side facing the middle.
    s.L.At = core;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.35f, 0.9f}, s.L);
    const Colour metal = Mix(Dark(s.S.Middle, 0.9f), s.S.Light, 0.25f);
    // Three blurred, darker wheels come first, then a wide glow, then the sharp ones. The order
    // puts the glow between the two groups and makes the front wheels stand out against it.
    Gear(s, {0.3f, 0.25f}, 0.32f, 16, 0.2f, Dark(metal, 0.45f), 0.008f);
    Gear(s, {1.6f, 0.85f}, 0.36f, 18, 0.1f, Dark(metal, 0.45f), 0.008f);
    Gear(s, {1.5f, 0.2f}, 0.2f, 12, 0.4f, Dark(metal, 0.6f), 0.004f);
    Glow(s.C, core, 0.45f, s.S.Accent, 0.35f);
    Gear(s, {0.62f, 0.72f}, 0.26f, 14, 0.05f, metal);
    Gear(s, {1.12f, 0.36f}, 0.2f, 12, 0.16f, metal);
    Gear(s, {1.3f, 0.68f}, 0.13f, 9, 0.3f, Dark(metal, 0.85f));
    // Pipes crossing the machine.
    Shape(s.C, s.C.Whole(), [&](V2 p) {
        // One wavy pipe along the bottom and one straight pipe down the left side, joined with
        // min. They have no ends within the picture, so the box is the whole canvas.
        return std::min(std::abs(p.y - 0.93f - 0.02f * std::sin(p.x * 4)) - 0.02f, std::abs(p.x - 0.08f) - 0.018f);
    }, [&](V2) { return Scaled(metal, 0.7f); }, s.L, 0.01f, 0.7f);
    // The core: a ring and a white heart.
    Band(s, core, {0.085f, 0.085f}, 0, 0.006f, Mix(s.S.Light, {1, 1, 1}, 0.5f), 1.0f, 0);
    Glow(s.C, core, 0.05f, {1, 0.95f, 0.85f}, 1.5f);
    Glow(s.C, core, 0.15f, s.S.Light, 0.5f);
    Specks(s.C, {140, {core.x - 0.6f, core.y - 0.4f, core.x + 0.6f, core.y + 0.45f}, 0.0015f, 2, s.S.Light, 1.0f, false, s.Seed(1)});
    Standard(s, 1.2f, 0.5f);
}

// Starfall: shooting stars cross the Milky Way above an observatory on a hill.
void Meteors(Scene& s) {
    s.L.At = {1.2f, 0.25f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.75f, 0, 0.4f, 0.25f}, s.L);
    // The galaxy: a band of glow and dust across the sky.
    s.C.Glow(s.C.Whole(), [&](V2 p) {
        // Distance from the line y = 0.7 - 0.35x in units of 0.12, so the band passes through 0.35
        // at x = 1. The Gaussian gives its soft edges, and the noise breaks it into clouds.
        const float d = (p.y - 0.7f + p.x * 0.35f) / 0.12f;
        const float band = std::exp(-d * d) * (0.6f + 0.4f * Fbm(p.x * 4, p.y * 4, 5, s.Seed(1)));
        const float dust = Smooth(0.1f, 0.6f, Fbm(p.x * 8, p.y * 8, 4, s.Seed(2)));
        return Scaled(Mix(s.S.Light, s.S.Accent, 0.4f), 0.35f * band * (1 - 0.6f * dust));
    });
    Stars(s.C, 500, 0.8f, s.Seed(3));
    Stars(s.C, 300, 0.7f, s.Seed(4), 0.5f);
    // Meteors: bright heads trailing thin tails, falling the same way.
    for (int i = 0; i < 7; ++i) {
        const V2 head{s.Between(0.3f, s.W() - 0.1f), s.Between(0.08f, 0.45f)};
        const float length = s.Between(0.08f, 0.25f), bright = s.Between(0.4f, 1.0f);
        // Points from the head back along the tail, up and to the left, so the meteors fall to the
        // right. Its length is exactly 1, which the projection below relies on to measure how far
        // along the tail a point is.
        const V2 dir{-0.8f, -0.6f};
        const V2 tail = head + dir * length;
        s.C.Glow({std::min(head.x, tail.x) - 0.02f, std::min(head.y, tail.y) - 0.02f, std::max(head.x, tail.x) + 0.02f, std::max(head.y, tail.y) + 0.02f},
                 [&](V2 p) {
                     const V2 pa = p - head;
                     const float t = std::clamp(Shapes::Dot(pa, dir) / length, 0.0f, 1.0f);
                     const float d = Shapes::Length(pa - dir * (t * length));
                     // The tail dims in a straight line to nothing and narrows from 1.6 pixels to
                     // 0.6, so it stays fine at any resolution.
                     return Scaled(s.S.Light, bright * (1 - t) * std::exp(-std::pow(d / (s.Px() * (1.6f - t)), 2.0f)));
                 });
        Glow(s.C, head, s.Px() * 3, {1, 1, 1}, bright);
    }
    const Colour land = Dark(s.S.Zenith, 0.4f);
    Ridge(s.C, {0.74f, 0.07f, 1.2f, 4, 0.5f, Dark(s.S.Middle, 0.5f), s.S.Horizon, 0.3f, 0.3f, 0, s.Seed(5)}, s.L);
    Mist(s.C, 0.76f, 0.02f, Mix(s.S.Middle, s.S.Horizon, 0.5f), 0.3f, s.Seed(7));
    // Kept as a variable so that the observatory and the watcher can be placed on its crest; the
    // hill is painted after them and covers their feet.
    RidgeSpec hill{0.84f, 0.1f, 0.6f, 4, 0.0f, land, s.S.Middle, 0, 0.4f, 0, s.Seed(6)};
    // The observatory: a dome with its slit open, a telescope peering out, a warm window; a
    // watcher on the hill beside it.
    const float ox = 1.22f, ground = Crest(hill, ox), k = 1.8f;
    Shape(s.C, {ox - 0.09f * k, ground - 0.13f * k, ox + 0.09f * k, ground + 0.02f}, [&](V2 p) {
        // The order of the steps matters: the building and the dome, a circle cut off at its
        // widest line, are joined, then the slit is cut out of both, and only then is the
        // telescope added. Added earlier, the telescope would be cut by the slit.
        float d = BoxDistance(p, {ox, ground - 0.025f * k}, {0.055f * k, 0.03f * k});
        d = std::min(d, std::max(Circle(p, {ox, ground - 0.055f * k}, 0.05f * k), p.y - (ground - 0.055f * k)));
        d = std::max(d, -BoxDistance(p, {ox + 0.012f * k, ground - 0.085f * k}, {0.007f * k, 0.025f * k}));
        d = std::min(d, Capsule(p, {ox + 0.012f * k, ground - 0.075f * k}, {ox + 0.05f * k, ground - 0.12f * k}, 0.006f * k));
        return d;
    }, [&](V2 p) {
        // The window is chosen in the colour function and not cut into the shape, so the wall
        // stays closed and only its paint changes.
        const bool window = BoxDistance(p, {ox - 0.03f * k, ground - 0.022f * k}, {0.008f * k, 0.01f * k}) < 0;
        return window ? Mix(s.S.Light, {1, 0.8f, 0.5f}, 0.7f) : Dark(land, 0.75f);
    }, s.L, 0.003f, 0.6f);
    Glow(s.C, {ox - 0.03f * k, ground - 0.022f * k}, 0.02f, {1, 0.75f, 0.45f}, 0.5f);
    const float wx = 0.62f, wg = Crest(hill, wx);
    Shape(s.C, {wx - 0.04f, wg - 0.08f, wx + 0.04f, wg + 0.01f}, [&](V2 p) {
        // The watcher, about 0.07 tall, is a circle for the head and capsules for the body, two
        // legs and an arm raised towards the sky.
        float d = Circle(p, {wx, wg - 0.062f}, 0.0075f);
        d = std::min(d, Capsule(p, {wx, wg - 0.05f}, {wx + 0.002f, wg - 0.018f}, 0.0085f));
        d = std::min(d, Capsule(p, {wx - 0.002f, wg - 0.02f}, {wx - 0.006f, wg}, 0.0035f));
        d = std::min(d, Capsule(p, {wx + 0.003f, wg - 0.02f}, {wx + 0.006f, wg}, 0.0035f));
        d = std::min(d, Capsule(p, {wx + 0.004f, wg - 0.045f}, {wx + 0.014f, wg - 0.07f}, 0.0025f));
        return d;
    }, [&](V2) { return Dark(land, 0.6f); }, s.L, 0.002f, 0.5f);
    Ridge(s.C, hill, s.L);
    Grass(s, 1.0f, 0.05f, Dark(land, 0.6f), s.Seed(8), 260);
    Standard(s, 0.8f, 0.45f);
}

// Kaleido: a kaleidoscope's flower of glass, petals folded round a glowing heart.
void Kaleidoscope(Scene& s) {
    const V2 c{s.W() / 2 + 0.2f, 0.5f};
    s.L.At = c;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.2f, 0, 0.5f, 0.5f}, s.L);
    Specks(s.C, {40, {0, 0, s.W(), 1}, 0.03f, 1, s.S.Accent, 0.07f, true, s.Seed(1)});
    // A pointed petal (two circle arcs) between radii r0 and r1, `width` at its widest.
    const auto petal = [](V2 q, float r0, float r1, float width) {
        // A lens made of two equal arcs, with a as half its length and b as half its width. The
        // radius follows from the chord: for radii 0.19 and 0.38 and a width of 0.11 it is (0.095²
        // + 0.055²) / 0.11, about 0.11. The centres lie R - b either side of the axis, and max
        // keeps the overlap.
        const float a = (r1 - r0) / 2, b = width / 2, R = (a * a + b * b) / (2 * b);
        const V2 m{(r0 + r1) / 2, 0};
        return std::max(Shapes::Length(q - V2{m.x, -(R - b)}), Shapes::Length(q - V2{m.x, R - b})) - R;
    };
    // Rings from the outside in; each folds the plane into mirrored wedges.
    struct Ring {
        int Folds;
        // Turn is a fraction of one wedge, so 0.5 moves a ring's petals into the gaps of a ring
        // with the same number of folds.
        float R0, R1, Width, Turn;
        Colour Ink;
    };
    const Ring rings[] = {{20, 0.3f, 0.46f, 0.045f, 0.0f, Mix(s.S.Middle, s.S.Accent, 0.4f)}, {10, 0.19f, 0.38f, 0.11f, 0.5f, Mix(s.S.Accent, s.S.Light, 0.3f)},
                          {10, 0.12f, 0.27f, 0.07f, 0.0f, Mix(s.S.Light, s.S.Middle, 0.35f)}, {12, 0.05f, 0.15f, 0.045f, 0.5f, Mix(s.S.Light, {1, 1, 1}, 0.4f)}};
    for (const Ring& ring : rings) {
        const float wedge = 2 * kPi / static_cast<float>(ring.Folds);
        s.C.Layer({c.x - 0.5f, c.y - 0.5f, c.x + 0.5f, c.y + 0.5f}, [&](V2 p, Colour& ink) {
            const V2 d = p - c;
            const float r = Shapes::Length(d);
            if (r > ring.R1 + 0.01f) return 0.0f;
            // Reduces the angle to one wedge centred on zero, so a single petal along the x axis
            // is repeated all round. The added 100 pi keeps the value positive for fmod and is a
            // whole number of wedges for any number of folds, so it does not turn the ring.
            float angle = std::fmod(std::atan2(d.y, d.x) + ring.Turn * wedge + 100 * kPi, wedge) - wedge / 2;
            const V2 q{std::cos(angle) * r, std::sin(angle) * r};
            const float dist = petal(q, ring.R0, ring.R1, ring.Width);
            // A smaller petal inside the first, pulled in at both ends; it darkens the middle and
            // leaves a coloured frame.
            const float inner = petal(q, ring.R0 + (ring.R1 - ring.R0) * 0.2f, ring.R1 - (ring.R1 - ring.R0) * 0.15f, ring.Width * 0.45f);
            const float along = std::clamp((r - ring.R0) / (ring.R1 - ring.R0), 0.0f, 1.0f);
            ink = Mix(Scaled(ring.Ink, 0.55f + 0.45f * along), Mix(s.S.Zenith, ring.Ink, 0.3f), Cover(inner, s.Px(), 0.003f) * 0.7f);
            ink = Mix(ink, {1, 1, 1}, std::exp(-std::abs(dist) / 0.0025f) * 0.7f);
            return Cover(dist, s.Px()) * 0.95f;
        });
    }
    // Beads between the rings and fine circles that hold the pattern together.
    for (const float r : {0.17f, 0.29f, 0.41f}) Band(s, c, {r, r}, 0, 0.0012f, s.S.Light, 0.55f, 0);
    // Twenty beads on the middle circle of radius 0.29, one for each petal of the outer ring.
    for (int k = 0; k < 20; ++k) {
        const float a = static_cast<float>(k) / 20 * 2 * kPi;
        Glow(s.C, {c.x + std::cos(a) * 0.29f, c.y + std::sin(a) * 0.29f}, 0.004f, s.S.Light, 0.9f);
    }
    Glow(s.C, c, 0.035f, {1, 1, 1}, 1.0f);
    Glow(s.C, c, 0.25f, s.S.Accent, 0.2f);
    // Loose shards of glass drifting near the eye.
    for (int i = 0; i < 12; ++i) {
        const V2 at{s.Between(0, s.W()), s.Between(0, 1.05f)};
        // Shards that would fall on the flower are dropped. The place has already been drawn by
        // then but the shard's other values have not, so a change of this limit also shifts the
        // shards that follow.
        if (Shapes::Length(at - c) < 0.52f) continue;
        Shard(s, at, s.Between(0.05f, 0.14f), s.Between(0.015f, 0.03f), s.Between(-3, 3), Mix(s.S.Middle, s.S.Accent, 0.3f), s.S.Light, s.Between(0.0f, 0.012f));
    }
    Specks(s.C, {70, {c.x - 0.6f, 0, c.x + 0.6f, 1}, 0.0018f, 2, s.S.Light, 0.6f, false, s.Seed(2)});
    Standard(s, 0.9f, 0.45f);
}

// Aurora curtains: bright folds hanging from the sky, fading up and down.
void Aurora(Scene& s, float top, float bottom, float strength) {
    s.C.Glow({0, top, s.W(), bottom}, [&](V2 p) {
        const float line = 0.5f * (top + bottom) + 0.12f * Fbm(p.x * 0.8f, 0.3f, 3, s.Seed(500));
        const float v = (p.y - line) / (bottom - top);
        // The light fades gently above the centre line and much faster below it, where a second
        // falloff is multiplied in. This gives the curtain its sharp lower hem and long upward
        // streaks.
        const float curtain = std::exp(-v * v * 9) * (v < 0 ? 1.0f : std::exp(-v * 6));
        // The noise bends the phase of the sine, so the folds are unevenly spaced and do not look
        // like a regular wave.
        const float folds = 0.5f + 0.5f * std::sin(p.x * 28 + Fbm(p.x * 2, p.y, 3, s.Seed(501)) * 8);
        const float rays = Smooth(0.2f, 0.9f, 0.5f + 0.5f * Noise(p.x * 70, 0.5f, s.Seed(502)));
        const Colour tint = Mix(s.S.Light, s.S.Accent, Smooth(-0.3f, 0.25f, -v));
        return Scaled(tint, strength * curtain * (0.35f + 0.65f * folds) * (0.4f + 0.6f * rays));
    });
}

// A whale of simple curves: a long body, a fluked tail and a fin, spots glowing along its side.
void Whale(Scene& s, V2 c, float size, float tilt, const Colour& body, float soft) {
    const auto sdf = [&](V2 p) {
        const V2 q = Rotate(p, c, -tilt) - c;
        // Coordinates in whale lengths, with the head towards positive x. The outline is built at
        // size 1 and the distance is multiplied by the size at the end, which keeps the edge
        // blending correct at both sizes used.
        const V2 u{q.x / size, q.y / size};
        // Half an ellipse profile from -1.2 to 1.0. Behind the middle it is slimmed further, from
        // full at 0 to 0.6 at -1, so the body narrows into the tail. The limit at zero protects
        // the root beyond the ends.
        const float taper = 0.22f * std::sqrt(std::max(0.0f, 1 - std::pow((u.x + 0.1f) / 1.1f, 2.0f))) * (u.x > 0 ? 1.0f : 0.6f + 0.4f * (1 + u.x));
        float d = std::abs(u.y + 0.03f * u.x * u.x) - taper;
        d = std::max(d, std::abs(u.x + 0.1f) - 1.1f);
        const float tail = std::min(Ellipse(u, {-1.22f, -0.1f}, {0.2f, 0.05f}), Ellipse(u, {-1.22f, 0.1f}, {0.2f, 0.05f}));
        const float fin = Ellipse(Rotate(u, {0.25f, 0.12f}, 0.7f), {0.25f, 0.2f}, {0.22f, 0.05f});
        return std::min({d, tail, fin}) * size;
    };
    Shape(s.C, {c.x - size * 1.6f, c.y - size * 0.8f, c.x + size * 1.3f, c.y + size * 0.8f}, sdf, [&](V2 p) {
        const V2 q = Rotate(p, c, -tilt) - c;
        const float belly = Smooth(-0.05f, 0.15f, q.y / size);
        return Mix(body, Mix(body, s.S.Light, 0.35f), belly);
    }, s.L, size * 0.03f, 0.9f, soft);
    for (int k = 0; k < 12; ++k) {
        const float u = 0.8f - static_cast<float>(k) * 0.13f;
        // The spots are turned by the plus tilt because they are placed on the whale, while the
        // outline turns the sampled point by the minus tilt. They run from 0.8 back to -0.63
        // lengths.
        const V2 at = Rotate({c.x + u * size, c.y - size * 0.02f + 0.03f * size * std::sin(static_cast<float>(k))}, c, tilt);
        Glow(s.C, at, size * 0.012f, s.S.Light, 0.9f);
    }
}

// Aurora Drift: a whale swims through the aurora above an icy fjord.
void SkyWhale(Scene& s) {
    const float horizon = 0.7f;
    s.L.At = {0.8f, 0.2f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.5f, 0.25f}, s.L);
    Stars(s.C, 350, 0.65f, s.Seed(1));
    Aurora(s, 0.02f, 0.55f, 0.75f);
    // The small pale whale is painted before the mountains and can be hidden by them; the large
    // one follows after water and ice and is in front of the landscape.
    Whale(s, {1.5f, 0.22f}, 0.12f, 0.08f, Mix(s.S.Middle, s.S.Horizon, 0.4f), 0.004f);
    Ridge(s.C, {0.62f, 0.2f, 1.2f, 5, 0.85f, Dark(s.S.Zenith, 1.2f), s.S.Horizon, 0.5f, 0.6f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {horizon, 0.22f, 0.9f, 5, 0.8f, Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.15f, 0.8f, 0, s.Seed(3)}, s.L);
    Water(s.C, {horizon, 0.003f, Dark(s.S.Zenith, 0.6f), 0.3f, 0.2f, s.Seed(4)}, s.L);
    // Ice floes on the water.
    for (int i = 0; i < 12; ++i) {
        const float depth = s.Unit();
        // Squaring the depth gathers the floes near the horizon, and the same square sets their
        // size, so near ones are larger.
        const V2 c{s.Between(0, s.W()), horizon + 0.02f + depth * depth * 0.28f};
        const float w = 0.02f + 0.1f * depth * depth, h = w * 0.12f;
        const std::uint32_t own = s.Seed(50 + static_cast<std::uint32_t>(i));
        // A floe: a flat top catching the sky, a darker edge under it.
        Shape(s.C, {c.x - w * 1.4f, c.y - h * 3, c.x + w * 1.4f, c.y + h * 3}, [&](V2 p) {
            const float a = std::atan2((p.y - c.y) / h, (p.x - c.x) / w);
            // The noise is sampled on a circle instead of along the angle, so the outline closes
            // without a jump where atan2 wraps. The distance is computed with the floe's radius as
            // 1 and multiplied by h to return to picture units.
            const float r = 1 + 0.25f * Noise(std::cos(a) * 2, std::sin(a) * 2, own);
            return (Shapes::Length(V2{(p.x - c.x) / w, (p.y - c.y) / h}) - r) * h;
        }, [&](V2 p) {
            return Mix(Mix(s.S.Middle, s.S.Light, 0.15f), Dark(s.S.Zenith, 1.5f), Smooth(c.y - h * 0.2f, c.y + h, p.y));
        }, s.L, h * 0.4f, 0.6f);
    }
    Whale(s, {0.72f, 0.3f}, 0.34f, -0.12f, Dark(s.S.Zenith, 1.4f), 0);
    Specks(s.C, {40, {0, 0, s.W(), 0.7f}, 0.0015f, 1, s.S.Light, 0.4f, false, s.Seed(6)});
    Standard(s, 1.0f, 0.45f);
}

// Nightglass: a great crescent moon over a sea of glass, its shards standing in the water.
void Moon(Scene& s) {
    const float horizon = 0.66f;
    const V2 moon{0.95f, 0.36f};
    const float radius = 0.22f;
    s.L.At = moon;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.45f, 0.5f}, s.L);
    Stars(s.C, 300, 0.65f, s.Seed(1));
    Clouds(s.C, {0.35f, 0.62f, 0.35f, 1.6f, 6, Dark(s.S.Middle, 0.6f), Mix(s.S.Light, s.S.Horizon, 0.5f), 0.6f, s.Seed(2)}, s.L);
    // The crescent: the lit disc with a second disc of night across it.
    s.C.Layer({moon.x - radius * 1.1f, moon.y - radius * 1.1f, moon.x + radius * 1.1f, moon.y + radius * 1.1f}, [&](V2 p, Colour& c) {
        const float d = Circle(p, moon, radius);
        // A second disc, slightly smaller and moved right and up, is the unlit part. Its negated
        // distance gives the light, so the crescent lies on the left and its inner edge is
        // softened more than its outer one.
        const float shadow = Circle(p, {moon.x + radius * 0.38f, moon.y - radius * 0.15f}, radius * 0.92f);
        const float lit = Cover(-shadow, s.Px(), radius * 0.05f);
        const float craters = 0.08f * Fbm(p.x * 25, p.y * 25, 4, s.Seed(3));
        // The dark part is still painted opaque in a night colour, which keeps the stars from
        // showing through the moon.
        c = Mix(Mix(s.S.Middle, s.S.Zenith, 0.3f), Scaled(Mix(s.S.Light, {1, 1, 1}, 0.4f), 1 - craters), lit);
        return Cover(d, s.Px());
    });
    Glow(s.C, {moon.x - radius * 0.5f, moon.y}, radius * 1.2f, s.S.Light, 0.25f);
    Water(s.C, {horizon, 0.0015f, Dark(s.S.Zenith, 0.8f), 0.25f, 0.9f, s.Seed(4)}, s.L);
    // Shards of glass standing in the still water, each with its reflection.
    for (int i = 0; i < 8; ++i) {
        const float depth = s.Unit();
        const V2 base{s.Between(0.05f, s.W() - 0.05f), horizon + 0.01f + depth * depth * 0.3f};
        const float h = 0.04f + 0.2f * depth * depth, a = s.Between(-0.35f, 0.35f);
        Shard(s, base, h, h * 0.18f, a, Mix(s.S.Middle, s.S.Accent, 0.3f), Mix(s.S.Light, {1, 1, 1}, 0.3f));
        s.C.Layer({base.x - h, base.y, base.x + h, base.y + h * 1.1f}, [&](V2 p, Colour& c) {
            // Mirrors the point at the foot of the shard and tests it against the upright outline.
            // The points below must match those in Shard for a half width of 0.18 of the height,
            // or glass and reflection will not meet.
            const V2 q{p.x, 2 * base.y - p.y};
            const V2 axis{std::sin(a), -std::cos(a)}, side{-axis.y, axis.x};
            const float w = h * 0.18f;
            const std::array<V2, 5> outline{base + side * (w * 0.8f), base + axis * (h * 0.78f) + side * w, base + axis * h, base + axis * (h * 0.78f) - side * w,
                                            base - side * (w * 0.8f)};
            c = Mix(s.S.Light, s.S.Accent, 0.5f);
            return Cover(Poly(q, outline), s.Px(), 0.003f) * 0.25f * (1 - (p.y - base.y) / h);
        }, false);
    }
    Specks(s.C, {60, {0, 0.1f, s.W(), 1}, 0.0016f, 1.5f, s.S.Light, 0.5f, false, s.Seed(5)});
    Standard(s, 1.0f, 0.45f);
}

// Twin Gear: two brass wheels locked together against twin suns over the dunes.
void TwinGears(Scene& s) {
    const float horizon = 0.72f;
    s.L.At = {0.55f, 0.42f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0.05f, 0.25f, 0.7f}, s.L);
    // A copy that only serves to hold the place of the second sun. The wheels and dunes are still
    // shaded from the first, because they are given the scene's light.
    Light second = s.L;
    second.At = {1.3f, 0.3f};
    Glow(s.C, second.At, 0.03f, Mix(s.S.Light, {1, 1, 1}, 0.6f), 1.5f);
    Glow(s.C, second.At, 0.18f, s.S.Light, 0.4f);
    Clouds(s.C, {0.15f, 0.6f, 0.35f, 1.0f, 5, Mix(s.S.Middle, s.S.Zenith, 0.4f), s.S.Light, 0.6f, s.Seed(1)}, s.L);
    const Colour brass = Mix(s.S.Accent, s.S.Light, 0.25f);
    // The wheels are painted before the dunes, so their lower parts sink behind the sand. The
    // smaller and brighter one comes second and overlaps the larger.
    Gear(s, {0.95f, 0.5f}, 0.28f, 16, 0.0f, Dark(brass, 0.8f));
    Gear(s, {1.35f, 0.68f}, 0.18f, 10, 0.31f, brass);
    Ridge(s.C, {horizon, 0.06f, 0.9f, 4, 0.0f, Mix(s.S.Accent, s.S.Middle, 0.5f), s.S.Horizon, 0.3f, 0.8f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {0.86f, 0.1f, 0.6f, 4, 0.0f, Dark(s.S.Accent, 0.55f), s.S.Middle, 0.1f, 0.9f, 0, s.Seed(3)}, s.L);
    Ridge(s.C, {0.98f, 0.08f, 0.8f, 4, 0.0f, Dark(s.S.Accent, 0.35f), s.S.Middle, 0.0f, 0.9f, 0, s.Seed(4)}, s.L);
    Shafts(s.C, s.L, 0.12f, 0.8f);
    Specks(s.C, {80, {0, 0.2f, s.W(), 1}, 0.0015f, 1, s.S.Light, 0.4f, false, s.Seed(5)});
    Standard(s, 0.9f);
}

// Mirrorhall: arches upon arches down a hall of mirrors, light at its end.
void Arches(Scene& s) {
    const V2 vanish{s.W() / 2, 0.48f};
    s.L.At = vanish;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.25f, 1.0f}, s.L);
    const float floor = 0.78f;
    // From the far end to the near one: each arch a wall with a round-topped opening.
    for (int k = 11; k >= 0; --k) {
        // Scale of an arch by perspective, each step 0.78 of the one in front: 1 for the nearest
        // and about 0.065 for the farthest. The sizes are multiplied by it around the vanishing
        // point, and the loop runs from far to near so that nearer walls cover farther ones.
        const float z = std::pow(0.78f, static_cast<float>(k));
        const float half = 0.55f * z, bottom = vanish.y + (floor - vanish.y) * z, top = vanish.y - 0.55f * z;
        const float shade = 0.25f + 0.6f * (1 - z);
        const Colour wall = Mix(Dark(s.S.Zenith, 1.2f), s.S.Middle, shade * 0.6f);
        s.C.Layer(s.C.Whole(), [&](V2 p, Colour& c) {
            // The opening joins a rectangle and a circle of the same half width for the round top.
            // The wall is painted with its negated distance, which leaves the opening free for the
            // smaller arches already there.
            const float opening = std::min(BoxDistance(p, {vanish.x, (top + bottom) / 2 + half * 0.25f}, {half * 0.55f, (bottom - top) / 2 - half * 0.25f}),
                                           Circle(p, {vanish.x, top + half * 0.55f}, half * 0.55f));
            const float frame = std::abs(opening) - 0.01f * z;
            const float d = -opening;
            c = Mix(wall, s.S.Light, std::exp(-std::max(0.0f, frame) / (0.01f * z + 0.002f)) * (0.5f + 0.3f * (1 - z)));
            // Below its floor line an arch paints nothing, so the walls do not hang down into the
            // floor area.
            return Cover(d, s.Px()) * (p.y < bottom ? 1.0f : 0.0f);
        });
    }
    // Tall mirrors on the near wall either side, each holding a pale copy of the bright hall.
    for (const float side : {-1.0f, 1.0f})
        for (int k = 0; k < 2; ++k) {
            const V2 m{vanish.x + side * (0.62f + 0.22f * static_cast<float>(k)), 0.42f};
            const V2 half{0.075f, 0.3f};
            s.C.Layer({m.x - 0.12f, m.y - 0.4f, m.x + 0.12f, m.y + 0.4f}, [&](V2 p, Colour& c) {
                // The mirror is a rectangle with a round top. The same distance, moved in by
                // 0.008, separates the glass from the frame, so the frame has an even thickness.
                const float frame = std::min(BoxDistance(p, {m.x, m.y + 0.04f}, {half.x, half.y - 0.04f}), Circle(p, {m.x, m.y - half.y + 0.075f}, half.x));
                const float inside = Cover(frame + 0.008f, s.Px());
                const V2 q{(p.x - m.x) / half.x, (p.y - m.y) / half.y};
                const float arch = std::exp(-std::pow(q.x * 1.8f, 2.0f)) * Smooth(0.9f, -0.2f, q.y);
                const float sheen = 0.15f * Smooth(0.3f, 0.0f, std::abs(q.x + q.y * 0.4f + 0.3f));
                c = inside > 0 ? Mix(Mix(s.S.Zenith, s.S.Middle, 0.4f), s.S.Light, arch * 0.6f + sheen) : Mix(s.S.Accent, s.S.Light, 0.3f);
                return Cover(frame, s.Px());
            });
        }
    // The floor: polished, taking the arches and the light.
    Water(s.C, {floor, 0.0008f, Dark(s.S.Zenith, 0.8f), 0.5f, 0.2f, s.Seed(1)}, s.L);
    s.C.Layer({0, floor, s.W(), 1}, [&](V2 p, Colour& c) {
        const float depth = (p.y - floor) / (1 - floor);
        // The ratio of the offsets from the vanishing point is constant along lines through it, so
        // the joints run into the depth. The floor starts 0.3 below that point, so the divisor is
        // not zero, and the added 100.5 keeps the argument positive and puts a joint on the middle
        // line.
        const float tile = std::abs(std::fmod((p.x - vanish.x) / (p.y - vanish.y) * 2 + 100.5f, 1.0f) - 0.5f);
        c = s.S.Light;
        return (1 - Smooth(0.0f, 0.02f, tile)) * 0.12f * depth;
    }, false);
    Glow(s.C, vanish, 0.06f, {1, 1, 1}, 1.2f);
    Shafts(s.C, s.L, 0.2f, 1.0f);
    Specks(s.C, {70, {0.3f, 0.1f, s.W() - 0.3f, 0.9f}, 0.0016f, 1.5f, s.S.Light, 0.5f, false, s.Seed(2)});
    Standard(s, 1.0f, 0.5f);
}

// Halfmoon: an owl keeps watch on a branch under a half moon above the pines.
void Owl(Scene& s) {
    const V2 moon{0.5f, 0.3f};
    s.L.At = moon;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.8f, 0, 0.4f, 0.45f}, s.L);
    Stars(s.C, 260, 0.7f, s.Seed(1));
    s.C.Layer({moon.x - 0.16f, moon.y - 0.16f, moon.x + 0.16f, moon.y + 0.16f}, [&](V2 p, Colour& c) {
        const float d = Circle(p, moon, 0.13f);
        // Splits the disc with an upright line: the left side is lit, with only a narrow blend of
        // 0.008 between the halves.
        const float lit = Smooth(-0.004f, 0.004f, moon.x - p.x);
        const float craters = 0.08f * Fbm(p.x * 30, p.y * 30, 4, s.Seed(2));
        c = Mix(Mix(s.S.Middle, s.S.Zenith, 0.5f), Scaled(Mix(s.S.Light, {1, 1, 1}, 0.4f), 1 - craters), lit);
        return Cover(d, s.Px());
    });
    Glow(s.C, {moon.x - 0.05f, moon.y}, 0.18f, s.S.Light, 0.25f);
    // Rows of pines: a crest of sharp teeth, paler with distance.
    for (int row = 0; row < 3; ++row) {
        const float base = 0.68f + 0.1f * static_cast<float>(row), far = 0.5f - 0.22f * static_cast<float>(row);
        const Colour tint = Mix(Dark(s.S.Zenith, 0.5f), s.S.Middle, far);
        const float size = 0.025f + 0.018f * static_cast<float>(row);
        s.C.Layer({0, base - 0.25f, s.W(), 1}, [&](V2 p, Colour& c) {
            const float cell = p.x / size;
            // The row is divided into cells with one tree in each, and u runs from -0.5 to 0.5
            // within a cell.
            const float i = std::floor(cell), u = cell - i - 0.5f;
            // The hash of the cell number gives each pine a height between 2.5 and 5 cell widths,
            // so all pixels of one tree agree. The row number goes in as well, so the rows differ.
            const float h = size * (2.5f + 2.5f * Hash(static_cast<std::uint32_t>(i + 1000), static_cast<std::uint32_t>(row), s.Seed(3)));
            // At the edge of a cell the tree still has a tenth of its height, so the pines join
            // into a closed wood. The quick sine along y roughens the sides like branches.
            const float top = base - h * (1 - std::abs(u) * 1.8f) + 0.004f * std::sin(p.y * 400 + i);
            c = tint;
            return Cover(top - p.y, s.Px());
        });
        Mist(s.C, base + 0.01f, 0.02f, Mix(s.S.Middle, s.S.Light, 0.2f), 0.35f, s.Seed(4 + static_cast<std::uint32_t>(row)));
    }
    // The branch from the right, and the owl on it.
    const Colour bark = Dark(s.S.Zenith, 0.3f);
    const V2 owl{1.3f, 0.44f};
    Shape(s.C, {0.9f, 0.45f, s.W(), 0.7f}, [&](V2 p) {
        const float y = 0.58f + (p.x - 1.0f) * 0.08f + 0.01f * std::sin(p.x * 14);
        // The branch thickens towards the right edge, where it enters the picture. The next line
        // cuts it at 0.97 on the left, and a twig is added after the cut.
        float d = std::abs(p.y - y) - (0.006f + 0.01f * (p.x - 0.95f));
        d = std::max(d, 0.97f - p.x);
        d = std::min(d, Capsule(p, {1.52f, 0.6f}, {1.6f, 0.5f}, 0.006f));
        return d;
    }, [&](V2) { return bark; }, s.L, 0.004f, 0.8f);
    const float k = 1.6f;  // the owl's scale
    // Turns coordinates given from the middle of the owl into picture positions and applies the
    // scale, so the parts below can be written in small fixed numbers.
    const auto at = [&](float x, float y) { return V2{owl.x + x * k, owl.y + y * k}; };
    Shape(s.C, {owl.x - 0.1f * k, owl.y - 0.14f * k, owl.x + 0.1f * k, owl.y + 0.1f * k}, [&](V2 p) {
        float d = Ellipse(p, at(0, 0), {0.05f * k, 0.075f * k});
        d = std::min(d, Ellipse(p, at(0, -0.08f), {0.045f * k, 0.038f * k}));
        d = std::min(d, Poly(p, std::array<V2, 3>{at(-0.042f, -0.1f), at(-0.02f, -0.11f), at(-0.038f, -0.135f)}));
        d = std::min(d, Poly(p, std::array<V2, 3>{at(0.042f, -0.1f), at(0.02f, -0.11f), at(0.038f, -0.135f)}));
        for (const float side : {-1.0f, 1.0f}) d = std::min(d, Capsule(p, at(side * 0.012f, 0.072f), at(side * 0.016f, 0.085f), 0.004f * k));
        return d;
    }, [&](V2 p) {
        // The second sine shifts the first sideways, which turns straight bands into scalloped
        // rows of feathers. They show mainly on the breast, because the colour below multiplies
        // them by that mask.
        const float feather = 0.5f + 0.5f * std::sin((p.y - owl.y) * 260 / k + std::sin((p.x - owl.x) * 200 / k));
        const float breast = Smooth(owl.y - 0.04f * k, owl.y + 0.06f * k, p.y) * (1 - Smooth(0.02f * k, 0.045f * k, std::abs(p.x - owl.x)));
        return Mix(Dark(s.S.Zenith, 0.45f), Dark(s.S.Accent, 0.4f), 0.25f + 0.35f * feather * breast);
    }, s.L, 0.006f * k, 0.8f);
    for (const float side : {-1.0f, 1.0f}) {
        const V2 eye = at(side * 0.018f, -0.082f);
        // The eyes are painted after the body in their own shape, with the pupil chosen by a
        // smaller circle in the colour function.
        Shape(s.C, {eye.x - 0.02f * k, eye.y - 0.02f * k, eye.x + 0.02f * k, eye.y + 0.02f * k}, [&](V2 p) { return Circle(p, eye, 0.012f * k); },
              [&](V2 p) { return Circle(p, eye, 0.005f * k) < 0 ? Colour{0.05f, 0.03f, 0.02f} : Mix(s.S.Accent, {1, 1, 0.8f}, 0.2f); }, s.L, 0, 0);
        Glow(s.C, eye, 0.01f * k, s.S.Accent, 0.4f);
    }
    Specks(s.C, {50, {0, 0.5f, s.W(), 1}, 0.0022f, 1.2f, {0.9f, 1, 0.6f}, 0.7f, false, s.Seed(7)});
    Standard(s, 0.9f, 0.45f);
}

// Parallax: two planets hang over a range of ridges that fade away in rows.
void Planets(Scene& s) {
    s.L.At = {0.35f, 0.62f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.66f, 0, 0.4f, 0.7f}, s.L);
    Stars(s.C, 200, 0.45f, s.Seed(1), 0.8f);
    const V2 big{1.22f, 0.3f}, small{0.55f, 0.2f};
    // The far half of the ring, then the planet, then the near half: this order makes the ring
    // pass behind the ball and in front of it. Both calls must use the same centre, radii and
    // tilt, or the halves will not join.
    Band(s, big, {0.32f, 0.06f}, -0.25f, 0.012f, Mix(s.S.Light, s.S.Accent, 0.3f), 0.55f, -1);
    Sphere(s, big, 0.17f, Mix(s.S.Accent, s.S.Horizon, 0.3f), s.S.Light);
    Band(s, big, {0.32f, 0.06f}, -0.25f, 0.012f, Mix(s.S.Light, s.S.Accent, 0.3f), 0.7f, 1);
    Band(s, big, {0.27f, 0.05f}, -0.25f, 0.004f, s.S.Light, 0.5f, 1);
    Sphere(s, small, 0.05f, Mix(s.S.Middle, s.S.Light, 0.4f), s.S.Light);
    for (int row = 0; row < 6; ++row) {
        // Runs from 0 for the farthest ridge to 1 for the nearest and drives the colour, height
        // and shape together, so that one number produces the fading.
        const float k = static_cast<float>(row) / 5;
        const Colour tint = Mix(Mix(s.S.Horizon, s.S.Middle, 0.4f), Dark(s.S.Zenith, 0.5f), k);
        Ridge(s.C, {0.56f + 0.085f * static_cast<float>(row), 0.1f + 0.06f * k, 1.4f - 0.5f * k, 5, 0.75f - 0.5f * k, tint, tint, 0, 0.7f - 0.4f * k, 0,
                    s.Seed(2 + static_cast<std::uint32_t>(row))}, s.L);
        // Mist follows the ridges except the last, which stays clear as the foreground.
        if (row < 5) Mist(s.C, 0.57f + 0.085f * static_cast<float>(row), 0.018f, Mix(s.S.Horizon, s.S.Light, 0.3f), 0.45f - 0.06f * k, s.Seed(10 + static_cast<std::uint32_t>(row)));
    }
    Shafts(s.C, s.L, 0.1f, 0.6f);
    Standard(s, 0.9f);
}

// Afterglow: a sailboat heads home across the sea as the sun goes down.
void Sailboat(Scene& s) {
    const float horizon = 0.6f;
    s.L.At = {0.7f, horizon - 0.01f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0.06f, 0.22f, 0.9f}, s.L);
    Clouds(s.C, {0.05f, 0.52f, 0.5f, 1.1f, 4.5f, Mix(s.S.Zenith, s.S.Middle, 0.6f), Mix(s.S.Light, s.S.Accent, 0.35f), 0.9f, s.Seed(1)}, s.L);
    // The sun sinks into the sea: nothing of it below the horizon.
    s.C.Layer({0, horizon, s.W(), 1}, [&](V2, Colour& c) {
        c = s.S.Horizon;
        return 1.0f;
    });
    Water(s.C, {horizon, 0.004f, Dark(s.S.Zenith, 0.7f), 0.4f, 1.0f, s.Seed(2)}, s.L);
    const V2 boat{1.25f, horizon + 0.03f};
    const Colour dark = Dark(s.S.Zenith, 0.35f);
    Shape(s.C, {boat.x - 0.15f, boat.y - 0.3f, boat.x + 0.15f, boat.y + 0.03f}, [&](V2 p) {
        // Hull, two sails and the mast are joined in one dark silhouette against the sun. The
        // narrow gap between the sails is closed by the mast, half of whose width lies on either
        // side of the centre.
        float d = Poly(p, std::array<V2, 4>{V2{boat.x - 0.12f, boat.y - 0.015f}, V2{boat.x + 0.13f, boat.y - 0.02f}, V2{boat.x + 0.08f, boat.y + 0.015f},
                                           V2{boat.x - 0.09f, boat.y + 0.015f}});
        d = std::min(d, Poly(p, std::array<V2, 3>{V2{boat.x - 0.1f, boat.y - 0.03f}, V2{boat.x - 0.005f, boat.y - 0.03f}, V2{boat.x - 0.005f, boat.y - 0.26f}}));
        d = std::min(d, Poly(p, std::array<V2, 3>{V2{boat.x + 0.01f, boat.y - 0.03f}, V2{boat.x + 0.1f, boat.y - 0.03f}, V2{boat.x + 0.01f, boat.y - 0.2f}}));
        d = std::min(d, BoxDistance(p, {boat.x, boat.y - 0.14f}, {0.002f, 0.13f}));
        return d;
    }, [&](V2) { return dark; }, s.L, 0.004f, 0.9f);
    Birds(s, {0.35f, 0.28f}, 6, 0.01f, dark);
    Shafts(s.C, s.L, 0.15f, 0.8f);
    Standard(s, 1.0f);
}

// Homecoming: a small house on the hill with its windows lit at dusk, the path up to its door.
void House(Scene& s) {
    s.L.At = {0.45f, 0.6f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.66f, 0, 0.35f, 0.6f}, s.L);
    Stars(s.C, 90, 0.35f, s.Seed(1), 0.6f);
    Clouds(s.C, {0.1f, 0.45f, 0.4f, 1.2f, 5, Mix(s.S.Zenith, s.S.Middle, 0.5f), Mix(s.S.Light, s.S.Horizon, 0.5f), 0.7f, s.Seed(2)}, s.L);
    Ridge(s.C, {0.64f, 0.08f, 1.2f, 5, 0.3f, Dark(s.S.Middle, 0.7f), s.S.Horizon, 0.4f, 0.5f, 0, s.Seed(3)}, s.L);
    const Colour land = Dark(s.S.Zenith, 0.5f);
    RidgeSpec hill{0.8f, 0.14f, 0.5f, 4, 0.0f, land, s.S.Middle, 0, 0.6f, 0, s.Seed(4)};
    // Ground height under the house, read from the hill before it is painted. The house reaches a
    // little below this line, so the hill covers its foot.
    const float hx = 1.15f, ground = Crest(hill, hx);
    // The tree stands elsewhere on the slope, so it asks for the crest at its own x and does not
    // share the house's ground.
    Tree(s, {hx + 0.26f, Crest(hill, hx + 0.26f) + 0.01f}, 0.12f, Dark(land, 0.75f), s.Seed(5));
    // Smoke from the chimney.
    s.C.Layer({hx + 0.03f, ground - 0.52f, hx + 0.4f, ground - 0.2f}, [&](V2 p, Colour& c) {
        // t rises from 0 at the chimney to 1 at the upper end of the smoke. It begins just below
        // the chimney's top and the house is painted afterwards, so the start is hidden in the
        // chimney.
        const float t = (ground - 0.22f - p.y) / 0.3f;
        // The 0.0675 is the chimney's offset of 0.045 times the house scale of 1.5; change them
        // together. The drift grows with the square of t, as if the wind caught the smoke higher
        // up.
        const float x = hx + 0.0675f + t * t * 0.12f + 0.01f * Noise(t * 6, 0, s.Seed(6));
        const float d = std::abs(p.x - x) / (0.008f + 0.03f * t);
        c = Mix(s.S.Middle, s.S.Light, 0.3f);
        return std::exp(-d * d) * 0.35f * (1 - t) * Smooth(0.0f, 0.1f, t) * (0.6f + 0.4f * Fbm(p.x * 30, p.y * 30, 3, s.Seed(7)));
    }, false);
    const float k = 1.5f;  // the house's scale
    Shape(s.C, {hx - 0.12f * k, ground - 0.2f * k, hx + 0.12f * k, ground + 0.02f}, [&](V2 p) {
        float d = BoxDistance(p, {hx, ground - 0.04f * k}, {0.075f * k, 0.045f * k});
        d = std::min(d, Poly(p, std::array<V2, 3>{V2{hx - 0.095f * k, ground - 0.08f * k}, V2{hx + 0.095f * k, ground - 0.08f * k}, V2{hx, ground - 0.15f * k}}));
        d = std::min(d, BoxDistance(p, {hx + 0.045f * k, ground - 0.13f * k}, {0.01f * k, 0.025f * k}));
        return d;
    }, [&](V2 p) {
        // Two lit openings, a square window on the left and a taller door on the right. The bars
        // divide the window through its middle, and a pixel on a bar takes the wall colour.
        const bool window = BoxDistance(p, {hx - 0.035f * k, ground - 0.045f * k}, {0.016f * k, 0.016f * k}) < 0 ||
                            BoxDistance(p, {hx + 0.03f * k, ground - 0.025f * k}, {0.011f * k, 0.025f * k}) < 0;
        const bool bars = std::abs(p.x - (hx - 0.035f * k)) < 0.0015f || std::abs(p.y - (ground - 0.045f * k)) < 0.0015f;
        return window && !bars ? Mix(s.S.Light, {1, 0.95f, 0.8f}, 0.4f) : Dark(land, 0.8f);
    }, s.L, 0.004f, 0.7f);
    Glow(s.C, {hx - 0.035f * k, ground - 0.045f * k}, 0.04f, s.S.Light, 0.6f);
    Glow(s.C, {hx, ground - 0.04f * k}, 0.22f, s.S.Accent, 0.15f);
    // The path winds down the hill towards us.
    s.C.Layer({0, ground - 0.01f, s.W(), 1}, [&](V2 p, Colour& c) {
        const float t = (p.y - ground) / (1 - ground);
        const float centre = hx + std::sin(t * 3.5f) * 0.12f * t - t * 0.35f;
        const float d = std::abs(p.x - centre) - (0.004f + 0.09f * t);
        c = Mix(land, s.S.Horizon, 0.25f);
        return Cover(d, s.Px(), 0.006f) * (p.y > Crest(hill, p.x) ? 1.0f : 0.0f);
    });
    Ridge(s.C, {1.0f, 0.08f, 1.4f, 4, 0.2f, Dark(land, 0.6f), s.S.Middle, 0, 0.4f, 0, s.Seed(8)}, s.L);
    // A fence along the hill.
    Shape(s.C, {0.1f, 0.6f, 0.95f, 0.95f}, [&](V2 p) {
        // The fence follows the crest at each x, so the rail rises and falls with the hill.
        const float y = Crest(hill, p.x);
        float d = std::abs(p.y - (y - 0.025f)) - 0.002f;
        // A post every 0.06, centred in its cell; the added 10 keeps the argument positive. The
        // following lines limit it to the 0.04 above the ground and trim the whole fence to x
        // between 0.15 and 0.9.
        const float post = std::abs(std::fmod(p.x + 10, 0.06f) - 0.03f) - 0.003f;
        d = std::min(d, std::max(post, std::max(y - 0.04f - p.y, p.y - y)));
        return std::max(d, std::max(0.15f - p.x, p.x - 0.9f));
    }, [&](V2) { return Dark(land, 0.7f); }, s.L, 0.002f, 0.6f);
    Ridge(s.C, hill, s.L);
    Specks(s.C, {40, {0, 0.55f, s.W(), 1}, 0.002f, 1, {1, 0.9f, 0.5f}, 0.6f, false, s.Seed(9)});
    Standard(s, 0.9f, 0.4f);
}

// A paper cut-out: a shape with a shadow behind it and a fibre texture, as in a toy theatre.
template <class Sdf>
void Cutout(Scene& s, const Box& box, Sdf sdf, const Colour& paper, float lift) {
    // The shadow is the same outline moved right by half the lift and down by all of it, painted
    // before the paper so that only the overhanging part shows. A larger lift also makes it
    // softer, and the box is extended to hold it.
    s.C.Layer({box.X0, box.Y0, box.X1 + lift, box.Y1 + lift * 1.5f}, [&](V2 p, Colour& c) {
        c = {0, 0, 0};
        return Cover(sdf(V2{p.x - lift * 0.5f, p.y - lift}), s.Px(), lift * 1.5f) * 0.45f;
    }, false);
    Shape(s.C, box, sdf, [&](V2 p) { return Scaled(paper, 1 + 0.05f * Fbm(p.x * 40, p.y * 40, 3, s.Seed(600))); }, s.L, lift * 0.8f, 0.35f);
}

// Paper Moon: a toy theatre of paper clouds and a crescent moon hung on strings.
void PaperMoonScene(Scene& s) {
    s.L.At = {0.5f, -0.2f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.7f, 0.5f}, s.L);
    // Painted stars on the backdrop.
    Stars(s.C, 120, 0.7f, s.Seed(1), 0.6f);
    const auto cloud = [&](V2 c, float w) {
        // The returned function must copy c and w, since they are parameters of the outer lambda
        // and are gone once it has returned; capturing them by reference would leave it reading
        // dead variables.
        return [=](V2 p) {
            float d = 1;
            const float puffs[7][3] = {{-0.75f, 0.0f, 0.22f}, {-0.45f, -0.12f, 0.3f}, {-0.1f, -0.22f, 0.36f}, {0.28f, -0.14f, 0.3f},
                                       {0.6f, -0.02f, 0.24f}, {0.85f, 0.05f, 0.16f}, {0.0f, 0.05f, 0.3f}};
            // Each puff holds an offset in x and y and a radius, in units of the cloud's width.
            // The union is then cut off 0.12 widths below the centre, which gives the flat base of
            // a stage cloud.
            for (const auto& f : puffs) d = std::min(d, Circle(p, {c.x + f[0] * w, c.y + f[1] * w}, f[2] * w));
            return std::max(d, p.y - c.y - w * 0.12f);
        };
    };
    const Colour paper = Mix(s.S.Accent, {0.97f, 0.95f, 0.9f}, 0.75f);
    Cutout(s, {0.0f, 0.3f, 0.75f, 0.75f}, cloud({0.32f, 0.6f}, 0.3f), Mix(paper, s.S.Middle, 0.35f), 0.01f);
    Cutout(s, {1.1f, 0.2f, s.W(), 0.65f}, cloud({1.48f, 0.47f}, 0.26f), Mix(paper, s.S.Middle, 0.3f), 0.01f);
    // The moon on its string.
    const V2 moon{0.98f, 0.36f};
    s.C.Layer({moon.x - 0.01f, 0, moon.x + 0.01f, moon.y - 0.15f}, [&](V2 p, Colour& c) {
        c = Mix(paper, s.S.Zenith, 0.3f);
        return Cover(std::abs(p.x - moon.x) - s.Px() * 0.5f, s.Px()) * 0.8f;
    }, false);
    Cutout(s, {moon.x - 0.2f, moon.y - 0.2f, moon.x + 0.2f, moon.y + 0.2f}, [&](V2 p) {
        // A disc with a second disc cut out of it to the upper right. Unlike the moon in the night
        // scene, the dark part is really missing, so the backdrop shows through.
        return std::max(Circle(p, moon, 0.16f), -Circle(p, {moon.x + 0.07f, moon.y - 0.04f}, 0.14f));
    }, Mix(s.S.Light, paper, 0.3f), 0.012f);
    Glow(s.C, {moon.x - 0.06f, moon.y}, 0.2f, s.S.Light, 0.2f);
    // Paper stars on strings.
    for (int i = 0; i < 6; ++i) {
        const V2 c{s.Between(0.15f, s.W() - 0.15f), s.Between(0.12f, 0.3f)};
        // Stars that would hang too close to the moon are left out, so their strings do not cross
        // it. The radius is drawn only after this test.
        if (std::abs(c.x - moon.x) < 0.2f) continue;
        const float r = s.Between(0.02f, 0.035f);
        s.C.Layer({c.x - 0.01f, 0, c.x + 0.01f, c.y}, [&](V2 p, Colour& ink) {
            ink = Mix(paper, s.S.Zenith, 0.3f);
            return Cover(std::abs(p.x - c.x) - s.Px() * 0.5f, s.Px()) * 0.7f;
        }, false);
        Cutout(s, {c.x - r * 1.5f, c.y - r * 1.5f, c.x + r * 1.5f, c.y + r * 1.5f}, [&](V2 p) {
            const V2 d = p - c;
            const float a = std::atan2(d.y, d.x) + kPi / 2, len = Shapes::Length(d);
            // Folds the angle into fifths centred on zero. The cosine is 1 in the middle of a
            // fifth and about 0.81 at its border; its fourth power is about 0.43 there, so the
            // outline swings between the full radius and 0.71 of it, making five points.
            const float k = std::cos(std::fmod(a + 100 * kPi, 2 * kPi / 5) - kPi / 5);
            return len - r * (0.5f + 0.5f * k * k * k * k);
        }, s.S.Accent, 0.006f);
        Glow(s.C, c, r * 1.5f, s.S.Accent, 0.2f);
    }
    // Waves of paper along the stage, layer on layer.
    for (int row = 0; row < 3; ++row) {
        // Each row starts 0.07 lower and is painted over the one before, and a shift of the wave
        // keeps the crests from lining up.
        const float y = 0.8f + 0.07f * static_cast<float>(row);
        const Colour tint = Mix(Mix(s.S.Middle, s.S.Zenith, 0.5f), paper, 0.15f + 0.1f * static_cast<float>(row));
        Cutout(s, {0, y - 0.06f, s.W(), 1}, [&](V2 p) { return y + 0.025f * std::sin(p.x * 9 + static_cast<float>(row) * 2) - p.y; }, Dark(tint, 0.8f + 0.1f * static_cast<float>(row)), 0.01f);
    }
    Specks(s.C, {30, {0, 0, s.W(), 0.8f}, 0.002f, 1, s.S.Light, 0.4f, false, s.Seed(2)});
    Standard(s, 0.7f, 0.5f);
}

// Cogwheel: a clock tower over the rooftops at dusk, wheels turning in the sky behind it.
void ClockTower(Scene& s) {
    const V2 face{0.62f, 0.36f};
    s.L.At = {1.3f, 0.55f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.8f, 0.04f, 0.3f, 0.7f}, s.L);
    Clouds(s.C, {0.05f, 0.55f, 0.45f, 1.2f, 4, Mix(s.S.Zenith, s.S.Middle, 0.5f), Mix(s.S.Light, s.S.Horizon, 0.4f), 0.8f, s.Seed(1)}, s.L);
    // Ghosts of great wheels in the sky.
    const Colour ghost = Mix(s.S.Middle, s.S.Horizon, 0.4f);
    // The wheels are pale, blurred and painted before the roofs and the tower, so they read as
    // shapes in the haze.
    Gear(s, {1.25f, 0.3f}, 0.3f, 20, 0.1f, ghost, 0.01f);
    Gear(s, {1.6f, 0.6f}, 0.18f, 12, 0.2f, ghost, 0.01f);
    const Colour stone = Dark(Mix(s.S.Zenith, s.S.Accent, 0.2f), 0.45f);
    // The far row of houses is paler and lower and the near one darker and larger; both have
    // gables, and the tower is painted in front of them.
    Buildings(s, -0.05f, s.W() + 0.05f, 0.9f, 0.08f, 0.2f, 0.07f, Mix(Dark(s.S.Zenith, 0.8f), s.S.Horizon, 0.35f), s.S.Light, 0.08f, s.Seed(3), 0.002f, true);
    Buildings(s, -0.05f, s.W() + 0.05f, 0.99f, 0.1f, 0.26f, 0.1f, Dark(s.S.Zenith, 0.45f), s.S.Light, 0.15f, s.Seed(2), 0, true);
    Shape(s.C, {face.x - 0.15f, 0.05f, face.x + 0.15f, 1}, [&](V2 p) {
        // Shaft, pointed roof and cornice overlap one another, so the union has no gaps. The shaft
        // runs from 0.27 to 1.03, past the bottom edge.
        float d = BoxDistance(p, {face.x, 0.65f}, {0.1f, 0.38f});
        d = std::min(d, Poly(p, std::array<V2, 3>{V2{face.x - 0.12f, 0.24f}, V2{face.x + 0.12f, 0.24f}, V2{face.x, 0.07f}}));
        d = std::min(d, BoxDistance(p, {face.x, 0.255f}, {0.12f, 0.012f}));
        return d;
    }, [&](V2 p) {
        const float course = std::abs(std::fmod(p.y * 90, 1.0f) - 0.5f) < 0.06f ? 0.85f : 1.0f;
        // Slit windows lit from within down the shaft.
        const bool slit = std::abs(p.x - face.x) < 0.008f && std::fmod(p.y + 10, 0.12f) < 0.045f && p.y > 0.52f;
        // The slits repeat every 0.12 and are 0.045 tall, only below 0.52 so that they keep clear
        // of the dial. Elsewhere the stone brightens from left to right, towards the light.
        return slit ? Mix(s.S.Light, s.S.Accent, 0.3f) : Scaled(stone, course * (0.7f + 0.3f * (p.x - face.x + 0.1f) / 0.2f));
    }, s.L, 0.006f, 0.7f);
    // The face: a lit dial with twelve ticks and two hands.
    s.C.Layer({face.x - 0.1f, face.y - 0.1f, face.x + 0.1f, face.y + 0.1f}, [&](V2 p, Colour& c) {
        const V2 d = p - face;
        const float r = Shapes::Length(d), a = std::atan2(d.y, d.x);
        // Angle to the nearest of twelve equal directions, multiplied by the radius to give a
        // length, so that the ticks have parallel sides. The added 100 pi is a whole number of
        // twelfths and only keeps the argument positive.
        const float tick = std::abs(std::fmod(a + 100 * kPi + kPi / 12, kPi / 6) - kPi / 12) * r;
        c = Mix(s.S.Light, {1, 0.97f, 0.9f}, 0.4f);
        if ((r > 0.06f && r < 0.072f && tick < 0.003f) || std::abs(r - 0.077f) < 0.003f) c = Dark(stone, 0.5f);
        // The hour hand is about 0.039 long and thicker, the minute hand about 0.061 and thinner.
        // Both are drawn after the ticks and so take precedence.
        const float hour = Capsule(p, face, {face.x + 0.03f, face.y - 0.025f}, 0.003f), minute = Capsule(p, face, {face.x - 0.01f, face.y - 0.06f}, 0.002f);
        if (std::min(hour, minute) < 0) c = Dark(stone, 0.4f);
        return Cover(r - 0.08f, s.Px());
    });
    Glow(s.C, face, 0.12f, s.S.Light, 0.3f);
    Birds(s, {1.0f, 0.2f}, 8, 0.009f, Dark(s.S.Zenith, 0.5f));
    Shafts(s.C, s.L, 0.12f, 0.8f);
    Standard(s, 0.9f, 0.4f);
}

// Quartz Garden: a prism splits a beam of white light into colours over a garden of quartz.
void Prism(Scene& s) {
    const V2 c{0.8f, 0.48f};
    // The light is the prism, so the quartz and the ground are lit from the point where the
    // colours spring.
    s.L.At = c;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.1f, 0, 0.3f, 0.5f}, s.L);
    // The beam in from the left, the fan of colours out to the right.
    s.C.Glow(s.C.Whole(), [&](V2 p) {
        Colour out{0, 0, 0};
        if (p.x < c.x) {
            // The white beam rises from the lower left and meets the centre of the prism at c. It
            // has a narrow bright core and a wider faint halo, each a Gaussian around the line.
            const float y = c.y + (c.x - p.x) * 0.25f;
            out = Scaled({1, 1, 1}, 0.9f * std::exp(-std::pow((p.y - y) / 0.006f, 2.0f)) + 0.15f * std::exp(-std::pow((p.y - y) / 0.03f, 2.0f)));
        } else {
            const float a = std::atan2(p.y - c.y, p.x - c.x);
            // Position across the fan, which covers angles from -0.05 to 0.45; with y pointing
            // down, the fan opens slightly downwards.
            const float spread = (a + 0.05f) / 0.5f;  // 0 … 1 across the fan
            if (spread > 0 && spread < 1) {
                // Walks round the colour wheel, where a full turn would be 6. Hue 0, at the upper
                // edge, gives pure red, 2 pure green and 4 pure blue; stopping at 5.2 keeps red
                // from returning at the lower edge.
                const float hue = spread * 5.2f;
                const Colour rainbow{std::clamp(std::abs(hue - 3) - 1, 0.0f, 1.0f), std::clamp(2 - std::abs(hue - 2), 0.0f, 1.0f), std::clamp(2 - std::abs(hue - 4), 0.0f, 1.0f)};
                // Both edges of the fan are faded over its outer 8 percent, and the light weakens
                // with the distance from the prism.
                out = Scaled(rainbow, 0.5f * Smooth(0.0f, 0.08f, spread) * Smooth(1.0f, 0.92f, spread) * std::exp(-(p.x - c.x) * 0.6f));
            }
        }
        return out;
    });
    Shape(s.C, {c.x - 0.15f, c.y - 0.16f, c.x + 0.15f, c.y + 0.12f}, [&](V2 p) {
        return Poly(p, std::array<V2, 3>{V2{c.x - 0.12f, c.y + 0.09f}, V2{c.x + 0.12f, c.y + 0.09f}, V2{c.x, c.y - 0.14f}});
    }, [&](V2 p) { return Mix(Mix(s.S.Middle, s.S.Light, 0.35f), {1, 1, 1}, 0.3f * Smooth(c.y + 0.09f, c.y - 0.14f, p.y)); }, s.L, 0.012f, 1.0f);
    Glow(s.C, c, 0.04f, {1, 1, 1}, 0.7f);
    // The quartz: clusters along the ground, the nearest large.
    Ridge(s.C, {0.9f, 0.05f, 1.0f, 4, 0.2f, Dark(s.S.Zenith, 0.6f), s.S.Middle, 0.1f, 0.5f, 0, s.Seed(1)}, s.L);
    for (int i = 0; i < 14; ++i) {
        const V2 b{s.Between(0.0f, s.W()), s.Between(0.87f, 1.02f)};
        // Clusters farther down the picture are nearer and larger: the factor is 0.28 at y 0.87
        // and 0.88 at 1.02.
        const float h = s.Between(0.1f, 0.3f) * (b.y - 0.8f) * 4;
        // Crystals under the fan of colours take its hue.
        const float under = Smooth(0.85f, 1.1f, b.x) * (1 - Smooth(1.5f, 1.8f, b.x));
        // The greenish tint depends on the cluster's x alone; it sets in from 0.85 and is gone
        // again by 1.8. Three shards then share the foot, the middle one upright and full height,
        // the outer two leaning away at 60 percent.
        const Colour glow = Mix(Mix(s.S.Accent, {1, 1, 1}, 0.4f), Colour{0.6f, 1, 0.7f}, under * 0.5f);
        for (int k = 0; k < 3; ++k)
            Shard(s, {b.x + (static_cast<float>(k) - 1) * h * 0.16f, b.y}, h * (k == 1 ? 1.0f : 0.6f), h * 0.13f, (static_cast<float>(k) - 1) * 0.4f,
                  Mix(s.S.Middle, s.S.Accent, 0.25f), glow);
    }
    Specks(s.C, {70, {0, 0.2f, s.W(), 1}, 0.0016f, 2, {1, 1, 1}, 0.6f, false, s.Seed(2)});
    Standard(s, 1.1f, 0.5f);
}

// Pendulum: a great pendulum swings through a vaulted hall, its path a trail of light.
void PendulumScene(Scene& s) {
    // The pivot lies just above the picture, so the rod enters from the top without a visible
    // mounting.
    const V2 pivot{s.W() / 2, -0.05f};
    const float length = 0.78f, swing = 0.42f, floor = 0.88f;
    s.L.At = {1.3f, 0.2f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.5f, 0.3f}, s.L);
    // The back wall: tall arched windows full of light, dark piers between them.
    const Colour stone = Mix(Dark(s.S.Zenith, 1.2f), s.S.Middle, 0.35f);
    s.C.Layer({0, 0, s.W(), floor}, [&](V2 p, Colour& c) {
        // The wall repeats in bays of 0.3; i is the number of the bay and u the offset from its
        // middle.
        const float bay = 0.3f, i = std::floor(p.x / bay), u = p.x - (i + 0.5f) * bay;
        const float window = std::min(BoxDistance(p, {(i + 0.5f) * bay, 0.52f}, {0.07f, 0.28f}), Circle(p, {(i + 0.5f) * bay, 0.24f}, 0.07f));
        const float bars = std::min(std::abs(u) - 0.003f, std::abs(std::fmod(p.y + 10, 0.09f) - 0.045f) - 0.003f);
        // Glass is 1 in the clear parts of a window, a fifth of that on its bars and 0 on the
        // wall.
        const float glass = Cover(window, s.Px()) * (bars > 0 ? 1.0f : 0.2f);
        const Colour lit = Mix(s.S.Light, s.S.Horizon, 0.4f + 0.4f * p.y);
        c = Mix(Scaled(stone, 0.7f + 0.3f * std::abs(u) / (bay / 2)), lit, glass * (0.5f + 0.5f * Hash(static_cast<std::uint32_t>(i + 100), 1, s.Seed(1))));
        // The glass value is also stored in the canvas's Open entry for this pixel, found by
        // dividing the position by the pixel size. This is done while the wall is painted because
        // Shafts is called directly after it.
        s.C.Open(static_cast<int>(p.x / s.Px()), static_cast<int>(p.y / s.Px())) = glass;
        return 1.0f;
    }, false);
    // The shafts come before the piers, the trail and the pendulum, which therefore stand in front
    // of the light.
    Shafts(s.C, s.L, 0.35f, 1.2f);
    // Near piers framing the hall.
    for (const float x : {0.06f, s.W() - 0.06f})
        Shape(s.C, {x - 0.12f, 0, x + 0.12f, 1}, [&](V2 p) { return BoxDistance(p, {x, 0.5f}, {0.07f, 0.6f}); },
              [&](V2 p) { return Scaled(Dark(s.S.Zenith, 0.6f), 0.8f + 0.2f * (p.x - x + 0.07f) / 0.14f); }, s.L, 0.01f, 0.5f);
    // The trail of the swing, then the rod and the bob at the end of its arc.
    for (int k = 7; k >= 1; --k) {
        // Earlier positions of the bob, from almost upright at 0.067 radians up to 0.37, with the
        // real one at 0.42. Their strength grows from 0.02 to 0.14, so the trail leads towards the
        // bob.
        const float a = swing * (1 - static_cast<float>(k) * 0.12f);
        const V2 bob{pivot.x + std::sin(a) * length, pivot.y + std::cos(a) * length};
        s.C.Layer({bob.x - 0.08f, bob.y - 0.08f, bob.x + 0.08f, bob.y + 0.08f}, [&](V2 p, Colour& c) {
            c = Mix(s.S.Accent, s.S.Light, 0.4f);
            return Cover(Circle(p, bob, 0.07f), s.Px(), 0.012f) * 0.16f * (1 - static_cast<float>(k) / 8);
        }, false);
    }
    Band(s, pivot, {length, length}, 0, 0.0015f, s.S.Light, 0.3f, 1);
    // The same formula as for the trail, with the full swing. Sine goes with x and cosine with y
    // because the angle is measured from straight down.
    const V2 bob{pivot.x + std::sin(swing) * length, pivot.y + std::cos(swing) * length};
    Shape(s.C, {std::min(pivot.x, bob.x) - 0.1f, 0, std::max(pivot.x, bob.x) + 0.1f, bob.y + 0.1f}, [&](V2 p) {
        return std::min(Capsule(p, pivot, bob, 0.004f), Circle(p, bob, 0.07f));
    }, [&](V2 p) {
        const V2 d = (p - bob) * (1 / 0.07f);
        // The rings are counted in bob radii and the shading in the line below runs from lower
        // left to upper right, which makes the flat disc look like polished metal.
        const float rings = 0.9f + 0.1f * std::sin(Shapes::Length(d) * 40);
        return Scaled(Mix(Dark(s.S.Accent, 0.45f), s.S.Light, std::clamp(0.5f + 0.5f * (d.x * 0.6f - d.y * 0.8f), 0.0f, 1.0f) * 0.7f), rings);
    }, s.L, 0.01f, 0.9f);
    Band(s, bob, {0.048f, 0.048f}, 0, 0.003f, Mix(s.S.Light, {1, 1, 1}, 0.4f), 0.6f, 0);
    Water(s.C, {floor, 0.0008f, Dark(s.S.Zenith, 0.9f), 0.45f, 0.25f, s.Seed(2)}, s.L);
    Specks(s.C, {90, {0.3f, 0.05f, s.W() - 0.2f, 0.85f}, 0.0016f, 1.5f, s.S.Light, 0.6f, false, s.Seed(3)});
    Standard(s, 1.0f, 0.45f);
}

// Tesseract: a hypercube of light turns over a neon grid towards a striped sun.
void TesseractScene(Scene& s) {
    const float horizon = 0.62f;
    const V2 sun{s.W() / 2, 0.46f};
    s.L.At = sun;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, horizon, 0, 0.3f, 0.6f}, s.L);
    Stars(s.C, 200, 0.5f, s.Seed(1), 0.7f);
    s.C.Layer({sun.x - 0.25f, sun.y - 0.25f, sun.x + 0.25f, horizon}, [&](V2 p, Colour& c) {
        // Runs from 0 at the top of the sun to 1 at its bottom.
        const float t = (p.y - (sun.y - 0.22f)) / 0.44f;
        // Above 0.45 the sun is solid. Below, a triangle wave is reduced by a growing amount and
        // the disc is cut away wherever the result is not positive, so the gaps widen downwards:
        // at 0.9 the reduction is 0.675, about two thirds of a stripe.
        const float stripes = t > 0.45f ? std::abs(std::fmod(t * 14, 1.0f) - 0.5f) * 2 - (t - 0.45f) * 1.5f : 1.0f;
        c = Mix(Mix(s.S.Light, {1, 0.95f, 0.6f}, 0.5f), s.S.Accent, Smooth(0.0f, 1.0f, t));
        return Cover(Circle(p, sun, 0.22f), s.Px()) * (stripes > 0 ? 1.0f : 0.0f);
    });
    Glow(s.C, sun, 0.3f, s.S.Accent, 0.3f);
    // Wireframe mountains, then the grid floor.
    s.C.Layer({0, horizon - 0.15f, s.W(), horizon}, [&](V2 p, Colour& c) {
        const float top = horizon - 0.12f * std::abs(Noise(p.x * 3, 0.5f, s.Seed(2))) - 0.05f * std::abs(Noise(p.x * 9, 0.2f, s.Seed(3)));
        // Contour lines that follow the mountain's outline, since the height is measured from the
        // crest above the point. The offset of 100 keeps the argument positive.
        const float wire = std::abs(std::fmod((p.y - top) * 60 + 100, 1.0f) - 0.5f);
        c = Mix(Dark(s.S.Zenith, 0.8f), s.S.Accent, (1 - Smooth(0.0f, 0.12f, wire)) * 0.4f + std::exp(-(p.y - top) / 0.003f) * 0.8f);
        return Cover(top - p.y, s.Px());
    });
    Water(s.C, {horizon, 0.0015f, Dark(s.S.Zenith, 0.5f), 0.3f, 0.0f, s.Seed(4)}, s.L);
    s.C.Layer({0, horizon, s.W(), 1}, [&](V2 p, Colour& c) {
        const float depth = (p.y - horizon) / (1 - horizon);
        // The same perspective as in the floor of the target rings, capped at 100 here. The offset
        // of 1000.5 below is enough for it, since the argument stays within about 225 of zero.
        const float z = 1 / std::max(0.01f, depth);
        const float gx = std::abs(std::fmod((p.x - sun.x) * z * 2.5f + 1000.5f, 1.0f) - 0.5f), gz = std::abs(std::fmod(z * 1.2f, 1.0f) - 0.5f);
        const float line = std::max(1 - Smooth(0.0f, 0.025f * z * 0.5f + 0.01f, gx), 1 - Smooth(0.0f, 0.02f * z * 0.6f + 0.01f, gz));
        c = Mix(s.S.Accent, {1, 1, 1}, 0.2f);
        return line * Smooth(0.0f, 0.15f, depth) * 0.85f;
    });
    // The tesseract: a cube within a cube, corners joined, turned in four dimensions and projected.
    const V2 centre{s.W() / 2 + 0.42f, 0.4f};
    std::vector<std::array<float, 4>> corners;
    // The bits of the number choose the signs of the four coordinates, so the sixteen numbers give
    // the sixteen corners. Number 5 has bits 0 and 2 set and becomes (1, -1, 1, -1).
    for (int i = 0; i < 16; ++i) corners.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, i & 8 ? 1.0f : -1.0f});
    std::vector<V2> points;
    const float xw = 0.6f, xz = 0.5f, yz = 0.35f;
    for (auto v : corners) {
        // Three turns one after another, in the planes xw, xz and yz, each working on the result
        // of the one before, so their order matters. The first brings the fourth coordinate into
        // view.
        float x = v[0] * std::cos(xw) - v[3] * std::sin(xw), w = v[0] * std::sin(xw) + v[3] * std::cos(xw);
        float y = v[1], z = v[2];
        const float x2 = x * std::cos(xz) - z * std::sin(xz), z2 = x * std::sin(xz) + z * std::cos(xz);
        const float y2 = y * std::cos(yz) - z2 * std::sin(yz), z3 = y * std::sin(yz) + z2 * std::cos(yz);
        // Perspective is applied twice, from four dimensions to three and from three to two.
        // Turning leaves a corner's distance from the origin at 2, so w and z3 cannot exceed 2 and
        // neither divisor reaches zero. Corners with a large w come out bigger, which creates the
        // outer and the inner cube.
        const float k = 1 / (3 - w) * 1 / (4 - z3) * 2.2f;
        points.push_back({centre.x + x2 * k * 0.42f, centre.y + y2 * k * 0.42f});
    }
    std::vector<std::pair<int, int>> edges;
    // Two corners are joined when their numbers differ in a single bit. Starting only from the end
    // where the bit is clear lists an edge once, 32 in all; corner 5, for instance, leads to 7 and
    // 13. The points must stay in the order of the corners for these numbers to fit.
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 4; ++b)
            if (!(i & (1 << b))) edges.push_back({i, i | (1 << b)});
    s.C.Glow({centre.x - 0.45f, centre.y - 0.45f, centre.x + 0.45f, centre.y + 0.45f}, [&](V2 p) {
        float d = 1;
        // Only the nearest edge counts, so crossings do not become brighter than the lines
        // themselves. The corner lights are added separately afterwards.
        for (const auto& [a, b] : edges) d = std::min(d, Shapes::Segment(p, points[static_cast<std::size_t>(a)], points[static_cast<std::size_t>(b)]));
        return Add(Scaled(Mix(s.S.Accent, {1, 1, 1}, 0.5f), std::exp(-std::pow(d / (s.Px() * 1.3f), 2.0f))), Scaled(s.S.Accent, 0.35f * std::exp(-d / 0.012f)));
    });
    for (const V2& p : points) Glow(s.C, p, 0.004f, {1, 1, 1}, 0.8f);
    Standard(s, 1.1f, 0.45f);
}

// Mainspring: an orrery of brass rings turns round a burning core among the wheels.
void Orrery(Scene& s) {
    const V2 core{s.W() / 2 + 0.1f, 0.5f};
    s.L.At = core;
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.1f, 0, 0.4f, 0.7f}, s.L);
    const Colour brass = Mix(s.S.Light, s.S.Zenith, 0.35f);
    Gear(s, {0.25f, 0.8f}, 0.35f, 18, 0.1f, Dark(brass, 0.35f), 0.01f);
    Gear(s, {1.62f, 0.2f}, 0.3f, 16, 0.2f, Dark(brass, 0.35f), 0.01f);
    Gear(s, {1.55f, 0.92f}, 0.2f, 12, 0.0f, Dark(brass, 0.3f), 0.008f);
    // Tilt and radius belong together by index and are used by the rings and the planets alike.
    const float tilts[4] = {-0.35f, 0.2f, -0.1f, 0.5f};
    const float radii[4] = {0.14f, 0.22f, 0.31f, 0.4f};
    // The far halves, a little darker, are painted before the core and the near halves after it,
    // so the rings appear to run round the sphere.
    for (int k = 3; k >= 0; --k) Band(s, core, {radii[k], radii[k] * 0.32f}, tilts[k], 0.004f, Dark(brass, 0.8f), 0.9f, -1);
    Sphere(s, core, 0.07f, Mix(s.S.Light, {1, 1, 1}, 0.4f), s.S.Light);
    Glow(s.C, core, 0.09f, s.S.Light, 1.2f);
    Glow(s.C, core, 0.35f, s.S.Accent, 0.2f);
    for (int k = 0; k < 4; ++k) {
        Band(s, core, {radii[k], radii[k] * 0.32f}, tilts[k], 0.004f, brass, 1.0f, 1);
        const float a = 0.6f + static_cast<float>(k) * 1.7f;
        // The planet is placed on an ellipse with the same radius, the same flattening of 0.32 and
        // the same tilt as its ring; change all three in both places or it leaves its track. The
        // angle step of 1.7 spreads the four around the core.
        const V2 planet = Rotate({core.x + std::cos(a) * radii[k], core.y + std::sin(a) * radii[k] * 0.32f}, core, tilts[k]);
        Sphere(s, planet, 0.014f + 0.006f * static_cast<float>(k), Mix(s.S.Accent, brass, 0.5f), s.S.Light);
    }
    Specks(s.C, {120, {core.x - 0.7f, 0, core.x + 0.7f, 1}, 0.0016f, 2, s.S.Light, 0.8f, false, s.Seed(1)});
    Shafts(s.C, s.L, 0.1f, 0.8f);
    Standard(s, 1.1f, 0.5f);
}

// The Beginner chapter: a meadow of flowers rolling towards morning hills.
void Meadow(Scene& s) {
    s.L.At = {1.3f, 0.4f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 0.62f, 0.04f, 0.15f, 0.45f}, s.L);
    Clouds(s.C, {0.1f, 0.5f, 0.45f, 1.3f, 3, Mix(s.S.Middle, s.S.Zenith, 0.3f), {1, 1, 1}, 0.85f, s.Seed(1)}, s.L);
    const Colour green{0.35f, 0.55f, 0.3f};
    Ridge(s.C, {0.62f, 0.08f, 1.4f, 5, 0.4f, Mix(green, s.S.Middle, 0.5f), s.S.Horizon, 0.35f, 0.6f, 0, s.Seed(2)}, s.L);
    Ridge(s.C, {0.74f, 0.08f, 1.0f, 4, 0.0f, Dark(green, 0.8f), s.S.Middle, 0.1f, 0.8f, 0, s.Seed(3)}, s.L);
    // The near field covers the foot of the hills with a gently uneven edge near 0.84. The flowers
    // start at 0.85, so they lie on it.
    s.C.Layer({0, 0.78f, s.W(), 1}, [&](V2 p, Colour& c) {
        const float top = 0.84f + 0.03f * Fbm(p.x, 0.5f, 3, s.Seed(4));
        c = Scaled(green, 0.65f + 0.1f * Fbm(p.x * 20, p.y * 60, 3, s.Seed(5)));
        return Cover(top - p.y, s.Px());
    });
    for (int i = 0; i < 500; ++i) {
        const float depth = s.Unit();
        // The squared depth crowds the flowers near the far edge of the field, and their size
        // grows with the same square, from 0.001 to 0.006.
        const V2 at{s.Between(0, s.W()), 0.85f + depth * depth * 0.15f};
        const Colour petal = i % 3 == 0 ? s.S.Light : i % 3 == 1 ? s.S.Accent : Colour{1, 1, 1};
        Glow(s.C, at, 0.001f + 0.005f * depth * depth, petal, 0.8f);
    }
    Grass(s, 1.0f, 0.08f, Dark(green, 0.45f), s.Seed(6), 380);
    Shafts(s.C, s.L, 0.15f, 0.8f);
    Standard(s, 0.7f, 0.3f);
}

// The loading backgrounds: quiet haze and out-of-focus lights, calm under the tips.
void Haze(Scene& s) {
    // The position is a share of the width, so the light stays in the right part of the picture
    // whatever its aspect.
    s.L.At = {s.W() * 0.7f, 0.35f};
    Sky(s.C, {s.S.Zenith, s.S.Middle, s.S.Horizon, 1.0f, 0, 0.6f, 0.35f}, s.L);
    Clouds(s.C, {0.0f, 1.0f, 0.45f, 0.8f, 1.8f, Dark(s.S.Middle, 0.8f), Mix(s.S.Horizon, s.S.Light, 0.3f), 0.45f, s.Seed(1)}, s.L);
    Ridge(s.C, {0.85f, 0.08f, 0.8f, 4, 0.2f, Dark(s.S.Zenith, 0.8f), s.S.Middle, 0.3f, 0.3f, 0.01f, s.Seed(2)}, s.L);
    Specks(s.C, {36, {0, 0, s.W(), 1}, 0.03f, 1.5f, s.S.Accent, 0.06f, true, s.Seed(3)});
    Specks(s.C, {60, {0, 0, s.W(), 1}, 0.002f, 1, s.S.Light, 0.35f, false, s.Seed(4)});
    Standard(s, 0.6f, 0.45f);
}

// Table from the name in a spec to its painter. It is built on the first call and lives until the
// program ends, so iterators and references into it stay valid. A new scene has to be entered here
// to be reachable, and the map keeps the names in alphabetical order.
const std::map<std::string, std::function<void(Scene&)>>& Scenes() {
    static const std::map<std::string, std::function<void(Scene&)>> scenes = {
        {"boats", Boats}, {"bridge", Bridge}, {"butterfly", Butterfly}, {"carousel", CarouselScene}, {"kites", Kites},
        {"lanterns", Lanterns}, {"lighthouse", Lighthouse}, {"reef", Reef}, {"rings", Rings}, {"sunrise", Sunrise},
        {"skyline", Skyline}, {"crystals", Crystals}, {"tower", Tower}, {"ember", Ember}, {"beacons", Beacons}, {"gears", Gears},
        {"meteors", Meteors}, {"kaleido", Kaleidoscope}, {"whale", SkyWhale}, {"moon", Moon}, {"twingears", TwinGears}, {"arches", Arches},
        {"owl", Owl}, {"planets", Planets}, {"sailboat", Sailboat}, {"house", House}, {"papermoon", PaperMoonScene}, {"clocktower", ClockTower},
        {"prism", Prism}, {"pendulum", PendulumScene}, {"tesseract", TesseractScene}, {"orrery", Orrery}, {"meadow", Meadow}, {"haze", Haze},
    };
    return scenes;
}

}  // namespace

// Paints one picture. An unknown scene name throws a runtime_error before a canvas is created, so
// the caller gets no half-made picture. The sizes are passed on unchecked, and the painter's seeds
// derive from the spec's seed.
Picture Cover(int width, int height, const CoverSpec& spec) {
    const auto scene = Scenes().find(spec.Scene);
    if (scene == Scenes().end()) throw std::runtime_error("no scene \"" + spec.Scene + "\" to paint");
    Canvas canvas(width, height);
    // The Scene refers to the canvas and the spec, so it must be created after the canvas and not
    // be kept beyond this call.
    Scene s(canvas, spec);
    scene->second(s);
    return canvas.ToPicture();
}

// Names accepted by Cover, copied from the table once on first use. The list follows the map's
// alphabetical order, and the returned reference stays valid for the rest of the program.
const std::vector<std::string>& CoverScenes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [name, paint] : Scenes()) list.push_back(name);
        return list;
    }();
    return names;
}

}  // namespace ContentBuilder
