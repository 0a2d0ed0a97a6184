/*
 * Turns a song description into notes, notes into stereo samples, and samples into an Ogg Vorbis
 * file. Compose lays out sections and bar starts, then emits chords, drums, bass, arpeggio and
 * lead as MusicEvents timed in beats and sorted by beat. Render converts those beats to seconds
 * through the TempoMap and adds each event's voice into shared Mix buffers, then applies echo,
 * reverb, fade and normalisation. Random numbers shape the lead motifs alone, and the noise
 * generator starts from a constant, so results depend on the order of draws and events. WriteOgg
 * closes the encoded file before FixOggSerial rewrites its page headers.
 */
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include <sndfile.h>

namespace ContentBuilder {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Equal temperament around MIDI 69 = 440 Hz: 12 steps up doubles the frequency, so 81 gives 880 Hz
// and 57 gives 220 Hz.
double Frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Maps any scale degree, negative ones included, to a MIDI note. The division is made to round
// down so that index stays within 0 to 6: degree -1 gives octave -1 and index 6, which in major is
// Root + 11 - 12, the note just below the root.
int ScaleNote(const SongSpec& spec, int degree) {
    const int* scale = spec.Minor ? kMinor : kMajor;
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int index = degree - octave * 7;
    return spec.Root + scale[index] + 12 * octave;
}

// The progression repeats for the whole song, one chord per bar, counted from the song's start and
// not from the section's. It must hold at least one degree, because its size is the divisor.
int ChordDegree(const SongSpec& spec, int bar) {
    return spec.Progression[static_cast<std::size_t>(bar) % spec.Progression.size()];
}

// Chord tones of a bar (MIDI), voiced between G3 and G4-ish.
std::vector<int> ChordTones(const SongSpec& spec, int bar, bool seventh) {
    const int degree = ChordDegree(spec, bar);
    std::vector<int> tones;
    // Taking every second scale degree stacks thirds: degrees d, d + 2, d + 4, and d + 6 for the
    // seventh.
    for (int k = 0; k < (seventh ? 4 : 3); ++k) {
        // The window 55 to 71 is wider than an octave, so shifting by 12 cannot jump over it and
        // both loops end. A note of 72 becomes 60, and 54 becomes 66.
        int note = ScaleNote(spec, degree + 2 * k);
        while (note < 55) note += 12;
        while (note > 71) note -= 12;
        tones.push_back(note);
    }
    // Folding can break the rising order: 65, 69, 72 turns into 65, 69, 60. The arpeggio walks
    // this list by index and needs it ascending.
    std::sort(tones.begin(), tones.end());
    return tones;
}

// Splits the song into back-to-back sections, in bars only; Compose fills in StartBeat and EndBeat
// later, once the meter is known.
std::vector<Section> Form(const SongSpec& spec) {
    std::vector<Section> sections;
    int bar = 0;
    // Appends a section at the running bar and moves `bar` on, so sections stay contiguous as long
    // as they are added through here. A length of zero or less adds nothing, which lets callers
    // pass a remainder without testing it.
    const auto add = [&](std::string name, int bars, bool drums, bool bass, bool lead, bool arp, float energy) {
        if (bars <= 0) return;
        Section s;
        s.Name = std::move(name);
        s.StartBar = bar;
        s.Bars = bars;
        s.Drums = drums;
        s.Bass = bass;
        s.Lead = lead;
        s.Arp = arp;
        s.Energy = energy;
        sections.push_back(s);
        bar += bars;
    };
    if (spec.Tutorial) {
        add("intro", 2, false, false, false, false, 0.3f);
        // Lessons are whole four-bar blocks between a two-bar intro and an outro of at least two
        // bars that takes the remainder. With 26 bars there are 5 lessons, ending at bar 22, and
        // the outro gets 4. Every second lesson has the lead.
        const int lessons = (spec.Bars - 4) / 4;
        for (int i = 0; i < lessons; ++i) add("lesson", 4, true, true, i % 2 == 1, false, 0.5f + 0.05f * static_cast<float>(i % 3));
        add("outro", spec.Bars - bar, false, false, false, false, 0.3f);
        return sections;
    }
    add("intro", 4, false, false, false, true, 0.3f);
    struct Piece {
        const char* Name;
        int Bars;
        bool Drums, Bass, Lead, Arp;
        float Energy;
    };
    const Piece cycle[] = {{"verse", 8, true, true, false, false, 0.55f},
                           {"chorus", 8, true, true, true, false, 0.85f},
                           {"break", 4, false, false, false, true, 0.35f},
                           {"chorus", 8, true, true, true, true, 1.0f}};
    // Cycles through the four pieces until four bars remain for the outro. With 40 bars: intro to
    // 4, verse to 12, chorus to 20, break to 24, chorus to 32, then a verse cut to 4 bars, ending
    // at 36.
    int k = 0;
    while (bar < spec.Bars - 4) {
        const Piece& piece = cycle[k % 4];
        // The last piece is shortened so that it cannot run into the outro. From the second pass
        // of the cycle on, energy rises by 0.05, capped at 1, and that can cross the thresholds
        // AddDrums tests.
        add(piece.Name, std::min(piece.Bars, spec.Bars - 4 - bar), piece.Drums, piece.Bass, piece.Lead, piece.Arp,
            std::min(1.0f, piece.Energy + (k >= 4 ? 0.05f : 0.0f)));
        ++k;
    }
    add("outro", spec.Bars - bar, false, true, false, false, 0.3f);
    return sections;
}

// Eighths in a bar of `beats` beats.
int Eighths(double beats) { return static_cast<int>(std::lround(beats * 2)); }

// A note relative to the phrase and to the chord of its bar, so that one motif can be replayed
// over different chords.
struct MotifNote {
    int Slot;  // eighths within a two-bar phrase
    int Length;
    int Step;  // melodic offset in scale degrees from the phrase's centre
};

// A two-bar phrase of `slots` eighths whose second bar starts at `secondBar`.
std::vector<MotifNote> MakeMotif(Random& random, double density, int slots, int secondBar) {
    // Slot 0 is an onset without a draw, so a motif is never empty. The last slot is left out of
    // the loop and cannot start a note.
    std::vector<int> onsets{0};
    for (int slot = 1; slot < slots - 1; ++slot) {
        // Even slots fall on the beat and are about twice as likely as the odd ones between. The
        // second bar's first slot gets an extra 0.3: at density 1 in 4/4 that is 0.55 + 0.3 =
        // 0.85.
        const double p = (slot % 2 == 0 ? 0.55 : 0.28) * density + (slot == secondBar ? 0.3 : 0.0);
        if (random.Chance(p)) onsets.push_back(slot);
    }
    std::vector<MotifNote> motif;
    int step = random.Range(0, 4);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const int next = i + 1 < onsets.size() ? onsets[i + 1] : slots;
        // A note lasts until the next onset but at most 3 eighths, or 4 for the last one, so wide
        // gaps leave a rest. Onsets at 2 and 7 give a length of 3 and then two silent eighths.
        const int length = std::min(next - onsets[i], i + 1 == onsets.size() ? 4 : 3);
        // A random walk: each step starts from the previous one, so the line moves by small
        // intervals, and the clamp keeps it from drifting out of range.
        step = std::clamp(step + random.Range(-2, 2), -1, 7);
        motif.push_back({onsets[i], length, step});
    }
    return motif;
}

