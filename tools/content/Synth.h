#pragma once
// A small deterministic synthesizer: a song is composed from a few parameters (style, tempo map,
// key, chord progression, length, seed) into timed musical events on a beat grid, and the events
// are rendered to stereo PCM. Charts are generated from the same events, so notes fall on what
// the player hears.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ContentBuilder {

struct TempoChange {
    double Beat = 0;
    double Bpm = 120;
};

// Beat → seconds through piecewise-constant tempo segments (the charts' tempo groups).
class TempoMap {
public:
    explicit TempoMap(std::vector<TempoChange> changes);
    double Time(double beat) const;
    double BpmAt(double beat) const;
    const std::vector<TempoChange>& Changes() const { return changes_; }

private:
    std::vector<TempoChange> changes_;
};

enum class Part { Kick, Snare, Hat, OpenHat, Bass, Chord, Lead, Arp, Crash };

struct MusicEvent {
    Part Kind = Part::Kick;
    double Beat = 0;    // onset
    double Length = 0;  // beats
    int Pitch = 0;      // MIDI note (0 for drums)
    float Velocity = 1;
    int Section = 0;
};

struct Section {
    std::string Name;  // "intro", "verse", "chorus", "break", "outro" ("lesson" in a tutorial)
    int StartBar = 0;
    int Bars = 0;
    double StartBeat = 0, EndBeat = 0;
    bool Drums = false, Bass = false, Chords = true, Lead = false, Arp = false;
    float Energy = 0.5f;  // 0 … 1
};

// From `Bar` on, every bar lasts `Beats` beats (quarter notes): 4, 3, 5, or 3.5 for seven eighths.
struct MeterChange {
    int Bar = 0;
    double Beats = 4;
};

struct SongSpec {
    std::string Style = "pop";  // pop, house, break, chill, drive, trance
    std::vector<TempoChange> Tempo{{0, 120}};
    std::vector<MeterChange> Meter{{0, 4}};
    int Root = 57;  // MIDI note of the key's tonic
    bool Minor = false;
    std::vector<int> Progression{0, 4, 5, 3};  // scale degree of each bar's chord, cycled
    int Bars = 40;                              // including intro and outro
    std::uint32_t Seed = 1;
    bool Tutorial = false;  // plain, evenly built sections for teaching
};

struct Song {
    SongSpec Spec;
    TempoMap Tempo{{{0, 120}}};
    std::vector<Section> Sections;
    std::vector<MusicEvent> Events;  // sorted by beat
    std::vector<double> BarStarts;   // the beat each bar begins at, and the end of the last
    double LengthBeats = 0;          // last bar's end
    double LengthSeconds = 0;        // with the ringing tail

    double BarBeat(int bar) const { return BarStarts[static_cast<std::size_t>(std::clamp(bar, 0, static_cast<int>(BarStarts.size()) - 1))]; }
    double BarLength(int bar) const { return BarBeat(bar + 1) - BarBeat(bar); }
    // The bar a beat falls in.
    int BarAt(double beat) const;
};

Song Compose(const SongSpec& spec);
// Interleaved stereo at `rate` Hz, peak-normalised.
std::vector<float> Render(const Song& song, int rate);
// Ogg Vorbis through libsndfile; quality 0 … 1. Throws on failure.
void WriteOgg(const std::filesystem::path& file, const std::vector<float>& stereo, int rate, double quality);
// libsndfile numbers each Ogg stream at random: give the file one fixed serial number (and the
// pages their checksums again), so the same sound always makes the same file.
void FixOggSerial(const std::filesystem::path& file);

// Deterministic pseudo-random numbers (xorshift), the same on every machine.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) { Next(); }
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double Unit() { return (Next() >> 8) / 16777216.0; }  // [0, 1)
    int Range(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }  // inclusive
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint32_t state_;
};

}  // namespace ContentBuilder
