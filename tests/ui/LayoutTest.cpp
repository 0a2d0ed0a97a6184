// Rect layout and canvas fitting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {
namespace {

// Builds small node trees under a canvas and compares the rectangles that come out with numbers
// worked out by hand. Rectangles are given by their bottom-left corner with y pointing up, in
// canvas units or, for screen rectangles, in pixels. Each test owns an Application, whose active
// scene holds the canvas. Layouts are brought up to date either by calling Rebuild after changing
// settings or, for the scroll list, by stepping a frame. Comparisons allow a thousandth of a unit
// and carry the case's name into the failure message.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f) << what;
    EXPECT_NEAR(actual.Width, expected.Width, 1e-3f) << what;
    EXPECT_NEAR(actual.Height, expected.Height, 1e-3f) << what;
}

TEST(CanvasFit, KeepsTheReferenceVisibleAndCoversTheScreen) {
    struct Case {
        int width, height;
        float scale;
        Vector2 size;
    };
    // The scale is the smaller of width / 1920 and height / 1080, and the canvas is the screen
    // divided by it. For 1440 × 1080 that is min(0.75, 1) = 0.75, giving 1920 × 1440; for 2560 ×
    // 1080 it is min(1.33, 1) = 1, giving 2560 × 1080. Neither side ever falls below the
    // reference.
    const std::vector<Case> cases = {
        {1920, 1080, 1, {1920, 1080}}, {1280, 720, 2.0f / 3, {1920, 1080}},
        {3840, 2160, 2, {1920, 1080}}, {1440, 1080, 0.75f, {1920, 1440}},  // 4:3: taller canvas
        {2560, 1080, 1, {2560, 1080}},                                     // ultra-wide: wider canvas
    };
    for (const Case& c : cases) {
        Application app;
        app.SetScreen(
            {c.width, c.height, 96, {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)}});
        Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
        EXPECT_FLOAT_EQ(canvas.ScaleFactor(), c.scale) << c.width << "x" << c.height;
        EXPECT_NEAR(canvas.Size().x, c.size.x, 1e-2f) << c.width << "x" << c.height;
        EXPECT_NEAR(canvas.Size().y, c.size.y, 1e-2f) << c.width << "x" << c.height;
        // A stretched child fills the screen exactly, in pixels.
        RectTransform& full = CreateUiNode(canvas.GetNode(), "Full");
        full.Stretch();
        // The screen rectangle is in pixels, so the scale has to cancel out: 1920 × 1440 units at
        // 0.75 are 1440 × 1080 pixels again.
        ExpectRect(full.ScreenRect(), {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)},
                   "stretched");
    }
}

TEST(RectLayout, AnchorsPivotSizeAndPositionPlaceTheRectangle) {
    Application app;  // 1920 × 1080
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Rect expected;  // canvas units
    };
    // The size is the anchors' span of the parent plus the size delta. The pivot lands on the
    // point that lies the pivot's fraction of the way between the anchors, moved by the position.
    // In the last case the span is 960 × 540, so the size is 860 × 560; the pivot is at (960 + 10,
    // 540), and half the size back from it is (540, 260).
    const std::vector<Case> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {860, 490, 200, 100}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {300, 80}, {20, -10}, {20, 990, 300, 80}},
        {"bottom-right, pivot centre",
         {1, 0},
         {1, 0},
         {0.5f, 0.5f},
         {100, 100},
         {-60, 60},
         {1810, 10, 100, 100}},
        {"stretched across, fixed height at the top",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {-40, 120},
         {0, -5},
         {20, 955, 1880, 120}},
        {"stretched both ways with a size delta",
         {0.25f, 0.25f},
         {0.75f, 0.75f},
         {0.5f, 0.5f},
         {-100, 20},
         {10, 0},
         {540, 260, 860, 560}},
    };
    for (const Case& c : cases) {
        // All cases share one canvas; the nodes are siblings, and no layout component is there to
        // let one move another.
        RectTransform& r = CreateUiNode(canvas.GetNode(), c.name);
        r.SetAnchors(c.anchorMin, c.anchorMax);
        r.SetPivot(c.pivot);
        r.SetSizeDelta(c.sizeDelta);
        r.SetAnchoredPosition(c.position);
        ExpectRect(r.CanvasRect(), c.expected, c.name);
    }
}