// One bar of drums starting at beat `b0`, `beats` long.
void AddDrums(std::vector<MusicEvent>& events, const SongSpec& spec, const Section& s, int sectionIndex, double b0, double beats, bool lastBar,
              bool nextIsBig) {
    // Drum events carry a nominal length and pitch 0; the drum voices in Render use just the start
    // and velocity.
    const auto hit = [&](Part part, double beat, float velocity) {
        events.push_back({part, b0 + beat, 0.25, 0, velocity, sectionIndex});
    };
    const std::string& style = spec.Style;
    const float e = s.Energy;
    const int eighths = Eighths(beats);
    // The patterns further down place hits at fixed beats of a four-beat bar, so any other bar
    // length is handled here from its count of eighths.
    if (eighths != 8) {
        // Odd and short meters: kicks open the bar's groups, snares answer, hats on every eighth.
        const bool floor = style == "house" || style == "trance";
        if (floor) {
            for (int k = 0; k < eighths; k += 2) hit(Part::Kick, k * 0.5, 1.0f);
            for (int k = 1; k < eighths; k += 2) hit(Part::OpenHat, k * 0.5, 0.55f);
            hit(Part::Snare, 1, 0.8f);
            // The second snare is placed by bar length: beat 2.5 in seven eighths, beat 3 in five
            // quarters (10 eighths), beat 2 otherwise. Bars under 6 eighths keep the single snare
            // on beat 1.
            if (eighths >= 6) hit(Part::Snare, eighths == 7 ? 2.5 : eighths == 10 ? 3 : 2, 0.8f);
        } else {
            hit(Part::Kick, 0, 1.0f);
            if (eighths == 6) {  // three: the waltz's one, with a push in the busier styles
                if (style != "chill" && style != "pop") hit(Part::Kick, 1.5, 0.75f);
                hit(Part::Snare, 1, style == "pop" || style == "chill" ? 0.55f : 0.85f);
                hit(Part::Snare, 2, style == "pop" || style == "chill" ? 0.6f : 0.85f);
            } else if (eighths == 7) {  // seven eighths as 2 + 2 + 3
                hit(Part::Snare, 1, 0.9f);
                hit(Part::Kick, 2, 0.9f);
                if (e > 0.7f) hit(Part::Kick, 2.5, 0.7f);
                hit(Part::Snare, 3, 0.55f);
            } else {  // five as 3 + 2
                hit(Part::Snare, 1.5, 0.85f);
                hit(Part::Kick, 3, 0.95f);
                hit(Part::Snare, 4, 0.85f);
                if (e > 0.7f) hit(Part::Kick, 2.5, 0.65f);
            }
            // Hats on the beat are louder than those between. In the drive style the bar's last
            // eighth is an open hat, as in its 4/4 pattern.
            for (int k = 0; k < eighths; ++k) hit(style == "drive" && k == eighths - 1 ? Part::OpenHat : Part::Hat, k * 0.5, k % 2 ? 0.25f : 0.4f);
            if (style == "break")
                for (int k = 0; k < eighths; ++k) hit(Part::Hat, k * 0.5 + 0.25, 0.2f);
        }
    } else if (style == "house") {
        // Kick on every beat with an open hat halfway between. Above energy 0.8, closed hats fill
        // the odd sixteenths (0.25, 0.75 and so on), which neither of those occupies.
        for (int beat = 0; beat < 4; ++beat) hit(Part::Kick, beat, 1.0f);
        hit(Part::Snare, 1, 0.8f);
        hit(Part::Snare, 3, 0.8f);
        for (int beat = 0; beat < 4; ++beat) hit(Part::OpenHat, beat + 0.5, 0.6f);
        if (e > 0.8f)
            for (int k = 0; k < 16; ++k)
                if (k % 2 == 1) hit(Part::Hat, k * 0.25 + 0.0, 0.35f);
    } else if (style == "trance") {
        for (int beat = 0; beat < 4; ++beat) hit(Part::Kick, beat, 1.0f);
        if (e > 0.5f) {
            hit(Part::Snare, 1, 0.75f);
            hit(Part::Snare, 3, 0.75f);
        }
        for (int beat = 0; beat < 4; ++beat) hit(Part::OpenHat, beat + 0.5, 0.5f);
        // Same odd sixteenths as in house, but with k % 4 == 3, the one just before each beat,
        // played a little louder to lead into it.
        if (e > 0.8f)
            for (int k = 0; k < 16; ++k)
                if (k % 2 == 1) hit(Part::Hat, k * 0.25, k % 4 == 3 ? 0.3f : 0.22f);
    } else if (style == "break") {
        hit(Part::Kick, 0, 1.0f);
        if (e > 0.6f) hit(Part::Kick, 0.75, 0.7f);
        hit(Part::Kick, 2.5, 0.9f);
        hit(Part::Snare, 1, 0.9f);
        hit(Part::Snare, 3, 0.9f);
        hit(Part::Snare, 3.75, 0.3f);
        for (int k = 0; k < 16; ++k) hit(Part::Hat, k * 0.25, k % 2 ? 0.25f : 0.45f);
    } else if (style == "chill") {
        hit(Part::Kick, 0, 0.9f);
        hit(Part::Kick, 2.5, 0.6f);
        hit(Part::Snare, 2, 0.7f);
        // Hats between the beats come 0.04 beat late for a slight swing, about 27 ms at 90 BPM.
        for (int k = 0; k < 8; ++k) hit(Part::Hat, k * 0.5 + (k % 2 ? 0.04 : 0.0), k % 2 ? 0.2f : 0.3f);
    } else if (style == "drive") {
        hit(Part::Kick, 0, 1.0f);
        hit(Part::Kick, 1.5, 0.8f);
        hit(Part::Kick, 2, 0.9f);
        if (e > 0.7f) hit(Part::Kick, 3.5, 0.7f);
        hit(Part::Snare, 1, 0.9f);
        hit(Part::Snare, 3, 0.9f);
        for (int k = 0; k < 8; ++k) hit(k == 7 ? Part::OpenHat : Part::Hat, k * 0.5, 0.4f);
        if (e > 0.9f)  // the last chorus drives on sixteenths
            for (int k = 0; k < 7; ++k) hit(Part::Hat, k * 0.5 + 0.25, 0.18f);
    } else {  // pop
        hit(Part::Kick, 0, 1.0f);
        if (e > 0.7f) hit(Part::Kick, 1.5, 0.7f);
        hit(Part::Kick, 2, 0.9f);
        hit(Part::Snare, 1, 0.85f);
        hit(Part::Snare, 3, 0.85f);
        for (int k = 0; k < 8; ++k) hit(Part::Hat, k * 0.5, k % 2 ? 0.25f : 0.4f);
        if (e > 0.8f)  // choruses lift on soft sixteenths
            for (int k = 0; k < 8; ++k) hit(Part::Hat, k * 0.5 + 0.25, 0.15f);
    }
    if (lastBar && nextIsBig) {  // a fill into the next section: the riser the charts flick on
        // Eight sixteenths over the bar's last two beats, on top of the regular pattern: in 4/4
        // from beat 2 to 3.75, with velocity rising from 0.35 to 0.91. Counting back from `beats`
        // keeps the fill against the next section in other meters too.
        for (int k = 0; k < 8; ++k) hit(Part::Snare, beats - 2.0 + k * 0.25, 0.35f + 0.08f * static_cast<float>(k));
    }
}

