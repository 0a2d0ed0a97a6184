#pragma once
// The score display: owns the play's ScoreRecord, feeds it with every judgement and keeps the
// score, combo and accuracy texts; starts the completion animation once the last note is judged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/SceneSingleton.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Group.h"
#include "engine/ui/Text.h"
#include "gameplay/GameHud.h"
#include "common/ScoreRecord.h"

namespace TOVAMI::Gameplay::Managers {

class JudgementManager;

class ScoreManager final : public Utils::Singleton::SceneSingleton<ScoreManager> {
public:
    Engine::UI::Text* scoreText = nullptr;
    Engine::UI::Text* comboText = nullptr;
    Engine::UI::Text* comboName = nullptr;
    Engine::UI::Text* accText = nullptr;
    Engine::UI::Text* autoPlayText = nullptr;
    // Plays "ComboAdd" / "ComboFail" on the combo display; may be null.
    HudAnimator* comboAnim = nullptr;
    // The combo number and its label, dimmed while the combo is below 2; may be null.
    Engine::UI::CanvasGroup* comboGroup = nullptr;
    // The completion display: shown when it starts; a HudAnimator on it plays the chosen clip and
    // the text shows the state's words.
    Engine::Node* completeAnimPlayer = nullptr;
    Engine::UI::Text* completeAnimText = nullptr;
    // The completion clips by combo state (names of clips on the player's animator).
    std::string_view completeAnimAp = HudClips::CompleteAp;
    std::string_view completeAnimFc = HudClips::CompleteFc;
    std::string_view completeAnimAc = HudClips::CompleteAc;
    Engine::Audio::AudioSource* completeMusicSource = nullptr;
    // Keeps the scene's completion sound player alive (the builder makes it).
    std::unique_ptr<Engine::Audio::AudioSource> ownedCompleteMusicSource;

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

    int subscription_ = 0;
    Engine::WeakRef<JudgementManager> subscribedTo_;
};

}  // namespace TOVAMI::Gameplay::Managers