TEST(RectLayout, StretchInsetsAndNestedScale) {
    Application app;
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    RectTransform& panel = CreateUiNode(canvas.GetNode(), "Panel");
    panel.Place({0.5f, 0.5f}, {0, 0}, {1000, 600});  // 460 … 1460 × 240 … 840
    RectTransform& inner = CreateUiNode(panel.GetNode(), "Inner");
    inner.SetPivot({0.2f, 0.7f});  // an off-centre pivot must not move the insets
    // The insets are left, bottom, right, top, unlike the padding of the lists further down. From
    // the panel's 460 … 1460 × 240 … 840 they leave 470 … 1430 × 260 … 800.
    inner.Stretch(10, 20, 30, 40);
    ExpectRect(inner.CanvasRect(), {470, 260, 960, 540}, "insets");
    EXPECT_NEAR(inner.Size().x, 960, 1e-3f);

    // The panel scaled by half about its centre takes its children along.
    panel.GetNode().SetLocalScale({0.5f, 0.5f, 1});
    // The centre stays at (960, 540) while the size halves, so the left edge is 960 − 250 = 710
    // and the bottom 540 − 150 = 390.
    ExpectRect(panel.CanvasRect(), {710, 390, 500, 300}, "scaled panel");
    // The insets shrink with the panel: 10 becomes 5 and 20 becomes 10, which puts the corner at
    // (710 + 5, 390 + 10).
    ExpectRect(inner.CanvasRect(), {715, 400, 480, 270}, "child of scaled panel");
    // SetSize gives the asked size whatever the anchors are.
    inner.SetSize({100, 50});
    EXPECT_NEAR(inner.Size().x, 100, 1e-3f);
    EXPECT_NEAR(inner.Size().y, 50, 1e-3f);
}

TEST(RectLayout, SafeAreaFollowsTheScreen) {
    Application app;
    // A notch of 120 px on the left and a bar of 60 px at the bottom, on a 2400 × 1080 phone.
    app.SetScreen({2400, 1080, 400, {120, 60, 2280, 1020}});
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    RectTransform& safe = Build::AddSafeArea(canvas.GetNode());
    ExpectRect(safe.ScreenRect(), {120, 60, 2280, 1020}, "safe area in pixels");
    // At 2400 × 1080 the scale is min(1.25, 1) = 1, so pixels and canvas units agree here.
    ExpectRect(safe.CanvasRect(), canvas.SafeArea(), "safe area in canvas units");
}


// ---- lists, grids and fitters ------------------------------------------------------------------

// A 400 × 300 panel with its bottom-left corner at (100, 100) and three children of 100 × 50,
// 200 × 60 and 150 × 40 that ask for their own size.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        canvas_ = &Build::CreateCanvas(app_.GetScenes().ActiveScene(), "Canvas");
        panel_ = &CreateUiNode(canvas_->GetNode(), "Panel");
        panel_->Place({0, 0}, {100, 100}, {400, 300});
        for (const Vector2 size : {Vector2(100, 50), Vector2(200, 60), Vector2(150, 40)}) {
            RectTransform& child = CreateUiNode(panel_->GetNode(), "Child");
            child.SetSizeDelta(size);
            // The preferred size equals the size delta, so a child has the same natural size
            // whether the layout controls it or leaves it alone.
            child.GetNode().AddComponent<LayoutElement>().SetPreferredSize(size);
            children_.push_back(&child);
        }
    }
    // Checks the first children only, as many as there are expected rectangles, so the list must
    // not be longer than children_. The index in the message tells which child is off.
    void ExpectChildren(const std::vector<Rect>& expected, const char* what) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            ExpectRect(children_[i]->CanvasRect(), expected[i], (std::string(what) + " #" + std::to_string(i)).c_str());
    }

    // The nodes live in this application's scene; the pointers below only refer to them and are
    // good for as long as it exists.
    Application app_;
    Canvas* canvas_ = nullptr;
    RectTransform* panel_ = nullptr;
    std::vector<RectTransform*> children_;
};

