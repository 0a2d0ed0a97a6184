#pragma once
// Session states: lead-in with its "ready" animation, playing, pause (two presses within 500 ms),
// the pause panel, continue with its 3-2-1 countdown, restart and back.

#include <cstdint>
#include <memory>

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

namespace TOVAMI::Gameplay::Managers {

class StateManager final : public Utils::Singleton::SceneSingleton<StateManager> {
public:
    static constexpr float WaitTimeDuration = 3.0f;

    bool IsStart = false;
    bool IsPaused = true;
    int _pressNum = 0;
    float _waitTime = 0;
    std::shared_ptr<Engine::Texture> _blurRenderTex;

    // ---- scene parts (set by the scene builder) ------------------------------------------------
    Engine::Node* readyAnim = nullptr;
    Engine::UI::Button* pauseButton = nullptr;
    Engine::UI::CanvasGroup* pausePanel = nullptr;
    Engine::UI::RectTransform* pauseMask = nullptr;
    Engine::UI::Image* pauseImage = nullptr;
    Engine::UI::Image* pauseCharacter = nullptr;
    Engine::UI::Button* backButton = nullptr;
    Engine::UI::Button* restartButton = nullptr;
    Engine::UI::Button* continueButton = nullptr;
    Engine::UI::Image* pauseBackGround = nullptr;
    std::unique_ptr<Engine::Audio::AudioSource> loopSource;  // null without sound
    Engine::UI::Text* counterText = nullptr;

    // An instance exists, the play has started and is not paused.
    static bool IsPlaying();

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
};

}  // namespace TOVAMI::Gameplay::Managers
