/*
 * Turns a song's musical events into a playable chart for one difficulty tier and prints it in two
 * text formats. Builder works in a fixed order: Layout creates the tracks and their resting poses,
 * the note pass fills them, Motion and Camera add movement, and Write serializes it all. The
 * passes talk only through shared vectors of tracks, notes and events, and later passes use fixed
 * track numbers, so Layout has to run first. Random choices come from one generator seeded by the
 * request, so an extra draw anywhere shifts all later ones. StripComments is a separate text
 * helper.
 */
#include "ChartGen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "chart/EaseUtility.h"
#include "common/NumberText.h"

namespace ContentBuilder {

namespace {

using Ease = TOVAMI::Utils::EaseUtility::Ease;

// Write prints these numbers as they are, so renumbering a kind changes the meaning of the chart
// text. Legacy translates them to words instead.
enum NoteKind { Click = 0, Drag = 1, DFlick = 2, Hold = 3, Flick = 4 };
// Printed as numbers by Write and used as indices into kNames by Legacy, so order and values must
// stay in step with both. Camera events have their own numbering, passed straight to Cam.
enum Kind { MoveX = 0, MoveY = 1, MoveZ = 2, RotateX = 3, RotateY = 4, RotateZ = 5, Scale = 6, Alpha = 7, Speed = 8 };
// Bit flags joined with | into Note::Attribute; a fake, silent note without effect is written as 1
// + 2 + 4 = 7.
constexpr int kFake = 1, kNoHitSound = 2, kNoHitEffect = 4;

// Filled by position in many places, as in {lane, Hold, beat, length}, so inserting or reordering
// fields silently changes what those initializers set. Beat and Hold are both in beats.
struct Note {
    int Track = 0;
    int Type = Click;
    double Beat = 0;
    double Hold = 0;
    // The halves of a double flick share a Key and carry Num 0 and 1. Other notes keep Key 0,
    // which no pair gets because nextKey_ starts at 1.
    int Key = 0, Num = 0;
    float Speed = 1, Alpha = 1;
    int Attribute = 0;
    float X = 0, Y = 0;
};

// One ramp of a property from V0 at beat B0 to V1 at beat B1; equal beats and values give a
// constant. It is also filled by position, so the field order matters.
struct Event {
    int Track = 0, Layer = 0, Kind = 0;
    double B0 = 0, B1 = 0;
    float V0 = 0, V1 = 0;
    int Easing = 0;
    float R0 = 0, R1 = 1;
    // Stays -1 for a plain easing; 0 and 1 pick from the two custom curves that Write appends to
    // the chart.
    int Custom = -1;
};

// Bindings are track indices, with -1 for none. Write prints only layers below Layers, so an event
// on a higher layer is silently dropped unless this count is raised too.
struct Track {
    int MoveBinding = -1;
    int JudgeBinding = -1;
    bool SpeedFixing = false;
    int Layers = 1;
};

// Narrows to float before formatting, so beats computed in double reach the text with float
// precision.
std::string Num(double value) { return TOVAMI::Utils::FormatFloat(static_cast<float>(value)); }
int E(Ease ease) { return static_cast<int>(ease); }

constexpr float kLaneX[4] = {-4.8f, -1.6f, 1.6f, 4.8f};
constexpr float kLaneY = -3.4f;
constexpr float kTilt = 52;

// Meant for a single Build, since nothing clears the vectors or counters afterwards. The song is
// held by reference and must outlive the builder.
class Builder {
public:
    Builder(const Song& song, const ChartRequest& request) : song_(song), tier_(request.Tier), random_(request.Seed) {}

    GeneratedChart Build() {
        Layout();
        if (song_.Spec.Tutorial) TutorialNotes();
        else SongNotes();
        Motion();
        Camera();
        return Write();
    }

private:
    const Song& song_;
    int tier_;
    Random random_;
    std::vector<Track> tracks_;
    std::vector<Note> notes_;
    std::vector<Event> events_;
    std::vector<Event> camera_;
    int nextKey_ = 1;
    // Indexed by track number, so it also covers the middle track 4. Short notes store their own
    // beat here, which keeps a second note off the same lane at the same moment.
    std::array<double, 8> laneFreeAt_{};  // beat at which a lane's last hold ends
    // Far enough in the past that the first note never counts as a fast repeat in PickLane.
    double lastBeat_ = -100;
    int lastLane_ = 1;

    double EndBeat() const { return song_.LengthBeats - 4; }  // the last bar stays free
    // Runs from 6.5 at tier 0 to 10.5 at tier 4.
    float BaseSpeed() const { return 6.5f + 1.0f * static_cast<float>(tier_); }

    void Static(int track, int kind, float value) { events_.push_back({track, 0, kind, 0, 0, value, value, 0, 0, 1, -1}); }

