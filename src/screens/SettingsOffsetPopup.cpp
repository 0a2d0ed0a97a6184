/*
 * Measures how far the player's taps stray from four known beats and stores the mean as the local
 * chart offset. Launch shows the popup, StartCorrect runs Measure as a coroutine, and OnFingerDown
 * fills offsets_ while it waits. The two meet in soundIndex and the stopwatch: Measure moves the
 * index on as each window ends, and a tap is booked on the beat it names. Close is refused during
 * a measurement and afterwards reports the stored offset to the caller of Launch.
 */
#include "screens/SettingsOffsetPopup.h"

#include <algorithm>
#include <cmath>

#include "common/FingerDetector.h"
#include "engine/Application.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Group.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::GameUI::Settings {

using Profile = TOVAMI::Global::GlobalSettings;

std::string SettingsOffsetPopup::OffsetText(float seconds) {
    // Whole milliseconds, halves away from zero; a negative value that rounds to 0 shows 0.
    const long long milliseconds = std::llround(static_cast<double>(seconds) * 1000);
    return (seconds > 0 ? "+" : "") + std::to_string(milliseconds);
}

void SettingsOffsetPopup::Awake() {
    // Without an audio engine source_ stays null, so each use checks it; the measurement then runs
    // on the stopwatch alone.
    if (Engine::Audio::AudioEngine* audio = App().GetAudio())
        source_ = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
    clip_ = Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(ClipPath);
    parts_.start.OnClick().Add([this] { StartCorrect(); });
    parts_.restart.OnClick().Add([this] { StartCorrect(); });
    parts_.cancel.OnClick().Add([this] { Close(); });
    parts_.confirm.OnClick().Add([this] { Close(); });
    if (auto* scope = parts_.Frame.Group.GetNode().GetComponent<Engine::UI::NavigationScope>())
        scope->OnCancel().Add([this] {
            if (!IsMeasuring()) Close();
        });
    parts_.click.SetEnabled(false);
    for (Engine::Node* lamp : parts_.beatLamps)
        if (lamp) lamp->SetActive(false);
}

void SettingsOffsetPopup::OnDestroy() {
    // The coroutine and its wait condition use this component's members, so it must not resume
    // once the component is gone.
    measuring_.Cancel();
    if (source_) source_->Stop();
}

void SettingsOffsetPopup::Launch(std::function<void(float)> afterLaunch) {
    const Profile& settings = Profile::CurrentSettings();
    if (source_) source_->SetVolume(settings.MusicVolume);
    parts_.result.SetText(OffsetText(settings.ChartOffsetLocal()));
    for (Engine::UI::Text* text : parts_.offsetValues) text->SetText("");
    parts_.buttonField[0]->SetActive(true);
    parts_.buttonField[1]->SetActive(false);
    afterLaunch_ = std::move(afterLaunch);
    open_ = true;
    motion_.Open(parts_.Frame.Group);
}

void SettingsOffsetPopup::StartCorrect() {
    // Two measurements at once would overwrite each other's offsets, index and stopwatch, so a
    // second request is dropped.
    if (IsMeasuring()) return;
    measuring_ = Run(Measure());
}

void SettingsOffsetPopup::OnFingerDown() {
    // Drops taps made before the sound starts, while the clip is still loading, and after the last
    // window, when soundIndex has reached 4.
    if (!stopwatch_ || !stopwatch_->IsRunning() || soundIndex < 0 || soundIndex >= static_cast<int>(Times.size())) return;
    // A later tap in the same window replaces an earlier one.
    offsets_[static_cast<std::size_t>(soundIndex)] = static_cast<float>(stopwatch_->ElapsedMilliseconds()) / 1000.0f -
                                                     Times[static_cast<std::size_t>(soundIndex)] -
                                                     Profile::CurrentSettings().ChartOffsetDSP();
}

Engine::Task<> SettingsOffsetPopup::Measure() {
    soundIndex = 0;
    // A beat without a tap stays at 0 and still counts in the mean: 40, 60, 0 and 60 ms give 40.
    offsets_ = {};
    stopwatch_.emplace(App().GetClock());
    parts_.Frame.Group.SetInteractable(false);
    // Clearing first keeps a restart from adding a second handler for the same tap.
    parts_.click.OnFingerDown.Clear();
    parts_.click.OnFingerDown.Add([this](const Engine::Touch&) { OnFingerDown(); });
    parts_.click.SetEnabled(true);

    // The clip was loaded with the scene; a measurement asked for sooner waits for it, so the
    // stopwatch never runs ahead of the sound.
    const Engine::Audio::ClipPtr clip = co_await clip_;
    if (source_ && clip) {
        if (source_->Clip() != clip) source_->SetClip(clip);
        source_->Play();
    }
    stopwatch_->Start();

    // Beat k is measured from the taps between 2k and 2k + 2 seconds.
    for (std::size_t k = 0; k < Times.size(); ++k) {
        if (Engine::Node* lamp = parts_.beatLamps[k]) lamp->SetActive(true);
        // Windows end at 2000, 4000, 6000 and 8000 ms, with each beat in the middle of its own.
        // They are counted from the start of the stopwatch, so late frames do not add up.
        const long long windowEnd = static_cast<long long>(k + 1) * WindowMilliseconds;
        co_await Engine::WaitUntil([this, windowEnd] { return stopwatch_->ElapsedMilliseconds() >= windowEnd; });
        if (Engine::Node* lamp = parts_.beatLamps[k]) lamp->SetActive(false);
        parts_.offsetValues[k]->SetText(OffsetText(offsets_[k]));
        ++soundIndex;
    }

    const float mean = (offsets_[0] + offsets_[1] + offsets_[2] + offsets_[3]) * 0.25f;
    parts_.result.SetText(OffsetText(mean));
    // A single tap can be about a second off, so the mean may pass half a second; the stored
    // offset is limited to that.
    Profile::Change([mean](Profile& settings) { settings.SetChartOffsetLocal(std::clamp(mean, -0.5f, 0.5f)); });

    parts_.buttonField[0]->SetActive(false);
    parts_.buttonField[1]->SetActive(true);
    parts_.click.SetEnabled(false);
    parts_.start.SetInteractable(true);
    parts_.Frame.Group.SetInteractable(true);
}

void SettingsOffsetPopup::Close() {
    if (!open_ || IsMeasuring()) return;
    open_ = false;
    if (source_) source_->Stop();
    motion_.Close(parts_.Frame.Group);
    // The offset is read from the settings, not from the last measurement, so closing without
    // measuring reports the one already active.
    if (afterLaunch_) afterLaunch_(std::clamp(Profile::CurrentSettings().ChartOffsetLocal(), -0.5f, 0.5f));
}

}  // namespace TOVAMI::GameUI::Settings