// One bar of bass: (onset, length) in beats.
std::vector<std::pair<double, double>> BassPattern(const std::string& style, double beats, bool drums) {
    std::vector<std::pair<double, double>> pattern;
    const int eighths = Eighths(beats);
    // Without drums the bar is one held note, ending 0.2 beat early to leave a gap before the
    // next. Chill keeps its own pattern either way.
    if (!drums && style != "chill") return {{0, beats - 0.2}};
    if (style == "house") {
        // Notes fall between the beats, where the house kick is silent; trance likewise skips the
        // beat and plays the three sixteenths after it.
        for (int k = 1; k < eighths; k += 2) pattern.push_back({k * 0.5, 0.4});
    } else if (style == "trance") {
        for (double beat = 0; beat < beats - 0.01; beat += 1)
            for (const double off : {0.25, 0.5, 0.75})
                if (beat + off < beats) pattern.push_back({beat + off, 0.2});
    } else if (style == "break") {
        if (eighths == 8) pattern = {{0, 0.6}, {0.75, 0.5}, {1.5, 0.5}, {2.5, 0.6}, {3.25, 0.5}};
        else
            for (int k = 0; k < eighths; k += 2) pattern.push_back({k * 0.5, 0.6}), pattern.push_back({k * 0.5 + 0.75, 0.2});
    } else if (style == "chill") {
        if (eighths == 8) pattern = {{0, 1.5}, {2, 1.4}, {3.5, 0.45}};
        else pattern = {{0, std::min(1.9, beats - 0.6)}, {beats - 0.5, 0.45}};
    } else {
        for (int k = 0; k < eighths; ++k) pattern.push_back({k * 0.5, 0.42});
    }
    // The loops can overshoot an odd bar: the break style in seven eighths (3.5 beats) puts a note
    // at 3.75, which belongs to the next bar and is dropped here. The 0.01 margin absorbs
    // rounding; note lengths are not trimmed.
    pattern.erase(std::remove_if(pattern.begin(), pattern.end(), [&](const auto& p) { return p.first >= beats - 0.01; }), pattern.end());
    return pattern;
}

}  // namespace

// Guarantees a first entry at beat 0, which Time, BpmAt and the echo in Render rely on. The
// changes must also be in ascending beat order; that is left to the caller.
TempoMap::TempoMap(std::vector<TempoChange> changes) : changes_(std::move(changes)) {
    if (changes_.empty() || changes_.front().Beat != 0) throw std::invalid_argument("The tempo map must start at beat 0");
}

// Adds up the seconds of each full tempo stretch before `beat`, then the part inside its own. With
// 120 BPM from 0 and 60 from beat 8, beat 10 is 8 * 0.5 + 2 * 1 = 6 seconds.
double TempoMap::Time(double beat) const {
    double time = 0;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        // The last tempo has no end, so a huge beat stands in for it and the return inside the
        // loop is taken for any real position.
        const double end = i + 1 < changes_.size() ? changes_[i + 1].Beat : 1e12;
        if (beat <= end) return time + (beat - changes_[i].Beat) * 60.0 / changes_[i].Bpm;
        time += (end - changes_[i].Beat) * 60.0 / changes_[i].Bpm;
    }
    return time;
}