    // Fixes the numbering the later passes rely on: 0 to 3 are the lanes, 4 the middle lane from
    // tier 2, 5 the decorative track from tier 3. Tutorials have only the four lanes.
    void Layout() {
        for (int lane = 0; lane < 4; ++lane) tracks_.push_back({});
        for (int lane = 0; lane < 4; ++lane) {
            Static(lane, MoveX, kLaneX[lane]);
            Static(lane, MoveY, kLaneY);
            Static(lane, MoveZ, 0);
            Static(lane, RotateX, kTilt);
            Static(lane, RotateY, 0);
            Static(lane, RotateZ, 0);
            Static(lane, Scale, 1);
            // Fade in over the first bar and out after the last note.
            events_.push_back({lane, 0, Alpha, 0, 3, 0, 1, E(Ease::OutSine), 0, 1, -1});
            events_.push_back({lane, 0, Alpha, song_.LengthBeats - 3, song_.LengthBeats, 1, 0, E(Ease::InSine), 0, 1, -1});
        }
        if (tier_ >= 2 && !song_.Spec.Tutorial) {
            // A middle lane that rides on lane 1 and hands its touches to it; shown in the choruses.
            Track middle;
            // Track positions become relative to lane 1, which rests at x = -1.6, so the local
            // offset of 1.6 below puts this lane at the centre.
            middle.MoveBinding = 1;
            middle.JudgeBinding = 1;
            middle.SpeedFixing = true;
            tracks_.push_back(middle);
            const int t = 4;
            // Local to lane 1: half a lane to the right, no extra tilt.
            Static(t, MoveX, 1.6f);
            Static(t, MoveY, 0);
            Static(t, MoveZ, -0.05f);
            Static(t, RotateX, 0);
            Static(t, RotateY, 0);
            Static(t, RotateZ, 0);
            Static(t, Scale, 1);
            // The base layer keeps the lane invisible for the whole song; ShowMiddleLane brings it
            // in with alpha ramps on layer 1.
            events_.push_back({t, 0, Alpha, 0, 0, 0, 0, 0, 0, 1, -1});
        }
        if (tier_ >= 3 && !song_.Spec.Tutorial) {
            // A decorative track that spins above the lanes and carries fake notes.
            tracks_.push_back({});
            const int t = static_cast<int>(tracks_.size()) - 1;
            Static(t, MoveX, 0);
            Static(t, MoveY, 1.5f);
            Static(t, MoveZ, 6);
            Static(t, RotateX, 20);
            Static(t, RotateY, 0);
            events_.push_back({t, 0, RotateZ, 0, song_.LengthBeats, 0, 720, 0, 0, 1, -1});
            events_.push_back({t, 0, Scale, 0, 0, 0.8f, 0.8f, 0, 0, 1, -1});
            events_.push_back({t, 0, Alpha, 0, 4, 0, 0.45f, E(Ease::OutSine), 0, 1, -1});
            events_.push_back({t, 0, Alpha, song_.LengthBeats - 4, song_.LengthBeats, 0.45f, 0, 0, 0, 1, -1});
        }
        // Runs after the last track is added, so the bound and decorative tracks get their speed
        // events too.
        for (std::size_t t = 0; t < tracks_.size(); ++t) SpeedPlan(static_cast<int>(t));
    }

    // Note speed follows the song: calm in breaks, faster in choruses (tempo changes scale it).
    void SpeedPlan(int track) {
        const float base = BaseSpeed();
        // Tempo factors are relative to the first tempo change, so the song needs at least one.
        const double startBpm = song_.Tempo.Changes().front().Bpm;
        float previous = base;
        for (const Section& s : song_.Sections) {
            float factor = 1;
            if (tier_ >= 2) factor = s.Name == "break" ? 0.7f : s.Name == "chorus" ? 1.12f : 1.0f;
            const float bpmFactor = static_cast<float>(song_.Tempo.BpmAt(s.StartBeat) / startBpm);
            // The square root softens tempo changes: doubling the tempo raises the speed by about
            // 1.41, not 2. Tier 0 ignores tempo. At tier 2 with steady tempo the base 8.5 becomes
            // 9.52 in a chorus and 5.95 in a break.
            const float speed = base * factor * (tier_ >= 1 ? std::sqrt(bpmFactor) : 1.0f);
            const double b0 = s.StartBeat;
            // A changed speed eases in over two beats; an unchanged one becomes a zero-length
            // event. Exact float comparison works here because equal factors go through the same
            // arithmetic.
            const double b1 = b0 + (speed == previous ? 0 : 2);
            events_.push_back({track, 0, Speed, b0, b1, previous, speed, E(Ease::InOutSine), 0, 1, -1});
            previous = speed;
        }
    }

    // The 0.01 margin makes the end beat itself busy: after a hold that ends at beat 8, a note at
    // 8 is refused and one at 8.25 is accepted.
    bool LaneFree(int lane, double beat) const { return laneFreeAt_[static_cast<std::size_t>(lane)] <= beat - 0.01; }

    // Keeps the lane times, lastBeat_ and lastLane_ in step with notes_, and PickLane depends on
    // all three. It checks nothing itself; callers test the lane first where that matters.
    void Add(Note note) {
        if (note.Type == Hold) laneFreeAt_[static_cast<std::size_t>(note.Track)] = note.Beat + note.Hold;
        else laneFreeAt_[static_cast<std::size_t>(note.Track)] = std::max(laneFreeAt_[static_cast<std::size_t>(note.Track)], note.Beat);
        if (!(note.Attribute & kFake)) lastBeat_ = std::max(lastBeat_, note.Beat);
        lastLane_ = note.Track;
        notes_.push_back(note);
    }

    // Places two linked flicks half a beat apart and two lanes apart, so lane 0 pairs with 2 and
    // lane 3 with 1. Both lanes are tested before anything is added, so a false result leaves no
    // half pair behind. Beats are not entered in SongNotes' taken map; the caller does that.
    bool AddDFlick(double beat, int lane) {
        const int other = lane < 2 ? lane + 2 : lane - 2;
        if (!LaneFree(lane, beat) || !LaneFree(other, beat + 0.5)) return false;
        const int key = nextKey_++;
        Add({lane, DFlick, beat, 0, key, 0});
        Add({other, DFlick, beat + 0.5, 0, key, 1});
        return true;
    }

    // Five pitch steps per lane, counted from Root + 7: offsets 0 to 4 give lane 0, 5 to 9 lane 1,
    // 10 to 14 lane 2, and anything outside is clamped to the outer lanes. Callers shift lower or
    // higher parts by octaves before asking.
    int LaneOfPitch(int pitch) const {
        const int relative = pitch - (song_.Spec.Root + 7);
        return std::clamp(relative * 4 / 20, 0, 3);
    }

    // The lane for a note at `beat`: `wanted` unless it is busy or would repeat a lane too fast.
    int PickLane(int wanted, double beat, double minGap) {
        const bool fast = beat - lastBeat_ < minGap * 1.5;
        // Adding 1 or 3 modulo 4 steps to the neighbour on either side, wrapping at the edges. The
        // random draw happens only when a repeat has to be avoided.
        if (fast && wanted == lastLane_) wanted = (wanted + (random_.Chance(0.5) ? 1 : 3)) % 4;
        // Tries the wanted lane, then the following ones with wrap-around, so 3 is followed by 0,
        // 1, 2. A result of -1 means all four are busy, and callers must drop the note.
        for (int k = 0; k < 4; ++k) {
            const int lane = (wanted + k) % 4;
            if (LaneFree(lane, beat)) return lane;
        }
        return -1;
    }

