/*
 * Paints a picture procedurally into one canvas of float colours, using hash-based gradient noise
 * so that the same seeds give the same picture. The painting functions change that canvas in
 * place, so calls go from back to front: sky, clouds and ridges first, then water, which mirrors
 * what is already painted. Solid layers also lower a per-pixel openness value, which the light
 * shafts later read to find gaps in the scenery. Bloom and the finishing grade work on the colours
 * painted so far and belong at the end. Colours may exceed 1 until the canvas is turned into a
 * picture.
 */
#include "Paint.h"

#include <numbers>

namespace ContentBuilder::Paint {

namespace {

// Every step is invertible (xor-shifts and odd multipliers), so different inputs never collide.
// Zero maps to zero.
std::uint32_t Scramble(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Scrambling y before combining it with x keeps the two coordinates from being interchangeable.
// Negative coordinates wrap to large unsigned values, which is well defined.
std::uint32_t Lattice(int x, int y, std::uint32_t seed) {
    return Scramble(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ Scramble(static_cast<std::uint32_t>(y) + seed * 0x85EBCA6Bu));
}

// Sixteen unit gradients around the circle.
struct Gradients {
    float X[16], Y[16];
    Gradients() {
        // The directions are 22.5 degrees apart: index 2 points along the diagonal and index 4
        // along +y.
        for (int i = 0; i < 16; ++i) {
            X[i] = std::cos(static_cast<float>(i) * std::numbers::pi_v<float> / 8);
            Y[i] = std::sin(static_cast<float>(i) * std::numbers::pi_v<float> / 8);
        }
    }
};
// Filled during start-up, so Noise must not be called from the initialiser of a static object in
// another source file, which may run earlier.
const Gradients kGradients;

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero first and second derivatives at both ends, so no
// crease shows where noise cells meet.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216.
// Converting all 32 bits could round up to 1.
float Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) { return static_cast<float>(Lattice(static_cast<int>(x), static_cast<int>(y), seed) >> 8) / 16777216.0f; }

float Noise(float x, float y, std::uint32_t seed) {
    // Floor rather than truncation keeps cells even across zero: -0.25 lies in cell -1 at offset
    // 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float dx = x - fx, dy = y - fy;
    const auto dot = [&](int i, int j, float ox, float oy) {
        const std::uint32_t g = Lattice(ix + i, iy + j, seed) & 15u;
        return kGradients.X[g] * ox + kGradients.Y[g] * oy;
    };
    const float u = Fade(dx), v = Fade(dy);
    const float a = dot(0, 0, dx, dy), b = dot(1, 0, dx - 1, dy), c = dot(0, 1, dx, dy - 1), d = dot(1, 1, dx - 1, dy - 1);
    // Bilinear blend of the four corner values, multiplied out. At a cell's centre each corner
    // contributes at most about 0.707, so the factor 1.41 brings the peak to about 1.
    return 1.41f * (a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v);
}

// Dividing by the summed amplitudes keeps the range of a single Noise call whatever the octave
// count: three octaves at gain 0.5 are divided by 1.75. At least one octave is needed, or this
// divides zero by zero.
float Fbm(float x, float y, int octaves, std::uint32_t seed, float gain) {
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(o) * 101u);
        total += amplitude;
        amplitude *= gain;
        // Turn each octave a little so the lattice never lines up.
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        // The turn also doubles the frequency, as (1.6, 1.2) has length 2. The offset moves the
        // origin off the lattice; without it every octave would be zero there.
        x = nx + 3.1f;
        y = ny + 1.7f;
    }
    return sum / total;
}

float Ridged(float x, float y, int octaves, std::uint32_t seed) {
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Crests lie where the noise crosses zero. Squaring narrows them: noise 0 gives 1, while
        // noise 0.5 gives only 0.25.
        const float n = 1 - std::abs(Noise(x, y, seed + static_cast<std::uint32_t>(o) * 131u));
        sum += amplitude * n * n;
        total += amplitude;
        amplitude *= 0.5f;
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        x = nx + 5.3f;
        y = ny + 2.9f;
    }
    return sum / total;
}

