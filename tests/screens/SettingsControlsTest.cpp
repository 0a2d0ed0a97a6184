// The settings pages' value rules: slider reading and display by mode, the stepped selectors'
// positions and labels, and the texts of the calibration and the account page.

#include <gtest/gtest.h>

#include <string>

#include "screens/SettingsControls.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPanels.h"

namespace TOVAMI::GameUI::Settings {
namespace {

// Both functions get the same raw value, so the text is not built from the result of the read. The
// reads are compared with float tolerance, the texts exactly.
TEST(SettingsControls, SlidersReadAndShowTheirValueByMode) {
    struct Case {
        SliderDisplayMode mode;
        float value;
        float read;
        const char* text;
    };
    using M = SliderDisplayMode;
    // NoteSpeed texts fit (value − 1) × 10 + 1: 1.25 gives 3.5X and 1.33 gives 4.3X. In Offset
    // mode zero carries a plus, while −0.4 rounds to zero and shows no sign at all.
    const Case cases[] = {
        {M::Percent, 0.456f, 0.46f, "46%"},
        {M::Percent, 0.125f, 0.12f, "12%"},  // a half goes to the even neighbour
        {M::Percent, 1, 1, "100%"},
        {M::Int, 2.5f, 2, "2"},
        {M::Int, 3.5f, 4, "4"},
        {M::TwoPoints, 1.456f, 1.46f, "1.46"},
        {M::TwoPoints, 2, 2, "2.00"},
        {M::Offset, 30.4f, 30.4f, "+30ms"},  // read as it is, shown whole
        {M::Offset, 0, 0, "+0ms"},
        {M::Offset, -12.6f, -12.6f, "-13ms"},
        {M::Offset, -0.4f, -0.4f, "0ms"},
        {M::NoteSpeed, 1, 1, "1X"},
        {M::NoteSpeed, 1.5f, 1.5f, "6X"},
        {M::NoteSpeed, 1.25f, 1.25f, "3.5X"},
        {M::NoteSpeed, 1.004f, 1, "1X"},
        {M::NoteSpeed, 1.33f, 1.33f, "4.3X"},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ReadSliderValue(c.mode, c.value), c.read) << c.text;
        EXPECT_EQ(SliderValueText(c.mode, c.value), c.text);
    }
}

TEST(SettingsControls, SteppedSelectorsShowTheDefaultPositionForUnknownValues) {
    const SteppedChoices& rates = FrameRateChoices();
    EXPECT_EQ(rates.PositionOf(60), 1);
    // 75 is not in the list, so it lands on position 1, the one that holds 60, and not on the
    // first entry.
    EXPECT_EQ(rates.PositionOf(75), 1) << "an unknown stored rate";
    EXPECT_EQ(rates.PositionOf(30), 0);
    EXPECT_EQ(rates.PositionOf(300), 5);
    EXPECT_EQ(rates.ValueAt(5), 300);
    EXPECT_EQ(rates.LabelAt(5), "∞ FPS");
    EXPECT_EQ(rates.LabelAt(rates.PositionOf(75)), "60 FPS");
    // Outside the list the two lookups differ: the value falls back to the default, the label
    // becomes a placeholder.
    EXPECT_EQ(rates.ValueAt(6), 60) << "a position outside the list";
    EXPECT_EQ(rates.LabelAt(-1), "***");

    const SteppedChoices& buffers = DspBufferChoices();
    EXPECT_EQ(buffers.PositionOf(512), 3);
    EXPECT_EQ(buffers.PositionOf(300), 3);
    EXPECT_EQ(buffers.PositionOf(64), 0);
    EXPECT_EQ(buffers.PositionOf(4096), 6);
    EXPECT_EQ(buffers.LabelAt(3), "512");
    EXPECT_EQ(buffers.ValueAt(7), 512);
    EXPECT_EQ(buffers.LabelAt(7), "***");
    // Seven labels fill positions 0 to 6, which makes 7 the first position outside.
    EXPECT_EQ(buffers.AllLabels().size(), 7u);
}

// The input is in seconds: −0.06656 is −66.56 ms, shown as −67. The plus depends on the value
// before rounding, so 0.4 ms keeps it although the digits read 0. Exact zero has no sign here,
// unlike the Offset slider.
TEST(SettingsControls, CalibrationOffsetsShowWholeMillisecondsWithTheirSign) {
    EXPECT_EQ(SettingsOffsetPopup::OffsetText(-0.06656f), "-67");
    EXPECT_EQ(SettingsOffsetPopup::OffsetText(0.53344f), "+533");
    EXPECT_EQ(SettingsOffsetPopup::OffsetText(0), "0");
    EXPECT_EQ(SettingsOffsetPopup::OffsetText(0.0004f), "+0") << "positive, if only just";
    EXPECT_EQ(SettingsOffsetPopup::OffsetText(-0.0004f), "0");
}

// Rounding to nearest would turn 12.3489 into 12.35; the expected 12.34 drops the remaining
// digits.
TEST(SettingsControls, AccountFiguresRoundTheMirrorRankDown) {
    EXPECT_EQ(SettingsPanelAccount::InformationText(12.3489f, 7, 1234), "Mirror Rank: 12.34\nMirror Level: 7\nMirror Exp: 1234");
    EXPECT_EQ(SettingsPanelAccount::InformationText(0, 0, 0), "Mirror Rank: 0.00\nMirror Level: 0\nMirror Exp: 0");
}

// The name key lowercases the id, while the preview key keeps its capitals, with the note kind
// before the sound.
TEST(SettingsControls, HitSoundKeysFollowTheirIds) {
    EXPECT_EQ(HitSoundNameKey("Annular"), "hitsound.name.annular");
    EXPECT_EQ(HitSoundPreviewKey("Flick", "Wood"), "HitSounds/NoteSFX_Flick_Wood");
    EXPECT_EQ(HitSoundIds("Click").front(), "Default");
}

}  // namespace
}  // namespace TOVAMI::GameUI::Settings
