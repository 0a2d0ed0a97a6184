#pragma once
// The score display: owns the play's ScoreRecord, feeds it with every judgement and keeps the
// score, combo and accuracy texts; starts the completion animation once the last note is judged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/SceneSingleton.h"
#include "common/ScoreRecord.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Group.h"
#include "engine/ui/Text.h"
#include "gameplay/HudClips.h"
#include "gameplay/PlaySession.h"
#include "gameplay/SettingsSubscription.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class JudgementManager;

class ScoreManager final : public Utils::Singleton::SceneSingleton<ScoreManager> {
public:
    // What the HUD builder makes for the score display.
    struct HudParts {
        Engine::UI::Text& scoreText;
        Engine::UI::Text& comboText;
        Engine::UI::Text& comboName;
        Engine::UI::Text& accText;
        Engine::UI::Text& autoPlayText;
        HudAnimator& comboAnim;  // plays "ComboAdd" / "ComboFail" on the combo display
        // The combo number and its label, dimmed while the combo is below 2.
        Engine::UI::CanvasGroup& comboGroup;
        // The completion display: shown when it starts; its animator plays the chosen clip and the
        // text shows the state's words.
        Engine::Node& completeAnimPlayer;
        HudAnimator& completeAnimator;
        Engine::UI::Text& completeAnimText;
        Engine::Audio::ClipPtr completeSound;  // the completion sting; none when the content lacks it
    };
    struct View {
        PlaySession& Session;
        JudgementManager& Judgement;  // the judgements come from here
        HudParts Hud;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // The completion clips by combo state (names of clips on the completion animator).
    std::string_view completeAnimAp = HudClips::CompleteAp;
    std::string_view completeAnimFc = HudClips::CompleteFc;
    std::string_view completeAnimAc = HudClips::CompleteAc;
    // Plays the completion sting; absent without a sound device.
    std::optional<Engine::Audio::AudioSource> completeMusicSource;

    std::shared_ptr<ScoreRecord> CurrentScoreRecord;
    bool isCompleted = false;
    // The last combo animation state played ("ComboAdd" / "ComboFail"), and the completion shown.
    std::string_view LastComboAnimState;
    std::optional<ScoreRecord::ComboState> CompletedState;

    // Creates the record for a chart of `noteCount` notes and listens to the judgements (the
    // session calls it when play starts).
    void BeginRecord(int noteCount);
    void OnNoteJudged(HitAccuracy accuracy);
    void CheckForLastNote();

    // "{0:F2}%" of accuracy × 100 rounded to two decimals, halves to even.
    static std::string FormatAccuracy(float accuracy);

protected:
    void OnAwake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Unsubscribe();

    Wired<View> view_;
    SettingsSubscription settings_;
    int subscription_ = 0;  // on the judgement's OnNoteJudged
};

}  // namespace TOVAMI::Gameplay::Managers