// The openness buffer takes its size from the colour buffer, so colour_ must stay declared before
// open_. Openness starts at 1, meaning nothing blocks the light yet.
Canvas::Canvas(int width, int height)
    : Width(width),
      Height(height),
      Aspect(static_cast<float>(width) / static_cast<float>(height)),
      Pixel(1.0f / static_cast<float>(height)),
      colour_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Colour{0, 0, 0}),
      open_(colour_.size(), 1.0f) {}

Colour Canvas::Sample(float x, float y) const {
    // Pixel centres sit at half-pixel positions, hence the 0.5: on a canvas 100 high, x = 0.005
    // lands exactly on column 0. Points outside take the nearest edge colour.
    const float fx = std::clamp(x / Pixel - 0.5f, 0.0f, static_cast<float>(Width - 1)), fy = std::clamp(y / Pixel - 0.5f, 0.0f, static_cast<float>(Height - 1));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, Width - 1), y1 = std::min(y0 + 1, Height - 1);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
}

Picture Canvas::ToPicture() const {
    Picture picture(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            float* p = picture.At(x, y);
            const Colour& c = At(x, y);
            // Values above 1 survive on the canvas until here, so bloom and the highlight roll-off
            // can still use them.
            for (int k = 0; k < 3; ++k) p[k] = std::clamp(c[static_cast<std::size_t>(k)], 0.0f, 1.0f);
            p[3] = 1;
        }
    return picture;
}

void Glow(Canvas& canvas, V2 at, float radius, const Colour& tint, float strength) {
    // At four radii the slower term is down to about 0.0015 of the strength, so the edge of the
    // box doesn't show.
    const float reach = radius * 4;
    canvas.Glow({at.x - reach, at.y - reach, at.x + reach, at.y + reach}, [&](V2 p) {
        const float d = Shapes::Length(p - at) / radius;
        const float k = strength * (std::exp(-d * d) + 0.18f * std::exp(-d * 1.2f));
        return Scaled(tint, k);
    });
}

// Overwrites each pixel instead of blending and leaves the openness alone, so it has to come
// before the rest of the scene.
void Sky(Canvas& canvas, const SkySpec& spec, const Light& light) {
    canvas.Each(canvas.Whole(), [&](V2 p, Colour& c, int, int) {
        // The middle colour is reached 55% of the way down to HorizonY: for 0.7 that is y = 0.385.
        // Below HorizonY the horizon colour continues.
        const float t = std::clamp(p.y / spec.HorizonY, 0.0f, 1.0f);
        c = t < 0.55f ? Mix(spec.Zenith, spec.Middle, Smooth(0.0f, 0.55f, t)) : Mix(spec.Middle, spec.Horizon, Smooth(0.55f, 1.0f, t));
        const float d = Shapes::Length(p - light.At);
        // A wide exponential plus a tight Gaussian core; the weights add up to 1, so the centre
        // gets exactly HaloStrength.
        const float halo = spec.HaloStrength * (0.65f * std::exp(-d / spec.Halo) + 0.35f * std::exp(-(d * d) / (spec.Halo * spec.Halo * 0.08f)));
        // The sky is dimmed by up to 35% under the halo before the light is added, which keeps
        // more of the light's tint.
        c = Add(Scaled(c, 1 - 0.35f * std::min(1.0f, halo)), Scaled(light.Tint, halo));
        // Without the check a radius of zero would still leave a faint dot, since Cover gives 0.5
        // at distance zero.
        if (spec.Sun > 0) c = Mix(c, Mix(light.Tint, {1, 1, 1}, 0.6f), Cover(d - spec.Sun, canvas.Pixel, spec.Sun * 0.04f));
    });
}

