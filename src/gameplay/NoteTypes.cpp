/*
 * Holds the fixed facts of each note type in one table: its name, its visual template, the
 * function that makes its controller, and how it is touched. Find picks the row, and the public
 * lookups go through it. The rows are constants, so the returned references stay valid for the
 * whole run.
 */
#include "gameplay/NoteTypes.h"

#include <stdexcept>
#include <string>

#include "gameplay/NoteControl.h"

namespace TOVAMI::Gameplay {

namespace {

using Data::NoteType;
using View = Managers::NotePoolManager::View;

// Gives each controller class a function of the same signature, so that a row can store it as a
// plain pointer.
template <class Control>
std::unique_ptr<Controls::NoteControl> Make(const Data::NoteData& note, Controls::TrackControl& track) {
    return std::make_unique<Control>(note, track);
}

constexpr NoteRole ClickRole{NoteTouch::Tap, 0, NoteGesture::TimedTap};
constexpr NoteRole DragRole{NoteTouch::Any, 1, NoteGesture::Rest};
constexpr NoteRole FlickRole{NoteTouch::Move, 2, NoteGesture::Flick};
constexpr NoteRole HoldRole{NoteTouch::Tap, 0, NoteGesture::Hold};
constexpr NoteRole DFlickFirst{NoteTouch::Tap, 0, NoteGesture::Tap};
constexpr NoteRole DFlickSecond{NoteTouch::Move, 2, NoteGesture::Flick};
constexpr NoteRole Unhittable{NoteTouch::Never, 0, NoteGesture::None};

constexpr NoteTypeInfo ClickInfo{
    NoteType::Click, "Click", &View::clickTemplate, &Make<Controls::ClickControl>, ClickRole, std::nullopt};
constexpr NoteTypeInfo DragInfo{
    NoteType::Drag, "Drag", &View::dragTemplate, &Make<Controls::DragControl>, DragRole, std::nullopt};
// The only row with a second role, since the two halves of a double flick are touched differently.
constexpr NoteTypeInfo DFlickInfo{NoteType::DFlick,      "DFlick",
                                  &View::dFlickTemplate, &Make<Controls::DFlickControl>,
                                  DFlickFirst,           DFlickSecond};
constexpr NoteTypeInfo HoldInfo{
    NoteType::Hold, "Hold", &View::holdTemplate, &Make<Controls::HoldControl>, HoldRole, std::nullopt};
constexpr NoteTypeInfo FlickInfo{
    NoteType::Flick, "Flick", &View::flickTemplate, &Make<Controls::FlickControl>, FlickRole, std::nullopt};

// The row of `type`, or null. No default: a new type without a row is a compile error.
const NoteTypeInfo* Find(NoteType type) {
    switch (type) {
        case NoteType::Click:
            return &ClickInfo;
        case NoteType::Drag:
            return &DragInfo;
        case NoteType::DFlick:
            return &DFlickInfo;
        case NoteType::Hold:
            return &HoldInfo;
        case NoteType::Flick:
            return &FlickInfo;
    }
    return nullptr;  // a value outside the enumeration
}

}  // namespace

bool NoteTypes::IsKnown(NoteType type) {
    return Find(type) != nullptr;
}

// Throws for a value outside the enumeration; IsKnown tests the same thing without throwing.
const NoteTypeInfo& NoteTypes::Of(NoteType type) {
    if (const NoteTypeInfo* info = Find(type)) return *info;
    throw std::invalid_argument("unknown note type " + std::to_string(static_cast<int>(type)));
}

// For a double flick, DFlickNum 0 gives the tap role and 1 the flick role, while a number such as
// 2 gives a role that no touch can hit. Other types ignore DFlickNum.
const NoteRole& NoteTypes::RoleOf(const Data::NoteData& note) {
    const NoteTypeInfo& info = Of(note.Type);
    if (!info.SecondHalf) return info.Role;
    switch (note.DFlickNum) {
        case 0:
            return info.Role;
        case 1:
            return *info.SecondHalf;
        default:
            return Unhittable;
    }
}

}  // namespace TOVAMI::Gameplay