    // Where a musical event sits: its bar, its place in the bar, its section.
    struct Place {
        const ContentBuilder::Section* Of = nullptr;  // its section
        int Bar = 0;
        // Position and bar length are in beats, with 0 as the start of the bar, so the third beat
        // is InBar 2.
        double InBar = 0, BarBeats = 4;
        bool Downbeat = false, OnBeat = false, OnEighth = false;
        bool Chorus = false, Calm = false;
        bool Fill = false;  // the snare run that rises into a chorus
    };

    // Gathers the timing and section facts that the rules in SongNotes test. The event's Section
    // must be a valid index into the song's sections.
    Place PlaceOf(const MusicEvent& e) const {
        Place p;
        p.Of = &song_.Sections[static_cast<std::size_t>(e.Section)];
        p.Bar = song_.BarAt(e.Beat);
        p.InBar = e.Beat - song_.BarBeat(p.Bar);
        p.BarBeats = song_.BarLength(p.Bar);
        const auto whole = [](double x, double slack) { return std::abs(x - std::round(x)) < slack; };
        p.Downbeat = p.InBar < 1e-6;
        p.OnBeat = whole(p.InBar, 1e-6);
        // The slack applies to the doubled position, so it means 0.05 of a beat: 1.54 still counts
        // as an eighth, 1.56 does not. OnBeat above is strict.
        p.OnEighth = whole(p.InBar * 2, 0.1);  // swung eighths count
        p.Chorus = p.Of->Name == "chorus";
        p.Calm = !p.Of->Drums;
        const auto next = static_cast<std::size_t>(e.Section) + 1;
        // Matches snares in the final two beats of the last bar before a chorus. A velocity of
        // 0.95 or more is left out and handled as an ordinary snare.
        p.Fill = e.Kind == Part::Snare && p.Bar == p.Of->StartBar + p.Of->Bars - 1 && next < song_.Sections.size() &&
                 song_.Sections[next].Name == "chorus" && p.InBar >= p.BarBeats - 2 - 1e-6 && e.Velocity < 0.95f;
        return p;
    }

    // The pair of lanes a hat or arp stream runs on, changing with every two-bar phrase.
    std::pair<int, int> StreamLanes(int bar) const {
        static constexpr std::pair<int, int> kPairs[4] = {{1, 2}, {2, 3}, {1, 2}, {0, 1}};
        // Bars 0 and 1 use lanes 1 and 2, bars 2 and 3 use 2 and 3, then back to 1 and 2, then 0
        // and 1; the cycle repeats every eight bars.
        return kPairs[static_cast<std::size_t>((bar / 2) % 4)];
    }