TEST_F(ListFixture, ColumnPlacesChildrenByPaddingSpacingAndAlignment) {
    ListLayout& list = panel_->GetNode().AddComponent<ListLayout>(LayoutAxis::Vertical);
    list.SetPadding({10, 20, 30, 40});  // left, right, top, bottom
    list.SetSpacing(5);
    struct Case {
        const char* name;
        TextAnchor alignment;
        bool controlWidth;
        bool expandWidth, expandHeight;
        std::vector<Rect> expected;
    };
    // Inner area: x 110 … 480, y 140 … 370 (230 high); the children take 160 of it.
    const std::vector<Case> cases = {
        {"top left, sizes kept", TextAnchor::UpperLeft, false, false, false,
         {{110, 320, 100, 50}, {110, 255, 200, 60}, {110, 210, 150, 40}}},
        {"centred block", TextAnchor::MiddleCenter, false, false, false,
         {{245, 285, 100, 50}, {195, 220, 200, 60}, {220, 175, 150, 40}}},
        {"bottom right", TextAnchor::LowerRight, false, false, false,
         {{380, 250, 100, 50}, {280, 185, 200, 60}, {330, 140, 150, 40}}},
        {"heights share the 70 left over", TextAnchor::UpperLeft, false, false, true,
         {{110, 320 - 70.0f / 3, 100, 50 + 70.0f / 3}, {110, 255 - 140.0f / 3, 200, 60 + 70.0f / 3},
          {110, 140, 150, 40 + 70.0f / 3}}},
        {"widths stretched across", TextAnchor::UpperLeft, true, true, false,
         {{110, 320, 370, 50}, {110, 255, 370, 60}, {110, 210, 370, 40}}},
    };
    for (const Case& c : cases) {
        list.SetChildAlignment(c.alignment);
        // Heights are controlled in every case; only control of the width varies.
        list.SetControlChildSize(c.controlWidth, true);
        list.SetChildForceExpand(c.expandWidth, c.expandHeight);
        // No frame is stepped in this test, so the new settings are applied by hand before the
        // rectangles are read.
        list.Rebuild();
        ExpectChildren(c.expected, c.name);
    }
    // The list asks for its padding and its children.
    const AxisSizes height = list.Calculate(1);
    EXPECT_FLOAT_EQ(height.Preferred, 30 + 50 + 5 + 60 + 5 + 40 + 40);
    // Across the list's direction the widest child counts, not the sum: 200 plus the left and
    // right padding.
    EXPECT_FLOAT_EQ(list.Calculate(0).Preferred, 10 + 200 + 20);
}

