#pragma once
// The score display: owns the play's ScoreRecord, feeds it with every judgement and keeps the
// score, combo and accuracy texts; starts the completion animation once the last note is judged.

#include <memory>
#include <optional>
#include <string>

#include "common/SceneSingleton.h"
#include "engine/ui/Text.h"
#include "gameplay/ScoreRecord.h"

namespace TOVAMI::Engine::Audio {
class AudioSource;
}

namespace TOVAMI::Gameplay::Managers {

class JudgementManager;

class ScoreManager final : public Utils::Singleton::SceneSingleton<ScoreManager> {
public:
    Engine::UI::Text* scoreText = nullptr;
    Engine::UI::Text* comboText = nullptr;
    Engine::UI::Text* comboName = nullptr;
    Engine::UI::Text* accText = nullptr;
    Engine::UI::Text* autoPlayText = nullptr;
    // The completion display (placeholder art shows the state's name).
    Engine::Node* completeAnimPlayer = nullptr;
    Engine::UI::Text* completeAnimText = nullptr;
    Engine::Audio::AudioSource* completeMusicSource = nullptr;

    std::shared_ptr<ScoreRecord> CurrentScoreRecord;
    bool isCompleted = false;
    // The last combo animation state played ("ComboAdd" / "ComboFail"), and the completion shown.
    std::string LastComboAnimState;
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
