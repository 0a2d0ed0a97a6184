#include "gameplay/StateManager.h"

#include "common/TweenHelper.h"
#include "common/UISoundManager.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Image.h"
#include "gameplay/GameHud.h"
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

void SetButtonColor(Engine::UI::Image* image, const Engine::Color& color) {
    if (image) image->SetColor(color);
}

void FadeOutLoop(Engine::Audio::AudioSource* source, float duration, bool stopAtEnd) {
    if (!source) return;
    Engine::Application::Current().GetTweens().Kill(source);
    Engine::Tween tween = TweenHelper::DoVolume(*source, 0, duration);
    if (stopAtEnd) tween.OnComplete([source] { source->Stop(); });
}

}  // namespace

bool StateManager::IsPlaying() {
    const StateManager* instance = Instance();
    return instance && instance->IsStart && !instance->IsPaused;
}

Engine::Vector2 StateManager::PauseBackGroundSize(std::int32_t width, std::int32_t height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float x = aspect / 1.7777778f;
    if (x >= 1.0f) return {1920.0f * x, 1080.0f};
    return {1920.0f, 1080.0f / x};
}

void StateManager::OnAwake() {
    IsStart = false;
    IsPaused = true;
    if (pauseButton) pauseButton->OnClick().Add([this] { PressPauseButton(); });
    if (backButton) backButton->OnClick().Add([this] { BackGame(); });
    if (restartButton) restartButton->OnClick().Add([this] { RestartGame(); });
    if (continueButton) continueButton->OnClick().Add([this] { ContinueGame(); });
    if (pausePanel) {
        pausePanel->SetAlpha(0);
        pausePanel->GetNode().SetActive(false);
    }
    if (loopSource && !loopSource->Clip()) {
        if (auto clip = Engine::Resources::Load<Engine::Audio::AudioClip>(PauseMusicPath)) {
            loopSource->SetClip(std::move(clip));
            loopSource->SetLoop(true);
        }
    }
}

void StateManager::Start() {
    if (Engine::IRenderer* renderer = App().GetRenderer()) {
        const Engine::Screen& screen = App().GetScreen();
        _blurRenderTex = renderer->CreateRenderTexture(screen.Width, screen.Height, "PauseCapture");
    }
}

void StateManager::Update() {
    if (App().GetInput().GetKeyDown(Engine::KeyCode::Escape) && IsPlaying()) PauseGame();
}

void StateManager::OnDestroy() {
    if (loopSource) App().GetTweens().Kill(loopSource.get());
}

void StateManager::PrepareGameplay() {
    IsStart = true;
    IsPaused = false;
    Run(CO_WaitTiming());
}

Engine::Task<> StateManager::CO_WaitTiming() {
    bool playedAnim = false;
    bool firstStep = true;
    for (;;) {
        if (!firstStep && _waitTime <= 1.0f && !playedAnim) {
            if (readyAnim) {
                readyAnim->SetActive(true);
                if (auto* frames = readyAnim->GetComponent<Engine::UI::FrameAnimation>()) frames->Play(0);
                if (auto* clip = readyAnim->GetComponent<HudAnimator>()) clip->Play(HudClips::Ready);
            }
            playedAnim = true;
        }
        firstStep = false;
        if (_waitTime > WaitTimeDuration) {
            if (readyAnim) readyAnim->SetActive(false);
            StartGameplay();
            co_return;
        }
        _waitTime += App().GetTime().DeltaTime();
        if (ProgressManager* progress = ProgressManager::Instance()) progress->SetOffset(_waitTime - WaitTimeDuration);
        co_await Engine::EndOfFrame();
    }
}

void StateManager::StartGameplay() {
    if (ProgressManager* progress = ProgressManager::Instance()) progress->StartTiming();
    Engine::Audio::AudioSource* music = LevelManager::MusicSource();
    Engine::Audio::AudioEngine* audio = App().GetAudio();
    if (music && audio) music->PlayScheduled(audio->DspTime() + static_cast<double>(_waitTime - WaitTimeDuration));
}

