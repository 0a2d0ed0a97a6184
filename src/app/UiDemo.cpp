#include "app/UiDemo.h"

#include <string>
#include <vector>

#include "common/PopupManager.h"
#include "common/UISoundManager.h"
#include "common/Utility.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"
#include "engine/Application.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::App {

using namespace Engine;
using namespace Engine::UI;
using GameUI::Global::Popup::PopupCustomInfo;
using GameUI::Global::Popup::PopupManager;

namespace {

// Frames of a small spinning-bar animation, made in code (the demo needs no content).
std::vector<Sprite> MakeFrames(Application& app) {
    std::vector<Sprite> frames;
    IRenderer* renderer = app.GetRenderer();
    if (!renderer) return frames;
    constexpr int size = 16;
    for (int f = 0; f < 4; ++f) {
        Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4, 0)};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool on = f == 0   ? y == size / 2
                                : f == 1 ? x == y
                                : f == 2 ? x == size / 2
                                         : x == size - 1 - y;
                std::uint8_t* p = &image.Pixels[static_cast<std::size_t>((y * size + x) * 4)];
                p[0] = 255, p[1] = on ? 200 : 40, p[2] = on ? 60 : 40, p[3] = 255;
            }
        frames.push_back(
            Sprite{renderer->CreateTexture(image, "demo-frame-" + std::to_string(f)), {0, 0, 1, 1}});
    }
    return frames;
}

// A label from the keyword tables once they are loaded, else the English text given here, so the
// demo also builds in bare test hosts.
std::string Label(std::string_view key, std::string_view english) {
    return Language::LanguageManager::IsLoaded() ? Language::LanguageManager::Translate(key) : std::string(english);
}

std::string RowLabel(int number) {
    return Language::LanguageManager::IsLoaded() ? Language::LanguageManager::TranslateFormat("demo.row", number)
                                                 : "Row " + std::to_string(number);
}

void OpenDemoPopups() {
    PopupManager::PopupDoubleDynamic(Label("demo.popup.body",
                                           "Every widget of the toolkit is on this screen.\nThe right button counts "
                                           "down three seconds in real time; the answer opens the next popup from "
                                           "the queue."),
                                     {0, 3}, {}, {});
    PopupManager::PopupSingleStatic(Label("demo.popup.queued", "Queued popup: shown after the first one was answered."),
                                    {}, PopupCustomInfo{true, false, false, ""});
}

// Places a widget's node at a spot of the 1920 × 1080 layout, by its centre.
void At(Component& widget, float x, float y) {
    RectTransform* rect = RectTransform::Of(widget.GetNode());
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetAnchoredPosition({x, y});
}

Text& Caption(Node& parent, const std::string& text, float x, float y) {
    Text& caption = Build::AddText(parent, "Caption", text, 26);
    caption.GetRect().SetSizeDelta({480, 36});
    caption.SetColor({0.7f, 0.75f, 0.85f, 1});
    At(caption, x, y);
    return caption;
}

}  // namespace

