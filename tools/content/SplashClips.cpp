/*
 * Renders the logo intro and one advisory clip per language from a JSON description and encodes
 * them as video with generated sound. WriteSplashClips first lays out the text on the calling
 * thread, packs each clip into a Job, then runs the jobs in parallel through a cache keyed by
 * their content. A job synthesises its whole soundtrack and hands WriteClip a function from time
 * to finished frame. A frame depends on nothing but the time and the prepared layers. Picture and
 * sound are built separately and line up through kHit and a few times repeated in both.
 */
#include "SplashClips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Art.h"
#include "Png.h"
#include "Shapes.h"
#include "engine/ffmpeg/VideoWriter.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/TextLayout.h"

namespace ContentBuilder {

namespace {

namespace fs = std::filesystem;
namespace Engine = TOVAMI::Engine;
using json = nlohmann::ordered_json;
using Shapes::V2;

// kRate must stay a multiple of kFps: WriteClip hands over 48000 / 30 = 1600 sound frames with
// each picture, and a remainder would leave the end of the sound unwritten.
constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kRate = 48000;
// Part of the cache key: raise it when the drawing or the sound of the clips changes.
constexpr const char* kVersion = "splash-3";

constexpr Colour kWhite{1, 1, 1};
constexpr Colour kCyan{0.2f, 0.85f, 1.0f};  // the note colours of the game's theme
constexpr Colour kYellow{1.0f, 0.86f, 0.2f};
constexpr Colour kPink{1.0f, 0.3f, 0.85f};
constexpr Colour kGreen{0.3f, 1.0f, 0.55f};

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Position within an animation that begins at `start`: 0 before it and 1 after it, so callers need
// not test the time. With start 0.15 and 0.5 seconds, t = 0.4 gives 0.5.
float Progress(double t, double start, double seconds) { return Clamp01(static_cast<float>((t - start) / seconds)); }
float OutCubic(float x) { return 1 - (1 - x) * (1 - x) * (1 - x); }
// Runs from 0 to 1 but overshoots on the way, reaching about 1.1 near x = 0.58 before it settles
// back, so it suits sizes rather than alphas.
float OutBack(float x) {
    const float c = 1.70158f;
    return 1 + (c + 1) * std::pow(x - 1, 3.0f) + c * std::pow(x - 1, 2.0f);
}

// ---- text --------------------------------------------------------------------------------------

// Coverage of drawn text, 0 … 1 per pixel.
struct Coverage {
    int Width = 0, Height = 0;
    std::vector<float> Alpha;
    Coverage(int width, int height) : Width(width), Height(height), Alpha(static_cast<std::size_t>(width) * height, 0.0f) {}
    float& At(int x, int y) { return Alpha[static_cast<std::size_t>(y) * Width + x]; }
    float At(int x, int y) const { return Alpha[static_cast<std::size_t>(y) * Width + x]; }
};

struct TextSpec {
    std::string Text;      // lines split by '\n'
    std::string Language;  // "zh-Hans", "zh-Hant", "ja", "en": the Noto Sans CJK forms
    bool Bold = false;
    float Size = 32;       // pixels
    float LetterSpacing = 0;
    float LineSpacing = 1;
    int Width = kWidth, Height = 100;  // the box, text centred in it
};

// Lays the text out with the game's own text layout and draws it with its font library, so the
// clips use the faces the game shows. One layer per glyph with `perGlyph` (letters that move
// one by one), else one layer.
std::vector<Coverage> RenderText(Engine::Sdl::FontLibrary& fonts, const TextSpec& spec, bool perGlyph) {
    const int face = fonts.Face(spec.Bold ? ":bold" : "", spec.Language);
    if (face < 0) throw std::runtime_error("no font for the splash text \"" + spec.Text + "\"");
    Engine::Sdl::FaceMetrics metrics(fonts, face);
    Engine::Sdl::TextLayoutRequest request;
    request.Text = spec.Text;
    request.RichText = false;
    request.FontSize = spec.Size;
    // The layout may shrink the text to 60 % of the wanted size, 104 to 62.4 pixels, before it
    // counts as not fitting and RenderText throws.
    request.MinFontSize = spec.Size * 0.6f;
    request.ShrinkToFit = true;
    request.Wrap = false;
    request.Width = static_cast<float>(spec.Width);
    request.Height = static_cast<float>(spec.Height);
    request.Alignment = Engine::TextAnchor::MiddleCenter;
    request.LetterSpacing = spec.LetterSpacing;
    request.LineSpacing = spec.LineSpacing;
    const Engine::Sdl::TextLayout layout = Engine::Sdl::LayoutText(request, metrics);
    if (!layout.Fits) throw std::runtime_error("the splash text does not fit its box: \"" + spec.Text + "\"");
    std::vector<Coverage> layers(perGlyph ? layout.Glyphs.size() : 1, Coverage(spec.Width, spec.Height));
    for (std::size_t i = 0; i < layout.Glyphs.size(); ++i) {
        const Engine::Sdl::LaidGlyph& glyph = layout.Glyphs[i];
        const Engine::Sdl::GlyphImage& image = fonts.Glyph(face, glyph.Code, glyph.PixelSize, 0);
        // A glyph without pixels leaves its layer empty but keeps its index, so the letters after
        // it still wait their turn in the animation.
        if (image.Width == 0) continue;
        const Engine::Sdl::AtlasPage& page = fonts.Atlas().Pages()[static_cast<std::size_t>(image.Page)];
        Coverage& layer = layers[perGlyph ? i : 0];
        const int left = static_cast<int>(std::lround(glyph.X)) + image.Left;
        const int top = static_cast<int>(std::lround(glyph.Baseline)) - image.Top;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const int lx = left + x, ly = top + y;
                if (lx < 0 || ly < 0 || lx >= layer.Width || ly >= layer.Height) continue;
                const float value = page.Pixels[static_cast<std::size_t>(image.Y + y) * page.Width + image.X + x] / 255.0f;
                // Where neighbouring glyphs overlap the stronger coverage wins; adding them would
                // draw a brighter seam.
                layer.At(lx, ly) = std::max(layer.At(lx, ly), value);
            }
    }
    return layers;
}

// ---- drawing -----------------------------------------------------------------------------------

void Composite(Picture& frame, const Coverage& layer, int x0, int y0, const Colour& colour, float alpha) {
    if (alpha <= 0) return;
    for (int y = std::max(0, -y0); y < layer.Height && y0 + y < frame.Height; ++y)
        for (int x = std::max(0, -x0); x < layer.Width && x0 + x < frame.Width; ++x)
            if (const float a = layer.At(x, y); a > 0) Blend(frame, x0 + x, y0 + y, colour, a * alpha);
}

// Light added to a pixel (glows, flashes); clamped when the frame is converted.
void AddLight(Picture& frame, int x, int y, const Colour& colour, float amount) {
    if (amount <= 0 || x < 0 || y < 0 || x >= frame.Width || y >= frame.Height) return;
    float* p = frame.At(x, y);
    for (int c = 0; c < 3; ++c) p[c] += colour[static_cast<std::size_t>(c)] * amount;
}

// Runs `shade(x, y)` on the pixel centres inside the box around `centre`.
template <class Shade>
void InBox(Picture& frame, V2 centre, float halfWidth, float halfHeight, Shade shade) {
    // Clips the box to the frame, so `shade` can use x and y as they are. The half sizes have to
    // include the soft edge or glow of the shape as well, or it ends in a straight cut.
    const int x0 = std::max(0, static_cast<int>(centre.x - halfWidth)), x1 = std::min(frame.Width - 1, static_cast<int>(centre.x + halfWidth) + 1);
    const int y0 = std::max(0, static_cast<int>(centre.y - halfHeight)), y1 = std::min(frame.Height - 1, static_cast<int>(centre.y + halfHeight) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) shade(x, y, V2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
}

// A line with soft edges, `width` pixels wide; `light` adds instead of covering.
void Line(Picture& frame, V2 a, V2 b, float width, const Colour& colour, float alpha, bool light = false) {
    const V2 mid = (a + b) * 0.5f;
    InBox(frame, mid, std::abs(b.x - a.x) / 2 + width + 2, std::abs(b.y - a.y) / 2 + width + 2, [&](int x, int y, V2 p) {
        const float coverage = Shapes::Fill(Shapes::Segment(p, a, b) - width / 2) * alpha;
        if (light) AddLight(frame, x, y, colour, coverage);
        else Blend(frame, x, y, colour, coverage);
    });
}

// The dark navy of the game's screens: a vertical gradient, a soft glow at `glow` and a few stars.
Picture Background(V2 glow) {
    Picture picture(kWidth, kHeight);
    // A fixed seed, so the stars stand in the same places in every build.
    std::uint32_t seed = 7;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float v = static_cast<float>(y) / kHeight;
            const float dx = (static_cast<float>(x) - glow.x) / 420, dy = (static_cast<float>(y) - glow.y) / 300;
            const float g = std::exp(-(dx * dx + dy * dy));
            float* p = picture.At(x, y);
            p[0] = 0.012f + 0.02f * v + 0.03f * g;
            p[1] = 0.02f + 0.012f * v + 0.07f * g;
            p[2] = 0.07f + 0.04f * v + 0.14f * g;
            p[3] = 1;
        }
    for (int i = 0; i < 90; ++i) {
        const V2 star{random() * kWidth, random() * kHeight};
        const float strength = 0.15f + 0.35f * random() * random();
        InBox(picture, star, 2, 2, [&](int x, int y, V2 p) {
            AddLight(picture, x, y, {0.7f, 0.8f, 1.0f}, strength * Shapes::Fill(Shapes::Length(p - star) - 0.7f));
        });
    }
    return picture;
}

// The frame as opaque RGBA bytes, `fade` of the way from black. A fixed half-step dither keeps
// the dark gradients from banding.
Engine::Image ToImage(const Picture& frame, float fade) {
    Engine::Image image{frame.Width, frame.Height, std::vector<std::uint8_t>(static_cast<std::size_t>(frame.Width) * frame.Height * 4)};
    for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x) {
            const float* p = frame.At(x, y);
            const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
            // The offset depends on the pixel alone, so the grain stands still from frame to
            // frame. A value of 10.3 plus 0.5 plus the offset is cut to 10 for about 70 % of the
            // pixels and to 11 for the rest, which keeps the average.
            const float dither = static_cast<float>(hash % 1024u) / 1024.0f - 0.5f;
            std::uint8_t* out = &image.Pixels[(static_cast<std::size_t>(y) * frame.Width + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(p[c] * fade * 255.0f + 0.5f + dither, 0.0f, 255.0f));
            out[3] = 255;
        }
    return image;
}

// ---- the logo ----------------------------------------------------------------------------------

// Four notes run down four lanes of a track towards the judgement line and hit it together at
// kHit; the emblem blooms where the lanes meet, then the name and the subtitle come in.
constexpr double kHit = 0.85;
constexpr V2 kVanish{640, 250};
constexpr float kJudgeY = 610;
constexpr float kTrackBottom = 720;

// The finished parts of the logo clip, made once and only read while frames are drawn. Letters
// holds one layer per glyph; their box of 130 pixels from LettersY ends exactly where the
// subtitle's begins.
struct Logo {
    double Seconds = 3.5;
    Picture Backdrop = Background(kVanish);
    std::vector<Coverage> Letters;
    Coverage Subtitle{kWidth, 60};
    static constexpr int LettersY = 330, SubtitleY = 460;
};

// A point of the track `depth` of the way from the vanishing point to the bottom edge.
V2 OnTrack(float lane, float depth) {
    // Both coordinates grow linearly with depth, so a lane is a straight line out of kVanish. At
    // depth 1 a lane is 260 pixels wide: lane 2 ends at x = 640 + 520 = 1160.
    return {kVanish.x + lane * 260 * depth, kVanish.y + (kTrackBottom - kVanish.y) * depth};
}

// Draws the hexagon emblem around kVanish from back to front: face, inner tint, rim, inner
// outline, bar, then the light on top. `scale` sizes every part, `flash` strengthens the glow.
void DrawEmblem(Picture& frame, float scale, float alpha, float flash) {
    if (alpha <= 0 || scale <= 0) return;
    const float outer = 62 * scale, inner = 40 * scale;
    InBox(frame, kVanish, outer * 2.2f, outer * 2.2f, [&](int x, int y, V2 p) {
        const V2 d = p - kVanish;
        const float hex = Shapes::Hexagon(d, outer);
        // Rim from cyan at the top to pink at the bottom, a fainter inner hexagon, a glow.
        const float v = Clamp01(d.y / (2 * outer) + 0.5f);
        const Colour rim = Shapes::Mix(kCyan, kPink, v);
        // A dark glass face, so the track ends at the rim.
        Blend(frame, x, y, {0.03f, 0.06f, 0.14f}, 0.92f * alpha * Shapes::Fill(hex));
        Blend(frame, x, y, Shapes::Mix(kCyan, kWhite, 0.2f), 0.18f * alpha * Shapes::Fill(Shapes::Hexagon(d, inner)));
        Blend(frame, x, y, rim, alpha * Shapes::Fill(std::abs(hex) - 2.5f * scale));
        Blend(frame, x, y, kWhite, 0.9f * alpha * Shapes::Fill(std::abs(Shapes::Hexagon(d, inner)) - 1.5f * scale));
        // The judgement bar through the middle.
        Blend(frame, x, y, kWhite, alpha * Shapes::Fill(Shapes::RoundedBox(d, {inner * 0.62f, 2.5f * scale}, 2.5f * scale)));
        const float glow = std::exp(-std::max(0.0f, hex) / (18 * scale));
        // Inside the hexagon the glow does not fall off, so it is cut to a quarter there to keep
        // the face dark.
        AddLight(frame, x, y, rim, (0.25f + 0.6f * flash) * alpha * glow * (hex > 0 ? 1.0f : 0.25f));
    });
}

Engine::Image DrawLogoFrame(const Logo& logo, double t) {
    Picture frame = logo.Backdrop;
    const float hit = Progress(t, kHit, 0.6);
    const bool afterHit = t >= kHit;
    // The track: five lines to the vanishing point and the judgement line.
    // Fading after the hit, so that it does not cross the name.
    const float trackAlpha = afterHit ? 0.16f - 0.13f * OutCubic(Progress(t, kHit, 0.9)) : 0.16f;
    for (int line = -2; line <= 2; ++line)
        Line(frame, OnTrack(0, 0), OnTrack(static_cast<float>(line), 1), 1.5f, {0.5f, 0.7f, 1.0f}, trackAlpha, true);
    // The depth at which OnTrack gives kJudgeY: (610 - 250) / (720 - 250), about 0.77.
    const float judgeDepth = (kJudgeY - kVanish.y) / (kTrackBottom - kVanish.y);
    // The line fades in to 0.25, jumps to full at the hit and eases back to 0.25, its resting
    // level in both branches.
    const float judgeFlash = afterHit ? 1 - 0.75f * OutCubic(hit) : 0.25f * Progress(t, 0.1, 0.5);
    Line(frame, OnTrack(-2, judgeDepth), OnTrack(2, judgeDepth), 3, kWhite, judgeFlash, true);

    const Colour notes[4] = {kCyan, kYellow, kPink, kGreen};
    for (int k = 0; k < 4; ++k) {
        const float lane = static_cast<float>(k) - 1.5f;
        if (!afterHit) {
            // Accelerating towards the player, as notes do down a track seen in perspective.
            const float u = static_cast<float>(t / kHit);
            // Squaring makes the note gather speed and still arrive at judgeDepth exactly when t
            // reaches kHit; halfway in time it has covered a quarter of the way.
            const float depth = judgeDepth * u * u;
            // Notes stay hidden until about 0.19 s. The limit also keeps `half` above `thick`,
            // which the pill shape needs and which would end near depth 0.024.
            if (depth < 0.04f) continue;
            const V2 at = OnTrack(lane, depth);
            const float half = 95 * depth, thick = 2 + 11 * depth;
            InBox(frame, at, half + 30, thick + 30, [&](int x, int y, V2 p) {
                const float d = Shapes::RoundedBox(p - at, {half, thick}, thick);
                Blend(frame, x, y, Shapes::Mix(notes[k], kWhite, 0.35f), Shapes::Fill(d));
                AddLight(frame, x, y, notes[k], 0.5f * std::exp(-std::max(0.0f, d) / 10));
            });
        } else if (hit < 1) {
            // The hit: a ring opening from where each note met the line.
            const V2 at = OnTrack(lane, judgeDepth);
            const float radius = 20 + 170 * OutCubic(hit), alpha = (1 - hit) * (1 - hit);
            InBox(frame, at, radius + 8, radius + 8, [&](int x, int y, V2 p) {
                AddLight(frame, x, y, notes[k], 1.3f * alpha * Shapes::Fill(std::abs(Shapes::Length(p - at) - radius) - 2.5f));
            });
        }
    }

    const float bloom = Progress(t, kHit, 0.45);
    // Before the hit the alpha is 0 and DrawEmblem returns at once. Afterwards the size springs
    // from 0.55 to about 1.05 and settles at 1, while the flash dies down over 0.9 s.
    DrawEmblem(frame, 0.55f + 0.45f * OutBack(bloom), OutCubic(Progress(t, kHit, 0.2)), 1 - OutCubic(Progress(t, kHit, 0.9)));

    for (std::size_t k = 0; k < logo.Letters.size(); ++k) {
        // The start times are repeated in LogoSound, which plays its ticks from 1.05 s at steps of
        // 0.08 s; change both together or letters and ticks drift apart.
        const float in = OutCubic(Progress(t, 1.05 + 0.08 * static_cast<double>(k), 0.35));
        Composite(frame, logo.Letters[k], 0, Logo::LettersY + static_cast<int>(std::lround(16 * (1 - in))), kWhite, in);
    }
    const float sub = OutCubic(Progress(t, 1.7, 0.45));
    Composite(frame, logo.Subtitle, 0, Logo::SubtitleY + static_cast<int>(std::lround(8 * (1 - sub))), kCyan, 0.95f * sub);

    const float fade = OutCubic(Progress(t, 0, 0.25)) * (1 - Shapes::Smooth(0, 1, Progress(t, logo.Seconds - 0.6, 0.6)));
    return ToImage(frame, fade);
}

// ---- the advisory ------------------------------------------------------------------------------

struct Advisory {
    double Seconds = 4.0;
    Picture Backdrop = Background({640, 360});
    Coverage Title{kWidth, 90};
    Coverage Body{1120, 300};
    // Stacked without overlap: the title ends at 165 + 90 = 255, above the rule at 272, and the
    // body starts at 300. BodyX centres the 1120-pixel body: (1280 - 1120) / 2 = 80.
    static constexpr int TitleY = 165, RuleY = 272, BodyX = 80, BodyY = 300;
};

Engine::Image DrawAdvisoryFrame(const Advisory& advisory, double t) {
    Picture frame = advisory.Backdrop;
    const float title = OutCubic(Progress(t, 0.15, 0.5));
    Composite(frame, advisory.Title, 0, Advisory::TitleY + static_cast<int>(std::lround(10 * (1 - title))), kWhite, title);
    const float rule = OutCubic(Progress(t, 0.3, 0.6));
    for (int side = -1; side <= 1; side += 2) {
        // Drawn out from the middle, cyan on the left, pink on the right.
        const V2 from{640, Advisory::RuleY}, to{640 + side * 230 * rule, Advisory::RuleY};
        Line(frame, from, to, 2, side < 0 ? kCyan : kPink, 0.85f * rule);
    }
    Composite(frame, advisory.Body, Advisory::BodyX, Advisory::BodyY, {0.86f, 0.9f, 1.0f}, OutCubic(Progress(t, 0.45, 0.6)));
    const float fade = OutCubic(Progress(t, 0, 0.4)) * (1 - Shapes::Smooth(0, 1, Progress(t, advisory.Seconds - 0.6, 0.6)));
    return ToImage(frame, fade);
}

// ---- sound -------------------------------------------------------------------------------------

std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kRate) * 2, 0.0f); }