    // Walks the song's events once, with one rule per instrument deciding by tier and position
    // whether it becomes a note. Earlier events win: a later one is dropped if its spot is already
    // taken or too close to another note.
    void SongNotes() {
        // Smallest distance in beats between notes, indexed by tier, so the tier must be 0 to 4.
        static constexpr double kMinGap[5] = {2.0, 1.0, 0.5, 0.25, 0.125};
        const double minGap = kMinGap[tier_];
        // Keys are exact beats, so two parts form a double only when their beats are identical.
        // Nearly equal beats are seen as neighbours and fail the gap test.
        std::map<double, int> taken;  // beat → notes at it, for doubles
        const auto canPlace = [&](double beat, bool allowDouble) {
            // Keeps the first four beats and the closing bar free of notes.
            if (beat < 4 || beat > EndBeat()) return false;
            const auto same = taken.find(beat);
            // A shared beat skips the gap test, but needs the caller's permission and holds two
            // notes at most.
            if (same != taken.end()) return allowDouble && same->second < 2;
            // The beat itself is not in the map at this point, so this is the nearest later note
            // and the entry before it the nearest earlier one. At tier 2, with a gap of 0.5 and a
            // note at 8, beat 8.25 is refused and 8.5 passes.
            const auto after = taken.lower_bound(beat);
            if (after != taken.end() && after->first - beat < minGap) return false;
            if (after != taken.begin() && beat - std::prev(after)->first < minGap) return false;
            return true;
        };
        // Adds the note and records its beat together; a note added without the record would be
        // invisible to canPlace.
        const auto place = [&](Note note) {
            Add(note);
            taken[note.Beat]++;
        };
        const bool doubles = tier_ >= 3;
        // Kicks alternate between lanes 0 and 1 and snares between 3 and 2, which keeps the two
        // drums on opposite sides until PickLane has to move one.
        int kickLane = 0, snareLane = 3, streamStep = 0;
        // A stream note on the phrase's lane pair, alternating; another lane when both are held.
        const auto stream = [&](double beat, int bar, int type, int attribute) {
            const auto [a, b] = StreamLanes(bar);
            int lane = (streamStep++ % 2) ? b : a;
            // Switches to the pair's other lane if this one is held or was just hit less than 0.3
            // beats ago. That lane may be held as well, which is why the next line tests again and
            // may leave the pair.
            if (!LaneFree(lane, beat) || (lane == lastLane_ && beat - lastBeat_ < 0.3)) lane = lane == a ? b : a;
            if (!LaneFree(lane, beat)) lane = PickLane(lane, beat, 0);
            if (lane < 0) return;
            Note note{lane, type, beat};
            note.Attribute = attribute;
            place(note);
        };
        for (const MusicEvent& e : song_.Events) {
            const Place at = PlaceOf(e);
            const Section& s = *at.Of;
            switch (e.Kind) {
                case Part::Crash:
                    // The drop: a double flick from the harder charts on, a flick in Parallel.
                    if (tier_ >= 2 && canPlace(e.Beat, false) && canPlace(e.Beat + 0.5, false)) {
                        if (AddDFlick(e.Beat, random_.Range(0, 3))) {
                            // AddDFlick goes around place, so both beats are recorded here, and
                            // only if the pair was really added.
                            taken[e.Beat]++;
                            taken[e.Beat + 0.5]++;
                        }
                    } else if (tier_ == 1 && canPlace(e.Beat, false)) {
                        const int lane = PickLane(random_.Range(0, 3), e.Beat, minGap);
                        if (lane >= 0) place({lane, Flick, e.Beat});
                    }
                    break;
                case Part::Kick: {
                    // Tier 0 keeps the kicks on beats 0 and 2 of the bar, tier 1 those on whole
                    // beats, tier 2 those on eighths. Higher tiers are limited only by canPlace
                    // and free lanes.
                    if (tier_ == 0 && !(at.Downbeat || std::abs(at.InBar - 2) < 1e-6)) break;
                    if (tier_ <= 1 && !at.OnBeat) break;
                    if (tier_ == 2 && !at.OnEighth) break;
                    // Jumps on the accents: the downbeats of the hard charts' choruses take two notes.
                    if (!canPlace(e.Beat, doubles && at.Downbeat && (at.Chorus || tier_ >= 4))) break;
                    const int lane = PickLane(kickLane, e.Beat, minGap);
                    if (lane < 0) break;
                    // Alternates only after a lane was found, so dropped kicks do not disturb the
                    // left-right pattern.
                    kickLane = kickLane == 0 ? 1 : 0;
                    place({lane, Click, e.Beat});
                    break;
                }
                case Part::Snare: {
                    if (at.Fill) {
                        // The riser into a chorus: Rhythm flicks its last note, the hard charts run
                        // up it as drags (eighths in Havoc, every note in Error) into a flick.
                        const bool last = at.InBar >= at.BarBeats - 0.25 - 1e-6;
                        // In a four-beat bar the last note is the one at 3.75 or later. Leaving
                        // the case here keeps skipped fill notes from being picked up by the
                        // ordinary snare rules below.
                        if (tier_ < 2 || (tier_ == 2 && !last) || (tier_ == 3 && !last && !at.OnEighth)) break;
                        if (!canPlace(e.Beat, false)) break;
                        if (last) {
                            const int lane = PickLane(snareLane, e.Beat, minGap);
                            if (lane >= 0) place({lane, Flick, e.Beat});
                        } else {
                            stream(e.Beat, at.Bar, Drag, 0);
                        }
                        break;
                    }
                    if (e.Velocity < 0.5f && tier_ < 3) break;  // ghost notes are for the hard charts
                    // Together with the line above: tier 0 takes snares from velocity 0.8, tiers 1
                    // and 2 from 0.5, and higher tiers take them at any velocity.
                    if (tier_ == 0 && e.Velocity < 0.8f) break;
                    if (!canPlace(e.Beat, doubles && at.Chorus && e.Velocity >= 0.8f)) break;
                    const int lane = PickLane(snareLane, e.Beat, minGap);
                    if (lane < 0) break;
                    snareLane = snareLane == 3 ? 2 : 3;
                    // Two ways to earn a flick: an on-beat snare in the last beat of a chorus bar
                    // from tier 2, or a medium hit between 0.6 and 0.8 from tier 3.
                    const bool flick = (tier_ >= 2 && at.Chorus && at.InBar >= at.BarBeats - 1 - 1e-6 && at.OnBeat) ||
                                       (tier_ >= 3 && e.Velocity < 0.8f && e.Velocity > 0.6f);
                    place({lane, flick ? Flick : Click, e.Beat});
                    break;
                }
                case Part::Hat:
                case Part::OpenHat: {
                    // Streams on the hats: the second half of each bar in Rhythm's verses, every
                    // eighth from Havoc on (every hat in its choruses), and every hat in Error.
                    const bool wanted = (tier_ == 2 && !at.Chorus && at.OnEighth && at.InBar >= at.BarBeats / 2 - 1e-6) ||
                                        (tier_ == 3 && (at.OnEighth || at.Chorus)) || tier_ >= 4;
                    // Hats may not form doubles, so they only fill beats the other parts left
                    // free. Tiers 0 and 1 never get here with wanted set.
                    if (!wanted || !canPlace(e.Beat, false)) break;
                    // Off-beat drags are light: no hit sound of their own under the music's hats.
                    stream(e.Beat, at.Bar, Drag, tier_ >= 3 && !at.OnEighth ? kNoHitSound : 0);
                    break;
                }
                case Part::Lead: {
                    if (tier_ == 0 && !at.OnBeat) break;
                    if (!canPlace(e.Beat, doubles)) break;
                    const int lane = PickLane(LaneOfPitch(e.Pitch), e.Beat, minGap);
                    if (lane < 0) break;
                    Note note{lane, Click, e.Beat};
                    // Tier 0 needs a melody note of 1.5 beats to make a hold, the others 1 beat.
                    // The hold ends before the melody note does, to leave time for release: a
                    // length of 2 becomes 1.75 at tier 2 and 1.5 at tier 1.
                    if (e.Length >= (tier_ == 0 ? 1.5 : 1.0) && e.Beat + e.Length < EndBeat()) {
                        note.Type = Hold;
                        note.Hold = e.Length - (tier_ >= 2 ? 0.25 : 0.5);
                    } else if (tier_ >= 2 && e.Length <= 0.5 && random_.Chance(0.35)) {
                        note.Type = Drag;
                    }
                    // In the choruses of the hard charts some lead notes come down the middle lane,
                    // always alone at their moment.
                    if (tier_ >= 2 && at.Chorus && note.Type == Click && random_.Chance(0.2) && LaneFree(4, e.Beat) &&
                        taken.count(e.Beat) == 0) {
                        // Replaces the lane found by PickLane, which therefore stays free. Add
                        // then marks track 4 as busy and as the last lane used.
                        note.Track = 4;
                        note.Speed = 1.1f;
                    }
                    place(note);
                    // The decorative track echoes the melody with fake notes.
                    if (tier_ >= 3 && tracks_.size() > 5) {
                        // Pushed straight into notes_ rather than through place, so the echo takes
                        // up no lane, blocks no beat and does not affect the spacing of real
                        // notes.
                        Note echo{5, Click, e.Beat};
                        echo.Attribute = kFake | kNoHitSound | kNoHitEffect;
                        echo.Alpha = 0.6f;
                        // Centres the four lane numbers around zero: they map to -1.8, -0.6, 0.6
                        // and 1.8.
                        echo.X = static_cast<float>(LaneOfPitch(e.Pitch) - 1.5) * 1.2f;
                        notes_.push_back(echo);
                    }
                    break;
                }
                case Part::Chord: {
                    // Holds on the pads of the calm sections: a long one in the easy charts, a bar
                    // held on an outer lane under the arpeggio in the hard ones.
                    if (!at.Calm || !at.Downbeat || e.Length < at.BarBeats - 1e-6 || e.Beat + at.BarBeats > EndBeat()) break;
                    // In a four-beat bar tier 0 holds for 2 beats and tier 1 for 3, while tier 3
                    // and up hold for 3.5. Tier 2 gets no holds from chords.
                    if (tier_ <= 1 && canPlace(e.Beat, false)) {
                        const int lane = PickLane(LaneOfPitch(e.Pitch + 12), e.Beat, minGap);
                        if (lane >= 0) place({lane, Hold, e.Beat, tier_ == 0 ? std::min(2.0, at.BarBeats - 1) : at.BarBeats - 1});
                    } else if (tier_ >= 3 && canPlace(e.Beat, true)) {
                        // Even bars use lane 0 and odd bars lane 3, so the hold changes sides from
                        // bar to bar.
                        const int lane = at.Bar % 2 ? 3 : 0;
                        if (LaneFree(lane, e.Beat)) place({lane, Hold, e.Beat, at.BarBeats - 0.5});
                    }
                    break;
                }
                case Part::Arp: {
                    const bool calm = s.Name == "break" || s.Name == "intro";
                    // Tier 4 takes arpeggio notes on quarter-beat steps and tier 3 on half beats;
                    // tiers below use the branch that asks for every second beat of a break.
                    const double grid = tier_ >= 4 ? 0.25 : 0.5;
                    if (tier_ >= 3 && (calm || (tier_ >= 4 && at.Chorus)) && std::fmod(at.InBar, grid) < 1e-6 && canPlace(e.Beat, false)) {
                        stream(e.Beat, at.Bar, Drag, 0);
                    } else if (tier_ <= 2 && s.Name == "break" && std::fmod(at.InBar, 2.0) < 1e-6 && canPlace(e.Beat, false)) {
                        const int lane = PickLane(LaneOfPitch(e.Pitch - 12), e.Beat, minGap);
                        if (lane >= 0) place({lane, Click, e.Beat});
                    }
                    break;
                }
                case Part::Bass:
                    // Error follows the bass line through the verses; Havoc takes the outro's bass.
                    if (tier_ == 4 && s.Name == "verse" && !at.OnBeat && canPlace(e.Beat, false)) {
                        const int lane = PickLane(0, e.Beat, minGap);
                        if (lane >= 0) place({lane, Drag, e.Beat});
                    } else if (tier_ >= 3 && s.Name == "outro" && at.OnBeat && canPlace(e.Beat, false)) {
                        // The bass is raised by 24 before the lookup, because LaneOfPitch counts
                        // from Root + 7 and would send lower pitches to lane 0.
                        const int lane = PickLane(LaneOfPitch(e.Pitch + 24), e.Beat, minGap);
                        if (lane >= 0) place({lane, Click, e.Beat});
                    }
                    break;
            }
        }
        // The middle lane is only there while it carries notes: show it around its notes.
        ShowMiddleLane();
    }

