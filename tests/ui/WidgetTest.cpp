// The widgets' own behaviour, driven by taps and drags on the headless host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/UiDemo.h"
#include "engine/ScreenManager.h"
#include "common/PopupManager.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/TextEditing.h"
#include "engine/ui/UiServices.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {
namespace {

using Headless::DrawRecord;
using Headless::HeadlessHost;

// Searches the frame drawn last for a UI record with this tag and returns the first match in draw
// order, or null when nothing was drawn under that name. A null is a valid answer: the empty-fill
// check relies on it. The pointer refers to the renderer's record of that frame, so read it before
// stepping the host again.
const DrawRecord* FindDraw(HeadlessHost& host, std::string_view tag) {
    for (const DrawRecord& r : host.Renderer().LastFrame())
        if (r.Type == DrawRecord::Kind::Ui && r.Tag == tag) return &r;
    return nullptr;
}

// Turns a position given as fractions of a widget's rectangle into the screen point that scripted
// input needs. The fraction isn't clamped, so values outside 0 to 1 give points beyond the edge.
// For a slider 1000 wide starting at x 460, 0.25 gives 710 and 1.4 gives 1860.
Vector2 ScreenPoint(const Component& widget, Vector2 fraction) {
    const Rect r = RectTransform::Of(widget.GetNode())->ScreenRect();
    return r.Min() + r.Size() * fraction;
}

// Gives each test its own host and an empty canvas that has already been through one frame.
// Widgets added under Root() take part from the next Step.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        canvas_ = &Build::CreateCanvas(host_.App().GetScenes().ActiveScene(), "Canvas");
        host_.Step();
    }
    // The services are static and outlive the fixture. Some tests install lambdas that capture
    // their local vectors by reference, so those must be gone before the next test runs.
    void TearDown() override { UiServices::Reset(); }
    Node& Root() { return canvas_->GetNode(); }
    // Schedules the tap slightly ahead of the clock and then runs 0.2 s of frames, so the press,
    // the release and their callbacks are done on return. Tests can check results straight after
    // it.
    void Tap(Vector2 at) {
        host_.Input().Tap(host_.Now() + 0.02, 0, at);
        host_.StepSeconds(0.2);
    }

    HeadlessHost host_;
    Canvas* canvas_ = nullptr;
};