// A sine partial from `start`, decaying by e every `decay` seconds, panned (−1 … 1).
void AddTone(std::vector<float>& sound, double start, double hz, float level, double decay, float pan, double attack = 0.004) {
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto frames = sound.size() / 2;
    // Stops after seven decay times, where e^-7 leaves less than a thousandth of the level, or at
    // the end of the clip. A start past the end gives length 0, as the inner min keeps the
    // unsigned subtraction from wrapping.
    const std::size_t length = std::min(frames - std::min(frames, first), static_cast<std::size_t>(decay * 7 * kRate));
    for (std::size_t i = 0; i < length; ++i) {
        const double s = static_cast<double>(i) / kRate;
        const double envelope = std::min(1.0, s / attack) * std::exp(-s / decay);
        const auto value = static_cast<float>(level * envelope * std::sin(2 * Shapes::kPi * hz * s));
        sound[2 * (first + i)] += value * (1 - pan) * 0.5f * 2 * 0.7071f;
        sound[2 * (first + i) + 1] += value * (1 + pan) * 0.5f * 2 * 0.7071f;
    }
}

// Soft saturation and the fades at both ends, so nothing clicks or clips.
void Finish(std::vector<float>& sound, double fadeIn, double fadeOut) {
    const auto frames = static_cast<double>(sound.size() / 2);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double s = static_cast<double>(i / 2);
        const double gain = std::min({1.0, s / (fadeIn * kRate), (frames - s) / (fadeOut * kRate)});
        // tanh comes before the gain: the sum of all tones is bent into -1 to 1 first, and the
        // fades then take it down to silence.
        sound[i] = static_cast<float>(std::tanh(sound[i]) * std::max(0.0, gain));
    }
}

