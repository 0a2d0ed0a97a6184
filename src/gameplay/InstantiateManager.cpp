/*
 * Builds the live objects of a play in two passes: first one track object for each chart track,
 * then the notes and movement bindings, since a track may follow one that comes later in the
 * chart. The chart is checked before the session's track list is cleared, so a rejected chart
 * leaves that list as it was. Double-flick halves are paired last, once the notes of all tracks
 * exist.
 */
#include "gameplay/InstantiateManager.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/Log.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/NoteTypes.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay::Managers {

using Controls::DFlickControl;
using Controls::NoteControl;
using Controls::TrackControl;

// Only the upper limit of a binding is tested, because a negative index means the track follows no
// other. A chart without tracks, or a track without notes, passes.
void InstantiateManager::CheckPlayable(const Data::ChartData& data) {
    if (!data.Tracks) return;
    const std::vector<Data::TrackData>& tracks = *data.Tracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string track = "track " + std::to_string(i);
        if (tracks[i].BindingMovementIndex >= static_cast<int>(tracks.size()))
            throw std::invalid_argument(track + " is bound to the missing track " +
                                        std::to_string(tracks[i].BindingMovementIndex));
        if (!tracks[i].Notes) continue;
        const std::vector<Data::NoteData>& notes = *tracks[i].Notes;
        for (std::size_t j = 0; j < notes.size(); ++j)
            if (!NoteTypes::IsKnown(notes[j].Type))
                throw std::invalid_argument(track + ", note " + std::to_string(j) + " has the unknown note type " +
                                            std::to_string(static_cast<int>(notes[j].Type)));
    }
}

void InstantiateManager::Init(const Data::ChartData& data, Engine::Node& parent) {
    const View& view = *view_;
    if (!view.trackTemplate) throw std::logic_error("InstantiateManager has no track template");
    CheckPlayable(data);
    std::vector<TrackControl*>& tracks = view.Play.Session.Tracks;
    tracks.clear();

    // Both choices below are lvalues, so the reference names the chart's own vector and not a
    // copy; tracks and notes are built from its elements.
    static const std::vector<Data::TrackData> noTracks;
    const std::vector<Data::TrackData>& tracksData = data.Tracks ? *data.Tracks : noTracks;

    tracks.reserve(tracksData.size());
    for (std::size_t i = 0; i < tracksData.size(); ++i) {
        const TrackControl::Parts parts = view.trackTemplate(parent);
        TrackControl& track = parts.trackObject.AddComponent<TrackControl>(parts, tracksData[i], view.Play);
        track.GetNode().SetName("Track - " + std::to_string(i));
        tracks.push_back(&track);
    }
    // Sizes the touch marks to the track count. Marks beyond that size are ignored, and touches
    // could then not offer the notes of tracks bound for judgement.
    view.Play.Judgement.Init(static_cast<int>(tracks.size()));

    std::size_t allNotes = 0;
    std::size_t fakeNotes = 0;
    for (std::size_t i = 0; i < tracksData.size(); ++i) {
        TrackControl& track = *tracks[i];
        const Data::TrackData& trackData = tracksData[i];
        track.Notes.clear();
        if (trackData.Notes) {
            track.Notes.reserve(trackData.Notes->size());
            // Chart order is kept: PutNoteInSameTime relies on ascending hit times when it stops
            // at the first note that is still too early.
            for (const Data::NoteData& note : *trackData.Notes) {
                track.Notes.push_back(NoteTypes::Of(note.Type).Make(note, track));
                ++allNotes;
                if (note.IsFake()) ++fakeNotes;
            }
        }
        // Zero is a valid target. If track 0 follows track 2, the node of track 2 already exists
        // from the first pass.
        if (const int binding = trackData.BindingMovementIndex; binding >= 0) {
            // From now on the track's own events are relative to the track it follows.
            track.GetNode().SetParent(&tracks[static_cast<std::size_t>(binding)]->GetNode(), true);
        }
    }

    CombineDFlicks(tracks);

    Engine::Log::Info("Chart Version : " + std::to_string(data.Version) + "\n" +
                      "Total Tracks : " + std::to_string(tracks.size()) + "\n" +
                      "Total Notes(with fake) : " + std::to_string(allNotes) + "\n" +
                      "Total Notes(only real) : " + std::to_string(allNotes - fakeNotes) + "\n" +
                      "Total Notes(only real in chart) : " + std::to_string(data.NoteCount) + "\n" +
                      "Total Notes(only fake) : " + std::to_string(fakeNotes) + "\n");
}

void InstantiateManager::CombineDFlicks(const std::vector<TrackControl*>& tracks) {
    // Every half starts linked with itself; a key seen once leaves it so.
    std::unordered_map<std::int32_t, DFlickControl*> firstOfKey;
    for (TrackControl* track : tracks) {
        for (const auto& note : track->Notes) {
            auto* dFlick = dynamic_cast<DFlickControl*>(note.get());
            if (!dFlick) continue;
            // try_emplace keeps the first note of a key. With notes A, B and C sharing one key, A
            // ends up linked to C, while B and C both point to A.
            const auto [found, isNew] = firstOfKey.try_emplace(dFlick->CurrentData.DFlickKey, dFlick);
            if (isNew) continue;
            // A later note of the key pairs with the first; the first keeps the latest.
            dFlick->OtherDFlick = found->second;
            found->second->OtherDFlick = dFlick;
        }
    }
}

}  // namespace TOVAMI::Gameplay::Managers
