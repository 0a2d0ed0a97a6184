// The kit's look and its keyboard: widgets built under a theme carry its looks and fade between
// states; arrows, Tab, Return and Escape move and use the focus; nine-part pictures keep corners.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/UiServices.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {
namespace {

using Headless::DrawRecord;
using Headless::HeadlessHost;

void ExpectColor(const Color& actual, const Color& expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " [" << i << "]";
}

class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        canvas_ = &Build::CreateCanvas(host_.App().GetScenes().ActiveScene(), "Canvas");
        host_.Step();
    }
    void TearDown() override {
        Theme::Install(Theme{});
        UiServices::Reset();
    }
    Node& Root() { return canvas_->GetNode(); }
    EventSystem& Events() { return *EventSystem::Current(); }
    // A key pressed and released, then a few frames.
    void Key(KeyCode key, bool shift = false) {
        const double t = host_.Now() + 0.01;
        if (shift) host_.Input().Key(t, KeyCode::LeftShift, true);
        host_.Input().Key(t + 0.001, key, true);
        host_.Input().Key(t + 0.02, key, false);
        if (shift) host_.Input().Key(t + 0.021, KeyCode::LeftShift, false);
        host_.StepSeconds(0.05);
    }
    Button& MakeButton(Node& parent, const std::string& name) {
        Button& button = Build::AddButton(parent, name, name);
        button.OnClick().Add([this, name] { clicks_.push_back(name); });
        return button;
    }

    HeadlessHost host_;  // 60 fps, 1920 × 1080
    Canvas* canvas_ = nullptr;
    std::vector<std::string> clicks_;
};