// The last change at or before the beat wins, so a new tempo already counts on its own beat. Beats
// before 0 get the first tempo.
double TempoMap::BpmAt(double beat) const {
    double bpm = changes_.front().Bpm;
    for (const auto& change : changes_)
        if (change.Beat <= beat) bpm = change.Bpm;
    return bpm;
}

// BarStarts ends with the song's end, so the last real bar is size - 2 and positions past the end
// are clamped to it. With {0, 4, 8}, beat 4 gives bar 1 and beat 8 also gives 1. The tiny offset
// counts a beat that rounding left just under a bar line as part of the new bar.
int Song::BarAt(double beat) const {
    const auto after = std::upper_bound(BarStarts.begin(), BarStarts.end(), beat + 1e-9);
    return std::clamp(static_cast<int>(after - BarStarts.begin()) - 1, 0, std::max(0, static_cast<int>(BarStarts.size()) - 2));
}

// Order matters here: sections in bars, then the bar table, then the sections' beats, and the
// events last, since each step reads the one before.
Song Compose(const SongSpec& spec) {
    Song song;
    song.Spec = spec;
    song.Tempo = TempoMap(spec.Tempo);
    song.Sections = Form(spec);
    song.BarStarts.push_back(0);
    // Produces one entry more than there are bars. The last matching meter change wins, so
    // spec.Meter must be in ascending bar order; bars before the first change have four beats.
    for (int bar = 0; bar < spec.Bars; ++bar) {
        double beats = 4;
        for (const MeterChange& change : spec.Meter)
            if (change.Bar <= bar) beats = change.Beats;
        song.BarStarts.push_back(song.BarStarts.back() + beats);
    }
    for (Section& s : song.Sections) {
        s.StartBeat = song.BarBeat(s.StartBar);
        s.EndBeat = song.BarBeat(s.StartBar + s.Bars);
    }
    // Both motifs draw from this one generator, A before B, so a change in how many draws A makes
    // also alters B and with it the song's melody.
    Random random(spec.Seed);
    const double density = spec.Style == "chill" ? 0.7 : spec.Style == "drive" || spec.Style == "trance" ? 1.15 : 1.0;
    // The melody's two motifs are written for the song's opening meter.
    const int firstBar = Eighths(song.BarLength(0));
    const std::vector<MotifNote> motifA = MakeMotif(random, density, 2 * firstBar, firstBar);
    const std::vector<MotifNote> motifB = MakeMotif(random, density, 2 * firstBar, firstBar);
    const bool trance = spec.Style == "trance";
    auto& events = song.Events;
    for (std::size_t si = 0; si < song.Sections.size(); ++si) {
        const Section& s = song.Sections[si];
        const int sectionIndex = static_cast<int>(si);
        const bool nextIsBig = si + 1 < song.Sections.size() && song.Sections[si + 1].Name == "chorus";
        // A crash marks each chorus with drums and each entry of the drums after a section without
        // them. The first section has no predecessor, hence the test on si.
        if (s.Drums && (s.Name == "chorus" || (si > 0 && !song.Sections[si - 1].Drums)))
            events.push_back({Part::Crash, s.StartBeat, 2, 0, 0.8f, sectionIndex});
        for (int b = 0; b < s.Bars; ++b) {
            const int bar = s.StartBar + b;
            const double b0 = song.BarBeat(bar), beats = song.BarLength(bar);
            const bool seventh = spec.Style == "chill";
            const std::vector<int> tones = ChordTones(spec, bar, seventh);
            // Chords: sustained pads, or off-beat stabs in house.
            if (spec.Style == "house" && s.Drums) {
                // House stabs fall on the half beats 0.5, 1.5 and so on, between the kicks.
                // Elsewhere, and in house sections without drums, the chord is held for the whole
                // bar, louder when no drums play.
                for (double k = 0.5; k < beats; k += 1)
                    for (const int tone : tones) events.push_back({Part::Chord, b0 + k, 0.3, tone, 0.8f, sectionIndex});
            } else {
                for (const int tone : tones) events.push_back({Part::Chord, b0, beats, tone, s.Drums ? 0.8f : 1.0f, sectionIndex});
            }
            if (s.Drums) AddDrums(events, spec, s, sectionIndex, b0, beats, b == s.Bars - 1, nextIsBig);
            if (s.Bass) {
                // The chord's root two octaves down, lifted by one octave if that falls below MIDI
                // 33 (55 Hz). A root of 60 gives 36; 55 gives 31 and so 43.
                const int root = ScaleNote(spec, ChordDegree(spec, bar)) - 24 + (ScaleNote(spec, ChordDegree(spec, bar)) - 24 < 33 ? 12 : 0);
                const auto pattern = BassPattern(spec.Style, beats, s.Drums);
                for (std::size_t k = 0; k < pattern.size(); ++k) {
                    // Drive jumps an octave on every second note, trance on the last sixteenth of
                    // each beat. Comparing with 0.75 exactly works because the onsets are
                    // multiples of a quarter, which doubles hold without error.
                    const bool octave = (spec.Style == "drive" && k % 2 == 1) || (trance && std::fmod(pattern[k].first, 1.0) == 0.75);
                    events.push_back({Part::Bass, b0 + pattern[k].first, pattern[k].second, root + (octave ? 12 : 0),
                                      (pattern[k].first == std::floor(pattern[k].first)) ? 1.0f : 0.8f, sectionIndex});
                }
            }
            // Trance choruses get the arpeggio even where the form does not ask for one, as in the
            // first chorus of each cycle.
            if (s.Arp || (trance && s.Name == "chorus")) {
                const double step = spec.Style == "chill" ? 0.5 : 0.25;
                const int count = static_cast<int>(std::lround(beats / step));
                for (int k = 0; k < count; ++k) {
                    // Runs up the chord an octave above the pads, then again one octave higher,
                    // and repeats. Tones 60, 64, 67 give 72, 76, 79, 84, 88, 91, then 72 again.
                    const int tone = tones[static_cast<std::size_t>(k) % tones.size()] + 12 + ((k / static_cast<int>(tones.size())) % 2) * 12;
                    events.push_back({Part::Arp, b0 + k * step, step * 0.9, tone, k % 4 == 0 ? 1.0f : 0.7f, sectionIndex});
                }
            }
        }
        if (s.Lead) {
            for (int phrase = 0; phrase * 2 < s.Bars; ++phrase) {
                // Every fourth phrase uses the second motif, so an eight-bar chorus runs A, A, A,
                // B.
                const bool variant = phrase % 4 == 3;
                const auto& motif = variant ? motifB : motifA;
                const int bar0 = s.StartBar + phrase * 2;
                const int first = Eighths(song.BarLength(bar0));
                // Counted from the actual bars, since the meter may have changed from the one the
                // motifs were written in. A section with an odd number of bars ends in a one-bar
                // phrase.
                const int slots = first + (bar0 + 1 < s.StartBar + s.Bars ? Eighths(song.BarLength(bar0 + 1)) : 0);
                for (std::size_t n = 0; n < motif.size(); ++n) {
                    const MotifNote& m = motif[n];
                    // Motif notes are in slot order, so once one lies past the phrase the rest do
                    // too.
                    if (m.Slot >= slots) break;
                    const int bar = m.Slot < first ? bar0 : bar0 + 1;
                    // The motif's offset is added to the chord degree of the bar the note falls
                    // in, one octave up, so the same shape follows the harmony.
                    int degree = ChordDegree(spec, bar) % 7 + m.Step + 7;
                    // Odd phrases answer the one before by lowering their last two notes, one by a
                    // degree and the other by two, depending on whether the index is even or odd.
                    // In a six-note motif, note 4 drops 1 and note 5 drops 2.
                    if (phrase % 2 == 1 && n + 2 >= motif.size()) degree -= 1 + static_cast<int>(n % 2);  // answer ending
                    int pitch = ScaleNote(spec, degree);
                    if (m.Slot % 2 == 0) {  // strong slots take the nearest chord tone
                        // Tries every chord tone in six octaves and keeps the closest; on a tie
                        // the first found stays. The folding afterwards moves by whole octaves, so
                        // the result remains a chord tone.
                        int best = pitch, bestDistance = 99;
                        for (const int tone : ChordTones(spec, bar, false))
                            for (int octave = -24; octave <= 36; octave += 12) {
                                const int candidate = tone + octave;
                                if (std::abs(candidate - pitch) < bestDistance) {
                                    bestDistance = std::abs(candidate - pitch);
                                    best = candidate;
                                }
                            }
                        pitch = best;
                    }
                    while (pitch < spec.Root + 7) pitch += 12;
                    while (pitch > spec.Root + 26) pitch -= 12;
                    // A note reaching past a shortened phrase is cut at the phrase's end; slots
                    // are eighths, so half a beat each.
                    const double length = std::min(m.Length, slots - m.Slot) * 0.5;
                    events.push_back({Part::Lead, song.BarBeat(bar0) + m.Slot * 0.5, length, pitch, m.Slot % 4 == 0 ? 1.0f : 0.8f, static_cast<int>(si)});
                }
            }
        }
    }
    // The sort must be stable: Render's noise state and arpeggio panning advance from event to
    // event, so reordering simultaneous events would change the samples.
    std::stable_sort(events.begin(), events.end(), [](const MusicEvent& a, const MusicEvent& b) { return a.Beat < b.Beat; });
    song.LengthBeats = song.BarBeat(spec.Bars);
    // The extra 2.5 seconds leave room for releases, the final echoes and reverb, and for Render's
    // 1.5-second fade.
    song.LengthSeconds = song.Tempo.Time(song.LengthBeats) + 2.5;
    return song;
}

