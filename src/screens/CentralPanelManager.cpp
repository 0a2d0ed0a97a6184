/*
 * Switches the central scene between its panels: SetActivePanel records the target and hands its
 * state to OpenState, which replaces the stack's top, and the stack plays OpenPanel and ClosePanel
 * through the panels' AnimateOpen and AnimateClose. The recorded target and the switch timer are
 * statics, so they outlive the scene, and Start opens a panel recorded while no manager was
 * running. Init has to come before Start, which keys the panels and puts them on the stack.
 * JumpDict, shared by the panels, holds their back targets.
 */
#include "screens/CentralPanelManager.h"

#include "common/SceneDatabase.h"
#include "common/TweenHelper.h"
#include "engine/Application.h"
#include "engine/ParticleSystem.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Group.h"
#include "engine/ui/Selectable.h"
#include "gameplay/LevelManager.h"
#include "profile/GlobalSettings.h"
#include "profile/LoopAudio.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::GameUI::Central {

using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;
using Utils::TweenHelper;

namespace {
constexpr float BackGroundFade = 0.2f;  // seconds
constexpr float MusicRamp = 0.2f;       // seconds
constexpr float SwitchDebounce = 0.5f;  // seconds between accepted switches inside the scene
}  // namespace

// ---- CentralPanelBase ------------------------------------------------------------------------

void CentralPanelBase::InitPanel() {
    // The state becomes the stack key that OpenState looks up; a scene name without a state gives
    // the empty key.
    SetKey(GetSceneName().State.value_or(std::string()));
    OnPanelInit();
    Engine::UI::CanvasGroup& group = Group();
    group.SetInteractable(false);
    group.SetBlocksInput(false);
    GetNode().SetActive(false);
}

void CentralPanelBase::OpenPanel() {
    if (isOpened_) return;
    BeforePanelOpen();
    if (parts_.backGround) {
        // The running fade is killed first, or two tweens would drive the same alpha.
        backFade_.Kill();
        backFade_ = TweenHelper::DoFade(*parts_.backGround, 1, BackGroundFade);
    }
    Engine::UI::CanvasGroup& group = Group();
    groupFade_.Kill();
    group.SetAlpha(0);
    // Input is accepted from the start of the fade-in, not from its end, where AfterPanelOpen
    // runs.
    group.SetInteractable(true);
    group.SetBlocksInput(true);
    GetNode().SetActive(true);
    if (parts_.baseAnim) parts_.baseAnim->Play("IN");
    for (Engine::ParticleSystem* particles : parts_.baseParticles) {
        // ClosePanel turned looping off, so a reopened panel has to turn it on again.
        particles->SetLooping(true);
        particles->Stop(true);
        particles->Play();
    }
    groupFade_ = TweenHelper::DoFade(group, 1, parts_.fadeDuration.x);
    groupFade_.SetDelay(parts_.fadeWaitTime.x).OnComplete([this] { AfterPanelOpen(); });
    // Up to the player's music volume: the loop's factor is the only gain the music gets.
    if (parts_.baseAudio) {
        musicRamp_.Kill();
        musicRamp_ = parts_.baseAudio->DoVolumeFactor(TOVAMI::Global::GlobalSettings::CurrentSettings().MusicVolume, MusicRamp);
    }
    // Set before OnPanelOpen, which therefore sees isOpened() true, while BeforePanelOpen still
    // sees false.
    isOpened_ = true;
    OnPanelOpen();
}

