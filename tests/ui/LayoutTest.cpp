// Rect layout and canvas fitting.

#include <gtest/gtest.h>

#include <vector>

#include "engine/Application.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {
namespace {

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
    inner.Stretch(10, 20, 30, 40);
    ExpectRect(inner.CanvasRect(), {470, 260, 960, 540}, "insets");
    EXPECT_NEAR(inner.Size().x, 960, 1e-3f);

    // The panel scaled by half about its centre takes its children along.
    panel.GetNode().SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(panel.CanvasRect(), {710, 390, 500, 300}, "scaled panel");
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
    ExpectRect(safe.CanvasRect(), canvas.SafeArea(), "safe area in canvas units");
}

}  // namespace
}  // namespace TOVAMI::Engine::UI