namespace {

// Mix buffers and the voices that write into them.
struct Mix {
    int Rate;
    std::vector<float> Left, Right, Send;
    // State of the noise shared by snare, hats and crash. Each hit continues where the last
    // stopped, so hits differ from one another while a render with the same events repeats
    // exactly.
    std::uint32_t noise = 22222;

    // Right and Send take their size from Left, which works because Left is declared before them;
    // members are initialised in order of declaration.
    Mix(int rate, double seconds)
        : Rate(rate),
          Left(static_cast<std::size_t>(seconds * rate) + 1),
          Right(Left.size()),
          Send(Left.size()) {}

    // A linear congruential generator that relies on unsigned wraparound; reading the state as
    // signed and dividing by 2^31 gives values from -1 to 1.
    float Noise() {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(noise)) / 2147483648.0f;
    }
    // Adds to what is already there, so voices overlap freely, and drops samples past the end, so
    // no voice has to check the length. Pan runs from -1 to 1: the centre puts about the full
    // value in both channels, and 0.5 gives roughly 0.5 left and 1.5 right. Send is mono and
    // ignores pan.
    void Put(std::size_t i, float value, float pan, float send) {
        if (i >= Left.size()) return;
        Left[i] += value * (1 - pan) * 1.4142f * 0.7071f;
        Right[i] += value * (1 + pan) * 1.4142f * 0.7071f;
        Send[i] += value * send;
    }
};

void Kick(Mix& mix, double start, float velocity) {
    const auto first = static_cast<std::size_t>(start * mix.Rate);
    double phase = 0;
    for (int n = 0; n < mix.Rate * 0.45; ++n) {
        const double t = static_cast<double>(n) / mix.Rate;
        // The pitch falls quickly from 155 Hz towards 45 Hz. Phase is summed sample by sample
        // because the frequency changes; computing it as frequency times t would bend the pitch
        // wrongly.
        const double frequency = 45 + 110 * std::exp(-t * 30);
        phase += 2 * kPi * frequency / mix.Rate;
        const double envelope = std::exp(-t * 7) * std::min(1.0, t * 2000);
        // The click is 60 samples long whatever the rate, about 1.25 ms at 48 kHz, and bypasses
        // the envelope's half-millisecond rise.
        const double click = n < 60 ? (1 - n / 60.0) * 0.3 : 0;
        mix.Put(first + n, static_cast<float>(velocity * 0.85 * (std::sin(phase) * envelope + click)), 0, 0.02f);
    }
}