// Adds rise, thump, chord and ticks into one buffer. The clip must last at least 1.25 s: the thump
// runs to kHit + 0.4 s and, like the rise, indexes the buffer directly, while AddTone cuts its
// tones to the length.
std::vector<float> LogoSound(double seconds) {
    std::vector<float> sound = Silence(seconds);
    // The rise: noise through a low-pass opening towards the hit.
    std::uint32_t seed = 12345;
    float low = 0, lowRight = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kHit * kRate); ++i) {
        const double s = static_cast<double>(i) / kRate;
        // The cutoff climbs by equal ratios, from 150 Hz over about 1160 Hz halfway to 9000 Hz at
        // the hit, which the ear hears as an even rise.
        const double cutoff = 150 * std::pow(60.0, s / kHit);
        const auto k = static_cast<float>(1 - std::exp(-2 * Shapes::kPi * cutoff / kRate));
        const auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1 << 23) - 1;
        };
        low += k * (noise() - low);
        lowRight += k * (noise() - lowRight);
        const auto level = static_cast<float>(0.22 * std::pow(s / kHit, 2));
        sound[2 * i] += low * level;
        sound[2 * i + 1] += lowRight * level;
    }
    // The hit: a falling sub thump and a bell chord (A major with a ninth), spread left to right.
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * kRate); ++i) {
        const double s = static_cast<double>(i) / kRate;
        // The inner bracket is the phase in cycles, the integral of the frequency 48 + 40 e^(-s /
        // 0.06). The pitch thus falls from 88 Hz towards 48 Hz without a jump in the wave.
        const auto value = static_cast<float>(0.55 * std::exp(-s / 0.12) * std::sin(2 * Shapes::kPi * (48 * s + 40 * 0.06 * (1 - std::exp(-s / 0.06)))));
        const std::size_t at = static_cast<std::size_t>(kHit * kRate) + i;
        sound[2 * at] += value;
        sound[2 * at + 1] += value;
    }
    const double chord[] = {220.0, 277.18, 329.63, 493.88, 659.25};
    for (std::size_t n = 0; n < std::size(chord); ++n) {
        const float pan = -0.5f + static_cast<float>(n) * 0.25f;
        AddTone(sound, kHit, chord[n], 0.11f, 1.1, pan);
        // Off the harmonic series, quieter and gone three times sooner than its note, which gives
        // the metallic strike; it sits on the opposite side.
        AddTone(sound, kHit, chord[n] * 2.756, 0.035f, 0.35, -pan);  // the bell's bright partial
    }
    // A tick for every letter of the name, up a pentatonic scale.
    const double ticks[] = {880.0, 987.77, 1108.73, 1318.51, 1479.98, 1760.0};
    for (std::size_t k = 0; k < std::size(ticks); ++k) AddTone(sound, 1.05 + 0.08 * static_cast<double>(k), ticks[k], 0.07f, 0.09, -0.6f + 0.24f * static_cast<float>(k));
    Finish(sound, 0.02, 0.5);
    return sound;
}

