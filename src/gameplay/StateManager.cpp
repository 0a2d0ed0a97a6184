/*
 * Moves a play through lead-in, playing, pause, continue, restart and back by setting the
 * session's IsStart and IsPaused and driving the progress clock and the music along with them.
 * PrepareGameplay starts the lead-in, which counts _waitTime up and ends in StartGameplay;
 * PauseGame does nothing before that. Steps that span frames are coroutines started with Run. The
 * pause panel's Interactable flag also tells the settings handler whether the pause music should
 * follow a volume change. Tweens on the panel, mask, character and pause music are killed before
 * new ones start on the same target. Init must have set the view before OnAwake reads it.
 */
#include "gameplay/StateManager.h"

#include "common/TweenHelper.h"
#include "common/UISoundManager.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Image.h"
#include "gameplay/GameScene.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ProgressManager.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

using GameUI::Global::Managers::UISoundManager;
using Utils::TweenHelper;

constexpr Engine::Color ButtonDim{1, 1, 1, 0.5882353f};  // 150 / 255
constexpr Engine::Color ButtonLit{1, 1, 1, 1};
constexpr const char* PauseMusicPath = "Sounds/Music/Pause";

// Does nothing without a sound device. The completion callback keeps a raw pointer into the
// optional, so the source must outlive the tween; OnDestroy kills the tween for that reason. With
// stopAtEnd false the source goes on playing at volume 0.
void FadeOutLoop(std::optional<Engine::Audio::AudioSource>& loop, float duration, bool stopAtEnd) {
    if (!loop) return;
    Engine::Audio::AudioSource* source = &*loop;
    Engine::Application::Current().GetTweens().Kill(source);
    Engine::Tween tween = TweenHelper::DoVolume(*source, 0, duration);
    if (stopAtEnd) tween.OnComplete([source] { source->Stop(); });
}

}  // namespace

// Compares the screen's aspect with 16:9 and stretches one side, so the result has the screen's
// aspect and is never smaller than 1920 × 1080. 2400 × 1080 gives x = 1.25 and a size of 2400 ×
// 1080; 1024 × 768 gives x = 0.75 and 1920 × 1440. Both arguments must be positive.
Engine::Vector2 StateManager::PauseBackGroundSize(std::int32_t width, std::int32_t height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float x = aspect / 1.7777778f;
    if (x >= 1.0f) return {1920.0f * x, 1080.0f};
    return {1920.0f, 1080.0f / x};
}

void StateManager::OnAwake() {
    const View& view = *view_;
    // The session counts as not started and paused until PrepareGameplay turns both flags round.
    view.Session.IsStart = false;
    view.Session.IsPaused = true;
    view.Hud.pauseButton.OnClick().Add([this] { PressPauseButton(); });
    view.Hud.backButton.OnClick().Add([this] { BackGame(); });
    view.Hud.restartButton.OnClick().Add([this] { RestartGame(); });
    view.Hud.continueButton.OnClick().Add([this] { ContinueGame(); });
    view.Hud.pausePanel.SetAlpha(0);
    view.Hud.pausePanel.GetNode().SetActive(false);
    // Without an audio engine loopSource stays empty, and the code that uses it tests for that. If
    // the clip does not load, the source exists but has no clip.
    if (Engine::Audio::AudioEngine* audio = App().GetAudio()) {
        loopSource.emplace(audio->GetMixer());
        if (auto clip = Engine::Resources::Load<Engine::Audio::AudioClip>(PauseMusicPath)) {
            loopSource->SetClip(std::move(clip));
            loopSource->SetLoop(true);
        }
    }
    // While the pause panel is open its music follows a change of the music volume.
    settings_.Follow([this](const Global::GlobalSettings& settings) {
        // Interactable is true from CO_PauseGame until continue, back or restart, so a volume
        // change during a fade-out does not bring the music back up.
        if (!loopSource || !view_->Hud.pausePanel.Interactable()) return;
        // A fade-in still running would overwrite the new volume on its next step.
        App().GetTweens().Kill(&*loopSource);
        loopSource->SetVolume(settings.MusicVolume);
    });
}