TEST_F(Widgets, ImageFillAndAspectShapeTheDrawnRectangle) {
    // Twice as wide as high, so keeping the aspect changes the result in a square box: 400 wide
    // allows 200 high, and centring moves the bottom from 100 to 100 + (400 - 200) / 2 = 200.
    auto texture = host_.Renderer().CreateTexture(
        Engine::Image{200, 100, std::vector<std::uint8_t>(200 * 100 * 4)}, "wide");
    // The name doubles as the node's name, which is the tag FindDraw looks for, so names must
    // differ between cases.
    struct Case {
        const char* name;
        FillMethod method;
        FillOrigin origin;
        float amount;
        bool aspect;
        Rect rect, uv;
    };
    // A 400 × 400 box at (100, 100).
    const std::vector<Case> cases = {
        {"plain", FillMethod::None, FillOrigin::Start, 1, false, {100, 100, 400, 400}, {0, 0, 1, 1}},
        {"aspect kept, centred",
         FillMethod::None,
         FillOrigin::Start,
         1,
         true,
         {100, 200, 400, 200},
         {0, 0, 1, 1}},
        {"horizontal from the left",
         FillMethod::Horizontal,
         FillOrigin::Start,
         0.25f,
         false,
         {100, 100, 100, 400},
         {0, 0, 0.25f, 1}},
        {"horizontal from the right",
         FillMethod::Horizontal,
         FillOrigin::End,
         0.25f,
         false,
         {400, 100, 100, 400},
         {0.75f, 0, 0.25f, 1}},
        {"vertical from the bottom",
         FillMethod::Vertical,
         FillOrigin::Start,
         0.5f,
         false,
         {100, 100, 400, 200},
         {0, 0, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        UI::Image& image = Build::AddImage(Root(), c.name);
        image.SetTexture(texture);
        image.GetRect().Place({0, 0}, {100, 100}, {400, 400});
        image.SetFillMethod(c.method);
        image.SetFillOrigin(c.origin);
        // The amount is the share of the box that stays, measured from the origin. A quarter of
        // 400 is 100 units: from the left that starts at x 100, from the right at 100 + 400 - 100
        // = 400. Vertically, Start is the bottom because y grows upwards.
        image.SetFillAmount(c.amount);
        image.SetPreserveAspect(c.aspect);
        host_.Step();
        const DrawRecord* d = FindDraw(host_, c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->ScreenRect, c.rect) << c.name;
        // The same numbers serve for the screen and the canvas rectangle, as one canvas unit is
        // one pixel on this host.
        EXPECT_EQ(image.DrawnCanvasRect(), c.rect) << c.name;
        // Hides the finished case so that later frames draw only the image being tested.
        image.GetNode().SetActive(false);
    }
    // An empty fill draws nothing; group alpha multiplies the tint.
    UI::Image& empty = Build::AddImage(Root(), "empty");
    empty.SetFillMethod(FillMethod::Horizontal);
    empty.SetFillAmount(0);
    CanvasGroup& group = Build::AddGroup(Root(), "group");
    group.SetAlpha(0.5f);
    Build::AddImage(group.GetNode(), "half", {1, 1, 1, 0.8f});
    host_.Step();
    // No record at all is expected, rather than one with zero width.
    EXPECT_EQ(FindDraw(host_, "empty"), nullptr);
    ASSERT_NE(FindDraw(host_, "half"), nullptr);
    // 0.8 from the image times 0.5 from its group.
    EXPECT_FLOAT_EQ(FindDraw(host_, "half")->Tint.a, 0.4f);
}

TEST_F(Widgets, SliderFollowsPressAndDrag) {
    Slider& slider = Build::AddSlider(Root(), "Slider", 0, 10, 0);
    RectTransform::Of(slider.GetNode())->Place({0, 0}, {460, 500}, {1000, 40});
    std::vector<float> changes;
    slider.OnValueChanged().Add([&](float v) { changes.push_back(v); });
    // The press alone moves the slider, with no drag needed: a quarter of the way along a range of
    // 0 to 10 is 2.5.
    Tap(ScreenPoint(slider, {0.25f, 0.5f}));
    EXPECT_FLOAT_EQ(slider.Value(), 2.5f);
    EXPECT_EQ(slider.GetNode().Find("Value")->GetComponent<Text>()->GetText(), "2.5");
    // The filled part is sized through its right anchor, which holds the value's share of the
    // range: 2.5 / 10.
    EXPECT_FLOAT_EQ(RectTransform::Of(*slider.GetNode().Find("Fill"))->AnchorMax().x, 0.25f);

    slider.SetWholeNumbers(true);
    // Starts on the slider and ends 400 units beyond its right end, so the drag must keep hold of
    // the slider after leaving its rectangle.
    host_.Input().Swipe(host_.Now() + 0.02, 0, ScreenPoint(slider, {0.3f, 0.5f}),
                        ScreenPoint(slider, {1.4f, 0.5f}), 0.2, 4);
    host_.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(slider.Value(), 10);  // past the end: clamped
    // Changing the value from code reports it as a drag does: 10 - 3 = 7 is the last entry in the
    // recorded changes.
    slider.Step(-3);
    EXPECT_FLOAT_EQ(slider.Value(), 7);
    slider.SetInteractable(false);
    // The left end would mean 0 if the press were taken. A disabled slider keeps its 7 and reports
    // nothing.
    Tap(ScreenPoint(slider, {0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(slider.Value(), 7);
    // Only the first and last reports are fixed. The ones between depend on which drag positions
    // the frames happen to pick up.
    EXPECT_EQ(changes.front(), 2.5f);
    EXPECT_EQ(changes.back(), 7);
}

TEST_F(Widgets, StepSelectorPicksTheNearestPosition) {
    // Six options make five equal gaps, each 0.2 of the width, and a tap goes to the nearest
    // position.
    StepSelector& selector =
        Build::AddStepSelector(Root(), "Rate", {"30 FPS", "60 FPS", "90 FPS", "120 FPS", "144 FPS", "∞ FPS"});
    RectTransform::Of(selector.GetNode())->Place({0, 0}, {460, 500}, {1000, 40});
    std::vector<int> picks;
    selector.OnValueChanged().Add([&](int i) { picks.push_back(i); });
    Text& label = *selector.GetNode().Find("Label")->GetComponent<Text>();
    // Shows a text that isn't one of the options and leaves the index at -1. It doesn't count as a
    // choice, so no report for it appears in the picks below.
    selector.ShowUnknown("***");
    EXPECT_EQ(label.GetText(), "***");
    EXPECT_EQ(selector.Index(), -1);
    // 0.95 of 5 steps is 4.75, which rounds to the last position. A tap is enough to leave the
    // unknown state.
    Tap(ScreenPoint(selector, {0.95f, 0.5f}));
    EXPECT_EQ(selector.Index(), 5);
    EXPECT_EQ(label.GetText(), "∞ FPS");
    Tap(ScreenPoint(selector, {0.29f, 0.5f}));  // 1.45 of 5 steps: position 1
    EXPECT_EQ(label.GetText(), "60 FPS");
    Tap(ScreenPoint(selector, {0.31f, 0.5f}));  // 1.55: position 2
    // One report for each tap, with none repeated on release.
    EXPECT_EQ(picks, (std::vector<int>{5, 1, 2}));
}

TEST_F(Widgets, LeftRightSelectorWrapsAndSkipsWhatCannotBeChosen) {
    LeftRightSelector& selector =
        Build::AddLeftRightSelector(Root(), "Sounds", {"Default", "Crystal", "Drum", "Wood"});
    RectTransform::Of(selector.GetNode())->Place({0, 0}, {700, 500}, {480, 80});
    const std::vector<bool> unlocked = {true, false, true, false};
    // The selector asks this for an option's index before settling on it, so the list must have an
    // entry for each option.
    selector.SetCanChoose([&](int i) { return unlocked[static_cast<std::size_t>(i)]; });
    Button& previous = *selector.GetNode().Find("Previous")->GetComponent<Button>();
    Button& next = *selector.GetNode().Find("Next")->GetComponent<Button>();
    Text& label = *selector.GetNode().Find("Label")->GetComponent<Text>();
    std::vector<std::string> shown;
    selector.OnValueChanged().Add(
        [&](int i) { shown.push_back(selector.Options()[static_cast<std::size_t>(i)]); });
    // Starting at Default (0), next passes the locked 1 and stops at 2. Next again passes 3 and
    // wraps round to 0. Previous wraps to 3, finds it locked and goes on to 2.
    Tap(ScreenPoint(next, {0.5f, 0.5f}));
    Tap(ScreenPoint(next, {0.5f, 0.5f}));
    Tap(ScreenPoint(previous, {0.5f, 0.5f}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Drum", "Default", "Drum"}));
    EXPECT_EQ(label.GetText(), "Drum");
    // Only the current option allowed: both directions stay.
    selector.SetCanChoose([](int i) { return i == 2; });
    // With nothing else allowed, the search comes back to the option it started from. That isn't a
    // change, so the list of reports stays at three.
    selector.Move(+1);
    selector.Move(-1);
    EXPECT_EQ(selector.Index(), 2);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(Widgets, DropdownOpensAListOnTopAndClosesOnChoiceOrOutsideTap) {
    // Placed to the right of the box and its list, so neither covers it. Only the open list can
    // keep a tap from reaching it.
    Button& beneath = Build::AddButton(Root(), "Beneath", "Beneath");
    RectTransform::Of(beneath.GetNode())->Place({0, 0}, {1200, 300}, {320, 96});
    int beneathClicks = 0;
    beneath.OnClick().Add([&] { ++beneathClicks; });
    Dropdown& dropdown =
        Build::AddDropdown(Root(), "Language", {"简体中文", "繁體中文", "English", "日本語"});
    RectTransform::Of(dropdown.GetNode())->Place({0, 0}, {700, 700}, {420, 72});
    // No option has this index, so a missing report can't pass for a choice.
    int changed = -1;
    dropdown.OnValueChanged().Add([&](int v) { changed = v; });

    Tap(ScreenPoint(dropdown, {0.5f, 0.5f}));
    ASSERT_TRUE(dropdown.IsExpanded());
    // The list is found under the canvas root rather than inside the dropdown, and its items count
    // from 0. Item3 is therefore the fourth and lowest row, with its bottom at 700 - 288 + 2 =
    // 414.
    Node* item3 = Root().Find("DropdownList/Items/Item3");
    ASSERT_NE(item3, nullptr);
    // The list hangs below the box, one row per option.
    EXPECT_NEAR(RectTransform::Of(*item3)->CanvasRect().Y, 700 - 4 * 72 + 2, 1e-3f);
    Tap(RectTransform::Of(*item3)->ScreenRect().Center());
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(Build::LabelOf(dropdown)->GetText(), "日本語");

    Tap(ScreenPoint(dropdown, {0.5f, 0.5f}));
    Tap(ScreenPoint(beneath, {0.5f, 0.5f}));  // beside the list: closes it, reaches nothing else
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(beneathClicks, 0);
    // The same tap again, now with the list closed, does reach the button. This shows that the
    // open list held back the first one.
    Tap(ScreenPoint(beneath, {0.5f, 0.5f}));
    EXPECT_EQ(beneathClicks, 1);
}

TEST_F(Widgets, InputFieldEditsUtf8AtTheCaret) {
    InputField& field = Build::AddInputField(Root(), "Code", "Gift code");
    RectTransform::Of(field.GetNode())->Place({0, 0}, {700, 500}, {480, 72});
    Text& placeholder = *field.GetNode().Find("Placeholder")->GetComponent<Text>();
    std::vector<std::string> ended;
    field.OnEndEdit().Add([&](const std::string& v) { ended.push_back(v); });
    EXPECT_TRUE(placeholder.Enabled());

    Tap(ScreenPoint(field, {0.5f, 0.5f}));
    ASSERT_TRUE(field.IsFocused());
    // The hint goes as soon as the field has the focus, although its value is still empty.
    EXPECT_FALSE(placeholder.Enabled());
    // Goes in at the caret and leaves the caret behind the inserted text.
    field.Insert("ab\x01中文\n");  // control characters and the line break are dropped
    EXPECT_EQ(field.Value(), "ab中文");
    // The caret starts after the last character, moves left over "文", and Backspace then takes the
    // three bytes of "中" before it. That leaves the caret after "ab", at 2.
    const double t = host_.Now() + 0.02;
    host_.Input().Key(t, KeyCode::LeftArrow, true);
    host_.Input().Key(t + 0.02, KeyCode::LeftArrow, false);
    host_.Input().Key(t + 0.04, KeyCode::Backspace, true);  // removes "中" whole, not one byte
    host_.Input().Key(t + 0.06, KeyCode::Backspace, false);
    // Must run past the last scheduled key, which is released 0.08 s from now.
    host_.StepSeconds(0.1);
    EXPECT_EQ(field.Value(), "ab文");
    EXPECT_EQ(field.CaretPosition(), 2u);

    // Only the function that supplies the clipboard's text is given, since this test pastes and
    // never copies.
    UiServices::SetClipboard([] { return std::string("XY"); }, {});
    // Control has to go down before V and come up after it for the pair to count as paste. The
    // text goes in at the caret, between "ab" and "文".
    host_.Input().Key(host_.Now() + 0.02, KeyCode::LeftControl, true);
    host_.Input().Key(host_.Now() + 0.03, KeyCode::V, true);
    host_.Input().Key(host_.Now() + 0.04, KeyCode::V, false);
    host_.Input().Key(host_.Now() + 0.05, KeyCode::LeftControl, false);
    host_.StepSeconds(0.1);
    EXPECT_EQ(field.Value(), "abXY文");

    // A tap elsewhere ends the edit.
    Tap({100, 100});
    EXPECT_FALSE(field.IsFocused());
    // The edit is reported once, with the final text. Typing, deleting and pasting along the way
    // report nothing here.
    EXPECT_EQ(ended, std::vector<std::string>{"abXY文"});
}

TEST_F(Widgets, InputFieldLimitsAndFilters) {
    InputField& field = Build::AddInputField(Root(), "Field", "");
    // A limit of 0 means no limit. Limits count characters rather than bytes, so "日本語" fits in 3
    // although it takes 9 bytes. Characters the type refuses don't use up the limit: "CDK-2024 ok"
    // loses its hyphen first and still yields six characters.
    struct Case {
        InputContentType type;
        int limit;
        const char* typed;
        const char* value;
    };
    const std::vector<Case> cases = {
        {InputContentType::Standard, 3, "日本語です", "日本語"},
        {InputContentType::Integer, 0, "-12a3-4", "-1234"},
        {InputContentType::Decimal, 0, "1.5.0x", "1.50"},
        {InputContentType::Alphanumeric, 6, "CDK-2024 ok", "CDK202"},
    };
    for (const Case& c : cases) {
        field.SetContentType(c.type);
        field.SetCharacterLimit(c.limit);
        // Clears what the previous case left, as Insert adds to the present value and the limit
        // applies to the whole.
        field.SetValue("");
        field.Insert(c.typed);
        EXPECT_EQ(field.Value(), c.value) << c.typed;
    }
}

TEST(TextEditing, Utf8StepsAndSanitising) {
    // The characters take 1, 2, 3 and 4 bytes, so the boundaries are at 0, 1, 3, 6 and 10. The
    // offsets below are bytes.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5";  // a é 中 🎵
    EXPECT_EQ(CountCodePoints(text), 4u);
    EXPECT_EQ(PreviousBoundary(text, text.size()), 6u);
    EXPECT_EQ(PreviousBoundary(text, 6), 3u);
    EXPECT_EQ(NextBoundary(text, 1), 3u);
    // At the end there is no further boundary, so the offset stays put instead of running past the
    // text.
    EXPECT_EQ(NextBoundary(text, text.size()), text.size());
    // Broken sequences become U+FFFD; tabs and DEL go, line breaks only when multi-line.
    EXPECT_EQ(SanitizeTypedText("x\xE4\xB8y\tz\x7F", false),
              "x\xEF\xBF\xBDy"
              "z");
    // A carriage return and line feed together make one line break, not two.
    EXPECT_EQ(SanitizeTypedText("l1\r\nl2", true), "l1\nl2");
    EXPECT_EQ(SanitizeTypedText("l1\r\nl2", false), "l1l2");
}

TEST_F(Widgets, ButtonsPlayTheirSoundAndLinksOpen) {
    std::vector<std::string> sounds, urls;
    // The key arrives as a view, so it is copied into a string to be compared after the call has
    // ended.
    UiServices::SetSoundPlayer([&](std::string_view key) { sounds.emplace_back(key); });
    UiServices::SetUrlOpener([&](const std::string& url) { urls.push_back(url); });
    LinkButton& link = Build::AddLinkButton(Root(), "Link", "Site", "https://example.org/tovami");
    link.SetSoundKey("Selector_Change_0");
    RectTransform::Of(link.GetNode())->Place({0, 0}, {200, 200}, {320, 96});
    TwoStateButton& two = Build::AddTwoStateButton(Root(), "Two", "Two");
    RectTransform::Of(two.GetNode())->Place({0, 0}, {800, 200}, {320, 96});
    Toggle& toggle = Build::AddToggle(Root(), "Toggle", "Toggle");
    RectTransform::Of(toggle.GetNode())->Place({0, 0}, {1400, 200}, {360, 64});
    std::vector<bool> toggled;
    toggle.OnValueChanged().Add([&](bool on) { toggled.push_back(on); });

    Tap(ScreenPoint(link, {0.5f, 0.5f}));
    EXPECT_EQ(sounds, std::vector<std::string>{"Selector_Change_0"});
    EXPECT_EQ(urls, std::vector<std::string>{"https://example.org/tovami"});

    EXPECT_FALSE(two.IsOn());
    // The two looks are separate child nodes, and exactly one of them is active in either state.
    EXPECT_FALSE(two.GetNode().Find("On")->ActiveSelf());
    Tap(ScreenPoint(two, {0.5f, 0.5f}));
    EXPECT_TRUE(two.IsOn());
    EXPECT_TRUE(two.GetNode().Find("On")->ActiveSelf());
    EXPECT_FALSE(two.GetNode().Find("Off")->ActiveSelf());

    // 0.05 of 360 is 18 units from the left edge. The second tap undoes the first, which gives the
    // reports true, then false.
    Tap(ScreenPoint(toggle, {0.05f, 0.5f}));
    Tap(ScreenPoint(toggle, {0.05f, 0.5f}));
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
    // Unlike the two-state button, the toggle hides its mark by disabling the graphic, so this
    // checks Enabled and not the node's active state.
    EXPECT_FALSE(toggle.GetNode().Find("Background/Checkmark")->GetComponent<Graphic>()->Enabled());
}

TEST_F(Widgets, FrameAnimationStepsInRealTime) {
    UI::Image& image = Build::AddImage(Root(), "Frames");
    std::vector<Sprite> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(
            {host_.Renderer().CreateTexture(Engine::Image{4, 4, std::vector<std::uint8_t>(64)}, "f"),
             {0, 0, 1, 1}});
    FrameAnimation& animation = image.GetNode().AddComponent<FrameAnimation>();
    animation.SetFrames(frames);
    // Ten frames a second gives each picture 0.1 s: 0.12 s in is the second one, and all three are
    // over after 0.3 s.
    animation.SetFramesPerSecond(10);
    animation.SetLoop(false);
    host_.App().GetTime().SetTimeScale(0);  // real time: a paused game still animates
    animation.Play();
    // Play shows the first picture at once, before any frame has run.
    EXPECT_EQ(image.GetSprite(), frames[0]);
    host_.StepSeconds(0.12);
    EXPECT_EQ(animation.CurrentFrame(), 1);
    EXPECT_EQ(image.GetSprite(), frames[1]);
    host_.StepSeconds(1.0);
    EXPECT_EQ(animation.CurrentFrame(), 2);  // stops on the last frame without looping
    EXPECT_FALSE(animation.IsPlaying());
}

TEST(ScrollingTitle, GlidesOnlyWhenTooLongForItsBox) {
    Application app;  // no renderer: the monospace measure (18 units per Latin letter at size 36)
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "Canvas");
    Text& title = Build::AddText(canvas.GetNode(), "Title", std::string(30, 'A'), 36);  // 540 wide
    title.GetRect().SetSizeDelta({300, 50});
    // Wrapping would break the title into lines that fit the box, leaving nothing to scroll.
    title.SetWrap(false);
    ScrollingText& scroll = title.GetNode().AddComponent<ScrollingText>();
    scroll.SetSpeed(100);
    scroll.SetPauses(1, 1);
    std::vector<float> offsets;
    // Entry i is read after (i + 1) / 10 seconds. One round lasts 1 + 2.4 + 1 = 4.4 s, so entry 5
    // is in the first pause, entry 19 is one second into the glide, entry 37 is in the pause at
    // the end, and entry 45 is 0.2 s into the next round.
    for (int i = 0; i < 50; ++i) {
        app.StepFrame(0.1);
        offsets.push_back(title.HorizontalOffset());
    }
    // Still for 1 s, then 2.4 s of glide over the 240 overflow, 1 s at the end, then again.
    EXPECT_FLOAT_EQ(offsets[5], 0);
    EXPECT_NEAR(offsets[19], 100, 1);
    EXPECT_NEAR(offsets[37], 240, 1e-3f);
    EXPECT_NEAR(offsets[45], 0, 1e-3f);
    // Five letters take 90 units, which fit in the box of 300, so there is nothing to glide over.
    title.SetText("short");
    app.StepFrame(0.1);
    EXPECT_FLOAT_EQ(title.HorizontalOffset(), 0);
}

TEST(MonospaceMeasure, WrapsAtSpacesAndCountsWideCharacters) {
    TextDraw draw;
    draw.FontSize = 20;  // 10 per Latin letter, 20 per CJK character, lines of 25
    // Only the width of 100 matters for breaking lines; the height is ample for all the cases.
    draw.ScreenRect = {0, 0, 100, 1000};
    struct Case {
        const char* text;
        bool wrap;
        Vector2 size;
    };
    // The size is the widest line by the number of lines times 25. "hi there you" gives 80 and not
    // 90, as the space at a break isn't counted. Colour tags take no width, so the marked-up case
    // measures only "red" and the line under it.
    const std::vector<Case> cases = {
        {"hello", true, {50, 25}},
        {"hello world again", true, {50, 75}},  // "world again" is 110 too: breaks at both spaces
        {"hi there you", true, {80, 50}},       // "hi there" fits in 80
        {"abcdefghijkl", true, {100, 50}},      // no space: breaks between letters
        {"中文字", false, {60, 25}},
        {"<color=#FF0000>red</color>\nx", true, {30, 50}},
        {"hello world again", false, {170, 25}},
    };
    for (const Case& c : cases) {
        draw.Text = c.text;
        draw.Wrap = c.wrap;
        EXPECT_EQ(MonospaceMeasure(draw), c.size) << c.text;
    }
}

TEST(UiDemo, ShowsEveryWidgetAndOpensItsPopups) {
    HeadlessHost host;
    // Keys stand in for their translations, so the popups need no language data. The translator is
    // static and is cleared again at the end of the test.
    GameUI::Global::Popup::PopupManager::SetTranslator([](std::string_view key) { return std::string(key); });
    const App::UiDemoView view = App::BuildUiDemo(host.App().GetScenes().ActiveScene());
    host.StepSeconds(0.2);
    for (const char* tag : {"Backdrop", "Glass", "Button", "Link", "TwoState", "Danger", "Disabled", "Track", "Handle",
                            "Selector", "Dropdown", "Input", "Background", "Song0", "Badge", "Frames"})
        EXPECT_NE(FindDraw(host, tag), nullptr) << tag;
    // The panels' columns are laid out: the buttons one under another, none squeezed.
    const Rect first = RectTransform::Of(view.ShowPopup.GetNode())->CanvasRect();
    const Rect second = RectTransform::Of(view.Link.GetNode())->CanvasRect();
    EXPECT_FLOAT_EQ(first.Height, Theme::Current().Sizes.ButtonHeight);
    // Y grows upwards, so the gap runs from the bottom of the upper button to the top of the lower
    // one.
    EXPECT_NEAR(first.Y - second.Max().y, Theme::Current().Sizes.Spacing, 1e-3f);
    EXPECT_FLOAT_EQ(first.X, second.X);
    auto* popups = GameUI::Global::Popup::PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    host.Input().Tap(host.Now() + 0.02, 0, RectTransform::Of(view.ShowPopup.GetNode())->ScreenRect().Center());
    host.StepSeconds(0.5);
    EXPECT_TRUE(popups->IsPopping());
    // The one tap asks for two popups: the first is showing, and the count covers only those still
    // waiting behind it.
    EXPECT_EQ(popups->WaitingCount(), 1u);
    EXPECT_NE(FindDraw(host, "Panel"), nullptr);
    GameUI::Global::Popup::PopupManager::SetTranslator({});
}

TEST(UiDemo, IsAScreenEnteredThroughAFadeWithItsFirstButtonFocusedAndEscapeLeaves) {
    HeadlessHost host;
    GameUI::Global::Popup::PopupManager::SetTranslator([](std::string_view key) { return std::string(key); });
    const std::string scene = App::RegisterDemo(host.App().GetScenes(), "ui", {0});
    ASSERT_EQ(scene, "Demos/ui");
    ScreenManager::Ensure(host.App()).Switch(scene, FadeSettings{});
    // The switch goes through a fade and isn't finished when Switch returns, so frames must run
    // until the demo is the active scene.
    ASSERT_TRUE(host.StepUntil([&] { return host.App().GetScenes().ActiveScene().Name() == scene; }, 120));
    EventSystem* events = EventSystem::Current();
    ASSERT_NE(events, nullptr);
    ASSERT_NE(events->Selected(), nullptr);
    EXPECT_EQ(events->Selected()->GetNode().Name(), "Button");
    // The focus is shown on entry, before any key has been pressed.
    EXPECT_TRUE(events->FocusVisible());
    // Checked before the first Escape, so that the request at the end can only come from the
    // presses below.
    EXPECT_FALSE(host.App().QuitRequested());
    // Its popups open half a second in; Escape closes those first, then leaves.
    for (int i = 0; i < 6 && !host.App().QuitRequested(); ++i) {
        // One press closes one thing at most, and the 0.6 s after it gives a popup time to go and
        // the next to open. Six rounds are the upper limit, as the loop ends once quitting is
        // requested.
        host.Input().Key(host.Now() + 0.01, KeyCode::Escape, true);
        host.Input().Key(host.Now() + 0.02, KeyCode::Escape, false);
        host.StepSeconds(0.6);
    }
    EXPECT_TRUE(host.App().QuitRequested());
    GameUI::Global::Popup::PopupManager::SetTranslator({});
}

}  // namespace
}  // namespace TOVAMI::Engine::UI
