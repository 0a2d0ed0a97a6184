/*
 * Makes the sound and the pictures of the settings: a short music loop that repeats without a gap,
 * and a set of line icons. The loop starts as a list of events in PreviewSong, is rendered with
 * room for its tails, and SettingsPreviewLoop folds those back onto the start. Each icon is a
 * function from a point to a signed distance, where min joins shapes and max intersects them; Icon
 * samples it over the grid. WriteSettingsContent saves both below one output folder.
 */
#include "SettingsContent.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Shapes.h"
#include "Synth.h"

namespace ContentBuilder {

namespace {

using namespace Shapes;

// ---- the preview loop ------------------------------------------------------------------------

constexpr double Bpm = 140;
// At 140 beats a minute this lasts 16 * 60 / 140 = 6.857 seconds.
constexpr int LoopBeats = 16;   // 4 bars
constexpr double Pickup = 2;    // beats before the first bar starts

// I–V–vi–IV in A major: the bass root and a triad around the middle of the keyboard per bar.
constexpr int BassRoots[4] = {33, 40, 42, 38};
// Inversions keep the tones between 56 and 66, so the chords change in small steps. Each row
// ascends, as PreviewSong takes the last tone, an octave up, for the pluck.
constexpr int Triads[4][3] = {{57, 61, 64}, {56, 59, 64}, {57, 61, 66}, {57, 62, 66}};

Song PreviewSong() {
    Song song;
    song.Spec.Style = "house";
    song.Spec.Tempo = {{0, Bpm}};
    song.Tempo = TempoMap(song.Spec.Tempo);
    song.LengthBeats = LoopBeats;
    // Two seconds more for the tails, folded back onto the start.
    song.LengthSeconds = LoopBeats * 60.0 / Bpm + 2.0;
    // Beats wrap at the loop's end. The last bar starts at 2 + 12 = 14, so its second kick, at 16,
    // lands on beat 0 and its snare at 17 on beat 1: the pickup is the end of the last bar.
    const auto add = [&song](Part part, double beat, double length, int pitch, float velocity) {
        song.Events.push_back({part, std::fmod(beat, LoopBeats), length, pitch, velocity, 0});
    };
    for (int bar = 0; bar < 4; ++bar) {
        const double start = Pickup + bar * 4;
        add(Part::Kick, start, 0, 0, 1.0f);
        add(Part::Kick, start + 2, 0, 0, 0.85f);
        add(Part::Snare, start + 1, 0, 0, 0.6f);
        add(Part::Snare, start + 3, 0, 0, 0.7f);
        // Even k fall between the beats and are louder; odd k fall on the beats, the last on the
        // next bar's downbeat.
        for (int k = 0; k < 8; ++k) add(Part::Hat, start + k * 0.5 + 0.5, 0, 0, k % 2 ? 0.22f : 0.32f);
        add(Part::Bass, start, 1.5, BassRoots[bar], 0.9f);
        add(Part::Bass, start + 2, 1.5, BassRoots[bar], 0.75f);
        for (const int tone : Triads[bar]) add(Part::Chord, start, 3.8, tone, 0.7f);
        // A bright pluck on each downbeat, where the preview's note lands.
        add(Part::Arp, start, 0.5, Triads[bar][2] + 12, 0.8f);
    }
    // Wrapping and the part-by-part filling leave the events out of time order.
    std::sort(song.Events.begin(), song.Events.end(), [](const MusicEvent& a, const MusicEvent& b) { return a.Beat < b.Beat; });
    return song;
}

// ---- icons -----------------------------------------------------------------------------------

constexpr int IconSize = 96;
constexpr float Stroke = 7;

using Shape = std::function<float(V2)>;  // signed distance, pixels

float Circle(V2 p, V2 c, float r) { return Length(p - c) - r; }
float RingLine(V2 p, V2 c, float r) { return std::abs(Length(p - c) - r) - Stroke / 2; }
float Line(V2 p, V2 a, V2 b, float width = Stroke) { return Segment(p, a, b) - width / 2; }
// An arc of the circle (c, r) between the angles `from` and `to` (radians, y down), stroked.
float Arc(V2 p, V2 c, float r, float from, float to) {
    // The angle comes from atan2, so `from` and `to` must lie within -pi to pi, with `from` the
    // smaller. Outside that span the nearer end point counts, which rounds the ends.
    const V2 d = p - c;
    const float angle = std::atan2(d.y, d.x);
    if (angle >= from && angle <= to) return std::abs(Length(d) - r) - Stroke / 2;
    const V2 a = c + V2{std::cos(from), std::sin(from)} * r;
    const V2 b = c + V2{std::cos(to), std::sin(to)} * r;
    return std::min(Length(p - a), Length(p - b)) - Stroke / 2;
}
// Centred on the edge, so the shape grows outwards by half a stroke.
float Outline(float distance) { return std::abs(distance) - Stroke / 2; }
float Box(V2 p, V2 c, V2 half, float radius) { return RoundedBox(p - c, half, radius); }

Picture Icon(const Shape& shape) {
    Picture picture(IconSize, IconSize);
    Layer(picture, [&](float x, float y, Colour&) { return Fill(shape({x, y})); });
    return picture;
}

float Speaker(V2 p) {
    const std::array<V2, 6> body{{{14, 38}, {30, 38}, {50, 20}, {50, 76}, {30, 58}, {14, 58}}};
    float d = Polygon(p, body);
    // Both arcs open to the right around angle 0. Radii 18 and 32 with strokes of 7 leave a gap of
    // 7 between them.
    d = std::min(d, Arc(p, {50, 48}, 18, -0.9f, 0.9f));
    d = std::min(d, Arc(p, {50, 48}, 32, -0.9f, 0.9f));
    return d;
}

float Note(V2 p) {
    // An eighth note: a tilted head, its stem and a flag.
    const V2 head = p - V2{38, 70};
    // The point is turned, not the ellipse. Dividing by the radii 16 and 11 gives a unit circle;
    // times 11 returns to pixels, exact across the short axis and too small along the long one.
    const float c = std::cos(-0.35f), sn = std::sin(-0.35f);
    const V2 turned{head.x * c - head.y * sn, head.x * sn + head.y * c};
    float d = (Length(V2{turned.x / 16, turned.y / 11}) - 1) * 11;
    d = std::min(d, Line(p, {51, 66}, {51, 14}));
    d = std::min(d, Line(p, {51, 14}, {72, 30}));
    return std::min(d, Line(p, {72, 30}, {70, 48}));
}

float Gear(V2 p) {
    const V2 d = p - V2{48, 48};
    const float angle = std::atan2(d.y, d.x);
    // The cosine has eight peaks per turn, one per tooth, and the same value at -pi and pi, so no
    // seam shows where atan2 jumps.
    const float teeth = Smooth(-0.3f, 0.3f, std::cos(angle * 8));
    const float outer = Length(d) - (30 + 8 * teeth);
    const float hole = 12 - Length(d);
    return std::max(outer, hole);
}

// The head ends at y 49 and the shoulders begin at 56. Their box would run to 112, past the grid,
// so a half-plane cuts it at 86.
float Person(V2 p) {
    float d = Circle(p, {48, 32}, 17);
    // Shoulders: the top half of a wide rounded box.
    d = std::min(d, std::max(Box(p, {48, 84}, {32, 28}, 26), p.y - 86));
    return d;
}

float Back(V2 p) {
    float d = Line(p, {22, 48}, {78, 48});
    d = std::min(d, Line(p, {22, 48}, {44, 26}));
    d = std::min(d, Line(p, {22, 48}, {44, 70}));
    return d;
}

float TestPlay(V2 p) {
    float d = Outline(Box(p, {48, 48}, {36, 36}, 14));
    const std::array<V2, 3> play{{{38, 30}, {68, 48}, {38, 66}}};
    return std::min(d, Polygon(p, play));
}

float Metronome(V2 p) {
    const std::array<V2, 4> body{{{34, 14}, {62, 14}, {80, 84}, {16, 84}}};
    float d = Outline(Polygon(p, body));
    d = std::min(d, Line(p, {48, 70}, {70, 24}));
    // The weight sits on the arm, which passes x 62 at y 40; move both together.
    return std::min(d, Circle(p, {62, 40}, 6));
}

float Gift(V2 p) {
    float d = Outline(Box(p, {48, 60}, {32, 24}, 4));
    d = std::min(d, Outline(Box(p, {48, 32}, {36, 7}, 3)));
    d = std::min(d, Line(p, {48, 26}, {48, 84}));
    d = std::min(d, RingLine(p, {38, 18}, 8));
    return std::min(d, RingLine(p, {58, 18}, 8));
}

float Globe(V2 p) {
    float d = RingLine(p, {48, 48}, 34);
    // The meridian: an ellipse as a scaled circle.
    const V2 q{(p.x - 48) * 2.2f + 48, p.y};
    // Stretching x by 2.2 makes the ellipse 34 / 2.2 = 15.5 wide to each side. Dividing the
    // distance again leaves a stroke of about 6.4 at the sides.
    d = std::min(d, (std::abs(Length(q - V2{48, 48}) - 34) - Stroke) / 2.2f);
    d = std::min(d, Line(p, {16, 48}, {80, 48}, 5));
    // Clipped just inside the outer ring, so the line's ends don't stick out.
    d = std::min(d, std::max(Line(p, {20, 32}, {76, 32}, 5), Circle(p, {48, 48}, 33)));
    return std::min(d, std::max(Line(p, {20, 64}, {76, 64}, 5), Circle(p, {48, 48}, 33)));
}

float Shield(V2 p) {
    const std::array<V2, 6> shape{{{48, 10}, {80, 22}, {76, 56}, {48, 86}, {20, 56}, {16, 22}}};
    float d = Outline(Polygon(p, shape));
    d = std::min(d, Line(p, {34, 48}, {45, 59}));
    return std::min(d, Line(p, {45, 59}, {64, 38}));
}

float Book(V2 p) {
    const std::array<V2, 4> left{{{10, 22}, {46, 28}, {46, 82}, {10, 76}}};
    const std::array<V2, 4> right{{{86, 22}, {50, 28}, {50, 82}, {86, 76}}};
    // The pages mirror each other about x 48, and their inner strokes overlap into one thick
    // spine.
    return std::min(Outline(Polygon(p, left)), Outline(Polygon(p, right)));
}

float Cloud(V2 p) {
    float d = Circle(p, {34, 54}, 16);
    d = std::min(d, Circle(p, {54, 44}, 22));
    d = std::min(d, Circle(p, {72, 58}, 13));
    return std::min(d, Box(p, {52, 62}, {28, 10}, 8));
}

float CloudArrow(V2 p, bool up) {
    // The arrow is cut out of the filled cloud.
    const V2 tip = up ? V2{52, 40} : V2{52, 72};
    // The upward shaft runs to 74, past the cloud's lower edge at 72, so the cut is open at the
    // bottom. With y down, dy leads the head's arms back from the tip.
    const V2 tail = up ? V2{52, 74} : V2{52, 38};
    const float dy = up ? 12 : -12;
    const float arrow = std::min({Line(p, tip, tail, 6), Line(p, tip, {tip.x - 12, tip.y + dy}, 6),
                                  Line(p, tip, {tip.x + 12, tip.y + dy}, 6)});
    return std::max(Cloud(p), -arrow);
}

float SignOut(V2 p) {
    float d = Line(p, {40, 16}, {16, 16});
    d = std::min(d, Line(p, {16, 16}, {16, 80}));
    d = std::min(d, Line(p, {16, 80}, {40, 80}));
    d = std::min(d, Line(p, {36, 48}, {84, 48}));
    d = std::min(d, Line(p, {84, 48}, {66, 30}));
    return std::min(d, Line(p, {84, 48}, {66, 66}));
}

}  // namespace

std::vector<float> SettingsPreviewLoop(int rate) {
    const std::vector<float> rendered = Render(PreviewSong(), rate);
    const auto loopFrames = static_cast<std::size_t>(std::llround(LoopBeats * 60.0 / Bpm * rate));
    // Two samples per frame. The extra two seconds in LengthSeconds are there so that the
    // rendering outlasts the loop.
    std::vector<float> loop(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(loopFrames * 2));
    // What rings past the end sounds again at the start of the next pass.
    for (std::size_t i = loopFrames * 2; i < rendered.size(); ++i) loop[(i - loopFrames * 2) % loop.size()] += rendered[i];
    // Measured after the fold, which can raise the level. The floor avoids a division by zero on
    // silence, and the gain only lowers: a peak of 1.5 gives 0.593, a quiet loop stays as it is.
    float peak = 1e-6f;
    for (const float sample : loop) peak = std::max(peak, std::abs(sample));
    const float gain = std::min(1.0f, 0.89f / peak);
    for (float& sample : loop) sample *= gain;
    return loop;
}

std::vector<std::pair<std::string, Picture>> SettingsIcons() {
    return {
        {"IconSound", Icon(Speaker)},
        {"IconGameplay", Icon(Note)},
        {"IconMore", Icon(Gear)},
        {"IconAccount", Icon(Person)},
        {"IconBack", Icon(Back)},
        {"IconTestPlay", Icon(TestPlay)},
        {"IconCalibrate", Icon(Metronome)},
        {"IconGift", Icon(Gift)},
        {"IconLanguage", Icon(Globe)},
        {"IconPrivacy", Icon(Shield)},
        {"IconTutorial", Icon(Book)},
        {"IconUpload", Icon([](V2 p) { return CloudArrow(p, true); })},
        {"IconRetrieve", Icon([](V2 p) { return CloudArrow(p, false); })},
        {"IconSignOut", Icon(SignOut)},
    };
}

void WriteSettingsContent(const std::filesystem::path& out, int rate) {
    WriteOgg(out / "Sounds/Music/SettingsPreview.ogg", SettingsPreviewLoop(rate), rate, 0.5);
    // The names in SettingsIcons become the file names; WritePng creates the folder when it is
    // missing.
    for (const auto& [name, picture] : SettingsIcons()) WritePng(out / "Textures/Settings" / (name + ".png"), picture, true);
}

}  // namespace ContentBuilder