void Snare(Mix& mix, double start, float velocity) {
    const auto first = static_cast<std::size_t>(start * mix.Rate);
    float low = 0, previous = 0;
    for (int n = 0; n < mix.Rate * 0.3; ++n) {
        const double t = static_cast<double>(n) / mix.Rate;
        const float noise = mix.Noise();
        // `low` follows the noise through a one-pole low-pass, and subtracting it leaves the
        // highs. A short 185 Hz tone, which dies faster than the noise, supplies the drum's body.
        low += 0.35f * (noise - low);
        const float bright = noise - low;  // the top of the noise
        const float tone = static_cast<float>(std::sin(2 * kPi * 185 * t) * std::exp(-t * 30));
        const float value = static_cast<float>((bright * 0.9 + previous * 0.1) * std::exp(-t * 18)) * 0.55f + tone * 0.4f;
        previous = bright;
        mix.Put(first + n, velocity * value * 0.6f, -0.1f, 0.25f);
    }
}

void HiHat(Mix& mix, double start, float velocity, bool open) {
    const auto first = static_cast<std::size_t>(start * mix.Rate);
    const double decay = open ? 9 : 55;
    float previous = 0;
    for (int n = 0; n < mix.Rate * (open ? 0.35 : 0.08); ++n) {
        const double t = static_cast<double>(n) / mix.Rate;
        const float noise = mix.Noise();
        // The difference between neighbouring samples is a simple high-pass. Open and closed hats
        // differ in decay and in length, which is long enough for the sound to fade to a few
        // percent before it is cut.
        const float high = noise - previous;
        previous = noise;
        mix.Put(first + n, static_cast<float>(velocity * 0.3 * high * std::exp(-t * decay)), 0.3f, 0.08f);
    }
}

void Crash(Mix& mix, double start, float velocity) {
    const auto first = static_cast<std::size_t>(start * mix.Rate);
    float previous = 0;
    for (int n = 0; n < mix.Rate * 1.8; ++n) {
        const double t = static_cast<double>(n) / mix.Rate;
        const float noise = mix.Noise();
        // Subtracting 0.6 of the previous sample, and not all of it as in the hat, keeps more of
        // the low end for a fuller, longer sound.
        const float high = noise - previous * 0.6f;
        previous = noise;
        mix.Put(first + n, static_cast<float>(velocity * 0.14 * high * std::exp(-t * 2.2)), -0.35f, 0.3f);
    }
}

// A voice with oscillators, a one-pole low-pass pair and an attack/decay/sustain/release envelope.
struct Tone {
    // Times are in seconds. Release comes after the note's length, so a tone sounds for length +
    // Release.
    double Attack = 0.01, Decay = 0.2, Sustain = 0.7, Release = 0.2;
    double Cutoff = 2000, CutoffEnvelope = 0;  // Hz, and extra Hz at the start decaying with Decay
    int Shape = 0;                               // 0 saw, 1 square, 2 triangle, 3 sine
    double Detune = 0;                           // cents of a second oscillator
    double Vibrato = 0;                          // semitones
    float Gain = 0.2f, Pan = 0, SendAmount = 0.2f;
};

// Phase is counted in cycles, not radians, and wrapped here, so callers may let it grow. The
// square stays at 0.8 while the others reach 1.
double Oscillator(int shape, double phase) {
    const double x = phase - std::floor(phase);
    switch (shape) {
        case 0: return 2 * x - 1;
        case 1: return x < 0.5 ? 0.8 : -0.8;
        case 2: return 4 * std::abs(x - 0.5) - 1;
        default: return std::sin(2 * kPi * x);
    }
}

void PlayTone(Mix& mix, const Tone& tone, double start, double length, double midi, float velocity) {
    const auto first = static_cast<std::size_t>(start * mix.Rate);
    const double total = length + tone.Release;
    const double frequency = Frequency(midi);
    double phaseA = 0, phaseB = 0, lowA = 0, lowB = 0;
    for (int n = 0; n < total * mix.Rate; ++n) {
        const double t = static_cast<double>(n) / mix.Rate;
        double envelope;
        // Rises to 1, falls in a straight line to Sustain and holds. For the default bass (0.005,
        // 0.15, 0.6), t = 0.08 gives 1 - 0.4 * 0.075 / 0.15 = 0.8.
        if (t < tone.Attack) envelope = t / tone.Attack;
        else if (t < tone.Attack + tone.Decay) envelope = 1 - (1 - tone.Sustain) * (t - tone.Attack) / tone.Decay;
        else envelope = tone.Sustain;
        // Release scales the envelope that would be running anyway, so a note shorter than its
        // attack or decay fades from its current level without a jump.
        if (t > length) envelope *= std::max(0.0, 1 - (t - length) / tone.Release);
        // Vibrato at 5.5 Hz whose depth grows over the first third of a second, so short notes
        // stay nearly steady.
        const double wobble = tone.Vibrato > 0 ? std::pow(2.0, tone.Vibrato * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t * 3) / 12) : 1;
        phaseA += frequency * wobble / mix.Rate;
        phaseB += frequency * wobble * std::pow(2.0, tone.Detune / 1200) / mix.Rate;
        double value = Oscillator(tone.Shape, phaseA);
        if (tone.Detune != 0) value = 0.5 * (value + Oscillator(tone.Shape, phaseB));
        // The filter opens at the start of the note and closes with the decay: the default pluck
        // starts at 5200 Hz and is near 2670 Hz after 0.12 s. The cap keeps the cutoff below half
        // the sample rate.
        const double cutoff = std::min(0.45 * mix.Rate, tone.Cutoff + tone.CutoffEnvelope * std::exp(-t / std::max(0.01, tone.Decay)));
        const double k = 1 - std::exp(-2 * kPi * cutoff / mix.Rate);
        // Two one-pole stages in a row give a steeper slope than one. Their state starts at zero
        // for each note, so no note depends on another.
        lowA += k * (value - lowA);
        lowB += k * (lowA - lowB);
        mix.Put(first + n, static_cast<float>(lowB * envelope * velocity * tone.Gain), tone.Pan, tone.SendAmount);
    }
}