// Allocates the capture target once, at the screen size found here. Without a renderer it stays
// null and CO_PauseGame skips the capture.
void StateManager::Start() {
    if (Engine::IRenderer* renderer = App().GetRenderer()) {
        const Engine::Screen& screen = App().GetScreen();
        _blurRenderTex = renderer->CreateRenderTexture(screen.Width, screen.Height, "PauseCapture");
    }
}

void StateManager::Update() {
    if (App().GetInput().GetKeyDown(Engine::KeyCode::Escape) && view_->Session.IsPlaying()) PauseGame();
}

void StateManager::OnDestroy() {
    settings_.Reset();
    // A running fade holds a pointer to this source, which goes away with the manager.
    if (loopSource) App().GetTweens().Kill(&*loopSource);
}

void StateManager::PrepareGameplay() {
    view_->Session.IsStart = true;
    view_->Session.IsPaused = false;
    Run(CO_WaitTiming());
}

// Adds up frame times in _waitTime and feeds the clock a negative offset that rises to zero: at
// 0.5 s of waiting the offset is 0.5 - 3 = -2.5. Once the sum is above 3 s, the next step hides
// the ready display and starts the play.
Engine::Task<> StateManager::CO_WaitTiming() {
    const HudParts& hud = view_->Hud;
    bool playedAnim = false;
    bool firstStep = true;
    for (;;) {
        // The ready animation begins on the second step at the earliest, and at most once. If the
        // first frame alone takes more than 1 s, it is left out.
        if (!firstStep && _waitTime <= 1.0f && !playedAnim) {
            hud.readyAnim.SetActive(true);
            hud.readyClips.Play(HudClips::Ready);
            playedAnim = true;
        }
        firstStep = false;
        if (_waitTime > WaitTimeDuration) {
            hud.readyAnim.SetActive(false);
            StartGameplay();
            co_return;
        }
        _waitTime += App().GetTime().DeltaTime();
        view_->Progress.SetOffset(_waitTime - WaitTimeDuration);
        co_await Engine::EndOfFrame();
    }
}

// Called at the end of the lead-in, when _waitTime is already past WaitTimeDuration. The clock
// starts even when there is no music source or audio engine.
void StateManager::StartGameplay() {
    view_->Progress.StartTiming();
    Engine::Audio::AudioSource* music = view_->Level.MusicSource();
    Engine::Audio::AudioEngine* audio = App().GetAudio();
    // The start is given on the audio clock, not the frame clock. The lead-in's overshoot is added
    // to it: with _waitTime at 3.01 the music is scheduled about 0.01 s ahead.
    if (music && audio) music->PlayScheduled(audio->DspTime() + static_cast<double>(_waitTime - WaitTimeDuration));
}

bool StateManager::IsMusicPlaying() const {
    if (Engine::Audio::AudioSource* music = view_->Level.MusicSource(); music && App().GetAudio())
        return music->IsPlaying();
    const PlaySession& session = view_->Session;
    return view_->Progress.IsTiming() && session.NowTime <= session.MusicLength;
}

void StateManager::PressPauseButton() { Run(CO_PressPause()); }

// Counts presses in _pressNum. The first finds 0 and lights the button; another within the next
// 500 ms finds 1 or more and pauses. Presses at 0 and 300 ms pause, while presses at 0 and 600 ms
// just light the button twice, because the count was cleared at 500 ms.
Engine::Task<> StateManager::CO_PressPause() {
    if (!IsMusicPlaying()) co_return;
    Engine::UI::Image& pauseImage = view_->Hud.pauseImage;
    const int before = _pressNum++;
    if (before >= 1) {
        pauseImage.SetColor(ButtonDim);
        PauseGame();
    } else {
        pauseImage.SetColor(ButtonLit);
    }
    // Real time keeps the window at 500 ms whatever the game's time scale is. Each accepted press
    // runs its own wait, and the earliest one to end clears the count.
    co_await Engine::WaitRealtime(500);
    _pressNum = 0;
    pauseImage.SetColor(ButtonDim);
}