bool StateManager::IsMusicPlaying() const {
    if (Engine::Audio::AudioSource* music = LevelManager::MusicSource(); music && App().GetAudio())
        return music->IsPlaying();
    const ProgressManager* progress = ProgressManager::Instance();
    return progress && progress->IsTiming() && ProgressManager::NowTime <= LevelManager::MusicLength;
}

void StateManager::PressPauseButton() { Run(CO_PressPause()); }

Engine::Task<> StateManager::CO_PressPause() {
    if (!IsMusicPlaying()) co_return;
    const int before = _pressNum++;
    if (before >= 1) {
        SetButtonColor(pauseImage, ButtonDim);
        PauseGame();
    } else {
        SetButtonColor(pauseImage, ButtonLit);
    }
    co_await Engine::WaitRealtime(500);
    _pressNum = 0;
    SetButtonColor(pauseImage, ButtonDim);
}

void StateManager::PauseGame() {
    if (ProgressManager::NowTime > 0 && _waitTime > WaitTimeDuration) Run(CO_PauseGame());
}

Engine::Task<> StateManager::CO_PauseGame() {
    IsStart = true;
    IsPaused = true;
    if (ProgressManager* progress = ProgressManager::Instance()) progress->StopTiming();
    if (Engine::Audio::AudioSource* music = LevelManager::MusicSource()) music->Pause();
    co_await Engine::EndOfFrame();

    if (Engine::IRenderer* renderer = App().GetRenderer(); renderer && _blurRenderTex) {
        renderer->CaptureScreen(*_blurRenderTex);
        std::shared_ptr<Engine::Texture> blurred = renderer->BlurTexture(*_blurRenderTex, 4, 2);
        if (pauseBackGround) pauseBackGround->SetTexture(std::move(blurred));
    }
    if (pauseBackGround)
        pauseBackGround->GetRect().SetSize(
            PauseBackGroundSize(LevelManager::ScreenSize[0], LevelManager::ScreenSize[1]));

    if (pausePanel) {
        pausePanel->GetNode().SetActive(true);
        pausePanel->SetAlpha(0);
        App().GetTweens().Kill(*pausePanel);
        TweenHelper::DoFade(*pausePanel, 1, 0.2f).SetEase(Engine::Ease::OutSine);
    }
    OpenPausePenal();
    UISoundManager::Play("Gameplay_Pause");
    if (pausePanel) pausePanel->SetInteractable(true);

    if (loopSource) {
        App().GetTweens().Kill(loopSource.get());
        loopSource->SetVolume(0);
        loopSource->SetTime(0);
        loopSource->Play();
        TweenHelper::DoVolume(*loopSource, Global::GlobalSettings::CurrentSettings().MusicVolume, 0.5f);
    }
    co_await Engine::NextFrame();
}

void StateManager::OpenPausePenal() {
    Engine::TweenManager& tweens = App().GetTweens();
    if (pauseMask) {
        tweens.Kill(*pauseMask);
        pauseMask->SetHeight(200);
        TweenHelper::DoSize(*pauseMask, {pauseMask->Size().x, 420}, 0.1f).SetEase(Engine::Ease::OutSine);
    }
    if (pauseCharacter) {
        Engine::UI::RectTransform& rect = pauseCharacter->GetRect();
        tweens.Kill(*pauseCharacter);
        tweens.Kill(rect);
        pauseCharacter->SetAlpha(0);
        TweenHelper::DoFade(*pauseCharacter, 1, 0.3f).SetEase(Engine::Ease::OutSine);
        rect.SetAnchoredPosition({0, rect.AnchoredPosition().y});
        TweenHelper::DoAnchorPos(rect, {-185, rect.AnchoredPosition().y}, 0.2f).SetEase(Engine::Ease::OutSine);
    }
}

