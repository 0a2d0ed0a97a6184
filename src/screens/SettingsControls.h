#pragma once
// The value controls of the settings pages: sliders that read and show their value in one of five
// display modes, stepped selectors with one label per position (frame rate, audio buffer), and the
// hit-sound lists the selectors step through.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/ui/Controls.h"

namespace TOVAMI::Engine::UI {
class Button;
class Text;
}  // namespace TOVAMI::Engine::UI

namespace TOVAMI::GameUI::Settings {

enum class SliderDisplayMode : std::uint8_t {
    Percent,    // 2 decimals; "{0}%" of the value × 100
    Int,        // whole; "{0}"
    TwoPoints,  // 2 decimals; "{0:F2}"
    Offset,     // as it is; "+" from 0 up, whole milliseconds, "ms"
    NoteSpeed,  // 2 decimals; ((value − 1) × 10 + 1) to one decimal, "X"
};

// Rounding is to nearest with halves to even.
float ReadSliderValue(SliderDisplayMode mode, float value);
std::string SliderValueText(SliderDisplayMode mode, float value);

// A slider over [RangeStart, RangeEnd] whose value is read and shown by its mode; the step
// buttons (optional) move it by their increments.
class SliderExtended final : public Engine::Component {
public:
    struct Parts {
        Engine::UI::Slider& Slider;
        Engine::UI::Text& ValueText;
        Engine::UI::Button* StepDown = nullptr;
        Engine::UI::Button* StepUp = nullptr;
    };
    void Init(const Parts& parts, SliderDisplayMode mode, float rangeStart, float rangeEnd, float stepIncrement);

    // The value as the mode reads it.
    float Value() const;
    // Moves the knob to (value − start) / (end − start), limited to [0, 1]; raises nothing.
    void SetValue(float value);
    SliderDisplayMode Mode() const { return mode_; }
    Engine::UI::Slider& Target() const { return *slider_; }
    // The player moved the slider (or a step button), with the value as read.
    Engine::Event<float>& OnValueChanged() { return onValueChanged_; }

private:
    Engine::UI::Slider* slider_ = nullptr;
    SliderDisplayMode mode_ = SliderDisplayMode::Percent;
    Engine::Event<float> onValueChanged_;
};

// The positions of a stepped selector, their labels, and what an unknown position or value gives.
struct SteppedChoices {
    std::span<const std::int32_t> Values;
    std::span<const std::string_view> Labels;
    int FallbackPosition;          // shown for a value that is no position's
    std::int32_t FallbackValue;    // given for a position outside the list
    std::string_view FallbackLabel;

    int PositionOf(std::int32_t value) const;
    std::int32_t ValueAt(int position) const;
    std::string_view LabelAt(int position) const;
    std::vector<std::string> AllLabels() const;
};

// 30, 60, 90, 120, 144, 300 ("∞ FPS"); 60 and "***" for an unknown position.
const SteppedChoices& FrameRateChoices();
// 64 … 4096 sample frames; 512 and "***" for an unknown position.
const SteppedChoices& DspBufferChoices();

// The note types a hit sound is chosen for, in sound-index order.
inline constexpr std::array<std::string_view, 3> HitSoundNoteTypes{"Click", "Drag", "Flick"};
// The hit-sound ids offered for a note type, in the order the selector steps through them.
std::span<const std::string_view> HitSoundIds(std::string_view noteType);
// "hitsound.name." + the id in lower case.
std::string HitSoundNameKey(std::string_view id);
// The interface sound of a preview ("HitSounds/NoteSFX_<type>_<id>") and the play's resource.
std::string HitSoundPreviewKey(std::string_view noteType, std::string_view id);

}  // namespace TOVAMI::GameUI::Settings