// A small Schroeder reverb over the send buffer, into the stereo mix.
void Reverb(Mix& mix, float wet) {
    // Delays are in samples, so the reverb's character shifts with the rate. The second row is 23
    // samples longer throughout, which makes the two channels differ although both are fed by the
    // same mono send.
    const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int allpasses[2] = {225, 556};
    const std::size_t n = mix.Send.size();
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> out(n, 0.0f);
        for (const int delay : combs[channel]) {
            std::vector<float> line(static_cast<std::size_t>(delay), 0.0f);
            float damp = 0;
            std::size_t p = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Reading the slot before overwriting it gives a delay of exactly the line's
                // length. The fed-back value is low-passed, so highs die away sooner, and its
                // factor of 0.82 must stay below 1 or the tail would grow.
                const float y = line[p];
                damp = y * 0.6f + damp * 0.4f;
                line[p] = mix.Send[i] + damp * 0.82f;
                out[i] += y;
                p = (p + 1) % line.size();
            }
        }
        // Unlike the combs, which each read the send and are summed, these two run in series,
        // rewriting `out` in place to blur the separate echoes.
        for (const int delay : allpasses) {
            std::vector<float> line(static_cast<std::size_t>(delay + channel * 13), 0.0f);
            std::size_t p = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const float buffered = line[p];
                const float input = out[i];
                out[i] = buffered - input * 0.5f;
                line[p] = input + buffered * 0.5f;
                p = (p + 1) % line.size();
            }
        }
        auto& target = channel == 0 ? mix.Left : mix.Right;
        for (std::size_t i = 0; i < n; ++i) target[i] += out[i] * wet * 0.25f;
    }
}

}  // namespace

std::vector<float> Render(const Song& song, int rate) {
    Mix mix(rate, song.LengthSeconds);
    // Built with the same rate and duration as `mix`, so sample indices match when the two are
    // combined below.
    Mix lead(rate, song.LengthSeconds);  // the lead gets its own echo
    const std::string& style = song.Spec.Style;
    Tone pad;
    pad.Attack = style == "house" ? 0.005 : 0.35;
    pad.Decay = style == "house" ? 0.15 : 0.5;
    pad.Sustain = style == "house" ? 0.3 : 0.8;
    pad.Release = style == "house" ? 0.12 : 0.6;
    pad.Cutoff = style == "chill" ? 1300 : 2000;
    pad.CutoffEnvelope = style == "house" ? 2500 : 300;
    pad.Detune = style == "trance" ? 16 : 9;
    pad.Gain = style == "house" ? 0.09f : 0.065f;
    // Must come after the general settings, since it replaces some of them; Detune keeps the
    // trance value set above.
    if (style == "trance") {  // a wide, bright saw pad that swells in
        pad.Attack = 0.25;
        pad.Cutoff = 2800;
        pad.CutoffEnvelope = 900;
        pad.Gain = 0.06f;
    }
    pad.SendAmount = 0.5f;
    Tone bass;
    bass.Attack = 0.005;
    bass.Decay = 0.15;
    bass.Sustain = 0.6;
    bass.Release = 0.06;
    bass.Cutoff = 280;
    bass.CutoffEnvelope = style == "chill" ? 200 : 900;
    bass.Shape = style == "chill" ? 2 : 0;
    bass.Gain = 0.42f;
    if (style == "trance") {  // short rolling notes that open a little on each hit
        bass.Decay = 0.08;
        bass.Sustain = 0.4;
        bass.Cutoff = 420;
        bass.CutoffEnvelope = 1400;
        bass.Gain = 0.38f;
    }
    bass.SendAmount = 0.02f;
    Tone melody;
    melody.Attack = 0.012;
    melody.Decay = 0.25;
    melody.Sustain = 0.65;
    melody.Release = 0.18;
    melody.Cutoff = style == "chill" ? 2600 : 3800;
    melody.CutoffEnvelope = 1500;
    melody.Shape = style == "chill" ? 2 : style == "drive" || style == "trance" ? 0 : 1;
    melody.Detune = style == "drive" ? 7 : style == "trance" ? 12 : 0;
    melody.Vibrato = 0.12;
    melody.Gain = style == "chill" ? 0.22f : 0.13f;
    melody.SendAmount = 0.35f;
    Tone pluck;
    pluck.Attack = 0.002;
    pluck.Decay = 0.12;
    // With no sustain the pluck dies out by itself once its decay ends, however long the note is.
    pluck.Sustain = 0.0;
    pluck.Release = 0.1;
    pluck.Cutoff = 1200;
    pluck.CutoffEnvelope = 4000;
    pluck.Shape = 2;
    pluck.Gain = 0.11f;
    if (style == "trance") pluck.Cutoff = 1900;
    pluck.SendAmount = 0.4f;

    int arpCount = 0;
    for (const MusicEvent& e : song.Events) {
        const double start = song.Tempo.Time(e.Beat);
        // Measured as the difference of two times, so a note held across a tempo change still ends
        // on its beat.
        const double length = song.Tempo.Time(e.Beat + e.Length) - start;
        switch (e.Kind) {
            case Part::Kick: Kick(mix, start, e.Velocity); break;
            case Part::Snare: Snare(mix, start, e.Velocity); break;
            case Part::Hat: HiHat(mix, start, e.Velocity, false); break;
            case Part::OpenHat: HiHat(mix, start, e.Velocity, true); break;
            case Part::Crash: Crash(mix, start, e.Velocity); break;
            case Part::Bass: PlayTone(mix, bass, start, length, e.Pitch, e.Velocity); break;
            case Part::Chord: {
                Tone voice = pad;
                // Spreads a chord by pitch, from -0.44 to 0.44: 60 goes left, 67 sits in the
                // centre and 64 goes right.
                voice.Pan = static_cast<float>((e.Pitch % 5) - 2) * 0.22f;
                PlayTone(mix, voice, start, length, e.Pitch, e.Velocity);
                break;
            }
            case Part::Arp: {
                Tone voice = pluck;
                // Sides alternate over the count of arpeggio notes in the whole song, so the
                // pattern does not restart with each bar.
                voice.Pan = (arpCount++ % 2) ? 0.55f : -0.55f;
                PlayTone(mix, voice, start, length, e.Pitch, e.Velocity);
                break;
            }
            case Part::Lead: PlayTone(lead, melody, start, length, e.Pitch, e.Velocity); break;
        }
    }
    // Ping-pong echo of the lead at a dotted eighth of the opening tempo.
    const auto delay = static_cast<std::size_t>(60.0 / song.Tempo.Changes().front().Bpm * 0.75 * rate);
    // The lead becomes mono, then echoes once on the right and once, half as loud, on the left. At
    // 120 BPM the delay is 0.375 s, or 18000 samples at 48 kHz. Echoes are written to `mix` but
    // read from `lead`, so they do not feed back.
    for (std::size_t i = 0; i < lead.Left.size(); ++i) {
        const float dry = 0.5f * (lead.Left[i] + lead.Right[i]);
        mix.Left[i] += dry;
        mix.Right[i] += dry;
        mix.Send[i] += lead.Send[i];
        if (i + delay < mix.Left.size()) {
            mix.Right[i + delay] += 0.28f * dry;
            mix.Send[i + delay] += 0.1f * dry;
            if (i + 2 * delay < mix.Left.size()) mix.Left[i + 2 * delay] += 0.14f * dry;
        }
    }
    // Runs once the send holds the voices, the lead and its echo; anything sent later would stay
    // dry.
    Reverb(mix, 1.0f);
    // Fade the very end, soft-clip, and normalise the peak to about −1 dBFS.
    const std::size_t frames = mix.Left.size();
    const std::size_t fade = static_cast<std::size_t>(1.5 * rate);
    // The small starting value keeps the division below from being by zero when the song is
    // silent.
    float peak = 1e-6f;
    for (std::size_t i = 0; i < frames; ++i) {
        float gain = 1;
        // Adding on the left avoids `frames - fade`, which would wrap around in unsigned
        // arithmetic for a very short buffer.
        if (i + fade > frames) gain = static_cast<float>(frames - i) / static_cast<float>(fade);
        mix.Left[i] = std::tanh(mix.Left[i] * 0.9f) * gain;
        mix.Right[i] = std::tanh(mix.Right[i] * 0.9f) * gain;
        // The peak is taken after clipping and fading, so the scale fits exactly what is output,
        // and quiet songs are raised as well.
        peak = std::max({peak, std::abs(mix.Left[i]), std::abs(mix.Right[i])});
    }
    const float scale = 0.89f / peak;
    std::vector<float> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = mix.Left[i] * scale;
        stereo[2 * i + 1] = mix.Right[i] * scale;
    }
    return stereo;
}

