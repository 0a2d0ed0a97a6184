#pragma once
// Everything the game knows about each note type, in one table: its name (the skin's pictures and
// the vibration table's key), its visual template (and with it its pool), the controller that
// drives it, which touch hits it, which hit sound it makes and how the scripted player plays it.
//
// A new note type is a value of Data::NoteType, a row here (NoteTypes.cpp) and its controller;
// the switches over NoteType have no default, so the compiler names every place that must learn
// it. A value without a row is a content error: the chart is refused before it is played.

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "chart/ChartData.h"
#include "gameplay/NotePoolManager.h"

namespace TOVAMI::Gameplay {

namespace Controls {
class NoteControl;
class TrackControl;
}  // namespace Controls

// Which touch marks a note as hit.
enum class NoteTouch {
    Tap,    // a touch beginning on the track
    Any,    // any touch on the track (beginning, moving, resting, ending)
    Move,   // a moving touch on the track
    Never,  // none: the note can only be missed
};

// How the scripted player plays a note.
enum class NoteGesture {
    TimedTap,  // a tap judged by its own timing in the note update after it
    Tap,       // a tap inside the window; the note is judged at its time
    Rest,      // a finger that slides onto the note and rests there
    Flick,     // a finger that slides onto the note and moves to and fro
    Hold,      // down at the head, up after the end
    None,      // nothing: the note cannot be hit
};

// How one note (of a double flick: one half) is hit, heard and played.
struct NoteRole {
    NoteTouch Touch;
    int HitSound;  // sound index: 0 Click, 1 Drag, 2 Flick
    NoteGesture Gesture;
};

struct NoteTypeInfo {
    using MakeControl = std::unique_ptr<Controls::NoteControl> (*)(const Data::NoteData&,
                                                                   Controls::TrackControl&);

    Data::NoteType Type;
    std::string_view Name;
    // The template in the pool manager's view; the pool is the type's.
    Managers::NotePoolManager::VisualTemplate Managers::NotePoolManager::View::*Template;
    MakeControl Make;
    NoteRole Role;  // of a double flick: the first half's (DFlickNum 0)
    // Types in two halves (double flicks): the second half's (DFlickNum 1).
    std::optional<NoteRole> SecondHalf;
};

class NoteTypes {
public:
    // Every type, in value order.
    static constexpr std::array<Data::NoteType, 5> All = {Data::NoteType::Click, Data::NoteType::Drag,
                                                          Data::NoteType::DFlick, Data::NoteType::Hold,
                                                          Data::NoteType::Flick};
    static_assert(All.back() == Data::NoteType::Flick, "a new note type needs its row and a place in All");

    // Hit-sound categories by sound index, as the hit-sound resources name them.
    static constexpr std::array<std::string_view, 3> HitSoundCategories = {"Click", "Drag", "Flick"};

    static bool IsKnown(Data::NoteType type);
    // The row of `type`; throws std::invalid_argument for a value without one.
    static const NoteTypeInfo& Of(Data::NoteType type);
    // The role of `note`: its type's, a double flick's by its half. A double-flick half numbered
    // neither 0 nor 1 can never be hit.
    static const NoteRole& RoleOf(const Data::NoteData& note);
};

}  // namespace TOVAMI::Gameplay