void CentralPanelBase::ClosePanel() {
    if (!isOpened_) return;
    if (parts_.backGround) {
        backFade_.Kill();
        backFade_ = TweenHelper::DoFade(*parts_.backGround, 0, BackGroundFade);
    }
    BeforePanelClose();
    if (parts_.baseAnim) parts_.baseAnim->Play("OUT");
    for (Engine::ParticleSystem* particles : parts_.baseParticles) particles->SetLooping(false);
    Engine::UI::CanvasGroup& group = Group();
    // The later fade wins over one still waiting.
    groupFade_.Kill();
    groupFade_ = TweenHelper::DoFade(group, 0, parts_.fadeDuration.y);
    // The node stays active until the fade-out ends (0.2 s with the default parts), so the OUT
    // clip can be seen; a longer clip is cut off by SetActive(false).
    groupFade_.SetDelay(parts_.fadeWaitTime.y).OnComplete([this] {
        Engine::UI::CanvasGroup& closed = Group();
        closed.SetInteractable(false);
        closed.SetBlocksInput(false);
        GetNode().SetActive(false);
        AfterPanelClose();
    });
    if (parts_.baseAudio) {
        musicRamp_.Kill();
        musicRamp_ = parts_.baseAudio->DoVolumeFactor(0, MusicRamp);
    }
    // Already false while the fade-out runs, so an OpenPanel in that time goes through and kills
    // the pending fade.
    isOpened_ = false;
    OnPanelClose();
}

void CentralPanelBase::SetSceneToDo(const SceneName& sceneName) {
    JumpDict[GetSceneName().State.value_or(std::string())] = sceneName;
}

SceneName CentralPanelBase::GetSceneToGo(const std::string& state) {
    const auto found = JumpDict.find(state);
    return found != JumpDict.end() ? found->second : SceneDatabase::Home;
}

// ---- CentralPanelManager ---------------------------------------------------------------------

SceneName& CentralPanelManager::LastSceneSlot() {
    // Built on the first call, so Home is copied then and not during static initialisation, whose
    // order across source files is not fixed.
    static SceneName last = SceneDatabase::Home;
    return last;
}

float& CentralPanelManager::SwitchingTimerSlot() {
    static float timer = 0;
    return timer;
}

void CentralPanelManager::ResetStatics() {
    LastSceneSlot() = SceneDatabase::Home;
    SwitchingTimerSlot() = 0;
    CentralPanelBase::JumpDict.clear();
}

void CentralPanelManager::SetScreensSceneToDo(const SceneName* settings, const SceneName* gameAndResult) {
    if (settings && SettingsSceneToDo) SettingsSceneToDo(*settings);
    if (gameAndResult) {
        Gameplay::Managers::LevelManager::SetSceneToDo(*gameAndResult);
        if (ResultSceneToDo) ResultSceneToDo(*gameAndResult);
    }
}

void CentralPanelManager::Init(std::vector<CentralPanelBase*> panels, Engine::UI::Button* settingsButton) {
    centralPanels_ = std::move(panels);
    settingsButton_ = settingsButton;
}

void CentralPanelManager::SetActivePanel(const SceneName& sceneName, bool fromOtherScene) {
    // A dropped request does not reset the timer: after a switch at 0 s, a request at 0.3 s is
    // ignored and one at 0.6 s passes.
    if (!fromOtherScene && SwitchingTimerSlot() < SwitchDebounce) return;
    SwitchingTimerSlot() = 0;
    LastSceneSlot() = sceneName;
    if (CentralPanelManager* manager = Instance()) manager->OpenState(sceneName.State);
}

void CentralPanelManager::OpenState(const std::optional<std::string>& state) {
    // Until Start has made the stack there is nothing to switch; Start opens the recorded panel
    // itself.
    if (!stack_) return;
    if (stack_->Find(state.value_or(std::string()))) {
        stack_->Replace(*state);
        return;
    }
    // No panel of that state: every panel closes.
    while (stack_->Close()) {
    }
}

void CentralPanelManager::Start() {
    stack_ = &GetNode().AddComponent<Engine::PanelStack>();
    for (CentralPanelBase* panel : centralPanels_) {
        panel->InitPanel();
        stack_->Add(*panel);
    }
    if (settingsButton_)
        settingsButton_->OnClick().Add([] { TransitionManager::DoScene(SceneDatabase::Settings, TransitionType::Loading); });
    OpenState(LastSceneSlot().State);
    // The recorded panel shows in the frame the scene starts.
    stack_->Flush();
}

// The timer stands still while no manager is updating, so time spent in other scenes does not
// count.
void CentralPanelManager::LateUpdate() { SwitchingTimerSlot() += App().GetTime().DeltaTime(); }

}  // namespace TOVAMI::GameUI::Central