TEST_F(ListFixture, RowShrinksTowardsMinimaAndSkipsHiddenOrIgnoredChildren) {
    ListLayout& row = panel_->GetNode().AddComponent<ListLayout>(LayoutAxis::Horizontal);
    row.SetSpacing(10);
    row.SetChildAlignment(TextAnchor::MiddleLeft);
    // Only the width gets a minimum; the expected heights stay at 50, 60 and 40.
    for (RectTransform* child : children_) child->GetNode().GetComponent<LayoutElement>()->SetMinSize({50, -1});
    // 450 + 20 wanted in 400: each child goes 70/300 of the way from 50 back towards its wish.
    row.Rebuild();
    // 170 is three minima of 50 plus two gaps of 10, and 470 the same with the preferred widths. t
    // = 230 / 300 ≈ 0.767 gives widths of about 88.3, 165 and 126.7, which with the gaps fill the
    // 400 exactly.
    const float t = (400.0f - 170) / (470 - 170);
    const float w0 = 50 + 50 * t, w1 = 50 + 150 * t, w2 = 50 + 100 * t;
    ExpectChildren({{100, 225, w0, 50}, {110 + w0, 220, w1, 60}, {120 + w0 + w1, 230, w2, 40}}, "squeezed row");

    // One child is hidden and the other ignored; neither may take width or a gap, so the first
    // gets its full 100 back.
    children_[1]->GetNode().SetActive(false);
    children_[2]->GetNode().GetComponent<LayoutElement>()->SetIgnoreLayout(true);
    row.Rebuild();
    ExpectRect(children_[0]->CanvasRect(), {100, 225, 100, 50}, "alone in the row");
    // A flexible child takes what is left.
    children_[2]->GetNode().GetComponent<LayoutElement>()->SetIgnoreLayout(false);
    children_[2]->GetNode().GetComponent<LayoutElement>()->SetFlexible({1, -1});
    row.Rebuild();
    // The middle child is still hidden, so there is one gap: the last starts at 100 + 100 + 10 =
    // 210 and takes 400 − 110 = 290, well above its preferred 150.
    ExpectRect(children_[2]->CanvasRect(), {210, 230, 290, 40}, "flexible");
}

TEST_F(ListFixture, GridFillsRowsOfCells) {
    GridLayout& grid = panel_->GetNode().AddComponent<GridLayout>();
    // These four have no LayoutElement; the grid gives every child the size of a cell, whatever it
    // asks for.
    for (int i = 0; i < 4; ++i) {
        RectTransform& more = CreateUiNode(panel_->GetNode(), "More");
        children_.push_back(&more);
    }
    grid.SetCellSize({100, 50});
    grid.SetSpacing({10, 5});
    grid.SetPadding(Padding::All(10));
    grid.Rebuild();
    // (380 + 10) / 110: three columns, seven children in three rows, from the top left.
    EXPECT_EQ(grid.Columns(), 3);
    ExpectRect(children_[0]->CanvasRect(), {110, 340, 100, 50}, "first cell");
    ExpectRect(children_[4]->CanvasRect(), {220, 285, 100, 50}, "second row, second column");
    ExpectRect(children_[6]->CanvasRect(), {110, 230, 100, 50}, "third row");
    EXPECT_FLOAT_EQ(grid.Calculate(1).Preferred, 10 + 3 * 50 + 2 * 5 + 10);

    grid.SetConstraint(GridLayout::Constraint::FixedColumnCount, 2);
    grid.SetChildAlignment(TextAnchor::UpperCenter);
    grid.Rebuild();
    // Two columns (210 wide) centred in the 380 inside.
    ExpectRect(children_[1]->CanvasRect(), {305, 340, 100, 50}, "centred, second column");
    // The whole block is centred, starting at 110 + (380 − 210) / 2 = 195. The seventh child is
    // alone in its row yet keeps to the first column instead of being centred by itself.
    ExpectRect(children_[6]->CanvasRect(), {195, 175, 100, 50}, "fourth row");
}