TEST_F(Kit, WidgetsTakeTheInstalledLooksAndFadeBetweenStates) {
    Theme theme;
    theme.Colors.Accent = {0.2f, 0.85f, 1.0f, 1};
    theme.DeriveLooks();
    theme.Fonts.Label = {":bold", 30, 3};
    theme.FillStates = {{1, 1, 1, 1}, {1, 1, 1, 1.5f}, {1, 1, 1, 2}, {1, 1, 1, 1.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    theme.ContentStates.Disabled = {0.6f, 0.6f, 0.6f, 0.4f};
    theme.StateFadeSeconds = 0.1f;
    theme.PressedScale = 0.9f;
    theme.PressSound = "press";
    theme.TextLanguage = "ja";
    Theme::Install(theme);

    Button& button = MakeButton(Root(), "Play");
    Build::Place(button, Anchor::Left, {100, 0}, {320, 88});
    Graphic& fill = *button.TargetGraphic();
    auto& rim = *button.GetNode().Find("Rim")->GetComponent<Image>();
    Text& label = *Build::LabelOf(button);
    ExpectColor(fill.GetColor(), theme.Primary.Fill, "fill");
    ExpectColor(theme.Primary.Fill, {0.2f, 0.85f, 1.0f, 0.2f}, "primary fill from the accent");
    ExpectColor(rim.GetColor(), theme.Primary.Rim, "rim");
    EXPECT_EQ(label.Font(), ":bold");
    EXPECT_FLOAT_EQ(label.FontSize(), 30);
    EXPECT_FLOAT_EQ(label.LetterSpacing(), 3);
    EXPECT_EQ(label.Language(), "ja");
    EXPECT_EQ(button.SoundKey(), "press");
    // Built afterwards under another theme, a widget takes that one; this one keeps its look.
    Theme::Install(Theme{});
    ExpectColor(Build::AddButton(Root(), "Other", "").TargetGraphic()->GetColor(), Theme{}.Primary.Fill, "default");
    ExpectColor(fill.GetColor(), theme.Primary.Fill, "kept");

    // Held: the fill brightens and the button shrinks, over the fade's tenth of a second (the
    // first look, in the frame after building, shows at once).
    host_.Step();
    ExpectColor(fill.StateTint(), theme.FillStates.Normal, "normal");
    const Vector2 centre = RectTransform::Of(button.GetNode())->ScreenRect().Center();
    host_.Input().Down(host_.Now() + 0.001, 0, centre);
    host_.Step();
    host_.Step();
    EXPECT_EQ(button.CurrentState(), SelectionState::Pressed);
    const float halfway = fill.StateTint().a;
    EXPECT_GT(halfway, 1.0f);
    EXPECT_LT(halfway, 2.0f);
    EXPECT_GT(button.GetNode().LocalScale().x, 0.9f);
    host_.StepSeconds(0.15);
    ExpectColor(fill.StateTint(), theme.FillStates.Pressed, "pressed");
    EXPECT_FLOAT_EQ(button.GetNode().LocalScale().x, 0.9f);
    host_.Input().Up(host_.Now() + 0.001, 0, centre);
    host_.StepSeconds(0.15);
    EXPECT_EQ(clicks_, std::vector<std::string>{"Play"});
    ExpectColor(fill.StateTint(), theme.FillStates.Normal, "released");
    EXPECT_FLOAT_EQ(button.GetNode().LocalScale().x, 1.0f);

    button.SetInteractable(false);
    host_.StepSeconds(0.15);
    ExpectColor(fill.StateTint(), theme.FillStates.Disabled, "disabled fill");
    ExpectColor(label.StateTint(), theme.ContentStates.Disabled, "disabled label");
}

// A mouse that only moves (the desktop backend's hover).
struct MouseOnly final : IInputSource {
    std::optional<Vector2> To;
    bool Leave = false;
    void Poll(double /*realtime*/, InputEvents& into) override {
        into.Hover = std::exchange(To, std::nullopt);
        into.HoverLeft = std::exchange(Leave, false);
    }
};

TEST(KitHover, TheWidgetUnderARestingMouseLightsUp) {
    MouseOnly mouse;
    EngineServices services;
    services.InputSource = &mouse;
    Application app(std::move(services));  // 1920 × 1080
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    Button& button = Build::AddButton(canvas.GetNode(), "Play", "Play");
    Build::Place(button, Anchor::Center, {0, 0}, {320, 88});
    const Theme& theme = Theme::Current();
    app.StepFrames(2, 1.0 / 60);
    auto moveTo = [&](std::optional<Vector2> at) {
        mouse.To = at;
        mouse.Leave = !at;
        app.StepFrames(15, 1.0 / 60);
    };
    moveTo(Vector2(960, 540));
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(button.CurrentState(), SelectionState::Highlighted);
    ExpectColor(button.TargetGraphic()->StateTint(), theme.FillStates.Highlighted, "hovered");
    moveTo(Vector2(1800, 1000));
    EXPECT_FALSE(button.IsHovered());
    moveTo(Vector2(960, 540));
    moveTo(std::nullopt);  // out of the window
    EXPECT_FALSE(button.IsHovered());
    ExpectColor(button.TargetGraphic()->StateTint(), theme.FillStates.Normal, "left");
}

TEST_F(Kit, KeyboardMovesTheFocusAndUsesIt) {
    // A column of three buttons at the left and a slider beside the middle one.
    ListLayout& column = Build::AddList(Root(), "Column", LayoutAxis::Vertical, 20);
    RectTransform::Of(column.GetNode())->Place(Anchor::Left, {100, 0}, {320, 400});
    Button& a = MakeButton(column.GetNode(), "A");
    Button& b = MakeButton(column.GetNode(), "B");
    Button& c = MakeButton(column.GetNode(), "C");
    Slider& slider = Build::AddSlider(Root(), "Volume", 0, 10, 5);
    slider.SetWholeNumbers(true);
    column.Rebuild();
    RectTransform::Of(slider.GetNode())->Place({0, 0}, {900, RectTransform::Of(b.GetNode())->CanvasRect().Center().y}, {480, 48});
    RectTransform::Of(slider.GetNode())->SetPivot({0, 0.5f});
    int cancels = 0;
    Events().OnCancel().Add([&] { ++cancels; });

    Key(KeyCode::Tab);
    EXPECT_EQ(Events().Selected(), &a);
    EXPECT_TRUE(a.HasVisibleFocus());
    EXPECT_GT(a.GetNode().Find("Focus")->GetComponent<Graphic>()->StateTint().a, 0);  // the ring shows
    EXPECT_EQ(a.CurrentState(), SelectionState::Selected);
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Events().Selected(), &b);
    Key(KeyCode::RightArrow);
    EXPECT_EQ(Events().Selected(), &slider);
    Key(KeyCode::RightArrow);  // a focused slider takes left and right itself
    Key(KeyCode::RightArrow);
    EXPECT_EQ(Events().Selected(), &slider);
    EXPECT_FLOAT_EQ(slider.Value(), 7);
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Events().Selected(), &c);
    Key(KeyCode::Tab);
    EXPECT_EQ(Events().Selected(), &slider);  // hierarchy order: the column, then the slider
    Key(KeyCode::Tab);
    EXPECT_EQ(Events().Selected(), &a);  // round again
    Key(KeyCode::Tab, true);
    EXPECT_EQ(Events().Selected(), &slider);

    // Return and Space press the focused button; Escape with nothing to close is the back key.
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Events().Selected(), &a);
    Key(KeyCode::Return);
    Key(KeyCode::Space);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"A", "A"}));
    Key(KeyCode::Escape);
    EXPECT_EQ(cancels, 1);

    // A touch moves the focus without showing it; the next key only shows it.
    host_.Input().Tap(host_.Now() + 0.01, 0, RectTransform::Of(c.GetNode())->ScreenRect().Center());
    host_.StepSeconds(0.3);
    EXPECT_EQ(Events().Selected(), &c);
    EXPECT_FALSE(Events().FocusVisible());
    EXPECT_EQ(c.CurrentState(), SelectionState::Normal);
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Events().Selected(), &c);
    EXPECT_TRUE(c.HasVisibleFocus());

    // A scope opening over the shown focus takes it to its last choice, keeps it (a disabled
    // button is skipped) and gives it back when it closes.
    CanvasGroup& overlay = Build::AddGroup(Root(), "Overlay");
    overlay.GetNode().AddComponent<NavigationScope>();
    Button& on = MakeButton(overlay.GetNode(), "On");
    Button& off = MakeButton(overlay.GetNode(), "Off");
    off.SetInteractable(false);
    host_.StepSeconds(0.05);
    EXPECT_EQ(Events().Selected(), &on);
    Key(KeyCode::Tab);
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Events().Selected(), &on);
    Key(KeyCode::Return);
    EXPECT_EQ(clicks_.back(), "On");
    overlay.GetNode().SetActive(false);
    host_.StepSeconds(0.05);
    EXPECT_EQ(Events().Selected(), &c);
}