void Clouds(Canvas& canvas, const CloudSpec& spec, const Light& light) {
    // A larger Amount lowers the noise level at which cloud begins: 0.5 starts cloud at 0.45 and
    // makes it full at 0.75.
    const float threshold = 1 - spec.Amount;
    const auto density = [&](V2 p) {
        // Fades the bank in over the first 30% of its height and out over the last 30%: for 0.1 to
        // 0.6, over 0.1 to 0.25 and 0.45 to 0.6.
        const float envelope = Smooth(spec.Top, spec.Top + (spec.Bottom - spec.Top) * 0.3f, p.y) * (1 - Smooth(spec.Bottom - (spec.Bottom - spec.Top) * 0.3f, spec.Bottom, p.y));
        if (envelope <= 0) return 0.0f;
        // A slower noise shifts the main lookup sideways, so outlines curl. Multiplying only y by
        // Stretch makes features wider than tall.
        const float warp = Fbm(p.x * spec.Scale * 0.5f, p.y * spec.Scale * 0.5f * spec.Stretch, 3, spec.Seed + 7);
        const float n = std::clamp(0.5f + 0.9f * Fbm(p.x * spec.Scale + warp * 0.6f, p.y * spec.Scale * spec.Stretch, 6, spec.Seed), 0.0f, 1.0f);
        return Smooth(threshold - 0.05f, threshold + 0.25f, n * (0.6f + 0.4f * envelope)) * envelope;
    };
    canvas.Layer({0, spec.Top, canvas.Aspect, spec.Bottom}, [&](V2 p, Colour& c) {
        const float here = density(p);
        // Returning zero leaves colour and openness untouched and saves the second density lookup,
        // which costs nine more octaves.
        if (here <= 0.002f) return 0.0f;
        // Lit where the cloud thins towards the light: a step towards it sees less of the cloud.
        V2 towards = light.At - p;
        const float length = std::max(1e-4f, Shapes::Length(towards));
        towards = towards * (0.02f / length);
        const float ahead = density(p + towards);
        // Equal densities give 0.5. With 0.6 here and 0.4 ahead the sum is 1.1, clamped to fully
        // lit. The second factor dims clouds far from the light, down towards 55%.
        const float lit = std::clamp(0.5f + (here - ahead) * 3.0f, 0.0f, 1.0f) * (0.55f + 0.45f * std::exp(-length * 1.5f));
        c = Mix(spec.Shade, spec.Lit, lit);
        return here * spec.Opacity;
    });
}

void Stars(Canvas& canvas, int count, float bottom, std::uint32_t seed, float brightness) {
    for (int i = 0; i < count; ++i) {
        // Each property hashes the star's index with its own second argument, so raising the count
        // adds stars without moving the earlier ones.
        const V2 at{Hash(static_cast<std::uint32_t>(i), 1, seed) * canvas.Aspect, Hash(static_cast<std::uint32_t>(i), 2, seed) * bottom};
        const float r = Hash(static_cast<std::uint32_t>(i), 3, seed);
        const float fade = 1 - Smooth(bottom * 0.6f, bottom, at.y);
        // The cube keeps most stars faint: r = 0.5 gives 0.34 of full strength, r = 1 gives all of
        // it.
        const float strength = brightness * fade * (0.25f + 0.75f * r * r * r);
        // Sized in pixels, not canvas units: the radius stays between 0.7 and 2.3 pixels at any
        // resolution.
        const float size = canvas.Pixel * (0.7f + 1.6f * r * r);
        Glow(canvas, at, size, {0.9f, 0.93f, 1.0f}, strength);
        if (r > 0.97f) {  // the brightest few sparkle
            const float arm = canvas.Pixel * 14 * r;
            canvas.Glow({at.x - arm, at.y - arm, at.x + arm, at.y + arm}, [&](V2 p) {
                const float dx = std::abs(p.x - at.x), dy = std::abs(p.y - at.y);
                const float k = std::exp(-dy / canvas.Pixel * 1.2f) * (1 - dx / arm) + std::exp(-dx / canvas.Pixel * 1.2f) * (1 - dy / arm);
                // The box is rounded out to whole pixels, so a pixel just past the tip can make k
                // negative; the maximum stops it from subtracting light.
                return Scaled({0.9f, 0.93f, 1.0f}, 0.35f * strength * std::max(0.0f, k));
            });
        }
    }
}

// Returns a y coordinate, and y grows downwards, so the height is subtracted. With Base 0.7,
// Height 0.1 and Sharp between 0 and 1 the crest stays between 0.6 and 0.7.
float Crest(const RidgeSpec& spec, float x) {
    // Both kinds of crest stretched to about 0 … 1 so `Height` is the real rise.
    const float rolling = std::clamp(0.5f + 0.9f * Fbm(x * spec.Scale, 0.37f, spec.Octaves, spec.Seed, 0.5f), 0.0f, 1.0f);
    const float jagged = std::clamp((Ridged(x * spec.Scale * 0.8f, 1.91f, spec.Octaves, spec.Seed + 17) - 0.3f) * 1.6f, 0.0f, 1.0f);
    return spec.Base - spec.Height * (rolling * (1 - spec.Sharp) + jagged * spec.Sharp);
}

