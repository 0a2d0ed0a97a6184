// Pointer delivery: topmost widget, canvases by order, groups, clicks, drags inside scroll views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {
namespace {

using Headless::HeadlessHost;

class PointerEvents : public ::testing::Test {
protected:
    void SetUp() override { host_.Step(); }
    Scene& S() { return host_.App().GetScenes().ActiveScene(); }
    // A 320 × 96 button centred at `center` (pixels = canvas units at 1920 × 1080).
    Button& MakeButton(Node& parent, const std::string& name, Vector2 center) {
        Button& b = Build::AddButton(parent, name, name);
        RectTransform::Of(b.GetNode())->Place({0, 0}, center, {320, 96});
        RectTransform::Of(b.GetNode())->SetPivot({0.5f, 0.5f});
        b.OnClick().Add([this, name] { clicks_.push_back(name); });
        return b;
    }
    void Tap(Vector2 at) {
        host_.Input().Tap(host_.Now() + 0.02, 0, at);
        host_.StepSeconds(0.2);
    }

    HeadlessHost host_;
    std::vector<std::string> clicks_;
};

TEST_F(PointerEvents, TopmostWidgetTakesTheTap) {
    Canvas& low = Build::CreateCanvas(S(), "Low", 0);
    Canvas& high = Build::CreateCanvas(S(), "High", 10);
    Canvas& newer = Build::CreateCanvas(S(), "Newer", 0);
    MakeButton(high.GetNode(), "high", {300, 300});
    MakeButton(low.GetNode(), "low", {300, 300});
    MakeButton(low.GetNode(), "first sibling", {900, 300});
    MakeButton(low.GetNode(), "second sibling", {900, 300});  // drawn later: on top
    MakeButton(low.GetNode(), "older canvas", {1500, 300});
    MakeButton(newer.GetNode(), "newer canvas", {1500, 300});
    MakeButton(low.GetNode(), "alone", {300, 800});
    Tap({300, 300});
    Tap({900, 300});
    Tap({1500, 300});
    Tap({300, 800});
    Tap({1000, 1000});  // nothing there
    EXPECT_EQ(clicks_, (std::vector<std::string>{"high", "second sibling", "newer canvas", "alone"}));
}

TEST_F(PointerEvents, GroupsBlockOrPassInput) {
    Canvas& canvas = Build::CreateCanvas(S(), "Canvas");
    MakeButton(canvas.GetNode(), "beneath", {500, 500});
    CanvasGroup& overlay = Build::AddGroup(canvas.GetNode(), "Overlay");
    Image& shade = Build::AddImage(overlay.GetNode(), "Shade", {0, 0, 0, 0.5f});
    shade.GetRect().Stretch();
    Button& on = MakeButton(overlay.GetNode(), "on overlay", {1400, 500});

    Tap({500, 500});  // the shade covers the button beneath
    EXPECT_TRUE(clicks_.empty());
    overlay.SetInteractable(false);
    Tap({1400, 500});  // not interactable: blocks but does not click
    EXPECT_TRUE(clicks_.empty());
    EXPECT_EQ(on.CurrentState(), SelectionState::Disabled);
    overlay.SetBlocksInput(false);
    Tap({500, 500});  // passes through to what lies beneath
    overlay.SetBlocksInput(true);
    overlay.SetInteractable(true);
    overlay.SetAlpha(0);  // invisible still blocks
    Tap({500, 500});
    Tap({1400, 500});
    EXPECT_EQ(clicks_, (std::vector<std::string>{"beneath", "on overlay"}));
}

TEST_F(PointerEvents, ClickNeedsTheReleaseOnThePressedWidget) {
    Canvas& canvas = Build::CreateCanvas(S(), "Canvas");
    Button& button = MakeButton(canvas.GetNode(), "button", {500, 500});
    const double t = host_.Now() + 0.02;
    host_.Input().Down(t, 0, {500, 500});
    host_.StepSeconds(0.05);
    button.ApplyLook();
    EXPECT_EQ(button.CurrentState(), SelectionState::Pressed);
    EXPECT_TRUE(EventSystem::Current()->IsPointerOverWidget(0));
    host_.Input().Move(t + 0.1, 0, {900, 900});
    host_.Input().Up(t + 0.15, 0, {900, 900});  // released elsewhere
    host_.StepSeconds(0.3);
    EXPECT_TRUE(clicks_.empty());
    EXPECT_EQ(button.CurrentState(), SelectionState::Normal);
    // A cancelled touch never clicks.
    host_.Input().Down(host_.Now() + 0.02, 0, {500, 500});
    host_.Input().Cancel(host_.Now() + 0.1, 0, {500, 500});
    host_.StepSeconds(0.3);
    EXPECT_TRUE(clicks_.empty());
    // Two fingers on two buttons at once both click.
    MakeButton(canvas.GetNode(), "other", {1200, 500});
    host_.Input().Tap(host_.Now() + 0.02, 0, {500, 500});
    host_.Input().Tap(host_.Now() + 0.02, 1, {1200, 500});
    host_.StepSeconds(0.3);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"button", "other"}));
}