// Refuses during the lead-in and while the clock is not above zero, so the callers need not check
// for that themselves.
void StateManager::PauseGame() {
    if (view_->Session.NowTime > 0 && _waitTime > WaitTimeDuration) Run(CO_PauseGame());
}

// Halts the clock and the music before the first wait, then builds the panel over a blurred
// picture of the halted play. CO_Continue is its counterpart.
Engine::Task<> StateManager::CO_PauseGame() {
    const View& view = *view_;
    view.Session.IsStart = true;
    view.Session.IsPaused = true;
    view.Progress.StopTiming();
    if (Engine::Audio::AudioSource* music = view.Level.MusicSource()) music->Pause();
    // The capture needs a finished frame, and it must be taken before the panel is activated
    // below, or the panel would appear in its own background.
    co_await Engine::EndOfFrame();

    Engine::UI::Image& pauseBackGround = view.Hud.pauseBackGround;
    if (Engine::IRenderer* renderer = App().GetRenderer(); renderer && _blurRenderTex) {
        renderer->CaptureScreen(*_blurRenderTex);
        pauseBackGround.SetTexture(renderer->BlurTexture(*_blurRenderTex, 4, 2));
    }
    const auto& screen = view.Session.ScreenSize;
    pauseBackGround.GetRect().SetSize(PauseBackGroundSize(screen[0], screen[1]));

    Engine::UI::CanvasGroup& panel = view.Hud.pausePanel;
    panel.GetNode().SetActive(true);
    panel.SetAlpha(0);
    // Removes an earlier closing fade, which ends by deactivating the panel that has just been
    // shown.
    App().GetTweens().Kill(panel);
    TweenHelper::DoFade(panel, 1, 0.2f).SetEase(Engine::Ease::OutSine);
    OpenPausePenal();
    UISoundManager::Play("Gameplay_Pause");
    panel.SetInteractable(true);

    if (loopSource) {
        // A fade-out begun by CO_Continue ends in Stop and would silence the music restarted here.
        App().GetTweens().Kill(&*loopSource);
        loopSource->SetVolume(0);
        loopSource->SetTime(0);
        loopSource->Play();
        TweenHelper::DoVolume(*loopSource, Global::GlobalSettings::CurrentSettings().MusicVolume, 0.5f);
    }
    co_await Engine::NextFrame();
}

// Sets fixed start values before each tween, so the opening looks the same wherever an earlier one
// was cut off: the band grows from 200 to 420 and the character slides from x = 0 to -185 while
// fading in. Its y is kept.
void StateManager::OpenPausePenal() {
    Engine::TweenManager& tweens = App().GetTweens();
    Engine::UI::RectTransform& mask = view_->Hud.pauseMask;
    tweens.Kill(mask);
    mask.SetHeight(200);
    TweenHelper::DoSize(mask, {mask.Size().x, 420}, 0.1f).SetEase(Engine::Ease::OutSine);

    Engine::UI::Image& character = view_->Hud.pauseCharacter;
    Engine::UI::RectTransform& rect = character.GetRect();
    tweens.Kill(character);
    tweens.Kill(rect);
    character.SetAlpha(0);
    TweenHelper::DoFade(character, 1, 0.3f).SetEase(Engine::Ease::OutSine);
    rect.SetAnchoredPosition({0, rect.AnchoredPosition().y});
    TweenHelper::DoAnchorPos(rect, {-185, rect.AnchoredPosition().y}, 0.2f).SetEase(Engine::Ease::OutSine);
}

// Runs the opening backwards from the current values without resetting them, so closing a
// half-open panel does not jump.
void StateManager::ClosePausePenal() {
    Engine::TweenManager& tweens = App().GetTweens();
    Engine::UI::RectTransform& mask = view_->Hud.pauseMask;
    tweens.Kill(mask);
    TweenHelper::DoSize(mask, {mask.Size().x, 200}, 0.1f).SetEase(Engine::Ease::OutSine);

    Engine::UI::Image& character = view_->Hud.pauseCharacter;
    Engine::UI::RectTransform& rect = character.GetRect();
    tweens.Kill(character);
    tweens.Kill(rect);
    TweenHelper::DoFade(character, 0, 0.3f).SetEase(Engine::Ease::OutSine);
    TweenHelper::DoAnchorPos(rect, {0, rect.AnchoredPosition().y}, 0.2f).SetEase(Engine::Ease::OutSine);
}