void Ridge(Canvas& canvas, const RidgeSpec& spec, const Light& light) {
    // One entry more than there are columns, so the slope at the last column still has a
    // right-hand neighbour. Computing crests per column avoids repeating the noise for each pixel.
    std::vector<float> crest(static_cast<std::size_t>(canvas.Width) + 1);
    float top = 1;
    for (int x = 0; x <= canvas.Width; ++x) {
        crest[static_cast<std::size_t>(x)] = Crest(spec, (static_cast<float>(x) + 0.5f) * canvas.Pixel);
        top = std::min(top, crest[static_cast<std::size_t>(x)]);
    }
    const Colour body = Mix(spec.Near, spec.Haze, spec.Far);
    const float rimWidth = 0.006f + 0.004f * (1 - spec.Far);
    // Reaches from just above the highest crest to the bottom of the canvas, so the band fills
    // everything below its crest line and covers what was painted there.
    canvas.Layer({0, top - canvas.Pixel * 2, canvas.Aspect, 1}, [&](V2 p, Colour& c) {
        const auto column = std::min(static_cast<std::size_t>(p.x / canvas.Pixel), crest.size() - 2);
        const float y = crest[column], slope = (crest[column + 1] - y) / canvas.Pixel;
        const float d = y - p.y;  // negative below the crest
        const float cover = Cover(d, canvas.Pixel, spec.Soft);
        if (cover <= 0) return 0.0f;
        // Mist gathers at the foot of each band; faces catch a streak of texture.
        const float depth = std::clamp((p.y - y) / 0.25f, 0.0f, 1.0f);
        // For Far = 0 the crest takes 25% haze; from 0.25 below the crest the colour is the body
        // at 82% brightness.
        c = Mix(Mix(body, spec.Haze, 0.25f * (1 - spec.Far) * (1 - depth)), Scaled(body, 0.82f), depth);
        const float streak = Fbm(p.x * 9 + p.y * 4, p.y * 40, 3, spec.Seed + 3);
        c = Scaled(c, 1 + 0.05f * streak * (1 - spec.Far));
        // The edge that faces the light.
        V2 normal{slope, -1};
        // The normal points up and out of the hill: a level crest gives (0, -1). Its length is at
        // least 1, so no zero check is needed.
        normal = normal * (1 / Shapes::Length(normal));
        V2 towards = light.At - p;
        towards = towards * (1 / std::max(1e-4f, Shapes::Length(towards)));
        const float facing = std::max(0.0f, Shapes::Dot(normal, towards));
        const float band = 1 - Smooth(0.0f, rimWidth, -d);
        // The rim's tint fades half-way into the haze for the farthest ridges, so distant crests
        // don't glow as strongly as near ones.
        c = Mix(c, Mix(light.Tint, spec.Haze, spec.Far * 0.5f), std::min(1.0f, band * facing * spec.Rim));
        return cover;
    });
}