void StateManager::ClosePausePenal() {
    Engine::TweenManager& tweens = App().GetTweens();
    if (pauseMask) {
        tweens.Kill(*pauseMask);
        TweenHelper::DoSize(*pauseMask, {pauseMask->Size().x, 200}, 0.1f).SetEase(Engine::Ease::OutSine);
    }
    if (pauseCharacter) {
        Engine::UI::RectTransform& rect = pauseCharacter->GetRect();
        tweens.Kill(*pauseCharacter);
        tweens.Kill(rect);
        TweenHelper::DoFade(*pauseCharacter, 0, 0.3f).SetEase(Engine::Ease::OutSine);
        TweenHelper::DoAnchorPos(rect, {0, rect.AnchoredPosition().y}, 0.2f).SetEase(Engine::Ease::OutSine);
    }
}

void StateManager::ContinueGame() { Run(CO_Continue()); }

Engine::Task<> StateManager::CO_Continue() {
    if (pausePanel) pausePanel->SetInteractable(false);
    FadeOutLoop(loopSource.get(), 3.0f, true);
    ClosePausePenal();
    if (pausePanel) {
        App().GetTweens().Kill(*pausePanel);
        Engine::UI::CanvasGroup* panel = pausePanel;
        TweenHelper::DoFade(*panel, 0, 0.2f)
            .SetEase(Engine::Ease::OutSine)
            .OnComplete([panel] { panel->GetNode().SetActive(false); });
    }

    Engine::Node* counter = counterText ? &counterText->GetNode() : nullptr;
    if (counter) {
        counter->SetLocalScale(Engine::Vector3(0));
        counter->SetActive(true);
    }
    static constexpr const char* Digits[3] = {"3", "2", "1"};
    static constexpr float Scales[3] = {1.5f, 1.25f, 1.0f};
    HudAnimator* tick = counter ? counter->GetComponent<HudAnimator>() : nullptr;
    for (int i = 0; i < 3; ++i) {
        if (counter) TweenHelper::DoScale(*counter, Scales[i], 0.2f).SetEase(Engine::Ease::OutSine);
        if (counterText) counterText->SetText(Digits[i]);
        if (tick) tick->Play(HudClips::CountdownTick);
        UISoundManager::Play("Gameplay_Countdown");
        co_await Engine::WaitRealtime(1000);
    }
    if (counter) TweenHelper::DoScale(*counter, 0.0f, 0.2f).SetEase(Engine::Ease::OutSine);
    if (counterText) counterText->SetText("");
    UISoundManager::Play("Gameplay_Countdown");

    if (counter) counter->SetActive(false);
    IsStart = true;
    IsPaused = false;
    if (ProgressManager* progress = ProgressManager::Instance()) progress->ContinueTiming();
    if (Engine::Audio::AudioSource* music = LevelManager::MusicSource()) music->UnPause();
}

void StateManager::BackGame() {
    ClosePausePenal();
    IsStart = false;
    IsPaused = false;
    if (pausePanel) pausePanel->SetInteractable(false);
    FadeOutLoop(loopSource.get(), 0.5f, false);
    LevelManager::GoToScene(LevelManager::SceneToGo());
}

void StateManager::RestartGame() {
    if (Engine::Node* level = LevelManager::LevelBaseTransform()) level->SetActive(false);
    ClosePausePenal();
    IsStart = false;
    IsPaused = false;
    if (pausePanel) pausePanel->SetInteractable(false);
    FadeOutLoop(loopSource.get(), 0.5f, false);
    if (!pausePanel) {
        App().GetScenes().LoadScene(GameSceneName);
        return;
    }
    App().GetTweens().Kill(*pausePanel);
    TweenHelper::DoFade(*pausePanel, 0, 0.2f)
        .SetEase(Engine::Ease::OutSine)
        .OnComplete([] { Engine::Application::Current().GetScenes().LoadScene(GameSceneName); });
}

void StateManager::OnApplicationPause(bool paused) {
    if (paused && IsPlaying()) PauseGame();
}

void StateManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus && IsPlaying()) PauseGame();
}

}  // namespace TOVAMI::Gameplay::Managers
