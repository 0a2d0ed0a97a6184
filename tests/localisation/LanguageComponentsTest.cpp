/*
 * Tests the components that put translated texts and pictures on screen, against a small profile
 * with two keyword tables and one picture. Each test adds a component to a new node, then looks at
 * what a recording callback received or what the node's own widget holds. Text arrives while the
 * component is being created, whereas a picture arrives only after frames have run, so the picture
 * tests step the application before they check.
 */
#include "localisation/LanguageText.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/TovPrefs.h"
#include "support/GameTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace TOVAMI::Language;
using TOVAMI::Engine::Node;
using TOVAMI::Engine::Texture;
using TOVAMI::Global::TovPrefs;
using TOVAMI::Testing::ContentProfileTest;

namespace {

class LanguageComponentsTest : public ContentProfileTest {
protected:
    // The stored 20 is English, so the key title reads "Settings" at first. Only logo has a
    // picture and only for English, which makes any other picture key a missing one.
    void PrepareProfile() override {
        WriteContent("Languages/Keyword/en", "title Settings\n");
        WriteContent("Languages/Keyword/jp", "title 設定\n");
        WriteContent("Languages/Images/logo/en.png", "IMG");
        TovPrefs::SetInt("Lang_Type", 20);
    }
};

TEST_F(LanguageComponentsTest, TextIsTranslatedOnceWhenCreated) {
    std::vector<std::string> shown;
    auto& text = NewNode().AddComponent<LanguageText>("title", [&shown](const std::string& s) { shown.push_back(s); });
    EXPECT_EQ(shown, std::vector<std::string>{"Settings"});

    // A change of language does not reach a text already shown...
    LanguageManager::LoadKeyword(LanguageType::Japanese);
    Frames(2);
    EXPECT_EQ(shown.size(), 1u);
    // ...but the preview loads the tables it names, stores the choice and shows the text again.
    text.PreviewKey(LanguageType::English);
    text.PreviewKey(LanguageType::Japanese);
    // The first "Settings" comes from creation and the other two entries from one preview each.
    // LoadKeyword in between added nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{"Settings", "Settings", "設定"}));
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 30);
}

TEST_F(LanguageComponentsTest, ImageIsShownWhenItsLoadCompletesOrClearedWhenMissing) {
    std::vector<std::shared_ptr<const Texture>> logo;
    std::vector<std::shared_ptr<const Texture>> banner;
    NewNode().AddComponent<LanguageImage>("logo", [&logo](auto image) { logo.push_back(std::move(image)); });
    NewNode().AddComponent<LanguageImage>("banner", [&banner](auto image) { banner.push_back(std::move(image)); });
    EXPECT_TRUE(logo.empty());
    Frames(2);
    ASSERT_EQ(logo.size(), 1u);
    ASSERT_TRUE(logo[0]);
    EXPECT_EQ(logo[0]->Name(), "Languages/Images/logo/en");
    ASSERT_EQ(banner.size(), 1u);
    // A missing picture still calls the setter once, with null, so that a widget does not keep an
    // old picture.
    EXPECT_EQ(banner[0], nullptr);
}

TEST_F(LanguageComponentsTest, WithoutASetterTheNodesOwnWidgetsAreUsed) {
    Node& label = NewNode();
    // The widget must be on the node before LanguageText, which shows its text as it is added.
    auto& text = label.AddComponent<TOVAMI::Engine::UI::Text>();
    label.AddComponent<LanguageText>("title");
    EXPECT_EQ(text.GetText(), "Settings");

    Node& picture = NewNode();
    auto& image = picture.AddComponent<TOVAMI::Engine::UI::Image>();
    picture.AddComponent<LanguageImage>("logo");
    Frames(2);
    ASSERT_TRUE(image.GetSprite().TextureData);
    EXPECT_EQ(image.GetSprite().TextureData->Name(), "Languages/Images/logo/en");
}

TEST_F(LanguageComponentsTest, DisabledImageLoadsNothingAndADestroyedOneShowsNothing) {
    int calls = 0;
    int droppedCalls = 0;
    Node& hidden = NewNode();
    // While the node is inactive the component does not awake, which leaves time to disable it
    // first.
    hidden.SetActive(false);
    auto& disabled = hidden.AddComponent<LanguageImage>("logo", [&calls](auto) { ++calls; });
    disabled.SetEnabled(false);
    hidden.SetActive(true);  // awakes now, disabled

    auto& dropped = NewNode().AddComponent<LanguageImage>("logo", [&droppedCalls](auto) { ++droppedCalls; });
    // Destroyed before any frame has run, so its load cannot have completed yet. Three frames are
    // one more than the other tests need for a picture.
    TOVAMI::Engine::Destroy(dropped);
    Frames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(droppedCalls, 0);
}

}  // namespace