// The reflection is read from this same canvas, so whatever should be mirrored must be painted
// before this call.
void Water(Canvas& canvas, const WaterSpec& spec, const Light& light) {
    const int first = static_cast<int>(spec.Horizon / canvas.Pixel);
    for (int y = std::max(0, first); y < canvas.Height; ++y) {
        const float py = (static_cast<float>(y) + 0.5f) * canvas.Pixel;
        const float t = (py - spec.Horizon) / std::max(1e-3f, 1 - spec.Horizon);
        // Mirrors the row about the horizon, one pixel higher so that the sampled point stays
        // above it. When the water is taller than the scenery the top row repeats: with Horizon
        // 0.4, from about y = 0.8 down.
        const float sourceY = std::max(canvas.Pixel * 0.5f, 2 * spec.Horizon - py - canvas.Pixel);
        for (int x = 0; x < canvas.Width; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) * canvas.Pixel;
            // Dividing by 0.3 + t packs the ripples tightly at the horizon and spreads them
            // towards the viewer, while their sideways push grows from 0.4 to 2.9 times Ripple.
            const float wobble = Noise(px * 6, py * 160 / (0.3f + t), spec.Seed) * spec.Ripple * (0.4f + 2.5f * t);
            Colour c = canvas.Sample(px + wobble, sourceY);
            // Going down, brightness falls from 78% to 53% and the tint rises from 12%, reaching
            // 57% at the bottom for Depth 0.45.
            c = Mix(Scaled(c, 0.78f - 0.25f * t), spec.Tint, std::min(1.0f, 0.12f + spec.Depth * t));
            // Glints along the path under the light, breaking up with the ripples.
            const float path = std::exp(-std::pow((px - light.At.x) / (0.04f + 0.3f * t), 2.0f));
            const float sparkle = std::max(0.0f, Noise(px * 30, py * 420 / (0.3f + t), spec.Seed + 9));
            // The steady part fades out towards the bottom; squaring the sparkle leaves mainly its
            // strongest peaks.
            c = Add(c, Scaled(light.Tint, spec.Glints * path * (0.25f * (1 - t) + sparkle * sparkle * 1.5f)));
            canvas.At(x, y) = c;
            // Water counts as closed, so reflected sky doesn't feed the shafts.
            canvas.Open(x, y) = 0;
        }
    }
}