TEST_F(Kit, DropdownOpensClosesAndChoosesFromTheKeyboard) {
    Dropdown& dropdown = Build::AddDropdown(Root(), "Language", {"简体中文", "繁體中文", "English", "日本語"});
    Build::Place(dropdown, {0, 0}, {700, 700}, {420, 72});
    dropdown.SetValue(2, false);
    Key(KeyCode::Tab);
    ASSERT_EQ(Events().Selected(), &dropdown);
    Key(KeyCode::Return);
    ASSERT_TRUE(dropdown.IsExpanded());
    Node* english = Root().Find("DropdownList/Items/Item2");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(Events().Selected(), english->GetComponent<Button>());  // on the chosen option
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Events().Selected(), Root().Find("DropdownList/Items/Item3")->GetComponent<Button>());
    Key(KeyCode::Return);
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 3);
    EXPECT_EQ(Events().Selected(), &dropdown);
    Key(KeyCode::Return);
    ASSERT_TRUE(dropdown.IsExpanded());
    Key(KeyCode::UpArrow);
    Key(KeyCode::Escape);  // closes without choosing, the focus back on the box
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 3);
    EXPECT_EQ(Events().Selected(), &dropdown);
}

TEST_F(Kit, NinePartPicturesKeepTheirCorners) {
    UI::Image& image = Build::AddImage(Root(), "Sliced");
    auto texture = host_.Renderer().CreateTexture(Engine::Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)}, "glass");
    image.SetSprite(Sprite{texture, {0, 0, 1, 1}, Vector4(16), 0.5f});
    struct Case {
        Vector2 size;
        float corner;  // drawn size of each corner
        std::size_t parts;
    };
    // 16 texture pixels at half a unit each: corners of 8, shrunk alike (to 5) when the box is too
    // thin for them, which leaves no middle row.
    for (const Case& c : {Case{{200, 100}, 8, 9}, Case{{200, 10}, 5, 6}}) {
        image.GetRect().Place({0, 0}, {100, 100}, c.size);
        host_.Step();
        std::vector<Rect> parts;
        for (const DrawRecord& r : host_.Renderer().LastFrame())
            if (r.Type == DrawRecord::Kind::Ui && r.Tag == "Sliced") parts.push_back(r.ScreenRect);
        ASSERT_EQ(parts.size(), c.parts);
        EXPECT_EQ(parts.front(), Rect(100, 100, c.corner, c.corner));
        EXPECT_EQ(parts[1], Rect(100 + c.corner, 100, 200 - 2 * c.corner, c.corner));
        EXPECT_EQ(parts.back(), Rect(300 - c.corner, 100 + c.size.y - c.corner, c.corner, c.corner));
    }
}

}  // namespace
}  // namespace TOVAMI::Engine::UI
