/*
 * Keeps one pool of ready-made visuals for each note type. Init must run first, since it builds
 * the pools from the view's templates; after that PrepareNote lends a visual and ReturnNote takes
 * it back under the same type.
 */
#include "gameplay/NotePoolManager.h"

#include <stdexcept>
#include <string>

#include "gameplay/NoteTypes.h"

namespace TOVAMI::Gameplay::Managers {

using Controls::NoteVisual;
using Data::NoteType;

void NotePoolManager::Init(const View& view) {
    view_.Set(view);
    for (const NoteType type : NoteTypes::All) {
        const NoteTypeInfo& info = NoteTypes::Of(type);
        const VisualTemplate& made = view.*info.Template;
        if (!made) throw std::logic_error("NotePoolManager is missing the template of " + std::string(info.Name));
        // Priming is part of the template, so whatever the pool makes through it is primed. The
        // template is captured by copy because the pool keeps the function.
        VisualTemplate primed = [made](Engine::Node& parent) -> NoteVisual& {
            NoteVisual& visual = made(parent);
            visual.Prime();
            return visual;
        };
        PoolDict[static_cast<std::size_t>(type)] = std::make_unique<Utils::Pool::ObjectPoolQueue<NoteVisual>>(
            std::move(primed), PoolLength, view.poolTransform);
    }
}

Utils::Pool::ObjectPoolQueue<NoteVisual>& NotePoolManager::Pool(NoteType type) {
    const auto index = static_cast<std::size_t>(type);
    // The bounds test comes first, so an unknown type value never indexes the array; a pool not
    // yet built throws as well.
    if (index >= PoolDict.size() || !PoolDict[index])
        throw std::out_of_range("No note pool for type " + std::to_string(static_cast<int>(type)));
    return *PoolDict[index];
}

NoteVisual& NotePoolManager::PrepareNote(NoteType type) { return *Pool(type).PrepareObject(); }

void NotePoolManager::ReturnNote(NoteType type, NoteVisual& obj) {
    // Local placement kept: the visual is placed afresh when it is borrowed again.
    obj.GetNode().SetParent(&view_->poolTransform, false);
    Pool(type).ReturnObject(&obj);
}

}  // namespace TOVAMI::Gameplay::Managers