// Reads the openness left by earlier calls, so scenery meant to block the light has to be painted
// first. The result is added to every pixel, foreground included.
void Shafts(Canvas& canvas, const Light& light, float strength, float reach) {
    // Worked out at half size: for each point, how much open sky lies on the way to the light.
    const int w = (canvas.Width + 1) / 2, h = (canvas.Height + 1) / 2;
    std::vector<float> amount(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    constexpr int kSteps = 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const V2 p{(static_cast<float>(x) * 2 + 1) * canvas.Pixel, (static_cast<float>(y) * 2 + 1) * canvas.Pixel};
            const V2 to = light.At - p;
            const float distance = Shapes::Length(to);
            float sum = 0, weight = 0;
            for (int k = 0; k < kSteps; ++k) {
                // A per-point offset within one step trades visible bands for fine noise. Hash
                // stays below 1, so f does too and the march stops short of the light.
                const float f = (static_cast<float>(k) + Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 5)) / kSteps;
                const V2 q = p + to * f;
                // Steps off the canvas use the nearest edge pixel, which lets the light stand
                // outside the picture.
                const int sx = std::clamp(static_cast<int>(q.x / canvas.Pixel), 0, canvas.Width - 1), sy = std::clamp(static_cast<int>(q.y / canvas.Pixel), 0, canvas.Height - 1);
                const float decay = std::exp(-f * 1.5f);
                sum += canvas.OpenAt(sx, sy) * decay;
                weight += decay;
            }
            // Dividing by the weights gives 1 for a fully open path, with gaps near the point
            // counting more than those near the light. The result then falls by a factor of e per
            // `reach`.
            amount[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = sum / weight * std::exp(-distance / reach);
        }
    canvas.Each(canvas.Whole(), [&](V2, Colour& c, int x, int y) {
        // Converts a full-size pixel centre to half-size cells: x = 1 becomes 0.25, three parts
        // cell 0 and one part cell 1. This blending also softens the sampling noise.
        const float fx = std::clamp(static_cast<float>(x) * 0.5f - 0.25f, 0.0f, static_cast<float>(w - 1)), fy = std::clamp(static_cast<float>(y) * 0.5f - 0.25f, 0.0f, static_cast<float>(h - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const auto at = [&](int ax, int ay) { return amount[static_cast<std::size_t>(ay) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ax)]; };
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        const float a = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        c = Add(c, Scaled(light.Tint, strength * a));
    });
}

// Laid as a non-solid layer, so mist doesn't block the shafts. The box ends at 2.5 thicknesses,
// where the band is down to about 0.002.
void Mist(Canvas& canvas, float y, float thickness, const Colour& tint, float strength, std::uint32_t seed) {
    canvas.Layer({0, y - thickness * 2.5f, canvas.Aspect, y + thickness * 2.5f}, [&](V2 p, Colour& c) {
        const float band = std::exp(-std::pow((p.y - y) / thickness, 2.0f));
        // The noise runs four times faster in y than in x, which draws the mist into long flat
        // wisps.
        const float n = 0.5f + 0.5f * Fbm(p.x * 3, p.y * 12, 4, seed);
        c = tint;
        return strength * band * (0.45f + 0.55f * n);
    }, false);
}

void Specks(Canvas& canvas, const SpeckSpec& spec) {
    for (int i = 0; i < spec.Count; ++i) {
        const auto u = static_cast<std::uint32_t>(i);
        const V2 at{spec.Area.X0 + (spec.Area.X1 - spec.Area.X0) * Hash(u, 11, spec.Seed), spec.Area.Y0 + (spec.Area.Y1 - spec.Area.Y0) * Hash(u, 12, spec.Seed)};
        const float r = Hash(u, 13, spec.Seed);
        // Squaring favours small specks: with SizeSpread 1, r = 0.5 gives 1.5 times Size and r = 1
        // gives 3 times.
        const float size = spec.Size * (1 + spec.SizeSpread * r * r * 2);
        const float strength = spec.Strength * (0.35f + 0.65f * Hash(u, 14, spec.Seed));
        if (spec.Disc) {
            const float edge = size * 0.12f;
            canvas.Glow({at.x - size * 1.2f, at.y - size * 1.2f, at.x + size * 1.2f, at.y + size * 1.2f}, [&](V2 p) {
                const float d = Shapes::Length(p - at) - size;
                const float inside = Cover(d, canvas.Pixel, edge);
                const float rim = std::exp(-std::pow(d / edge, 2.0f));
                // The middle of a disc gets 0.55 of the strength, rising to about 0.82 just inside
                // the edge. Multiplying the rim by the inside cover keeps it from spilling
                // outwards.
                return Scaled(spec.Tint, strength * (0.55f * inside + 0.35f * rim * inside));
            });
        } else {
            Glow(canvas, at, size, spec.Tint, strength);
        }
    }
}

namespace {

// Three box blurs in each direction come close to a Gaussian.
void Blur(std::vector<Colour>& image, int w, int h, int radius) {
    // Results wait here until a whole row or column is done, because the sliding sum still needs
    // the unblurred values behind it.
    std::vector<Colour> line;
    for (int pass = 0; pass < 3; ++pass)
        for (int direction = 0; direction < 2; ++direction) {
            const int length = direction == 0 ? w : h, lines = direction == 0 ? h : w;
            line.resize(static_cast<std::size_t>(length));
            for (int l = 0; l < lines; ++l) {
                const auto at = [&](int i) -> Colour& {
                    const int x = direction == 0 ? i : l, y = direction == 0 ? l : i;
                    return image[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
                };
                Colour sum{0, 0, 0};
                // Positions past the ends repeat the edge pixel, so the window always holds 2 *
                // radius + 1 values and the borders don't darken.
                for (int i = -radius; i <= radius; ++i) sum = Add(sum, at(std::clamp(i, 0, length - 1)));
                const float norm = 1.0f / static_cast<float>(2 * radius + 1);
                for (int i = 0; i < length; ++i) {
                    line[static_cast<std::size_t>(i)] = Scaled(sum, norm);
                    const Colour& out = at(std::clamp(i - radius, 0, length - 1));
                    const Colour& in = at(std::clamp(i + radius + 1, 0, length - 1));
                    // Slides the window by one: with radius 2, going from 0 to 1 drops position -2
                    // (read as 0) and adds 3. The cost per pixel therefore doesn't depend on the
                    // radius.
                    sum = {sum[0] - out[0] + in[0], sum[1] - out[1] + in[1], sum[2] - out[2] + in[2]};
                }
                for (int i = 0; i < length; ++i) at(i) = line[static_cast<std::size_t>(i)];
            }
        }
}

}  // namespace

void Bloom(Canvas& canvas, float threshold, float strength, float radius) {
    constexpr int kFactor = 4;
    // Up to three leftover columns and rows are ignored as sources. The canvas must be at least
    // four pixels each way, or the small image is empty and the clamps below have no valid range.
    const int w = canvas.Width / kFactor, h = canvas.Height / kFactor;
    std::vector<Colour> small(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Colour{0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour sum{0, 0, 0};
            for (int dy = 0; dy < kFactor; ++dy)
                for (int dx = 0; dx < kFactor; ++dx) sum = Add(sum, canvas.At(x * kFactor + dx, y * kFactor + dy));
            const Colour c = Scaled(sum, 1.0f / (kFactor * kFactor));
            const float luma = Luma(c);
            // Keeps only the part above the threshold without changing the hue: luma 1 with
            // threshold 0.8 keeps 20%. Light fades in from zero, so no hard outline appears.
            small[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = luma > threshold ? Scaled(c, (luma - threshold) / luma) : Colour{0, 0, 0};
        }
    // Converts the radius from canvas units to small-image pixels: 0.04 on a canvas 1000 high is
    // 10, and 5 after the division and truncation. At least 1, so some blur remains.
    Blur(small, w, h, std::max(1, static_cast<int>(radius / (canvas.Pixel * kFactor) / 1.7f)));
    canvas.Each(canvas.Whole(), [&](V2, Colour& c, int x, int y) {
        const float fx = std::clamp((static_cast<float>(x) + 0.5f) / kFactor - 0.5f, 0.0f, static_cast<float>(w - 1));
        const float fy = std::clamp((static_cast<float>(y) + 0.5f) / kFactor - 0.5f, 0.0f, static_cast<float>(h - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const auto at = [&](int ax, int ay) { return small[static_cast<std::size_t>(ay) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ax)]; };
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        const Colour b = Mix(Mix(at(x0, y0), at(x1, y0), tx), Mix(at(x0, y1), at(x1, y1), tx), ty);
        c = Add(c, Scaled(b, strength));
    });
}

// The order matters: highlights are compressed first (1.0 becomes about 0.95), then graded, then
// vignetted, and brush and grain go on last so that the grading doesn't amplify them.
void Finish(Canvas& canvas, const FinishSpec& spec) {
    const float ca = std::cos(spec.BrushAngle), sa = std::sin(spec.BrushAngle);
    const float cx = canvas.Aspect / 2;
    canvas.Each(canvas.Whole(), [&](V2 p, Colour& c, int x, int y) {
        // Highlights roll off softly instead of clipping.
        for (float& v : c) v = v < 0.8f ? v : 0.8f + 0.2f * std::tanh((v - 0.8f) / 0.2f);
        float luma = Luma(c);
        for (int k = 0; k < 3; ++k) {
            float& v = c[static_cast<std::size_t>(k)];
            v = luma + (v - luma) * spec.Saturation;
            v = 0.5f + (v - 0.5f) * spec.Contrast;
        }
        // Measured again because contrast has changed the brightness, and clamped so that the
        // toning weights stay between 0 and 1.
        luma = std::clamp(Luma(c), 0.0f, 1.0f);
        // Squared weights keep the two tints apart: luma 0.25 takes 56% of Shadows but only 6% of
        // Highlights.
        c = Add(c, Add(Scaled(spec.Shadows, (1 - luma) * (1 - luma)), Scaled(spec.Highlights, luma * luma)));
        const float r = Shapes::Length(V2{(p.x - cx) / cx, (p.y - 0.5f) / 0.5f}) / 1.4142f;
        // r is 0 in the centre and 1 in the corners, where the full Vignette applies: 0.35 leaves
        // 65% of the brightness.
        c = Scaled(c, 1 - spec.Vignette * r * r * (0.6f + 0.4f * r));
        // Brush strokes: noise stretched along the stroke direction, bent by a slow flow.
        const float u = p.x * ca + p.y * sa, v = -p.x * sa + p.y * ca;
        const float flow = Fbm(p.x * 1.5f, p.y * 1.5f, 2, spec.Seed + 40);
        // Noise runs 14 times faster across the stroke than along it, giving long thin streaks;
        // the flow bends them so they don't look ruled.
        const float stroke = Fbm(u * 5 + flow, v * 70 + flow * 6, 3, spec.Seed + 41);
        c = Scaled(c, 1 + spec.Brush * stroke);
        // Hashed per pixel and centred on zero, so grain is one pixel in size and hardly shifts
        // the average brightness.
        const float grain = Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), spec.Seed + 42) - 0.5f;
        c = Add(c, Scaled({1, 1, 1}, spec.Grain * grain * (0.5f + 0.5f * (1 - luma))));
    });
}

}  // namespace ContentBuilder::Paint
