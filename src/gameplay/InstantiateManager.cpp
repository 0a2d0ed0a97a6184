#include "gameplay/InstantiateManager.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/Log.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay::Managers {

using Controls::DFlickControl;
using Controls::NoteControl;
using Controls::TrackControl;
using Data::NoteType;

namespace {

std::unique_ptr<NoteControl> MakeNote(const Data::NoteData& note, TrackControl& track) {
    switch (note.Type) {
        case NoteType::Drag: return std::make_unique<Controls::DragControl>(note, track);
        case NoteType::DFlick: return std::make_unique<Controls::DFlickControl>(note, track);
        case NoteType::Hold: return std::make_unique<Controls::HoldControl>(note, track);
        case NoteType::Flick: return std::make_unique<Controls::FlickControl>(note, track);
        default: return std::make_unique<Controls::ClickControl>(note, track);
    }
}

}  // namespace

void InstantiateManager::Init(const Data::ChartData& data, Engine::Node& parent) {
    const View& view = *view_;
    if (!view.trackTemplate) throw std::logic_error("InstantiateManager has no track template");
    std::vector<TrackControl*>& tracks = view.Play.Session.Tracks;
    tracks.clear();

    static const std::vector<Data::TrackData> noTracks;
    const std::vector<Data::TrackData>& tracksData = data.Tracks ? *data.Tracks : noTracks;

    tracks.reserve(tracksData.size());
    for (std::size_t i = 0; i < tracksData.size(); ++i) {
        const TrackControl::Parts parts = view.trackTemplate(parent);
        TrackControl& track = parts.trackObject.AddComponent<TrackControl>(parts, tracksData[i], view.Play);
        track.GetNode().SetName("Track - " + std::to_string(i));
        tracks.push_back(&track);
    }
    view.Play.Judgement.Init(static_cast<int>(tracks.size()));

    std::size_t allNotes = 0;
    std::size_t fakeNotes = 0;
    for (std::size_t i = 0; i < tracksData.size(); ++i) {
        TrackControl& track = *tracks[i];
        const Data::TrackData& trackData = tracksData[i];
        track.Notes.clear();
        if (trackData.Notes) {
            track.Notes.reserve(trackData.Notes->size());
            for (const Data::NoteData& note : *trackData.Notes) {
                track.Notes.push_back(MakeNote(note, track));
                ++allNotes;
                if (note.IsFake()) ++fakeNotes;
            }
        }
        if (const int binding = trackData.BindingMovementIndex; binding >= 0) {
            if (static_cast<std::size_t>(binding) >= tracks.size())
                throw std::out_of_range("Track " + std::to_string(i) + " is bound to the missing track " +
                                        std::to_string(binding));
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
            const auto [found, isNew] = firstOfKey.try_emplace(dFlick->CurrentData.DFlickKey, dFlick);
            if (isNew) continue;
            // A later note of the key pairs with the first; the first keeps the latest.
            dFlick->OtherDFlick = found->second;
            found->second->OtherDFlick = dFlick;
        }
    }
}

}  // namespace TOVAMI::Gameplay::Managers
