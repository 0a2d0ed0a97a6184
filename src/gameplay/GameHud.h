#pragma once
// The game scene's HUD and pause panel: title and difficulty badge, progress bar, score, combo and
// accuracy, the "ready" and completion animations, the pause button, the countdown and the panel
// over the blurred capture of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/ui/Animator.h"

namespace TOVAMI::Engine::UI {
class CanvasGroup;
class Graphic;
class RectTransform;
class Text;
}  // namespace TOVAMI::Engine::UI

namespace TOVAMI::Gameplay::Managers {
class LevelManager;
class ScoreManager;
class StateManager;
}  // namespace TOVAMI::Gameplay::Managers

namespace TOVAMI::Gameplay {

using Engine::UI::HudAnimator;
using Engine::UI::HudClip;
using Engine::UI::HudKey;

// Names of the clips the managers play.
namespace HudClips {
inline constexpr std::string_view ComboAdd = "ComboAdd";
inline constexpr std::string_view ComboFail = "ComboFail";
inline constexpr std::string_view CompleteAp = "CompleteAllPrecise";
inline constexpr std::string_view CompleteFc = "CompleteFullCombo";
inline constexpr std::string_view CompleteAc = "CompleteAllClear";
inline constexpr std::string_view Ready = "Ready";
inline constexpr std::string_view CountdownTick = "CountdownTick";
}  // namespace HudClips

// ---- building -------------------------------------------------------------------------------------

// Builds the HUD under `hud` (the canvas's safe area) and the pause panel under `canvas`, and wires
// them into the managers.
void BuildGameHud(Engine::Scene& scene, Engine::Node& canvas, Engine::Node& hud, Managers::LevelManager& level,
                  Managers::StateManager& state, Managers::ScoreManager& score);

}  // namespace TOVAMI::Gameplay