    void ShowMiddleLane() {
        if (tracks_.size() < 5) return;
        std::vector<double> beats;
        for (const Note& n : notes_)
            if (n.Track == 4) beats.push_back(n.Beat);
        // The windows below are built in one forward pass and need ascending beats.
        std::sort(beats.begin(), beats.end());
        double shownUntil = -100;
        for (const double beat : beats) {
            // Notes at 40 and 42 share one window: the first fades in from 36 to 38 and out from
            // 40.5 to 42, the second moves the fade-out to 42.5 to 44. A note at 50 opens a new
            // window, since 46 lies past 42.5.
            if (beat - 4 > shownUntil) {
                events_.push_back({4, 1, Alpha, beat - 4, beat - 2, 0, 0.9f, E(Ease::OutQuad), 0, 1, -1});
                events_.push_back({4, 1, Alpha, beat + 0.5, beat + 2, 0.9f, 0, E(Ease::InQuad), 0, 1, -1});
                // Layer 1 has to be declared here, or Write would leave these ramps out and the
                // lane would stay hidden. Pushing the fade-out last also matters: the branch below
                // edits events_.back().
                tracks_[4].Layers = 2;
            } else {
                // Extend: push the fade-out of the last window.
                events_.back().B0 = beat + 0.5;
                events_.back().B1 = beat + 2;
            }
            shownUntil = beat + 0.5;
        }
    }