TEST(ContentSizeFitter, ScrollContentTakesTheHeightOfItsRowsAndWrappedText) {
    Application app;  // no renderer: 10 units per Latin letter at size 20, lines of 25
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    ScrollView& view = Build::AddScrollList(canvas.GetNode(), "List", 4);
    RectTransform::Of(view.GetNode())->Place({0, 0}, {0, 0}, {216, 300});
    Node& content = view.Content()->GetNode();
    // 8 at the sides and 6 above and below: the 216-wide view leaves 200 for the text.
    content.GetComponent<ListLayout>()->SetPadding(Padding::Symmetric(8, 6));
    Text& text = Build::AddText(content, "Body", "hello world again and again", 20);
    RectTransform& row = CreateUiNode(content, "Row");
    row.GetNode().AddComponent<LayoutElement>().SetPreferredHeight(80);
    // The text's height depends on its wrapping, which depends on the width it is given, so one
    // frame has to settle widths before heights. "hello world again" is 17 letters or 170 units;
    // with " and" it would be 210 and no longer fit.
    app.StepFrame(1.0 / 60);  // laid out before the frame is drawn
    // 200 wide inside: the text wraps after "again" onto two lines of 25.
    ExpectRect(text.GetRect().CanvasRect(), {8, 300 - 6 - 50, 200, 50}, "wrapped body");
    EXPECT_NEAR(view.Content()->Size().y, 6 + 50 + 4 + 80 + 6, 1e-3f);

    // A longer text and a hidden row: laid out again on the next frame, not before.
    text.SetText("hello world again and again and again and again");
    row.GetNode().SetActive(false);
    // Still the old 6 + 50 + 4 + 80 + 6, since changes wait for the next frame.
    EXPECT_NEAR(view.Content()->Size().y, 146, 1e-3f);
    app.StepFrame(1.0 / 60);
    // Three lines of 25 now, and the hidden row takes its gap of 4 away with it.
    EXPECT_NEAR(view.Content()->Size().y, 6 + 75 + 6, 1e-3f);
    // A list also lays out again when something moves one of its children by hand.
    text.GetRect().SetAnchoredPosition({500, 500});
    app.StepFrame(1.0 / 60);
    ExpectRect(text.GetRect().CanvasRect(), {8, 300 - 6 - 75, 200, 75}, "put back");
}

TEST(AnchorPresets, PlaceByName) {
    Application app;
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    struct Case {
        Anchor anchor;
        Vector2 position, size;
        Rect expected;
    };
    // The pivot goes with the anchor, so positions count from that edge or corner: TopRight with
    // −20 puts the right edge at 1900 and the left at 1600. On a stretched axis the size is added
    // to the parent's, so StretchTop with −80 is 1920 − 80 = 1840 wide, 40 in from either side.
    const std::vector<Case> cases = {
        {Anchor::TopLeft, {20, -10}, {300, 80}, {20, 990, 300, 80}},
        {Anchor::Top, {0, -10}, {300, 80}, {810, 990, 300, 80}},
        {Anchor::TopRight, {-20, -10}, {300, 80}, {1600, 990, 300, 80}},
        {Anchor::Left, {20, 0}, {300, 80}, {20, 500, 300, 80}},
        {Anchor::Center, {0, 0}, {300, 80}, {810, 500, 300, 80}},
        {Anchor::Right, {-20, 0}, {300, 80}, {1600, 500, 300, 80}},
        {Anchor::BottomLeft, {20, 10}, {300, 80}, {20, 10, 300, 80}},
        {Anchor::Bottom, {0, 10}, {300, 80}, {810, 10, 300, 80}},
        {Anchor::BottomRight, {-20, 10}, {300, 80}, {1600, 10, 300, 80}},
        {Anchor::StretchTop, {0, -10}, {-80, 120}, {40, 950, 1840, 120}},
        {Anchor::StretchMiddle, {0, 0}, {-80, 120}, {40, 480, 1840, 120}},
        {Anchor::StretchBottom, {0, 10}, {-80, 120}, {40, 10, 1840, 120}},
        {Anchor::StretchLeft, {20, 0}, {200, -100}, {20, 50, 200, 980}},
        {Anchor::StretchCenter, {0, 0}, {200, -100}, {860, 50, 200, 980}},
        {Anchor::StretchRight, {-20, 0}, {200, -100}, {1700, 50, 200, 980}},
        {Anchor::StretchAll, {0, 0}, {-100, -100}, {50, 50, 1820, 980}},
    };
    for (const Case& c : cases) {
        RectTransform& rect = CreateUiNode(canvas.GetNode(), "Placed");
        rect.Place(c.anchor, c.position, c.size);
        // A failure is labelled with the anchor's numeric enum value, as all the nodes have the
        // same name.
        ExpectRect(rect.CanvasRect(), c.expected, std::to_string(static_cast<int>(c.anchor)).c_str());
    }
}

}  // namespace
}  // namespace TOVAMI::Engine::UI
