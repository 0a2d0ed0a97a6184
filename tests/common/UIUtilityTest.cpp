/*
 * Checks the interface helpers in two ways. The character tests and list layouts are plain calls
 * with values worked out by hand. The text measuring and material helpers need real widgets, so a
 * fixture builds those under one canvas node in a headless application, whose font has fixed
 * advances. Refused input is tested too: it shows as zero positions with a logged error, or as a
 * false result with the material left alone.
 */
#include "common/UIUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Utils::UIUtility;

TEST(UIUtility, TextTests) {
    // The accepted range includes both ends, U+4E00 and U+9FA5; the next code point is already
    // refused.
    EXPECT_TRUE(UIUtility::IsChinese(U'\u4E00'));
    EXPECT_TRUE(UIUtility::IsChinese(U'\u9FA5'));
    EXPECT_FALSE(UIUtility::IsChinese(U'\u9FA6'));
    EXPECT_FALSE(UIUtility::IsChinese(U'a'));
    // One character in the range is enough for HasChinese, while AllChinese fails on a single
    // digit. Kana lie outside the range.
    EXPECT_TRUE(UIUtility::HasChinese("abc谱面"));
    EXPECT_FALSE(UIUtility::HasChinese("かな abc"));
    EXPECT_TRUE(UIUtility::AllChinese("谱面"));
    EXPECT_FALSE(UIUtility::AllChinese("谱面1"));

    EXPECT_FALSE(UIUtility::IsValid(""));
    EXPECT_FALSE(UIUtility::IsValid(" \t\n\u3000"));
    EXPECT_TRUE(UIUtility::IsValid(" x "));
    EXPECT_TRUE(UIUtility::IsInvalid("  "));

    // Every listed part must occur in the text, so an empty list is always satisfied.
    EXPECT_TRUE(UIUtility::Contains("level_chart_EZ", {"level", "EZ"}));
    EXPECT_FALSE(UIUtility::Contains("level_chart_EZ", {"level", "HC"}));
    EXPECT_TRUE(UIUtility::Contains("x", {}));
}

TEST(UIUtility, GroupPositions) {
    using V = std::vector<float>;
    // Items are 100 apart and the one at index 1 takes 50 more. A pivot of 0.5 moves that item by
    // half of it, 100 + 25 = 125, and the items after it by all of it, 200 + 50 = 250.
    EXPECT_EQ(UIUtility::GroupPosWithPivot(1, 3, 100, 50, 0.5f), (V{0, 125, 250}));
    // Top leaves the chosen item where it was and moves only those after it. Bottom, two lines
    // down, gives it the whole extra: 20 + 4 = 24.
    EXPECT_EQ(UIUtility::GroupPosOnTop(1, 3, 100, 50), (V{0, 100, 250}));
    EXPECT_EQ(UIUtility::GroupPosOnMid(0, 2, 10, 4), (V{2, 14}));
    EXPECT_EQ(UIUtility::GroupPosOnBottom(2, 3, 10, 4), (V{0, 10, 24}));
    // For the first item the result is that of the top layout, so the list still starts at 0; for
    // the middle one it is that of the mid layout.
    EXPECT_EQ(UIUtility::GetPositionsByGroup(0, 3, 100, 50), (V{0, 150, 250}));
    EXPECT_EQ(UIUtility::GetPositionsByGroup(1, 3, 100, 50), (V{0, 125, 250}));

    ScopedLogCapture log;
    // An index equal to the count, a pivot above 1 and a negative index are refused. The result
    // still has one entry per item, all zero, and each call logs one error.
    EXPECT_EQ(UIUtility::GroupPosWithPivot(3, 3, 100, 50, 0.5f), (V{0, 0, 0}));
    EXPECT_EQ(UIUtility::GroupPosWithPivot(0, 2, 100, 50, 1.5f), (V{0, 0}));
    EXPECT_EQ(UIUtility::GroupPosWithPivot(-1, 2, 100, 50, 0.5f), (V{0, 0}));
    EXPECT_EQ(log.Errors().size(), 3u);
    EXPECT_EQ(log.Errors()[0], "UIUtility.GroupPosWithPivot() : Params Error");
}

namespace {

using namespace TOVAMI::Engine;

// A text widget in a headless application: measured by the recording renderer.
class WidgetHelpers : public ::testing::Test {
protected:
    UI::Text& AddText(std::string text, float size) {
        UI::Text& widget = UI::CreateUiNode(root_, "Text").GetNode().AddComponent<UI::Text>();
        widget.SetText(std::move(text));
        widget.SetFontSize(size);
        return widget;
    }
    UI::Image& AddImage(std::shared_ptr<const Material> material) {
        UI::Image& image = UI::CreateUiNode(root_, "Image").GetNode().AddComponent<UI::Image>();
        image.SetMaterial(std::move(material));
        return image;
    }

