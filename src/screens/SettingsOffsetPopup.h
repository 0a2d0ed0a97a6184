#pragma once
// The offset calibration: plays a clip with four beats (at 1, 3, 5 and 7 s), records when the
// player taps along and stores the mean deviation, less the audio buffer's latency, as the active
// chart offset (wired or wireless). It does not save the settings itself beyond what every change
// of them does.
//
//   Launch → (start) measuring, about 8 s, not interactable → measured: restart, cancel or
//   confirm; cancel keeps a measured offset.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "screens/SettingsPopups.h"

namespace TOVAMI::Utils::Tools {
class FingerDetector;
}

namespace TOVAMI::GameUI::Settings {

class SettingsOffsetPopup final : public Engine::Component {
public:
    static constexpr std::string_view ClipPath = "Sounds/Calibration";
    // When the beats of the clip sound, seconds from its start.
    static constexpr std::array<float, 4> Times{1, 3, 5, 7};
    static constexpr int WindowMilliseconds = 2000;

    struct Parts {
        PopupFrame Frame;
        Engine::UI::Button& start;
        Engine::UI::Button& restart;
        Engine::UI::Button& cancel;
        Engine::UI::Button& confirm;
        // Group 0 holds the start button, group 1 the buttons shown after a measurement.
        std::array<Engine::Node*, 2> buttonField;
        std::array<Engine::UI::Text*, 4> offsetValues;  // one per beat
        Engine::UI::Text& result;
        Utils::Tools::FingerDetector& click;
        // Lit in turn while its beat is being measured (optional).
        std::array<Engine::Node*, 4> beatLamps{};
    };
    explicit SettingsOffsetPopup(const Parts& parts) : parts_(parts) {}

    // "+" before a positive offset, then whole milliseconds (half away from zero): +533, 0, -67.
    static std::string OffsetText(float seconds);

    // Shows the active offset and opens; `afterLaunch` gets the active offset on closing.
    void Launch(std::function<void(float)> afterLaunch = {});
    // One measurement (start and restart).
    void StartCorrect();
    // Cancel and confirm.
    void Close();

    bool IsOpen() const { return open_; }
    bool IsMeasuring() const { return measuring_.IsValid() && !measuring_.IsDone(); }
    const std::array<float, 4>& Offsets() const { return offsets_; }
    // The calibration player; null without sound.
    Engine::Audio::AudioSource* Source() const { return source_.get(); }

protected:
    // Starts loading the clip, so that a measurement begins the moment it is asked for.
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Task<> Measure();
    void OnFingerDown();

    Parts parts_;
    PopupMotion motion_;
    std::unique_ptr<Engine::Audio::AudioSource> source_;
    std::shared_ptr<Engine::ResourceRequest<Engine::Audio::AudioClip>> clip_;
    std::function<void(float)> afterLaunch_;
    Engine::Task<> measuring_;
    std::array<float, 4> offsets_{};
    int soundIndex = 0;
    // On the application's clock, as the play's chart clock (so the offset measured is the one
    // a play sees).
    std::optional<Engine::Stopwatch> stopwatch_;
    bool open_ = false;
};

}  // namespace TOVAMI::GameUI::Settings
