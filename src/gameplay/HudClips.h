#pragma once
// The clips the game scene's HUD animators hold, by the names the managers play them with.

#include <string_view>

#include "engine/ui/Animator.h"

namespace TOVAMI::Gameplay {

using Engine::UI::HudAnimator;
using Engine::UI::HudClip;
using Engine::UI::HudKey;

namespace HudClips {
inline constexpr std::string_view ComboAdd = "ComboAdd";
inline constexpr std::string_view ComboFail = "ComboFail";
inline constexpr std::string_view CompleteAp = "CompleteAllPrecise";
inline constexpr std::string_view CompleteFc = "CompleteFullCombo";
inline constexpr std::string_view CompleteAc = "CompleteAllClear";
inline constexpr std::string_view Ready = "Ready";
inline constexpr std::string_view CountdownTick = "CountdownTick";
}  // namespace HudClips

}  // namespace TOVAMI::Gameplay
