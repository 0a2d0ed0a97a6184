// The game's theme: the pictures it names are in the built content, at the size their nine-part
// borders were cut for; the languages pick their glyph forms.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "common/GameTheme.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI {
namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::array<int, 2> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto word = [&](int at) {
        return static_cast<int>(head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]);
    };
    return {word(16), word(20)};
}

TEST(GameTheme, ItsPicturesAreBuiltAtTheirSizes) {
    const fs::path content = fs::path(TOVAMI_BINARY_DIR) / "content";
    for (const UiPicture& picture : {UiPictures::Panel, UiPictures::PanelRim, UiPictures::Shadow, UiPictures::Control,
                                     UiPictures::ControlRim, UiPictures::FocusRing, UiPictures::Pill, UiPictures::Knob,
                                     UiPictures::ChevronLeft, UiPictures::ChevronRight, UiPictures::ChevronDown,
                                     UiPictures::Backdrop}) {
        const fs::path file = content / (picture.Art().Texture + ".png");
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(PngSize(file), (std::array<int, 2>{picture.Width, picture.Height})) << picture.Name;
        // The corners of a nine-part picture fit it and leave a middle to stretch across (a pill's
        // ends meet: it is never taller than the picture's half).
        EXPECT_LT(2 * picture.Border, static_cast<float>(picture.Width)) << picture.Name;
        EXPECT_LE(2 * picture.Border, static_cast<float>(picture.Height)) << picture.Name;
    }
    // The theme refers to them.
    const Engine::UI::Theme theme = MakeGameTheme("ja");
    EXPECT_EQ(theme.Art.Panel.Texture, "Textures/UI/Panel");
    EXPECT_EQ(theme.Art.Panel.Border, Engine::Vector4(UiPictures::Panel.Border));
    EXPECT_EQ(theme.TextLanguage, "ja");
    EXPECT_EQ(theme.Fonts.Title.Font, ":bold");
}

TEST(GameTheme, EachLanguagePicksItsGlyphForms) {
    using Language::LanguageType;
    EXPECT_EQ(TextLanguageOf(LanguageType::SimChinese), "zh-Hans");
    EXPECT_EQ(TextLanguageOf(LanguageType::TradChinese), "zh-Hant");
    EXPECT_EQ(TextLanguageOf(LanguageType::English), "en");
    EXPECT_EQ(TextLanguageOf(LanguageType::Japanese), "ja");
}

}  // namespace
}  // namespace TOVAMI::GameUI
