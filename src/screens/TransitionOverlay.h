#pragma once
// The transition overlays and their manager, made once per application on a kept object above
// every scene (below the popups): the loading screen (a pixel-art scene, a running pixel
// character, a tip), the pre-game card of a level and the colour fade.

namespace TOVAMI::Engine {
class Application;
}

namespace TOVAMI::GameUI {

class TransitionManager;

// Canvas order of the overlays: above the scenes' canvases, below the popups (1000).
inline constexpr int TransitionSortingOrder = 900;

// Builds the overlays and their TransitionManager in `app`'s kept scene (once; a second call
// returns the first manager). Call with `app` current, after the game theme is installed.
TransitionManager& BuildTransitionManager(Engine::Application& app);

}  // namespace TOVAMI::GameUI
