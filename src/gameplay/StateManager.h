#pragma once
// Session states: lead-in with its "ready" animation, playing, pause (two presses within 500 ms),
// the pause panel, continue with its 3-2-1 countdown, restart and back.

#include <cstdint>
#include <memory>
#include <optional>

#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/Task.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "gameplay/HudClips.h"
#include "gameplay/PlaySession.h"
#include "gameplay/SettingsSubscription.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class LevelManager;
class ProgressManager;

class StateManager final : public Utils::Singleton::SceneSingleton<StateManager> {
public:
    static constexpr float WaitTimeDuration = 3.0f;

    // What the HUD builder makes for the session states.
    struct HudParts {
        Engine::Node& readyAnim;  // the "ready" display, shown during the lead-in
        HudAnimator& readyClips;  // plays its clip
        Engine::UI::Button& pauseButton;
        Engine::UI::Image& pauseImage;  // the pause button's picture
        Engine::UI::CanvasGroup& pausePanel;
        Engine::UI::RectTransform& pauseMask;  // the band whose height opens
        Engine::UI::Image& pauseCharacter;
        Engine::UI::Button& backButton;
        Engine::UI::Button& restartButton;
        Engine::UI::Button& continueButton;
        Engine::UI::Image& pauseBackGround;  // shows the blurred capture
        Engine::UI::Text& counterText;
        HudAnimator& counterTick;  // a beat of the countdown ring with each number
    };
    struct View {
        PlaySession& Session;  // IsStart, IsPaused, the clock
        ProgressManager& Progress;
        LevelManager& Level;  // the music and the level root
        HudParts Hud;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    int _pressNum = 0;
    float _waitTime = 0;
    std::shared_ptr<Engine::Texture> _blurRenderTex;
    // The looping pause music; absent without a sound device.
    std::optional<Engine::Audio::AudioSource> loopSource;

    void PrepareGameplay();
    void StartGameplay();
    void PressPauseButton();
    void PauseGame();
    void OpenPausePenal();
    void ClosePausePenal();
    void BackGame();
    void RestartGame();
    void ContinueGame();

    // Size of the pause background in the 1920 × 1080 reference layout for a screen of
    // `width` × `height` pixels: wider screens widen it, narrower ones make it taller.
    static Engine::Vector2 PauseBackGroundSize(std::int32_t width, std::int32_t height);
    // Whether the pause button accepts a press: the music is playing (without a sound output: the
    // clock runs and the music would still be playing).
    bool IsMusicPlaying() const;

protected:
    void OnAwake() override;
    void Start() override;
    // Desktop convenience: Escape pauses at once, since a mouse has no second finger for the
    // double press.
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    Engine::Task<> CO_WaitTiming();
    Engine::Task<> CO_PressPause();
    Engine::Task<> CO_PauseGame();
    Engine::Task<> CO_Continue();

    Wired<View> view_;
    SettingsSubscription settings_;
};

}  // namespace TOVAMI::Gameplay::Managers