// A quiet pad under the advisory.
std::vector<float> AdvisorySound(double seconds) {
    std::vector<float> sound = Silence(seconds);
    const double chord[] = {110.0, 164.81, 220.0, 277.18};
    for (std::size_t n = 0; n < std::size(chord); ++n) {
        // A decay of 40 s is far longer than the clip, so the level hardly drops: after 4 s about
        // 90 % is left, and Finish does the fading out.
        AddTone(sound, 0, chord[n], 0.045f, 40, -0.3f + 0.2f * static_cast<float>(n), 0.8);
        // 0.4 % sharper and panned to the other side: against 110 Hz that is 0.44 Hz apart, one
        // swell about every 2.3 s.
        AddTone(sound, 0, chord[n] * 1.004, 0.03f, 40, 0.3f - 0.2f * static_cast<float>(n), 0.8);  // a slow beat
    }
    Finish(sound, 0.6, 0.8);
    return sound;
}

// ---- writing -----------------------------------------------------------------------------------

void WriteClip(const fs::path& file, double seconds, const std::function<Engine::Image(double)>& draw, const std::vector<float>& sound,
               const Engine::Ffmpeg::VideoFormat& format) {
    Engine::Ffmpeg::VideoWriterSettings settings;
    settings.Width = kWidth;
    settings.Height = kHeight;
    settings.FrameRate = kFps;
    settings.SampleRate = kRate;
    settings.Quality = 22;
    settings.Threads = 2;
    Engine::Ffmpeg::VideoWriter writer(file, settings, format);
    const int frames = static_cast<int>(std::lround(seconds * kFps));
    const std::size_t perFrame = static_cast<std::size_t>(kRate / kFps) * 2;
    for (int f = 0; f < frames; ++f) {
        writer.WriteFrame(draw(static_cast<double>(f) / kFps));
        // The sound alongside, so the muxer holds little.
        const std::size_t at = static_cast<std::size_t>(f) * perFrame;
        if (at < sound.size()) writer.WriteSound(std::span<const float>(sound).subspan(at, std::min(perFrame, sound.size() - at)));
    }
    writer.Finish();
}