    // Must stay declared before root_, whose initialiser already uses the host.
    Headless::HeadlessHost host_;
    Node& root_ = host_.App().GetScenes().ActiveScene().CreateNode("Canvas");
};

TEST_F(WidgetHelpers, TextLengthIsTheSumOfTheAdvancesAtTheFittedSize) {
    // The headless stand-in font: half the size per narrow character, the full size per wide one.
    UI::Text& label = AddText("Hello 谱面", 40);
    // "Hello " has six narrow characters of 20 and the two others are wide, 40 each: 200 in all.
    EXPECT_EQ(UIUtility::GetLength(label), 6 * 20.0f + 2 * 40.0f);
    EXPECT_EQ(UIUtility::CalculateLength(label), UIUtility::GetLength(label));
    EXPECT_EQ(UIUtility::CalculateLengthOfText(label, "AB"), 40.0f);
    label.SetLetterSpacing(2);
    // Spacing is added for each character, the last one included: 40 + 2 × 2.
    EXPECT_EQ(UIUtility::CalculateLengthOfText(label, "AB"), 44.0f);

    // Shrinking to fit 100 units, ten narrow characters get size 20: messages are measured at it.
    UI::Text& fitted = AddText("ABCDEFGHIJ", 40);
    fitted.SetWrap(false);
    fitted.SetShrinkToFit(true, 10);
    fitted.GetRect().SetSizeDelta({100, 100});
    // At size 40 the ten characters would need 200 units, twice the width, so the size is halved.
    EXPECT_EQ(fitted.FittedFontSize(), 20.0f);
    EXPECT_EQ(UIUtility::CalculateLengthOfText(fitted, "AB"), 20.0f);
    EXPECT_EQ(UIUtility::GetLength(fitted), 100.0f);
    fitted.GetRect().SetSizeDelta({30, 100});  // too small even at the minimum size
    // A width of 30 would call for size 6, but shrinking stops at the minimum of 10.
    EXPECT_EQ(fitted.FittedFontSize(), 10.0f);
}

TEST_F(WidgetHelpers, MaterialPropertiesGoToTheGraphicsOwnCopy) {
    const int fadeLeft = ShaderProperty::ToId("_AlphaLX");
    auto shared = std::make_shared<Material>();
    shared->Shader = std::string(Shaders::EdgeFade);
    UI::Image& first = AddImage(shared);
    UI::Image& second = AddImage(shared);

    // The first write gives the image its own copy of the material. Otherwise every image that
    // shares it would change as well.
    EXPECT_TRUE(UIUtility::SetMaterialFloat(first, fadeLeft, 0.3f));
    ASSERT_NE(first.GetMaterial(), shared);
    EXPECT_EQ(first.GetMaterial()->Properties.GetFloat(fadeLeft), 0.3f);
    EXPECT_FALSE(shared->Properties.Has(fadeLeft)) << "the shared material changed";
    EXPECT_EQ(second.GetMaterial(), shared);
    const Material* copy = first.GetMaterial().get();
    // The integer is stored as a float, which is why GetFloat reads it back. The address taken
    // before shows that the existing copy is used again.
    EXPECT_TRUE(UIUtility::SetMaterialInteger(first, fadeLeft, 2));
    EXPECT_EQ(first.GetMaterial().get(), copy) << "a second write made a second copy";
    EXPECT_EQ(first.GetMaterial()->Properties.GetFloat(fadeLeft), 2.0f);
    EXPECT_TRUE(UIUtility::SetMaterialColor(second, ShaderProperty::Color, Color(1, 0, 0, 1)));
    EXPECT_EQ(second.GetMaterial()->Properties.GetColor(ShaderProperty::Color), Color(1, 0, 0, 1));

    // The edge fade takes no clip value; an image without a material takes nothing.
    EXPECT_FALSE(UIUtility::SetMaterialFloat(second, ShaderProperty::Clip, 0.5f));
    EXPECT_FALSE(second.GetMaterial()->Properties.Has(ShaderProperty::Clip));
    UI::Image& plain = AddImage(nullptr);
    EXPECT_FALSE(UIUtility::SetMaterialFloat(plain, fadeLeft, 1));
    EXPECT_EQ(plain.GetMaterial(), nullptr);
    // A material of another shader takes what its own block lists.
    auto custom = std::make_shared<Material>();
    custom->Shader = "UI/Custom";
    // Setting the property once puts it in the material's block; this is what lets the write below
    // succeed, while Clip, which is not in it, is refused.
    custom->Properties.SetFloat(fadeLeft, 0);
    UI::Image& other = AddImage(custom);
    EXPECT_TRUE(UIUtility::SetMaterialFloat(other, fadeLeft, 1));
    EXPECT_FALSE(UIUtility::SetMaterialFloat(other, ShaderProperty::Clip, 1));
}

}  // namespace