TEST_F(PointerEvents, DragInsideAScrollViewScrollsInsteadOfClicking) {
    Canvas& canvas = Build::CreateCanvas(S(), "Canvas");
    ScrollView& view = Build::AddScrollView(canvas.GetNode(), "List");
    RectTransform::Of(view.GetNode())->Place({0, 0}, {500, 200}, {400, 400});  // 500 … 900 × 200 … 600
    view.Content()->SetHeight(2000);
    Button& rowButton = MakeButton(view.Content()->GetNode(), "row", {200, -200});
    RectTransform::Of(rowButton.GetNode())->SetAnchors({0, 1}, {0, 1});
    const Vector2 row = RectTransform::Of(rowButton.GetNode())->ScreenRect().Center();
    ASSERT_TRUE(Rect({500, 200, 400, 400}).Contains(row));
    EXPECT_FLOAT_EQ(view.VerticalNormalizedPosition(), 1);

    // Upwards by 300 px over 0.3 s: the content follows, the row does not click.
    host_.Input().Swipe(host_.Now() + 0.02, 0, row, row + Vector2(0, 300), 0.3, 10);
    host_.StepSeconds(0.34);
    EXPECT_TRUE(clicks_.empty());
    const float released = view.Content()->AnchoredPosition().y;
    EXPECT_NEAR(released, 300, 35);
    EXPECT_GT(view.Velocity().y, 100);
    // Inertia carries it on after the release, slowing down to a stop.
    host_.StepSeconds(0.5);
    EXPECT_GT(view.Content()->AnchoredPosition().y, released + 50);
    host_.StepSeconds(6);
    EXPECT_EQ(view.Velocity(), Vector2(0));
    EXPECT_LT(view.VerticalNormalizedPosition(), 1);
    EXPECT_GE(view.VerticalNormalizedPosition(), 0);

    // Back at the top, a plain tap on the row clicks it.
    view.SetVerticalNormalizedPosition(1);
    Tap(row);
    EXPECT_EQ(clicks_, std::vector<std::string>{"row"});
}

TEST_F(PointerEvents, ElasticEdgeSpringsBackAndMaskHidesOutsideTaps) {
    Canvas& canvas = Build::CreateCanvas(S(), "Canvas");
    ScrollView& view = Build::AddScrollView(canvas.GetNode(), "List");
    RectTransform::Of(view.GetNode())->Place({0, 0}, {500, 200}, {400, 400});
    view.Content()->SetHeight(1000);
    // Below the viewport but inside the content: masked out, a tap there reaches nothing.
    Button& hidden = MakeButton(view.Content()->GetNode(), "hidden", {0, 0});
    RectTransform::Of(hidden.GetNode())->Place({0.5f, 1}, {0, -700}, {320, 96});
    Tap(RectTransform::Of(hidden.GetNode())->ScreenRect().Center());
    EXPECT_TRUE(clicks_.empty());

    // Pull down past the top edge: the content lags behind the finger, then springs back.
    host_.Input().Swipe(host_.Now() + 0.02, 0, {700, 500}, {700, 300}, 0.2, 8);
    host_.StepSeconds(0.2);
    const float pulled = view.Content()->AnchoredPosition().y;
    EXPECT_LT(pulled, -20);
    EXPECT_GT(pulled, -200);  // rubber band: less than the finger moved
    host_.StepSeconds(2);
    EXPECT_NEAR(view.Content()->AnchoredPosition().y, 0, 0.5f);
    EXPECT_NEAR(view.VerticalNormalizedPosition(), 1, 1e-3f);

    view.SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(view.Content()->AnchoredPosition().y, 600, 1e-3f);
    view.SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(view.Content()->AnchoredPosition().y, 300, 1e-3f);
}

}  // namespace
}  // namespace TOVAMI::Engine::UI
