#include "gameplay/GameHud.h"

#include <string>

#include "engine/Application.h"
#include "engine/ui/Widgets.h"
#include "gameplay/LevelManager.h"
#include "gameplay/SceneBuild.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"

namespace TOVAMI::Gameplay {

using Engine::Color;
using Engine::Node;
using Engine::Vector2;
using namespace SceneBuild;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;

void BuildGameHud(Engine::Scene& scene, Node& canvasNode, Node& hud, Managers::LevelManager& level,
                  Managers::StateManager& state, Managers::ScoreManager& score) {
    Engine::Application& app = scene.App();
    UI::Image& progressBar = Build::AddImage(hud, "ProgressBar", {0.85f, 0.92f, 1.0f, 0.9f});
    progressBar.GetRect().SetAnchors({0, 1}, {1, 1});
    progressBar.GetRect().SetPivot({0.5f, 1});
    progressBar.GetRect().SetAnchoredPosition({0, 0});
    progressBar.GetRect().SetSizeDelta({0, 6});
    progressBar.SetFillMethod(UI::FillMethod::Horizontal);
    progressBar.SetFillAmount(0);
    level.mProgressBar = &progressBar;

    UI::Button& pauseButton = Build::AddButton(hud, "PauseButton", "II", {1, 1, 1, 0.5882353f});
    Put(pauseButton, {0, 1}, {20 + 45, -20 - 45}, {90, 90});
    if (UI::Text* label = Build::LabelOf(pauseButton)) label->SetColor({0.1f, 0.12f, 0.18f, 1});
    state.pauseButton = &pauseButton;
    state.pauseImage = pauseButton.GetNode().GetComponent<UI::Image>();

    level.mMusicName = &HudText(hud, "MusicName", "", 40, {0, 1}, {130 + 400, -42}, {800, 56},
                                Engine::TextAnchor::MiddleLeft);
    UI::Image& badge = Build::AddImage(hud, "LevelHarderBadge", {1, 1, 1, 1});
    Put(badge, {0, 1}, {130 + 22, -96}, {44, 44});
    level.mLevelHarderImage = &badge;
    // One colour per difficulty index: Easy, Parallel, Rhythm (and test play), Havoc, Error.
    const Color badgeColors[] = {{0.35f, 0.85f, 0.45f, 1}, {0.3f, 0.6f, 1.0f, 1}, {0.7f, 0.45f, 1.0f, 1},
                                 {1.0f, 0.32f, 0.3f, 1}, {0.12f, 0.12f, 0.14f, 1}};
    for (const Color& color : badgeColors)
        if (auto texture = Swatch(app.GetRenderer(), color, "LevelHarderBadge"))
            level.levelHarderTextures.push_back(texture);
    level.mLevelHarder = &HudText(hud, "LevelHarder", "", 28, {0, 1}, {186 + 300, -96}, {600, 40},
                                  Engine::TextAnchor::MiddleLeft);

    score.scoreText = &HudText(hud, "Score", "0000000", 60, {1, 1}, {-40 - 250, -50}, {500, 72},
                               Engine::TextAnchor::MiddleRight);
    score.accText = &HudText(hud, "Accuracy", "100.00%", 28, {1, 1}, {-40 - 250, -104}, {500, 40},
                             Engine::TextAnchor::MiddleRight);
    score.comboText = &HudText(hud, "Combo", "0", 64, {0.5f, 1}, {0, -58}, {400, 76}, Engine::TextAnchor::MiddleCenter);
    score.comboName = &HudText(hud, "ComboName", "COMBO", 24, {0.5f, 1}, {0, -112}, {400, 32},
                               Engine::TextAnchor::MiddleCenter);
    score.comboName->SetLetterSpacing(6);

    UI::Text& ready = HudText(hud, "Ready", "READY", 96, {0.5f, 0.5f}, {0, 80}, {900, 130},
                              Engine::TextAnchor::MiddleCenter);
    ready.SetLetterSpacing(18);
    ready.SetOutline(2, {0.2f, 0.5f, 0.9f, 1});
    ready.GetNode().SetActive(false);
    state.readyAnim = &ready.GetNode();

    UI::Text& counter = HudText(hud, "Counter", "", 160, {0.5f, 0.5f}, {0, 0}, {400, 200},
                                Engine::TextAnchor::MiddleCenter);
    counter.SetOutline(3, {0.1f, 0.1f, 0.15f, 1});
    counter.GetNode().SetActive(false);
    state.counterText = &counter;

    Node& complete = hud.CreateChild("CompleteAnim");
    UI::RectTransform& completeRect = complete.AddComponent<UI::RectTransform>();
    completeRect.Stretch();
    UI::Text& completeText = HudText(complete, "CompleteText", "", 88, {0.5f, 0.5f}, {0, 120}, {1400, 120},
                                     Engine::TextAnchor::MiddleCenter);
    completeText.SetLetterSpacing(10);
    completeText.SetOutline(3, {0.9f, 0.7f, 0.2f, 1});
    complete.SetActive(false);
    score.completeAnimPlayer = &complete;
    score.completeAnimText = &completeText;

    // ---- pause panel --------------------------------------------------------------------------
    UI::CanvasGroup& panel = Build::AddGroup(canvasNode, "PausePanel");
    state.pausePanel = &panel;
    Node& panelNode = panel.GetNode();

    UI::Image& blurred = Build::AddImage(panelNode, "PauseBackGround", {1, 1, 1, 1});
    Put(blurred, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    state.pauseBackGround = &blurred;
    UI::Image& tint = Build::AddImage(panelNode, "Tint", {0.02f, 0.03f, 0.06f, 0.55f});
    tint.GetRect().Stretch();

    // A dim figure at the right edge until the panel has its art (its opacity is animated to 1).
    UI::Image& character = Build::AddImage(panelNode, "Character", {0.14f, 0.18f, 0.3f, 1});
    Put(character, {1, 0.5f}, {0, 0}, {300, 640});
    state.pauseCharacter = &character;

    UI::Image& band = Build::AddImage(panelNode, "Mask", {0.05f, 0.07f, 0.12f, 0.85f});
    band.GetRect().SetAnchors({0, 0.5f}, {1, 0.5f});
    band.GetRect().SetSizeDelta({0, 420});
    band.GetNode().AddComponent<UI::RectMask>();
    state.pauseMask = &band.GetRect();

    UI::Text& pausedTitle = HudText(band.GetNode(), "Title", "PAUSED", 64, {0.5f, 0.5f}, {0, 110}, {800, 90},
                                    Engine::TextAnchor::MiddleCenter);
    pausedTitle.SetLetterSpacing(16);
    const struct {
        const char* name;
        const char* label;
        Color color;
        float x;
        UI::Button** slot;
    } buttons[] = {{"BackButton", "Back", {0.35f, 0.38f, 0.45f, 1}, -380, &state.backButton},
                   {"RestartButton", "Restart", {0.75f, 0.45f, 0.2f, 1}, 0, &state.restartButton},
                   {"ContinueButton", "Continue", {0.2f, 0.55f, 0.9f, 1}, 380, &state.continueButton}};
    for (const auto& b : buttons) {
        UI::Button& button = Build::AddButton(band.GetNode(), b.name, b.label, b.color);
        Put(button, {0.5f, 0.5f}, {b.x, -50}, {300, 100});
        *b.slot = &button;
    }
}

}  // namespace TOVAMI::Gameplay