// Names a cached clip after `text` and kVersion, so a changed text or encoder finds no old file.
// The cast to a byte gives the same key whether char is signed or not, and the unsigned product
// simply wraps.
std::string CacheKey(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : std::string(kVersion) + "|" + text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// One clip to produce. Make writes it to the path it is given, a temporary file in the cache
// rather than Target, and runs on a worker thread.
struct Job {
    fs::path Target;
    std::string Key;
    std::function<void(const fs::path&)> Make;
};

}  // namespace

void WriteSplashClips(const fs::path& source, const fs::path& folder, const fs::path& cache) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + source.string());
    // ordered_json keeps the keys in file order, so dump() gives the same text, and CacheKey the
    // same key, as long as content and order stay.
    const json spec = json::parse(in);
    const Engine::Ffmpeg::VideoFormat format = Engine::Ffmpeg::ChooseVideoFormat();
    const std::string formatName = format.VideoEncoder + "+" + format.AudioEncoder;

    // Text first, with one font library: the drawing and encoding then run in parallel.
    Engine::Sdl::FontLibrary fonts;
    std::vector<Job> jobs;
    const json& logoSpec = spec.at("logo");
    auto logo = std::make_shared<Logo>();
    logo->Seconds = logoSpec.at("seconds").get<double>();
    logo->Letters = RenderText(fonts, {.Text = logoSpec.at("title").get<std::string>(), .Language = "en", .Bold = true, .Size = 104, .LetterSpacing = 28, .Height = 130}, true);
    logo->Subtitle = RenderText(fonts, {.Text = logoSpec.at("subtitle").get<std::string>(), .Language = "en", .Bold = true, .Size = 26, .LetterSpacing = 14, .Height = 60}, false)[0];
    jobs.push_back({folder / (logoSpec.at("file").get<std::string>() + format.Extension), CacheKey(logoSpec.dump() + formatName),
                    [logo, format](const fs::path& file) {
                        WriteClip(file, logo->Seconds, [&](double t) { return DrawLogoFrame(*logo, t); }, LogoSound(logo->Seconds), format);
                    }});

    const json& advisorySpec = spec.at("advisory");
    for (const auto& [language, text] : advisorySpec.at("languages").items()) {
        auto advisory = std::make_shared<Advisory>();
        advisory->Seconds = advisorySpec.at("seconds").get<double>();
        // The JSON key names the output file, while this field picks the font forms; the two may
        // differ.
        const std::string script = text.at("text").get<std::string>();
        std::string body;
        for (const auto& line : text.at("lines")) body += (body.empty() ? "" : "\n") + line.get<std::string>();
        advisory->Title = RenderText(fonts, {.Text = text.at("title").get<std::string>(), .Language = script, .Bold = true, .Size = 50, .LetterSpacing = 6, .Height = 90}, false)[0];
        advisory->Body = RenderText(fonts, {.Text = body, .Language = script, .Size = 34, .LetterSpacing = 1, .LineSpacing = 1.75f, .Width = 1120, .Height = 300}, false)[0];
        // Only this language's text, the shared duration and the encoders enter the key, so
        // editing one translation re-encodes one clip; `file` is left out, and renaming it just
        // copies the cached clip under a new name.
        jobs.push_back({folder / (advisorySpec.at("file").get<std::string>() + "_" + language + format.Extension),
                        CacheKey(language + text.dump() + advisorySpec.at("seconds").dump() + formatName), [advisory, format](const fs::path& file) {
                            WriteClip(file, advisory->Seconds, [&](double t) { return DrawAdvisoryFrame(*advisory, t); },
                                      AdvisorySound(advisory->Seconds), format);
                        }});
    }

    fs::create_directories(folder);
    fs::create_directories(cache);
    // One slot per job, sized before the threads start, so they can report without a lock.
    std::vector<std::string> errors(jobs.size());
    std::vector<std::thread> threads;
    // One thread per clip. i is captured by value because the loop changes it; the rest goes by
    // reference and lives until the joins below.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            const Job& job = jobs[i];
            const fs::path cached = cache / (job.Key + job.Target.extension().string());
            try {
                if (!fs::exists(cached)) {
                    // The clip is written under a temporary name and renamed once complete, so an
                    // interrupted run leaves no half-written file that the exists() test would
                    // accept. The real extension stays at the end of the name.
                    const fs::path partial = cached.string() + ".part" + job.Target.extension().string();
                    job.Make(partial);
                    fs::rename(partial, cached);
                }
                fs::copy_file(cached, job.Target, fs::copy_options::overwrite_existing);
            } catch (const std::exception& e) {
                // An exception leaving a thread would end the program, so it is kept as text and
                // thrown again after the joins.
                errors[i] = job.Target.filename().string() + ": " + e.what();
            }
        });
    for (std::thread& thread : threads) thread.join();
    // The first failure in job order is reported; by then every job has ended, and those that
    // worked have their clips in place.
    for (const std::string& error : errors)
        if (!error.empty()) throw std::runtime_error(error);
    std::printf("  %zu splash clips (%s in %s)\n", jobs.size(), formatName.c_str(), format.Container.c_str());
}

}  // namespace ContentBuilder
