#pragma once
// What every track and note of a play works with: the session, the judgement (windows and the
// judged-note event), the visual pools and the hit feedback. The scene makes it once; tracks and
// notes keep a reference to it.

#include <map>

#include "chart/ChartData.h"
#include "gameplay/PlaySession.h"

namespace TOVAMI::Gameplay {

namespace Managers {
class HapticManager;
class HitEffectManager;
class HitSoundManager;
class JudgementManager;
class NotePoolManager;
}  // namespace Managers

struct PlayContext {
    PlaySession& Session;
    Managers::JudgementManager& Judgement;
    Managers::NotePoolManager& Pools;
    Managers::HitEffectManager& Effects;
    Managers::HitSoundManager& Sounds;
    Managers::HapticManager& Haptics;
    // The vibration of each note type.
    const std::map<Data::NoteType, HapticVolume>& HapticVolumes;
};

}  // namespace TOVAMI::Gameplay