    // Teaching chart: every four bars one kind of note, plainly on the beat.
    void TutorialNotes() {
        int lesson = 0;
        for (const Section& s : song_.Sections) {
            if (s.Name != "lesson") continue;
            const double b0 = s.StartBeat;
            const double step = tier_ == 0 ? 2.0 : tier_ == 1 ? 1.0 : 0.5;
            // The lesson type depends only on the order of the "lesson" sections and starts over
            // after six.
            const int kind = lesson % 6;
            // The margin stops accumulated rounding from putting a note on the first beat of the
            // next section.
            for (double beat = b0; beat < s.EndBeat - 0.01; beat += step) {
                // Numbers the steps from the start of the lesson, so the notes walk through lanes
                // 0 to 3 and round again. Rounding absorbs the small error of adding step
                // repeatedly.
                const int lane = static_cast<int>(std::lround((beat - b0) / step)) % 4;
                // Havoc pairs the taps: a second note on the opposite side every other beat.
                if (tier_ >= 3 && (kind == 0 || kind == 5) && std::fmod(beat - b0, 2.0) == 0) Add({(lane + 2) % 4, Click, beat});
                switch (kind) {
                    case 0: Add({lane, Click, beat}); break;
                    case 1: Add({lane, Drag, beat}); Add({lane, Drag, beat + step / 2}); break;
                    case 2:
                        if (std::fmod(beat - b0, 4.0) == 0) Add({lane % 2 ? 2 : 1, Hold, beat, 2.0});
                        break;
                    case 3: Add({lane, Flick, beat}); break;
                    case 4:
                        if (std::fmod(beat - b0, 4.0) == 0) AddDFlick(beat, lane % 2);
                        break;
                    // The mixed lesson flicks wherever the whole part of the beat is 3 modulo 4,
                    // counted from the start of the song. With half-beat steps both 7 and 7.5
                    // become flicks.
                    default: Add({lane, (static_cast<int>(beat) % 4 == 3) ? Flick : Click, beat}); break;
                }
            }
            ++lesson;
        }
    }

    // The tracks dance to the song's phrases in the harder charts: the lanes sway in pairs by the
    // bar through a chorus and pulse on its downbeats, gather during the riser and spring apart on
    // the drop, lean through the verses, and stretch and dim while a break holds its breath.
    void Motion() {
        if (tier_ < 2 || song_.Spec.Tutorial) return;
        // Layer 0 holds the resting pose, layer 1 the section movements, and layer 2 the downbeat
        // pulse and the riser. Layer 2 exists only from tier 3, so whatever writes to it must
        // check for that tier.
        const int layers = tier_ >= 3 ? 3 : 2;
        for (int lane = 0; lane < 4; ++lane) tracks_[static_cast<std::size_t>(lane)].Layers = std::max(tracks_[static_cast<std::size_t>(lane)].Layers, layers);
        const float amount = tier_ >= 4 ? 1.6f : tier_ == 3 ? 1.0f : 0.6f;
        for (std::size_t si = 0; si < song_.Sections.size(); ++si) {
            const Section& s = song_.Sections[si];
            const double b0 = s.StartBeat, b1 = s.EndBeat;
            const bool intoChorus = si + 1 < song_.Sections.size() && song_.Sections[si + 1].Name == "chorus";
            if (s.Name == "chorus") {
                // Lanes sway in pairs, one way in a phrase's first bar and back in its second.
                for (int bar = s.StartBar; bar < s.StartBar + s.Bars; ++bar) {
                    const double beat = song_.BarBeat(bar), half = song_.BarLength(bar) / 2;
                    const float side = (bar - s.StartBar) % 2 == 0 ? 1.0f : -1.0f;
                    for (int lane = 0; lane < 4; ++lane) {
                        const float direction = lane < 2 ? side : -side;
                        // Goes out in the first half of the bar and back to zero in the second, so
                        // each bar starts from rest whatever its length. At tier 2 the swing is
                        // 0.5 * 0.6 = 0.3 units.
                        events_.push_back({lane, 1, MoveX, beat, beat + half, 0, 0.5f * amount * direction, 0, 0, 1, 0});
                        events_.push_back({lane, 1, MoveX, beat + half, beat + 2 * half, 0.5f * amount * direction, 0, 0, 0, 1, 1});
                    }
                    // A pulse on every downbeat, with the kick.
                    if (tier_ >= 3)
                        for (int lane = 0; lane < 4; ++lane)
                            events_.push_back({lane, 2, Scale, beat, beat + 1, 1.0f + 0.06f * amount, 1, E(Ease::OutQuad), 0, 1, -1});
                }
                // A turn of the whole field over the chorus, released at its end.
                for (int lane = 0; lane < 4; ++lane) {
                    // Lanes turn in proportion to their distance from the centre: at tier 3, lanes
                    // 0 to 3 get 3, 1, -1 and -3. The release below has to start from the same
                    // value or the lanes would jump.
                    events_.push_back({lane, 1, RotateZ, b0, b0 + 2, 0, (lane - 1.5f) * -2.0f * amount, E(Ease::OutBack), 0, 1, -1});
                    events_.push_back({lane, 1, RotateZ, b1 - 2, b1, (lane - 1.5f) * -2.0f * amount, 0, E(Ease::InOutSine), 0, 1, -1});
                }
            } else if (s.Name == "break") {
                // The lanes stretch and dim while the song holds its breath.
                for (int lane = 0; lane < 4; ++lane) {
                    // On its layer Scale rests at 1 but Alpha at 0, so the ramps of a break start
                    // from those values and return to them by its end.
                    events_.push_back({lane, 1, Scale, b0, b0 + 2, 1, 1.35f, E(Ease::OutCubic), 0, 1, -1});
                    events_.push_back({lane, 1, Scale, b1 - 1, b1, 1.35f, 1, E(Ease::InCubic), 0, 1, -1});
                    events_.push_back({lane, 1, Alpha, b0, b0 + 1, 0, -0.35f, E(Ease::OutSine), 0, 1, -1});
                    events_.push_back({lane, 1, Alpha, b1 - 1, b1, -0.35f, 0, E(Ease::InSine), 0, 1, -1});
                    events_.push_back({lane, 1, MoveZ, b0, b1, 0, 0, 0, 0, 1, -1});
                }
            } else if (s.Name == "verse" && tier_ >= 3) {
                // Outer lanes lean in and out over every two-bar phrase.
                for (int bar = s.StartBar; bar + 1 < s.StartBar + s.Bars; bar += 2) {
                    // The loop takes whole pairs of bars, so an odd last bar of a verse does not
                    // lean. Here end is the start of the bar after the pair.
                    const double beat = song_.BarBeat(bar), mid = song_.BarBeat(bar + 1), end = song_.BarBeat(bar + 2);
                    for (const int lane : {0, 3}) {
                        const float lean = lane == 0 ? 6.0f : -6.0f;
                        events_.push_back({lane, 1, RotateY, beat, mid, 0, lean * amount, E(Ease::InOutQuad), 0, 1, -1});
                        events_.push_back({lane, 1, RotateY, mid, end, lean * amount, 0, E(Ease::InOutQuad), 0, 1, -1});
                    }
                }
            }
            // The riser: the lanes gather towards the middle through the fill and spring back out
            // on the drop.
            if (intoChorus && tier_ >= 3 && s.Bars > 0) {
                // Starts two beats before the chorus, but no earlier than the section itself, and
                // ends one beat into the chorus.
                const double fill = std::max(b0, b1 - 2), release = b1 + 1;
                for (int lane = 0; lane < 4; ++lane) {
                    // Each lane moves 22 percent of its distance to the centre, scaled by amount:
                    // 1.056 units for lane 0 at tier 3. Layer 2 keeps this apart from the chorus
                    // sway, which starts on layer 1 at the same beat as the release.
                    const float in = -kLaneX[lane] * 0.22f * amount;
                    events_.push_back({lane, 2, MoveX, fill, b1, 0, in, E(Ease::InCubic), 0, 1, -1});
                    events_.push_back({lane, 2, MoveX, b1, release, in, 0, E(Ease::OutBack), 0, 1, -1});
                }
            }
        }
        if (tier_ >= 4) {
            // Error: the judgement line dips with every downbeat of the final chorus, a short range of a curve.
            const Section& last = *std::find_if(song_.Sections.rbegin(), song_.Sections.rend(), [](const Section& s) { return s.Name == "chorus"; });
            for (int bar = 0; bar < last.Bars; ++bar) {
                const double beat = song_.BarBeat(last.StartBar + bar);
                for (int lane = 0; lane < 4; ++lane)
                    events_.push_back({lane, 1, MoveY, beat, beat + 1, -0.35f, 0, E(Ease::OutElastic), 0.1f, 1, -1});
            }
        }
    }