void StateManager::ContinueGame() { Run(CO_Continue()); }

// The session stays paused through the three one-second counts; the flags, the clock and the music
// resume after the last one.
Engine::Task<> StateManager::CO_Continue() {
    const View& view = *view_;
    Engine::UI::CanvasGroup& panel = view.Hud.pausePanel;
    panel.SetInteractable(false);
    FadeOutLoop(loopSource, 3.0f, true);
    ClosePausePenal();
    App().GetTweens().Kill(panel);
    TweenHelper::DoFade(panel, 0, 0.2f)
        .SetEase(Engine::Ease::OutSine)
        .OnComplete([&panel] { panel.GetNode().SetActive(false); });

    Engine::UI::Text& counterText = view.Hud.counterText;
    Engine::Node& counter = counterText.GetNode();
    counter.SetLocalScale(Engine::Vector3(0));
    counter.SetActive(true);
    static constexpr const char* Digits[3] = {"3", "2", "1"};
    static constexpr float Scales[3] = {1.5f, 1.25f, 1.0f};
    // Each number stays for one real second while the counter's scale moves to 1.5, 1.25 and 1.0
    // in turn, so the first number grows from nothing and the later ones shrink.
    for (int i = 0; i < 3; ++i) {
        TweenHelper::DoScale(counter, Scales[i], 0.2f).SetEase(Engine::Ease::OutSine);
        counterText.SetText(Digits[i]);
        view.Hud.counterTick.Play(HudClips::CountdownTick);
        UISoundManager::Play("Gameplay_Countdown");
        co_await Engine::WaitRealtime(1000);
    }
    TweenHelper::DoScale(counter, 0.0f, 0.2f).SetEase(Engine::Ease::OutSine);
    counterText.SetText("");
    UISoundManager::Play("Gameplay_Countdown");

    counter.SetActive(false);
    view.Session.IsStart = true;
    view.Session.IsPaused = false;
    view.Progress.ContinueTiming();
    if (Engine::Audio::AudioSource* music = view.Level.MusicSource()) music->UnPause();
}

// Clears both session flags and leaves the scene without waiting for the fades; OnDestroy kills
// what is left of the music's fade.
void StateManager::BackGame() {
    ClosePausePenal();
    view_->Session.IsStart = false;
    view_->Session.IsPaused = false;
    view_->Hud.pausePanel.SetInteractable(false);
    FadeOutLoop(loopSource, 0.5f, false);
    LevelManager::GoToScene(LevelManager::SceneToGo());
}

// Hides the level at once but loads the scene only when the panel's 0.2 s fade has ended.
void StateManager::RestartGame() {
    const View& view = *view_;
    view.Level.LevelBaseTransform().SetActive(false);
    ClosePausePenal();
    view.Session.IsStart = false;
    view.Session.IsPaused = false;
    Engine::UI::CanvasGroup& panel = view.Hud.pausePanel;
    panel.SetInteractable(false);
    FadeOutLoop(loopSource, 0.5f, false);
    // The new scene plays the same level from a fresh session.
    App().GetTweens().Kill(panel);
    TweenHelper::DoFade(panel, 0, 0.2f)
        .SetEase(Engine::Ease::OutSine)
        .OnComplete([level = view.Session.LevelData] {
            // The request must be in place before the scene loads. The callback holds its own copy
            // of the session's level and uses nothing else of this manager.
            PlayHandOff::RequestPlay(level);
            Engine::Application::Current().GetScenes().LoadScene(GameSceneName);
        });
}

// Returning to the application does not resume the play; that is left to the continue button and
// its countdown.
void StateManager::OnApplicationPause(bool paused) {
    if (paused && view_->Session.IsPlaying()) PauseGame();
}

void StateManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus && view_->Session.IsPlaying()) PauseGame();
}

}  // namespace TOVAMI::Gameplay::Managers
