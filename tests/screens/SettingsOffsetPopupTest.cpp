// The offset calibration in the settings scene, at 100 frames per second so that taps land on
// exact milliseconds: what four taps store, and where the beats are heard in the headless
// output relative to the stopwatch.

#include "screens/SettingsFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/headless/HeadlessAudio.h"
#include "engine/ui/Group.h"
#include "engine/ui/Text.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPanels.h"

namespace TOVAMI::GameUI::Settings {
namespace {

namespace UI = Engine::UI;

class SettingsOffsetPopupTest : public Testing::SettingsFixture {
protected:
    SettingsOffsetPopupTest() : SettingsFixture(100) {}

    SettingsOffsetPopup& Popup() { return View().OffsetPopup; }
    std::string BeatText(int beat) {
        return Popup().GetNode().Find("Group/Panel/Content/Body/Beats/Beat" + std::to_string(beat) + "/Value")
            ->GetComponent<UI::Text>()
            ->GetText();
    }
    std::string ResultText() {
        return Popup().GetNode().Find("Group/Panel/Content/Body/Result")->GetComponent<UI::Text>()->GetText();
    }
    UI::Button& Button(const std::string& path) {
        return *Popup().GetNode().Find("Group/Panel/Content/Buttons/" + path)->GetComponent<UI::Button>();
    }

    // Opens the calibration from the gameplay page, as a player does: the page's music and the
    // preview's give way to the calibration clip.
    void OpenFromGameplayPage() {
        Tap(*View().PageButtons[1]);
        Host().StepSeconds(0.5);
        Tap(Widget("Columns/Left/TimingPanel/Content/OffsetActions/Calibrate"));
        Host().StepSeconds(0.5);
        ASSERT_TRUE(Popup().IsOpen());
    }
    UI::Button& Widget(const std::string& path) {
        return *View().Gameplay.GetNode().Find(path)->GetComponent<UI::Button>();
    }
    // Starts a measurement between frames: the stopwatch starts at the current time. Taps at
    // `taps` seconds on it; then runs the measurement out.
    void Measure(const std::vector<double>& taps) {
        const double start = Host().Now();
        Popup().StartCorrect();
        for (const double tap : taps) Host().Input().Tap(start + tap, 1, {300, 300}, 0.02);
        Host().StepSeconds(8.1);
        ASSERT_FALSE(Popup().IsMeasuring());
    }
};

TEST_F(SettingsOffsetPopupTest, FourTapsStoreTheirMeanLessTheBufferLatencyHeldToHalfASecond) {
    struct Case {
        const char* name;
        std::vector<double> taps;
        std::array<const char*, 4> beats;
        const char* result;
        float stored;
        bool wireless;
    };
    const Case cases[] = {
        {"on every beat", {1, 3, 5, 7}, {"-67", "-67", "-67", "-67"}, "-67", -0.06656f, false},
        {"0.6 s late", {1.6, 3.6, 5.6, 7.6}, {"+533", "+533", "+533", "+533"}, "+533", 0.5f, false},
        {"no taps", {}, {"0", "0", "0", "0"}, "0", 0, false},
        // Two taps in the first window: the later one counts; the wireless offset is the one set.
        {"the later of two taps", {1.0, 1.5}, {"+433", "0", "0", "0"}, "+108", 0.10836f, true},
    };
    OpenFromGameplayPage();
    for (const Case& c : cases) {
        Profile::Change([&c](Profile& s) {
            s.UsingWireless = c.wireless;
            s.ChartOffsetLocalWired = 0.2f;
            s.ChartOffsetLocalWireless = 0.2f;
        });
        Popup().Launch();
        EXPECT_EQ(ResultText(), "+200") << "the offset in use, before measuring";
        Measure(c.taps);
        for (int beat = 0; beat < 4; ++beat) EXPECT_EQ(BeatText(beat), c.beats[static_cast<std::size_t>(beat)]) << c.name;
        EXPECT_EQ(ResultText(), c.result) << c.name;
        const Profile& settings = Profile::CurrentSettings();
        EXPECT_NEAR(c.wireless ? settings.ChartOffsetLocalWireless : settings.ChartOffsetLocalWired, c.stored, 1e-6) << c.name;
        EXPECT_FLOAT_EQ(c.wireless ? settings.ChartOffsetLocalWired : settings.ChartOffsetLocalWireless, 0.2f) << c.name;
        EXPECT_TRUE(Popup().GetNode().Find("Group/Panel/Content/Buttons/Field1")->ActiveSelf()) << c.name;
    }

    // Cancel keeps what was measured and hands it to the page, which shows it.
    float handed = 1;
    Popup().Launch([&handed](float offset) { handed = offset; });
    Measure({1.02, 3.02, 5.02, 7.02});
    Tap(Button("Field1/Cancel"));
    EXPECT_FALSE(Popup().IsOpen());
    EXPECT_NEAR(handed, 0.02f - 0.06656f, 1e-6);
    EXPECT_NEAR(Profile::CurrentSettings().ChartOffsetLocalWireless, 0.02f - 0.06656f, 1e-6);
}

// What the player hears: the clip's beats in the captured output start 1, 3, 5 and 7 s after the
// stopwatch (the stopwatch's start is the audio clock's position when it starts, as in a play),
// so a player tapping on what they hear measures their own timing less the buffer's latency.
TEST_F(SettingsOffsetPopupTest, TheHeardBeatsFallOnTheStopwatchsBeatTimes) {
    OpenFromGameplayPage();
    Engine::Headless::HeadlessAudioDevice& device = *Host().Audio();
    const int rate = device.GetConfiguration().SampleRate;
    const int buffer = device.GetConfiguration().DspBufferSize;
    ASSERT_EQ(buffer, 512);
    device.ClearCaptured();
    device.SetCapture(true);
    // Between frames the audio clock stands where the next frame's sound begins.
    const double startDsp = device.DspTime();
    const double start = Host().Now();
    Popup().StartCorrect();
    for (const float beat : SettingsOffsetPopup::Times) Host().Input().Tap(start + beat + 0.04, 1, {300, 300}, 0.02);
    Host().StepSeconds(8.1);
    device.SetCapture(false);

    const std::vector<float>& samples = device.Captured();
    const double captureStart = device.DspTime() - static_cast<double>(samples.size() / 2) / rate;
    ASSERT_NEAR(captureStart, startDsp, 1e-9) << "the capture begins where the stopwatch starts";
    for (const float beat : SettingsOffsetPopup::Times) {
        // The beat's onset: the first sample above a third of the loudest one around it.
        const auto from = static_cast<std::size_t>((beat - 0.4) * rate), to = static_cast<std::size_t>((beat + 0.4) * rate);
        ASSERT_LT(2 * to, samples.size());
        float peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(samples[2 * i]));
        ASSERT_GT(peak, 0.1f) << "a beat at " << beat << " s";
        std::size_t onset = from;
        while (std::abs(samples[2 * onset]) < peak / 3) ++onset;
        const double heard = captureStart + static_cast<double>(onset) / rate;
        EXPECT_NEAR(heard - startDsp, beat, static_cast<double>(buffer) / rate) << "the beat at " << beat << " s";
    }
    // Taps 40 ms after each heard beat.
    EXPECT_NEAR(Profile::CurrentSettings().ChartOffsetLocalWired, 0.04f - 0.06656f, 1e-6);
}

}  // namespace
}  // namespace TOVAMI::GameUI::Settings
