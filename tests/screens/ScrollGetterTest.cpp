// The scroll picker on its own: the rules of its index, following a finger and easing back, keys
// and the wheel, and a drag over a button that scrolls instead of pressing it.

#include "screens/UIScrollGetter.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::GameUI::Central {
namespace {

using namespace Engine::UI;

class ScrollGetterTest : public ::testing::Test {
protected:
    ScrollGetterTest() {
        Canvas& canvas = Build::CreateCanvas(host_.App().GetScenes().ActiveScene(), "Canvas");
        Image& area = Build::AddImage(canvas.GetNode(), "Picker", Engine::Colors::Clear);
        area.GetRect().Stretch();
        picker_ = &area.GetNode().AddComponent<UIScrollGetter>();
        picker_->scrollSpeed = 1080.0f / 200.0f;  // 200 pixels of movement per index
        picker_->SetAxis(LayoutAxis::Vertical);
        picker_->Init(
            5, [this] { return picker_->FrameMovement().y; },
            [this](int index) { changes_.push_back(index); });
        button_ = &Build::AddButton(area.GetNode(), "Button", "Card");
        Build::Place(*button_, Anchor::Center, {0, 0}, {400, 200});
        button_->OnClick().Add([this] { ++clicks_; });
        host_.Step();
    }

    Engine::Headless::HeadlessHost host_;
    UIScrollGetter* picker_ = nullptr;
    Button* button_ = nullptr;
    std::vector<int> changes_;
    int clicks_ = 0;
};

TEST_F(ScrollGetterTest, ValuesInRangeRoundHalvesToEvenAndOthersAreIgnoredOrPutOnTheEnd) {
    struct Case {
        float value;
        float scroll;  // stored afterwards
        int current;
    } const cases[] = {
        {2.0f, 2.0f, 2},   {-0.6f, 2.0f, 2},  // below −0.5: ignored
        {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0},   {1.5f, 1.5f, 2},
        {2.5f, 2.5f, 2},   {3.49f, 3.49f, 3}, {4.6f, 3.49f, 3},  // between length − 0.5 and length: ignored
        {5.0f, 4.0f, 4},   {1.0f, 1.0f, 1},   {9.0f, 4.0f, 4},   // length or more: the last
    };
    for (const Case& c : cases) {
        picker_->SetScrollIndex(c.value);
        EXPECT_EQ(picker_->ScrollIndex(), c.scroll) << c.value;
        EXPECT_EQ(picker_->CurrentIndex(), c.current) << c.value;
    }
    // The listener hears changes of the current index only.
    EXPECT_EQ(changes_, (std::vector<int>{2, 0, 2, 3, 4, 1, 4}));
    EXPECT_TRUE(UIScrollGetter::IsAtRest(-0.2f))
        << "a negative remainder counts as at rest; the range check refuses it";
    EXPECT_FALSE(UIScrollGetter::IsAtRest(0.002f));
}

TEST_F(ScrollGetterTest, FollowsTheFingerThenEasesBackToTheNearestIndex) {
    // A finger down on the card, 300 pixels up (one and a half cards), held there, then lifted.
    const double t = host_.Now() + 0.01;
    host_.Input().Down(t, 0, {960, 500});
    for (int i = 1; i <= 6; ++i)
        host_.Input().Move(t + 0.03 * i, 0, {960, 500.0f + 50.0f * static_cast<float>(i)});
    host_.Input().Up(t + 0.5, 0, {960, 800});
    host_.StepSeconds(0.1);
    EXPECT_TRUE(picker_->IsHeld());
    EXPECT_GT(picker_->ScrollIndex(), 0.3f);
    host_.StepSeconds(0.2);
    EXPECT_TRUE(picker_->IsHeld());
    EXPECT_FLOAT_EQ(picker_->ScrollIndex(), 1.5f) << "held still: no easing";
    EXPECT_EQ(picker_->CurrentIndex(), 2);
    EXPECT_FALSE(picker_->IsAtRest());
    // Lifted: half an index at 8 per second takes a sixteenth of a second, then it rests on 2.
    host_.StepSeconds(0.3);
    EXPECT_FALSE(picker_->IsHeld());
    EXPECT_EQ(picker_->ScrollIndex(), 2.0f);
    EXPECT_TRUE(picker_->IsAtRest());
    EXPECT_EQ(clicks_, 0) << "the card under the finger was dragged, not pressed";

    // A tap without movement presses the card and leaves the index alone.
    host_.Input().Tap(host_.Now() + 0.01, 0, {960, 540});
    host_.StepSeconds(0.1);
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(picker_->ScrollIndex(), 2.0f);
}

TEST_F(ScrollGetterTest, ArrowKeysOfItsAxisAndWheelNotchesStepByOne) {
    EventSystem::Current()->Focus(picker_);
    host_.Input().Key(host_.Now() + 0.01, Engine::KeyCode::DownArrow, true);
    host_.Input().Key(host_.Now() + 0.05, Engine::KeyCode::DownArrow, false);
    host_.StepSeconds(0.1);
    EXPECT_EQ(picker_->CurrentIndex(), 1);
    EXPECT_EQ(changes_, (std::vector<int>{1}));
    host_.StepSeconds(0.3);
    EXPECT_EQ(picker_->ScrollIndex(), 1.0f) << "the index eased to the new position";

    // Left and right belong to the other axis: the focus may move on, the index stays.
    host_.Input().Key(host_.Now() + 0.01, Engine::KeyCode::RightArrow, true);
    host_.StepSeconds(0.1);
    EXPECT_EQ(picker_->CurrentIndex(), 1);

    // Two notches towards the user, then half a notch and another half away from it.
    host_.Input().Wheel(host_.Now() + 0.01, {0, -2});
    host_.StepSeconds(0.05);
    EXPECT_EQ(picker_->CurrentIndex(), 3);
    host_.Input().Wheel(host_.Now() + 0.01, {0, 0.5f});
    host_.StepSeconds(0.05);
    EXPECT_EQ(picker_->CurrentIndex(), 3);
    host_.Input().Wheel(host_.Now() + 0.01, {0, 0.5f});
    host_.StepSeconds(0.05);
    EXPECT_EQ(picker_->CurrentIndex(), 2);
    // Clamped at the ends.
    host_.Input().Wheel(host_.Now() + 0.01, {0, -9});
    host_.StepSeconds(0.05);
    EXPECT_EQ(picker_->CurrentIndex(), 4);
}

}  // namespace
}  // namespace TOVAMI::GameUI::Central
