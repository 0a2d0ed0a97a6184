/*
 * Keeps the score of one play and shows it as notes are judged. Start makes a record from the
 * chart's note count and subscribes to the judgement event. From then on a judged note goes into
 * the record first, and the combo, score, accuracy and colour on the HUD are read back from it.
 * Once the judged notes reach the chart's count, a good enough result starts the completion banner
 * and its sound, and isCompleted keeps later judgements from starting them again.
 */
#include "gameplay/ScoreManager.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/Node.h"
#include "engine/audio/AudioSource.h"
#include "gameplay/JudgementManager.h"
#include "engine/Application.h"
#include "engine/audio/AudioEngine.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

// Alpha of the combo display while the combo is 0 or 1: present, but not shouting.
constexpr float ComboIdleAlpha = 0.4f;


// The words the completion banner shows.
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
    const HudParts& hud = view_->Hud;
    hud.scoreText.SetText("0000000");
    hud.comboText.SetText("0");
    hud.comboGroup.SetAlpha(ComboIdleAlpha);
    hud.autoPlayText.GetNode().SetActive(Global::GlobalSettings::CurrentSettings().UsingAutoPlay());
    if (Engine::Audio::AudioEngine* audio = App().GetAudio()) {
        completeMusicSource.emplace(audio->GetMixer());
        if (hud.completeSound) completeMusicSource->SetClip(hud.completeSound);
    }
    // A sting that plays follows a change of the music volume.
    settings_.Follow([this](const Global::GlobalSettings& settings) {
        if (completeMusicSource && completeMusicSource->IsPlaying())
            completeMusicSource->SetVolume(settings.MusicVolume);
    });
}

// Without a chart there is no record and no subscription, so the HUD keeps the texts set in
// OnAwake.
void ScoreManager::Start() {
    if (const auto& chart = view_->Session.Chart) BeginRecord(chart->NoteCount);
}

// Both callbacks capture this, so they must be removed before the object goes away.
void ScoreManager::OnDestroy() {
    settings_.Reset();
    Unsubscribe();
}

// An id of 0 means not subscribed, which makes a repeated call harmless.
void ScoreManager::Unsubscribe() {
    if (subscription_ != 0) view_->Judgement.OnNoteJudged.Remove(subscription_);
    subscription_ = 0;
}

// Makes a new record instead of clearing the old one, since a published result shares the record
// object and would change with it. The old subscription is dropped first; otherwise a second call
// would count every judgement twice.
void ScoreManager::BeginRecord(int noteCount) {
    CurrentScoreRecord = std::make_shared<ScoreRecord>(noteCount);
    isCompleted = false;
    CompletedState.reset();
    view_->Hud.comboName.SetText(Global::GlobalSettings::CurrentSettings().UsingAutoPlay() ? "AUTOPLAY" : "COMBO");
    Unsubscribe();
    subscription_ =
        view_->Judgement.OnNoteJudged.Add([this](Data::NoteType, HitAccuracy accuracy) { OnNoteJudged(accuracy); });
}

void ScoreManager::OnNoteJudged(HitAccuracy accuracy) {
    if (!CurrentScoreRecord) return;
    ScoreRecord& record = *CurrentScoreRecord;
    record.AddScoreRecord(accuracy);

    const HudParts& hud = view_->Hud;
    // Short texts: they fit the strings' inline buffer, so a judgement allocates nothing.
    const int combo = static_cast<int>(record.ToCombo(false));
    char comboDigits[16];
    std::snprintf(comboDigits, sizeof comboDigits, "%d", combo);
    hud.comboText.SetText(comboDigits);
    hud.scoreText.SetText(record.ToString());
    hud.accText.SetText(FormatAccuracy(record.ToAccuracy()));

    // Only the hue follows the combo state; the text's present alpha is carried over. AllClear and
    // Failed stay white.
    Engine::Color color(1, 1, 1, hud.comboText.GetColor().a);
    switch (record.ToComboState()) {
        case ScoreRecord::ComboState::AllPrecise: color = Engine::Color(0.86f, 1.0f, 0.55f, color.a); break;
        case ScoreRecord::ComboState::FullCombo: color = Engine::Color(0.49f, 0.84f, 1.0f, color.a); break;
        case ScoreRecord::ComboState::AllClear:
        case ScoreRecord::ComboState::Failed: break;
    }
    hud.comboText.SetColor(color);

    hud.comboGroup.SetAlpha(combo >= 2 ? 1.0f : ComboIdleAlpha);

    // Precise and Great play the combo-add clip, and any other accuracy plays the fail clip.
    const bool kept = accuracy == HitAccuracy::Precise || accuracy == HitAccuracy::Great;
    LastComboAnimState = kept ? HudClips::ComboAdd : HudClips::ComboFail;
    hud.comboAnim.Play(LastComboAnimState);

    if (!isCompleted) CheckForLastNote();
}

void ScoreManager::CheckForLastNote() {
    if (!CurrentScoreRecord) return;
    const ScoreRecord& record = *CurrentScoreRecord;
    if (record.JudgedNoteCount() < record.NoteCount) return;
    const ScoreRecord::ComboState state = record.ToComboState();
    std::string_view clip;
    switch (state) {
        case ScoreRecord::ComboState::AllClear: clip = completeAnimAc; break;
        case ScoreRecord::ComboState::FullCombo: clip = completeAnimFc; break;
        case ScoreRecord::ComboState::AllPrecise: clip = completeAnimAp; break;
        case ScoreRecord::ComboState::Failed: break;
    }
    // Failed leaves the clip empty and ends here, so CompletionName's null is not passed to the
    // banner text. A result below S also gets no banner, even with a full combo.
    if (clip.empty() || record.ToResultLevel() < ScoreRecord::ResultLevel::S) return;

    if (completeMusicSource) {
        // The volume is set here because the settings follower skips a source that is not playing
        // and may have missed a change.
        completeMusicSource->SetVolume(Global::GlobalSettings::CurrentSettings().MusicVolume);
        completeMusicSource->Stop();
        completeMusicSource->Play();
    }
    const HudParts& hud = view_->Hud;
    hud.completeAnimText.SetText(CompletionName(state));
    hud.completeAnimPlayer.SetActive(true);
    hud.completeAnimator.Play(clip);
    CompletedState = state;
    isCompleted = true;
}

// Takes a fraction and returns a percentage, so 0.5 gives "50.00%". NaN is answered early to give
// it a fixed spelling.
std::string ScoreManager::FormatAccuracy(float accuracy) {
    const float percent = accuracy * 100.0f;
    if (std::isnan(percent)) return "NaN%";
    // Two decimals, halves to even, as a double.
    const double rounded = std::nearbyint(static_cast<double>(percent) * 100.0) / 100.0;
    char buffer[48];
    // One byte is held back for the percent sign. to_chars writes no terminator, so the string is
    // built from its end pointer, and 48 bytes hold even the largest float with two decimals.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, rounded, std::chars_format::fixed, 2);
    *result.ptr = '%';
    return std::string(buffer, result.ptr + 1);
}

}  // namespace TOVAMI::Gameplay::Managers
