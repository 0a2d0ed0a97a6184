/*
 * Turns raw slider numbers, stepped positions and hit-sound ids into what the settings pages read
 * and show. A slider's value passes through ReadSliderValue both for its label and for the number
 * handed to listeners, so the two agree on the rounding. The stepped selectors look up parallel
 * static tables and fall back to fixed answers when a value or position is unknown. The hit-sound
 * functions only build key strings from ids.
 */
#include "screens/SettingsControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::GameUI::Settings {

namespace {

// Nearest, halves to even (the default rounding mode), in double so that 0.285 × 100 is not
// pushed off its half by float error.
double RoundEven(double value, int decimals) {
    // Exact halves go to the even neighbour: with 2 decimals 0.125 becomes 12.5, then 12, and
    // gives 0.12, while 0.375 gives 0.38.
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

// A whole number as text; a negative zero shows as 0.
std::string Whole(double value) { return std::to_string(static_cast<long long>(std::nearbyint(value))); }

}  // namespace

float ReadSliderValue(SliderDisplayMode mode, float value) {
    switch (mode) {
        case SliderDisplayMode::Percent:
        case SliderDisplayMode::TwoPoints:
        case SliderDisplayMode::NoteSpeed: return static_cast<float>(RoundEven(value, 2));
        case SliderDisplayMode::Int: return static_cast<float>(RoundEven(value, 0));
        case SliderDisplayMode::Offset: return value;
    }
    return value;
}

std::string SliderValueText(SliderDisplayMode mode, float value) {
    const float read = ReadSliderValue(mode, value);
    switch (mode) {
        // Whole has to round again here: 0.29 read back from a float times 100 lies just under 29,
        // and cutting it off would show 28%.
        case SliderDisplayMode::Percent: return Whole(static_cast<double>(read) * 100) + "%";
        case SliderDisplayMode::Int: return Whole(read);
        case SliderDisplayMode::TwoPoints: {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(read));
            return text;
        }
        // The sign comes from the unrounded value: 0.4 shows as +0ms, but -0.4 as 0ms.
        case SliderDisplayMode::Offset: return (read >= 0 ? "+" : "") + Whole(read) + "ms";
        case SliderDisplayMode::NoteSpeed: {
            // 1 shows as 1X, 1.25 as 3.5X: the shortest text of the number to one decimal.
            const double shown = RoundEven((static_cast<double>(read) - 1) * 10 + 1, 1);
            // The rounding above makes this comparison work: a read value of 1.2 gives slightly
            // more than 3 because of float error, becomes exactly 3 and shows as 3X.
            if (shown == std::floor(shown)) return Whole(shown) + "X";
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", shown);
            return std::string(text) + "X";
        }
    }
    return {};
}

// ---- SliderExtended --------------------------------------------------------------------------

void SliderExtended::Init(const Parts& parts, SliderDisplayMode mode, float rangeStart, float rangeEnd,
                          float stepIncrement) {
    // Keeps only a pointer, so the slider must outlive this component's use of it. Init has to run
    // before Value, SetValue or Target, which dereference it, and only once, since each call adds
    // listeners.
    slider_ = &parts.Slider;
    mode_ = mode;
    slider_->SetRange(rangeStart, rangeEnd);
    slider_->SetKeyStep(stepIncrement);
    slider_->SetValueText(&parts.ValueText, [mode](float value) { return SliderValueText(mode, value); });
    // The raw number is ignored on purpose: listeners get the value as the mode rounds it, the
    // same one Value returns.
    slider_->OnValueChanged().Add([this](float) { onValueChanged_.Invoke(Value()); });
    if (parts.StepDown) parts.StepDown->OnClick().Add([this, stepIncrement] { slider_->Step(-stepIncrement); });
    if (parts.StepUp) parts.StepUp->OnClick().Add([this, stepIncrement] { slider_->Step(stepIncrement); });
}

float SliderExtended::Value() const { return ReadSliderValue(mode_, slider_->Value()); }

void SliderExtended::SetValue(float value) {
    const float start = slider_->MinValue(), end = slider_->MaxValue();
    // Over a range of 1 to 5 the value 3 lands at 0.5, and 9 is held at the end. An empty or
    // reversed range puts the knob at 0 instead of dividing by zero.
    slider_->SetNormalizedValue(end > start ? std::clamp((value - start) / (end - start), 0.0f, 1.0f) : 0.0f, false);
}

// ---- stepped selectors -----------------------------------------------------------------------

int SteppedChoices::PositionOf(std::int32_t value) const {
    const auto found = std::find(Values.begin(), Values.end(), value);
    return found != Values.end() ? static_cast<int>(found - Values.begin()) : FallbackPosition;
}

std::int32_t SteppedChoices::ValueAt(int position) const {
    return position >= 0 && position < static_cast<int>(Values.size()) ? Values[static_cast<std::size_t>(position)]
                                                                       : FallbackValue;
}

std::string_view SteppedChoices::LabelAt(int position) const {
    return position >= 0 && position < static_cast<int>(Labels.size()) ? Labels[static_cast<std::size_t>(position)]
                                                                       : FallbackLabel;
}

std::vector<std::string> SteppedChoices::AllLabels() const { return {Labels.begin(), Labels.end()}; }

const SteppedChoices& FrameRateChoices() {
    static constexpr std::int32_t values[] = {30, 60, 90, 120, 144, 300};
    static constexpr std::string_view labels[] = {"30 FPS", "60 FPS", "90 FPS", "120 FPS", "144 FPS", "∞ FPS"};
    // Values and labels pair up by index, so a new rate needs an entry in both. An unlisted value
    // such as 75 selects position 1, which is 60 FPS. The arrays are static because the spans only
    // point into them.
    static const SteppedChoices choices{values, labels, 1, 60, "***"};
    return choices;
}

const SteppedChoices& DspBufferChoices() {
    static constexpr std::int32_t values[] = {64, 128, 256, 512, 1024, 2048, 4096};
    static constexpr std::string_view labels[] = {"64", "128", "256", "512", "1024", "2048", "4096"};
    // Both fallbacks mean the same entry: position 3 holds 512. Keep them in step when the list
    // changes.
    static const SteppedChoices choices{values, labels, 3, 512, "***"};
    return choices;
}

// ---- hit sounds ------------------------------------------------------------------------------

std::span<const std::string_view> HitSoundIds(std::string_view) {
    // Every note type offers the same sets; the content builds each of them for all three.
    static constexpr std::string_view ids[] = {"Default", "Annular", "Crystal", "Wood"};
    return ids;
}

std::string HitSoundNameKey(std::string_view id) {
    std::string key = "hitsound.name.";
    // Lowers ASCII letters only, independent of the locale, so Crystal always gives
    // hitsound.name.crystal.
    for (const char c : id) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

std::string HitSoundPreviewKey(std::string_view noteType, std::string_view id) {
    // The id keeps its capitals here, unlike in the name key: Click and Wood give
    // HitSounds/NoteSFX_Click_Wood.
    return "HitSounds/NoteSFX_" + std::string(noteType) + "_" + std::string(id);
}

}  // namespace TOVAMI::GameUI::Settings