void WriteOgg(const std::filesystem::path& file, const std::vector<float>& stereo, int rate, double quality) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* handle = sf_open(file.string().c_str(), SFM_WRITE, &info);
    // With no handle to ask, passing null fetches the error of the failed open.
    if (!handle) throw std::runtime_error("Cannot write " + file.string() + ": " + sf_strerror(nullptr));
    // The quality must be set before the first samples are written, as the encoder is configured
    // then.
    sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
    // Small blocks: the Vorbis encoder works on the stack per call.
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t block = std::min<sf_count_t>(4096, frames - written);
        // A short write leaves the loop instead of throwing, so that the handle is closed before
        // the error is raised.
        if (sf_writef_float(handle, stereo.data() + written * 2, block) != block) break;
        written += block;
    }
    sf_close(handle);
    if (written != frames) throw std::runtime_error("Short write to " + file.string());
    // Needs the closed file, because closing writes the last Ogg pages.
    FixOggSerial(file);
}

// Gives every page one constant serial number, so the file's bytes do not depend on the serial the
// encoder picked. This suits a file with a single logical stream, which is what WriteOgg makes.
void FixOggSerial(const std::filesystem::path& file) {
    std::string bytes;
    {
        // The inner scope closes the reader before the same file is reopened for writing.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The Ogg checksum: CRC-32 with the polynomial 0x04C11DB7, no reflection, starting at 0.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    constexpr std::uint32_t kSerial = 0x544F5641;  // "TOVA"
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        if (bytes.compare(at, 4, "OggS") != 0) throw std::runtime_error(file.string() + " is not an Ogg stream");
        // A page starts with 27 fixed bytes, the last being the number of segments. Then come one
        // length byte per segment and the data itself: lengths 255, 255 and 10 make a page of 27 +
        // 3 + 520 = 550 bytes.
        const std::size_t segments = static_cast<std::uint8_t>(bytes[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t k = 0; k < segments && at + 27 + k < bytes.size(); ++k) size += static_cast<std::uint8_t>(bytes[at + 27 + k]);
        if (at + size > bytes.size()) throw std::runtime_error(file.string() + " ends inside an Ogg page");
        for (int k = 0; k < 4; ++k) {
            // The serial sits at offset 14, low byte first. The checksum at offset 22 is zeroed in
            // the same pass, because it is defined over the page with that field empty.
            bytes[at + 14 + static_cast<std::size_t>(k)] = static_cast<char>((kSerial >> (8 * k)) & 0xFF);
            bytes[at + 22 + static_cast<std::size_t>(k)] = 0;
        }
        std::uint32_t crc = 0;
        // Covers header, segment table and data, so it has to run after the serial is in place.
        for (std::size_t k = 0; k < size; ++k) crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<std::uint8_t>(bytes[at + k])) & 0xFF];
        for (int k = 0; k < 4; ++k) bytes[at + 22 + static_cast<std::size_t>(k)] = static_cast<char>((crc >> (8 * k)) & 0xFF);
        at += size;
    }
    // The patches keep the length, so the whole file is simply written back over the old one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

}  // namespace ContentBuilder