    // The camera kind goes into the Layer field, which is what Write selects by; Track and Kind
    // stay 0 and are not read for camera events.
    void Cam(int kind, double b0, double b1, float v0, float v1, int easing, int custom = -1) {
        camera_.push_back({0, kind, 0, b0, b1, v0, v1, easing, 0, 1, custom});
    }

    void Camera() {
        // Tutorials and tier 0 keep a still camera and get no camera lines in the chart.
        if (song_.Spec.Tutorial || tier_ == 0) return;
        float previousFov = 60;
        for (const Section& s : song_.Sections) {
            const double b0 = s.StartBeat, b1 = s.EndBeat;
            const float fov = s.Name == "chorus" ? 64.0f : s.Name == "break" ? 56.0f : 60.0f;
            if (tier_ >= 3 && s.Name == "chorus") {
                // The drop punches in: the view jumps wide on the crash and settles.
                Cam(6, b0, b0 + 1, 70, fov, E(Ease::OutCubic));
            } else if (fov != previousFov) {
                // Moves over two beats centred on the section boundary; the clamp keeps a first
                // section from starting before beat 0.
                Cam(6, std::max(0.0, b0 - 1), b0 + 1, previousFov, fov, E(Ease::InOutCubic));
            }
            previousFov = fov;
            const float roll = tier_ >= 4 ? 4.0f : 2.0f;
            if (tier_ >= 2 && s.Name == "chorus") {
                // Tilts in over the chorus's first four beats on custom curve 0 and returns to
                // level over its last four.
                Cam(5, b0, b0 + 4, 0, roll, 0, 0);
                Cam(5, b1 - 4, b1, roll, 0, E(Ease::InOutSine));
            }
            if (tier_ >= 3 && s.Name == "break") {
                Cam(1, b0, b0 + 2, 0, 0.6f, 0, 1);
                Cam(1, b1 - 2, b1, 0.6f, 0, E(Ease::InOutSine));
            }
        }
        // Brings the view back to 60 before the song ends if the last section left it elsewhere.
        if (previousFov != 60) Cam(6, song_.LengthBeats - 4, song_.LengthBeats - 2, previousFov, 60, 0);
    }