void BuildUiDemo(Scene& scene, const DemoSettings& /*settings*/) {
    Canvas& canvas = Build::CreateCanvas(scene, "Demo");
    UI::Image& background = Build::AddImage(canvas.GetNode(), "Background", {0.07f, 0.08f, 0.11f, 1});
    background.GetRect().Stretch();
    Node& area = Build::AddSafeArea(canvas.GetNode()).GetNode();

    Text& title = Build::AddText(area, "Title", "TOVAMI  WIDGETS", 64);
    title.GetRect().SetSizeDelta({1200, 90});
    title.SetLetterSpacing(12);
    title.SetOutline(2, {0.9f, 0.6f, 0.1f, 1});
    At(title, 960, 1000);

    Text& scrolling =
        Build::AddText(area, "ScrollingTitle",
                       Label("demo.scrolling", "A scrolling line for song titles that are far too long to fit their box"), 34);
    scrolling.GetRect().SetSizeDelta({520, 50});
    scrolling.SetWrap(false);
    scrolling.GetNode().AddComponent<ScrollingText>();
    At(scrolling, 960, 920);

    // Column 1: buttons.
    Caption(area, Label("demo.caption.buttons", "Button / Link / Two-state / Toggle"), 330, 840);
    Button& button = Build::AddButton(area, "Button", Label("demo.showpopup", "Show popup"));
    At(button, 330, 770);
    LinkButton& link = Build::AddLinkButton(area, "Link", Label("demo.openwebsite", "Open website"), "https://example.org");
    At(link, 330, 660);
    TwoStateButton& twoState = Build::AddTwoStateButton(area, "TwoState", Label("demo.twostate", "Two-state"));
    At(twoState, 330, 550);
    Toggle& toggle = Build::AddToggle(area, "Toggle", Label("demo.toggle", "Toggle"));
    toggle.SetIsOn(true, false);
    At(toggle, 330, 450);
    Button& disabled = Build::AddButton(area, "Disabled", Label("demo.disabled", "Disabled"));
    disabled.SetInteractable(false);
    At(disabled, 330, 350);

    // Column 2: value controls.
    Caption(area, Label("demo.caption.values", "Slider / Stepped / Left-right / Drop-down"), 960, 840);
    Slider& slider = Build::AddSlider(area, "Slider", 0, 100, 40);
    slider.SetWholeNumbers(true);
    slider.SetValueText(slider.GetNode().Find("Value")->GetComponent<Text>(),
                        [](float v) { return std::to_string(static_cast<int>(v)) + "%"; });
    At(slider, 900, 770);
    StepSelector& stepped = Build::AddStepSelector(
        area, "Stepped", {"30 FPS", "60 FPS", "90 FPS", "120 FPS", "144 FPS", "∞ FPS"});
    stepped.SetIndex(1, false);
    At(stepped, 900, 660);
    LeftRightSelector& selector =
        Build::AddLeftRightSelector(area, "Selector", {Label("hitsound.name.default", "Default"), Label("hitsound.name.annular", "Annular"),
                                         Label("hitsound.name.crystal", "Crystal"),
                                         Label("hitsound.name.woodblock", "Woodblock")});
    At(selector, 900, 550);
    for (Button* control : std::initializer_list<Button*>{&button, &link, &twoState}) control->SetSoundKey("Button_Click");
    toggle.SetSoundKey("Button_Click");
    Dropdown& dropdown = Build::AddDropdown(area, "Dropdown", {"简体中文", "繁體中文", "English", "日本語"});
    dropdown.SetValue(2, false);
    At(dropdown, 900, 440);
    InputField& field = Build::AddInputField(area, "Input", Label("demo.giftcode", "Gift code"));
    field.SetCharacterLimit(16);
    At(field, 900, 330);

    // Column 3: scroll view, image fill, group alpha and a frame animation.
    Caption(area, Label("demo.caption.views", "Scroll view / Fill / Group / Frames"), 1590, 840);
    ScrollView& scroll = Build::AddScrollView(area, "Scroll");
    RectTransform::Of(scroll.GetNode())->SetSizeDelta({480, 300});
    At(scroll, 1590, 660);
    RectTransform& content = *scroll.Content();
    content.SetHeight(20 * 56);
    for (int i = 0; i < 20; ++i) {
        Button& row =
            Build::AddButton(content.GetNode(), "Row" + std::to_string(i), RowLabel(i + 1),
                             i % 2 ? Color{0.2f, 0.22f, 0.3f, 1} : Color{0.24f, 0.26f, 0.35f, 1});
        RectTransform& r = *RectTransform::Of(row.GetNode());
        r.SetAnchors({0, 1}, {1, 1});
        r.SetPivot({0.5f, 1});
        r.SetSizeDelta({-16, 52});
        r.SetAnchoredPosition({0, -56.0f * static_cast<float>(i) - 2});
    }
    UI::Image& fill = Build::AddImage(area, "Fill", {0.3f, 0.8f, 0.5f, 1});
    fill.GetRect().SetSizeDelta({480, 36});
    fill.SetFillMethod(FillMethod::Horizontal);
    fill.SetFillAmount(0.65f);
    At(fill, 1590, 470);
    CanvasGroup& group = Build::AddGroup(area, "Faded");
    RectTransform::Of(group.GetNode())->SetAnchors({0, 0}, {0, 0});
    RectTransform::Of(group.GetNode())->SetSizeDelta({480, 60});
    At(group, 1590, 400);
    group.SetAlpha(0.4f);
    Text& faded = Build::AddText(group.GetNode(), "FadedText", Label("demo.group", "Group at 40 % alpha"), 30);
    faded.GetRect().Stretch();
    UI::Image& frames = Build::AddImage(area, "Frames");
    frames.GetRect().SetSizeDelta({96, 96});
    frames.SetPreserveAspect(true);
    At(frames, 1590, 300);
    FrameAnimation& animation = frames.GetNode().AddComponent<FrameAnimation>();
    animation.SetFrames(MakeFrames(scene.App()));
    animation.SetFramesPerSecond(6);
    animation.Play();

    PopupManager::Create(scene);
    button.OnClick().Add([] { OpenDemoPopups(); });
}

void BuildUiShowcase(Scene& scene, const DemoSettings& settings) {
    // The labels follow the player's language when the keyword tables can be loaded.
    Utils::Utility::TryAndCatch([] { Language::LanguageManager::LoadKeyword(); },
                                [](const std::exception& e) {
                                    Log::Warning(std::string("UI demo without translations: ") + e.what());
                                });
    scene.CreateNode("UISound").AddComponent<GameUI::Global::Managers::UISoundManager>();
    BuildUiDemo(scene, settings);
    Utils::Utility::WaitToDo(0.5f, [] { OpenDemoPopups(); });
    PlayDemoMusic(scene);
}

}  // namespace TOVAMI::App
