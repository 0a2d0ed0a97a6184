#include "common/UIUtility.h"

#include <gtest/gtest.h>

#include "engine/Log.h"

using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Utils::UIUtility;

TEST(UIUtility, TextTests) {
    EXPECT_TRUE(UIUtility::IsChinese(U'\u4E00'));
    EXPECT_TRUE(UIUtility::IsChinese(U'\u9FA5'));
    EXPECT_FALSE(UIUtility::IsChinese(U'\u9FA6'));
    EXPECT_FALSE(UIUtility::IsChinese(U'a'));
    EXPECT_TRUE(UIUtility::HasChinese("abc谱面"));
    EXPECT_FALSE(UIUtility::HasChinese("かな abc"));
    EXPECT_TRUE(UIUtility::AllChinese("谱面"));
    EXPECT_FALSE(UIUtility::AllChinese("谱面1"));

    EXPECT_FALSE(UIUtility::IsValid(""));
    EXPECT_FALSE(UIUtility::IsValid(" \t\n\u3000"));
    EXPECT_TRUE(UIUtility::IsValid(" x "));
    EXPECT_TRUE(UIUtility::IsInvalid("  "));

    EXPECT_TRUE(UIUtility::Contains("level_chart_EZ", {"level", "EZ"}));
    EXPECT_FALSE(UIUtility::Contains("level_chart_EZ", {"level", "HC"}));
    EXPECT_TRUE(UIUtility::Contains("x", {}));
}

TEST(UIUtility, GroupPositions) {
    using V = std::vector<float>;
    EXPECT_EQ(UIUtility::GroupPosWithPivot(1, 3, 100, 50, 0.5f), (V{0, 125, 250}));
    EXPECT_EQ(UIUtility::GroupPosOnTop(1, 3, 100, 50), (V{0, 100, 250}));
    EXPECT_EQ(UIUtility::GroupPosOnMid(0, 2, 10, 4), (V{2, 14}));
    EXPECT_EQ(UIUtility::GroupPosOnBottom(2, 3, 10, 4), (V{0, 10, 24}));
    EXPECT_EQ(UIUtility::GetPositionsByGroup(0, 3, 100, 50), (V{0, 150, 250}));
    EXPECT_EQ(UIUtility::GetPositionsByGroup(1, 3, 100, 50), (V{0, 125, 250}));

    ScopedLogCapture log;
    EXPECT_EQ(UIUtility::GroupPosWithPivot(3, 3, 100, 50, 0.5f), (V{0, 0, 0}));
    EXPECT_EQ(UIUtility::GroupPosWithPivot(0, 2, 100, 50, 1.5f), (V{0, 0}));
    EXPECT_EQ(UIUtility::GroupPosWithPivot(-1, 2, 100, 50, 0.5f), (V{0, 0}));
    EXPECT_EQ(log.Errors().size(), 3u);
    EXPECT_EQ(log.Errors()[0], "UIUtility.GroupPosWithPivot() : Params Error");
}