    // Prints every list with its length first, so a change to what a loop prints must also change
    // the count before it. The header counts real notes only, while AllNotes and LastNoteEndBeat
    // include fake ones.
    GeneratedChart Write() {
        GeneratedChart out;
        std::ostringstream text;
        int real = 0;
        for (const Note& n : notes_) {
            if (!(n.Attribute & kFake)) ++real;
            out.LastNoteEndBeat = std::max(out.LastNoteEndBeat, n.Beat + n.Hold);
        }
        out.RealNotes = real;
        out.AllNotes = static_cast<int>(notes_.size());
        text << "#4\n@,? " << real << "\n! 0\n";
        const auto& changes = song_.Tempo.Changes();
        text << "^? " << changes.size() << "\n";
        for (const auto& change : changes) text << "^ " << Num(change.Beat) << " " << Num(change.Bpm) << "\n";
        text << ":? " << tracks_.size() << "\n";
        for (std::size_t t = 0; t < tracks_.size(); ++t)
            text << ": " << t << " " << tracks_[t].MoveBinding << " -1 0 " << tracks_[t].JudgeBinding << " " << (tracks_[t].SpeedFixing ? 1 : 0) << "\n";
        for (std::size_t t = 0; t < tracks_.size(); ++t) {
            // The pointers stay valid because notes_ no longer changes once writing starts; the
            // same goes for the event lists.
            std::vector<const Note*> mine;
            for (const Note& n : notes_)
                if (n.Track == static_cast<int>(t)) mine.push_back(&n);
            text << ",? " << t << " " << mine.size() << "\n";
            for (const Note* n : mine)
                text << ", " << t << " " << n->Type << " " << Num(n->Beat) << " " << Num(n->Hold) << " " << n->Key << " " << n->Num << " "
                     << Num(n->Speed) << " " << Num(n->Alpha) << " " << n->Attribute << " -1 0 " << Num(n->X) << " " << Num(n->Y) << "\n";
            text << "[? " << t << " " << tracks_[t].Layers << "\n";
            for (int layer = 0; layer < tracks_[t].Layers; ++layer) {
                bool any = false;
                for (int kind = 0; kind < 12; ++kind) {
                    std::vector<const Event*> list;
                    for (const Event& e : events_)
                        if (e.Track == static_cast<int>(t) && e.Layer == layer && e.Kind == kind) list.push_back(&e);
                    // Kinds without events are skipped, with one exception: if layer 0 has written
                    // nothing by the time Speed comes up, an empty Speed list is printed for it.
                    if (list.empty() && !(kind == Speed && layer == 0 && !any)) continue;
                    any = true;
                    text << "]? " << t << " " << layer << " " << kind << " " << list.size() << "\n";
                    for (const Event* e : list)
                        text << "] " << t << " " << layer << " " << kind << " " << Num(e->B0) << " " << Num(e->B1) << " " << Num(e->V0) << " "
                             << Num(e->V1) << " " << e->Easing << " " << Num(e->R0) << " " << Num(e->R1) << " " << e->Custom << "\n";
                }
                if (!any) text << "]? " << t << " " << layer << " 7 0\n";  // an empty layer still has to exist
            }
        }
        // Camera events are written in time order (the reader does not sort them).
        for (int kind = 0; kind < 7; ++kind) {
            std::vector<const Event*> list;
            for (const Event& e : camera_)
                if (e.Layer == kind) list.push_back(&e);
            if (list.empty()) continue;
            // The stable sort keeps events with equal starts in the order Camera added them.
            std::stable_sort(list.begin(), list.end(), [](const Event* a, const Event* b) { return a->B0 < b->B0; });
            text << "%]? " << kind << " " << list.size() << "\n";
            for (const Event* e : list)
                text << "%] " << kind << " " << Num(e->B0) << " " << Num(e->B1) << " " << Num(e->V0) << " " << Num(e->V1) << " " << e->Easing << " "
                     << Num(e->R0) << " " << Num(e->R1) << " " << e->Custom << "\n";
        }
        // Two custom curves: a soft Bezier ease and a sampled swing with a little overshoot.
        text << "=? 2\n= 0 0 0.3 0 0.2 1\n= 1 1";
        for (int i = 0; i < 128; ++i) {
            const double x = i / 127.0;
            // A smoothstep plus a sine bump that fades towards the end. The factor (1 - x) and the
            // sine make the ends exactly 0 and 1, and near the middle the value is about 0.56
            // instead of 0.5.
            const double y = x * x * (3 - 2 * x) + 0.12 * std::sin(x * 3.14159265) * (1 - x);
            text << " " << Num(y);
        }
        text << "\n";
        out.Text = text.str();
        out.LegacyText = Legacy();
        return out;
    }

    // Writes a reduced chart: the four lanes with their base layer only. Notes on the middle and
    // decorative tracks are left out, so its note count can be lower than that of the main text.
    std::string Legacy() const {
        // Indexed by Event::Kind, so the names must follow the order of the Kind enum.
        static constexpr const char* kNames[9] = {"trackMx", "trackMy", "trackMz", "trackRx", "trackRy", "trackRz", "trackSc", "trackAp", "trackSp"};
        std::ostringstream text;
        int real = 0;
        for (const Note& n : notes_)
            if (n.Track < 4 && !(n.Attribute & kFake)) ++real;
        text << "ver,3;offset,0;tracksCt,4;noteCt," << real << ";";
        for (const auto& change : song_.Tempo.Changes()) text << "bpmGp," << Num(change.Beat) << "," << Num(change.Bpm) << ";";
        for (int t = 0; t < 4; ++t) text << "eventLy," << t << ",1;";
        for (const Note& n : notes_) {
            if (n.Track >= 4) continue;
            const std::string tail = "," + Num(n.Speed) + "," + Num(n.Alpha) + "," + std::to_string(n.Attribute) + ";";
            switch (n.Type) {
                case Click: text << "noteCk," << n.Track << "," << Num(n.Beat) << tail; break;
                case Drag: text << "noteDg," << n.Track << "," << Num(n.Beat) << tail; break;
                case Flick: text << "noteFk," << n.Track << "," << Num(n.Beat) << tail; break;
                case Hold: text << "noteHd," << n.Track << "," << Num(n.Beat) << "," << Num(n.Hold) << tail; break;
                // Only DFlick is left for the default. It adds Key and Num before the common tail
                // so that the two halves can be matched.
                default: text << "noteDf," << n.Track << "," << Num(n.Beat) << "," << n.Key << "," << n.Num << tail; break;
            }
        }
        for (const Event& e : events_) {
            // Drops the layered movements of Motion. The base layer uses no custom curves, so
            // leaving out the Custom field below loses nothing.
            if (e.Track >= 4 || e.Layer != 0 || e.Kind > 8) continue;
            text << kNames[e.Kind] << "," << e.Track << ",0," << Num(e.B0) << "," << Num(e.B1) << "," << Num(e.V0) << "," << Num(e.V1) << ","
                 << e.Easing << "," << Num(e.R0) << "," << Num(e.R1) << ";";
        }
        return text.str();
    }
};

}  // namespace

GeneratedChart GenerateChart(const Song& song, const ChartRequest& request) { return Builder(song, request).Build(); }

// Reduces a text to its content lines: a line "a b  // c" becomes "a b", and lines that end up
// empty vanish. Quotes are not recognised, so a "//" inside a value is cut as well. Leading blanks
// are kept, and each remaining line ends in a newline.
std::string StripComments(const std::string& source) {
    std::istringstream in(source);
    std::string line, out;
    while (std::getline(in, line)) {
        // getline splits at the line feed only, and the trim below handles just spaces and tabs,
        // so a carriage return has to be removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace ContentBuilder
