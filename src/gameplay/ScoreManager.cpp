#include "gameplay/ScoreManager.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/Node.h"
#include "engine/audio/AudioSource.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

void SetText(Engine::UI::Text* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

// The completion display's text, which stands in for the completion clips.
const char* CompletionName(ScoreRecord::ComboState state) {
    switch (state) {
        case ScoreRecord::ComboState::AllPrecise: return "ALL PRECISE";
        case ScoreRecord::ComboState::FullCombo: return "FULL COMBO";
        case ScoreRecord::ComboState::AllClear: return "ALL CLEAR";
        case ScoreRecord::ComboState::Failed: break;
    }
    return nullptr;
}

}  // namespace

void ScoreManager::OnAwake() {
    SetText(scoreText, "0000000");
    SetText(comboText, "0");
    if (autoPlayText) autoPlayText->GetNode().SetActive(Global::GlobalSettings::CurrentSettings().UsingAutoPlay());
}

void ScoreManager::Start() {
    const auto& level = LevelManager::LevelData;
    if (level && level->UsingChart) BeginRecord(level->UsingChart->NoteCount);
}

void ScoreManager::OnDestroy() { Unsubscribe(); }

void ScoreManager::Unsubscribe() {
    if (JudgementManager* judgement = subscribedTo_.Get()) judgement->OnNoteJudged.Remove(subscription_);
    subscribedTo_.Reset();
    subscription_ = 0;
}

void ScoreManager::BeginRecord(int noteCount) {
    CurrentScoreRecord = std::make_shared<ScoreRecord>(noteCount);
    isCompleted = false;
    CompletedState.reset();
    SetText(comboName, Global::GlobalSettings::CurrentSettings().UsingAutoPlay() ? "AUTOPLAY" : "COMBO");
    Unsubscribe();
    if (JudgementManager* judgement = JudgementManager::Instance()) {
        subscription_ = judgement->OnNoteJudged.Add([this](Data::NoteType, HitAccuracy accuracy) { OnNoteJudged(accuracy); });
        subscribedTo_ = judgement;
    }
}

void ScoreManager::OnNoteJudged(HitAccuracy accuracy) {
    if (!CurrentScoreRecord) return;
    ScoreRecord& record = *CurrentScoreRecord;
    record.AddScoreRecord(accuracy);

    // Short texts: they fit the strings' inline buffer, so a judgement allocates nothing.
    char combo[16];
    std::snprintf(combo, sizeof combo, "%d", static_cast<int>(record.ToCombo(false)));
    SetText(comboText, combo);
    SetText(scoreText, record.ToString());
    SetText(accText, FormatAccuracy(record.ToAccuracy()));

    if (comboText) {
        Engine::Color color(1, 1, 1, comboText->GetColor().a);
        switch (record.ToComboState()) {
            case ScoreRecord::ComboState::AllPrecise: color = Engine::Color(0.86f, 1.0f, 0.55f, color.a); break;
            case ScoreRecord::ComboState::FullCombo: color = Engine::Color(0.49f, 0.84f, 1.0f, color.a); break;
            default: break;
        }
        comboText->SetColor(color);
    }

    const bool kept = accuracy == HitAccuracy::Precise || accuracy == HitAccuracy::Great;
    LastComboAnimState = kept ? "ComboAdd" : "ComboFail";

    if (!isCompleted) CheckForLastNote();
}

void ScoreManager::CheckForLastNote() {
    if (!CurrentScoreRecord) return;
    const ScoreRecord& record = *CurrentScoreRecord;
    if (record.JudgedNoteCount() < record.NoteCount) return;
    const ScoreRecord::ComboState state = record.ToComboState();
    const char* clip = CompletionName(state);
    if (!clip || record.ToResultLevel() < ScoreRecord::ResultLevel::S) return;

    if (completeMusicSource) {
        completeMusicSource->SetVolume(Global::GlobalSettings::CurrentSettings().MusicVolume);
        completeMusicSource->Stop();
        completeMusicSource->Play();
    }
    SetText(completeAnimText, clip);
    if (completeAnimPlayer) completeAnimPlayer->SetActive(true);
    CompletedState = state;
    isCompleted = true;
}

std::string ScoreManager::FormatAccuracy(float accuracy) {
    const float percent = accuracy * 100.0f;
    if (std::isnan(percent)) return "NaN%";
    // Two decimals, halves to even, as a double.
    const double rounded = std::nearbyint(static_cast<double>(percent) * 100.0) / 100.0;
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, rounded, std::chars_format::fixed, 2);
    *result.ptr = '%';
    return std::string(buffer, result.ptr + 1);
}

}  // namespace TOVAMI::Gameplay::Managers
