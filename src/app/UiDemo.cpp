/*
 * Builds one screen that shows the widgets of the UI toolkit, filled with fixed sample data.
 * BuildUiShowcase is the full entry: it loads translations, installs the theme, builds the screen,
 * then adds focus handling, popups and music. Language and theme come first because labels and
 * colours are read once, while the widgets are created. BuildUiDemo adds the canvas and popup
 * manager around BuildUiDemoContent, which fills any given node and returns references to the main
 * widgets. Small helpers such as Column, Setting and SongRow each build one repeated piece of the
 * layout.
 */
#include "app/UiDemo.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/GameTheme.h"
#include "common/PopupManager.h"
#include "common/UISoundManager.h"
#include "common/Utility.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ScreenManager.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::App {

using namespace Engine;
using namespace Engine::UI;
using Build::TextRole;
using GameUI::Global::Popup::PopupCustomInfo;
using GameUI::Global::Popup::PopupManager;

namespace {

// A label from the keyword tables once they are loaded, else the English text given here, so the
// demo also builds in bare test hosts.
std::string Label(std::string_view key, std::string_view english) {
    // The text is chosen at the moment of the call and is not updated later, so the keyword tables
    // must be loaded before the widgets are built.
    return Language::LanguageManager::IsLoaded() ? Language::LanguageManager::Translate(key) : std::string(english);
}

// Section headings are set in capitals where the script has them.
std::string Capitals(std::string text) {
    // Changes ASCII letters only. The bytes of multi-byte UTF-8 characters lie outside a to z, so
    // Chinese or Japanese headings pass through unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Asks for two popups in a row, so that the second has to wait in the queue until the first is
// answered. Used by the button and by the timer of BuildUiShowcase.
void OpenDemoPopups() {
    PopupManager::PopupDoubleDynamic(Label("demo.popup.body",
                                           "Every widget of the toolkit is on this screen.\nThe right button counts "
                                           "down three seconds in real time; the answer opens the next popup from "
                                           "the queue."),
                                     {0, 3}, {}, {});
    PopupManager::PopupSingleStatic(Label("demo.popup.queued", "Queued popup: shown after the first one was answered."),
                                    {}, PopupCustomInfo{true, false, false, ""});
}

// Frames of a small spinner, made in code (the demo needs no content): an arc with a fading tail.
std::vector<Sprite> SpinnerFrames(Application& app) {
    std::vector<Sprite> frames;
    IRenderer* renderer = app.GetRenderer();
    // Without a renderer there is nothing to create textures with, and the caller gets an empty
    // list.
    if (!renderer) return frames;
    constexpr int size = 64, count = 12;
    constexpr float pi = std::numbers::pi_v<float>;
    for (int f = 0; f < count; ++f) {
        // Written with its namespace because Engine::UI has an Image too, and both namespaces are
        // open here. The buffer holds 64 * 64 * 4 = 16384 bytes, four for each pixel.
        Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4, 0)};
        // The frames are a twelfth of a turn apart: frame 3 has its head at 2 * pi * 3 / 12, a
        // quarter turn.
        const float head = 2 * pi * static_cast<float>(f) / count;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Measured from the middle of the pixel to the middle of the image, hence the
                // added 0.5.
                const float dx = static_cast<float>(x) + 0.5f - size / 2.0f, dy = static_cast<float>(y) + 0.5f - size / 2.0f;
                // Full strength within 3 pixels of radius 24, then one pixel of soft edge. At
                // radius 26 the value is 1, at 27.5 it is 1 - 0.5 = 0.5, and from 28 outwards it
                // is 0.
                const float ring = 1 - std::clamp(std::abs(std::sqrt(dx * dx + dy * dy) - 24) - 3.0f, 0.0f, 1.0f);
                float behind = head - std::atan2(dy, dx);
                while (behind < 0) behind += 2 * pi;
                const float tail = behind < 2.4f ? 1 - behind / 2.4f : 0;
                // Rows follow one another without padding: the pixel at x 5, y 2 starts at byte (2
                // * 64 + 5) * 4 = 532.
                std::uint8_t* p = &image.Pixels[static_cast<std::size_t>((y * size + x) * 4)];
                // The colour is plain white and the shape is in the alpha alone, so the image's
                // own colour can tint it.
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(255 * ring * tail);
            }
        // The frame number gives each texture a name of its own, from demo-spinner-0 to
        // demo-spinner-11.
        frames.push_back(Sprite{renderer->CreateTexture(image, "demo-spinner-" + std::to_string(f)), {0, 0, 1, 1}});
    }
    return frames;
}

// A panel's column: its heading, a hairline, then its rows one under another.
Node& Column(Node& panelContent, const std::string& heading) {
    // The layout sits on the content node itself, so whatever a caller later adds to the returned
    // node lines up below the heading and the divider.
    ListLayout& column = panelContent.AddComponent<ListLayout>(LayoutAxis::Vertical);
    column.SetSpacing(Theme::Current().Sizes.Spacing);
    column.SetChildForceExpand(true, false);
    Text& title = Build::AddText(panelContent, "Heading", Capitals(heading), TextRole::Heading);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetWrap(false);
    Build::AddDivider(panelContent);
    return panelContent;
}

// A setting: its name above its control (sliders and selectors show their value at the right of
// the name).
Node& Setting(Node& column, std::string name, const std::string& label) {
    // Returns the inner block and not the column, so that the control a caller adds lands under
    // this name. The child called "Name" is looked up again for the progress bar's percentage, so
    // renaming it breaks that lookup.
    ListLayout& block = Build::AddList(column, std::move(name), LayoutAxis::Vertical, 8);
    block.SetChildForceExpand(true, false);
    Text& text = Build::AddText(block.GetNode(), "Name", label, TextRole::Label);
    text.SetColor(Theme::Current().Colors.TextSecondary);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    Build::LayoutOf(text).SetPreferredHeight(40);
    return block.GetNode();
}

// Difficulty indexes both DifficultyNames and the palette, so it must stay within 0 to 4. Neon
// Rain, with 3, shows the badge HC.
struct Song {
    const char* Name;
    int Difficulty;  // index: EZ, PL, RY, HC, ER
    const char* Level;
};
constexpr Song Songs[] = {
    {"Neon Rain", 3, "12"},  {"Glasswing", 2, "7"},   {"Dawnline", 1, "4"},    {"Overclock", 4, "16"},
    {"Paper Boats", 0, "2"}, {"Tidepool", 3, "11"},   {"Cobalt", 2, "9"},      {"Nightglass", 4, "17"},
    {"Kaleido", 1, "8"},     {"Lanternfall", 3, "10"}, {"First Light", 0, "1"}, {"Homecoming", 2, "8"},
};
constexpr const char* DifficultyNames[] = {"EZ", "PL", "RY", "HC", "ER"};

// A song of the list: the difficulty's badge, the title and the level in the difficulty's colour.
void SongRow(Node& list, int index, const Song& song) {
    const Color colour = GameUI::Palette::Difficulty[static_cast<std::size_t>(song.Difficulty)];
    // Error's badge is dark inside its colour, as in the game.
    const bool error = song.Difficulty == 4;
    Button& row = Build::AddButton(list, "Song" + std::to_string(index), song.Name, Build::ButtonStyle::Row);
    Build::LayoutOf(row).SetPreferredHeight(Theme::Current().Sizes.RowHeight);
    // The insets keep the title clear of its neighbours: 108 on the left passes the badge, placed
    // at 22 and 66 wide, and 80 on the right leaves room for the level number.
    Build::LabelOf(row)->GetRect().Stretch(108, 0, 80, 0);
    UI::Image& badge =
        Build::AddImage(row.GetNode(), "Badge", error ? Color{0.16f, 0.03f, 0.05f, 1} : Color{colour.r, colour.g, colour.b, 0.9f});
    Build::SetArt(badge, Theme::Current().Art.Pill);
    Build::Place(badge, Anchor::Left, {22, 0}, {66, 34});
    // The badge lies on top of the row's button; as a raycast target it would take the clicks
    // meant for the row.
    badge.SetRaycastTarget(false);
    Text& abbreviation = Build::AddText(badge.GetNode(), "Abbreviation", DifficultyNames[song.Difficulty], TextRole::Heading);
    abbreviation.SetColor(error ? colour : Colors::White);
    abbreviation.SetFontSize(20);
    abbreviation.SetLetterSpacing(2);
    abbreviation.GetRect().Stretch();
    Text& level = Build::AddText(row.GetNode(), "Level", song.Level, TextRole::Number);
    level.SetColor(colour);
    level.SetAlignment(TextAnchor::MiddleRight);
    // Covers the whole row and relies on right alignment, with 26 units kept free at the edge.
    level.GetRect().Stretch(0, 0, 26, 0);
}

}  // namespace

// Needs an installed theme, and works under any parent node, without a canvas or popup manager of
// its own. The header is placed from the top corners, and the three columns stretch over the rest
// of the area.
UiDemoView BuildUiDemoContent(Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& root = CreateUiNode(parent, "UiDemo");
    root.Stretch();
    Node& area = root.GetNode();

    // Header: the name with the kit's title under it, and what is playing at the right.
    ListLayout& brand = Build::AddList(area, "Brand", LayoutAxis::Vertical, 2);
    RectTransform::Of(brand.GetNode())->Place(Anchor::TopLeft, {96, -44}, {900, 140});
    Text& title = Build::AddText(brand.GetNode(), "Title", "TOVAMI", TextRole::Display);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetOutline(2, theme.Colors.TextOutline);
    Text& subtitle = Build::AddText(brand.GetNode(), "Subtitle", Capitals(Label("demo.title", "Interface Kit")), TextRole::Heading);
    subtitle.SetColor(theme.Colors.Accent);
    subtitle.SetAlignment(TextAnchor::MiddleLeft);
    // A wrapped line would make the title block taller than planned, so both texts stay on one
    // line.
    for (Text* text : {&title, &subtitle}) text->SetWrap(false);

    Build::Panel playing = Build::AddPanel(area, "NowPlaying");
    playing.Rect.Place(Anchor::TopRight, {-96, -60}, {660, 96});
    RectTransform::Of(playing.Content)->Stretch(32, 0, 32, 0);
    ListLayout& playingRow = playing.Content.AddComponent<ListLayout>(LayoutAxis::Horizontal);
    playingRow.SetSpacing(24);
    playingRow.SetChildAlignment(TextAnchor::MiddleLeft);
    playingRow.SetChildForceExpand(false, true);
    Text& playingCaption = Build::AddText(playing.Content, "Caption", Capitals(Label("demo.nowplaying", "Now playing")), TextRole::Heading);
    playingCaption.SetColor(theme.Colors.AccentWarm);
    playingCaption.SetWrap(false);
    Text& scrolling = Build::AddText(playing.Content, "ScrollingTitle",
                                     Label("demo.scrolling", "A scrolling line for song titles that are far too long to fit their box"),
                                     TextRole::Label);
    scrolling.SetWrap(false);
    scrolling.SetAlignment(TextAnchor::MiddleLeft);
    // A preferred width of 0 with a flexible width of 1 gives the line the space left beside the
    // caption, whatever its length. With its natural width it would ask for room for the whole
    // text, and there would be nothing to scroll.
    Build::LayoutOf(scrolling).SetPreferredWidth(0);
    Build::LayoutOf(scrolling).SetFlexible({1, -1});
    scrolling.GetNode().AddComponent<ScrollingText>();

    // Three glass panels side by side, sharing the width.
    ListLayout& columns = Build::AddList(area, "Columns", LayoutAxis::Horizontal, 40);
    RectTransform::Of(columns.GetNode())->Stretch(96, 72, 96, 208);
    columns.SetChildForceExpand(true, true);

    // Buttons: each variant and each state.
    Node& buttons = Column(Build::AddPanel(columns.GetNode(), "ButtonsPanel").Content, Label("demo.section.buttons", "Buttons"));
    Button& showPopup = Build::AddButton(buttons, "Button", Label("demo.showpopup", "Show popup"));
    LinkButton& link = Build::AddLinkButton(buttons, "Link", Label("demo.openwebsite", "Open website"), "https://example.org");
    TwoStateButton& twoState = Build::AddTwoStateButton(buttons, "TwoState", Label("demo.twostate", "Two-state"));
    // Switched on, so that the screen shows the state a new button does not start in by itself.
    twoState.SetState(true);
    Button& danger = Build::AddButton(buttons, "Danger", Label("demo.danger", "Delete save"), Build::ButtonStyle::Danger);
    Button& disabled = Build::AddButton(buttons, "Disabled", Label("demo.disabled", "Disabled"));
    disabled.SetInteractable(false);
    // A pair sharing a row, as at the foot of a dialogue.
    ListLayout& pair = Build::AddList(buttons, "Pair", LayoutAxis::Horizontal, theme.Sizes.Spacing);
    pair.SetChildForceExpand(true, false);
    // Fixes the row at the height of a single button, in step with the buttons above it.
    Build::LayoutOf(pair).SetPreferredHeight(theme.Sizes.ButtonHeight);
    Build::AddButton(pair.GetNode(), "Cancel", Label("basic.cancel", "Cancel"), Build::ButtonStyle::Secondary);
    Build::AddButton(pair.GetNode(), "Confirm", Label("basic.confirm", "OK"));

    // Settings: one value control of each kind under its name.
    Node& settings = Column(Build::AddPanel(columns.GetNode(), "SettingsPanel").Content, Label("demo.section.settings", "Settings"));
    // Setting runs as an argument, so the name is already in the block when the slider is added
    // below it. The same nesting is used for the controls that follow.
    Slider& music = Build::AddSlider(Setting(settings, "MusicSetting", Label("demo.setting.music", "Music volume")), "Slider", 0, 100, 40);
    music.SetWholeNumbers(true);
    // AddSlider has to provide a child named "Value", which this lookup dereferences. Values are
    // whole numbers here, so the cast to int loses nothing: 40 is shown as 40%.
    music.SetValueText(music.GetNode().Find("Value")->GetComponent<Text>(),
                       [](float v) { return std::to_string(static_cast<int>(v)) + "%"; });
    StepSelector& frameRate = Build::AddStepSelector(Setting(settings, "FrameRateSetting", Label("demo.setting.framerate", "Frame rate")),
                                                     "Stepped", {"30 FPS", "60 FPS", "90 FPS", "120 FPS", "144 FPS", "∞ FPS"});
    // Index 1 is "60 FPS"; the positions count from 0.
    frameRate.SetIndex(1, false);
    LeftRightSelector& hitSound = Build::AddLeftRightSelector(
        Setting(settings, "HitSoundSetting", Label("demo.setting.hitsound", "Hit sound")), "Selector",
        {Label("hitsound.name.default", "Default"), Label("hitsound.name.annular", "Annular"),
         Label("hitsound.name.crystal", "Crystal"), Label("hitsound.name.woodblock", "Woodblock")});
    // BuildUiShowcase selects an entry by its position in LanguageManager::AllLanguages, so the
    // entries must keep the order of that list.
    Dropdown& language = Build::AddDropdown(Setting(settings, "LanguageSetting", Label("demo.setting.language", "Language")), "Dropdown",
                                            {"简体中文", "繁體中文", "English", "日本語"});
    // Starts on English, the third entry. It stays there unless the caller selects the player's
    // language afterwards.
    language.SetValue(2, false);
    InputField& giftCode = Build::AddInputField(Setting(settings, "GiftCodeSetting", Label("demo.giftcode", "Gift code")), "Input",
                                                Label("demo.giftcode.hint", "Enter a code"));
    giftCode.SetCharacterLimit(16);
    giftCode.SetContentType(InputContentType::Alphanumeric);
    Toggle& vibration = Build::AddToggle(settings, "Toggle", Label("demo.setting.vibration", "Vibration"));
    vibration.SetIsOn(true, false);

    // Songs: a scrolled list, a progress bar, a faded group and a frame animation.
    Node& songs = Column(Build::AddPanel(columns.GetNode(), "SongsPanel").Content, Label("demo.section.levels", "Songs"));
    ScrollView& list = Build::AddScrollList(songs, "Scroll", 8);
    // With a preferred height of 0 and a flexible height of 1, the list takes what the other rows
    // of the column leave. The twelve songs scroll inside it and do not stretch the panel.
    Build::LayoutOf(list).SetPreferredHeight(0);
    Build::LayoutOf(list).SetFlexible({-1, 1});
    for (int i = 0; i < static_cast<int>(std::size(Songs)); ++i) SongRow(list.Content()->GetNode(), i, Songs[i]);

    Node& progress = Setting(songs, "Progress", Label("demo.progress", "Chapter progress"));
    UI::Image& track = Build::AddImage(progress, "Track", theme.Slider.Track);
    Build::SetArt(track, theme.Art.Pill);
    Build::LayoutOf(track).SetPreferredHeight(theme.Sizes.TrackHeight);
    UI::Image& fill = Build::AddImage(track.GetNode(), "Fill", theme.Colors.Positive);
    Build::SetArt(fill, theme.Art.Pill);
    fill.GetRect().Stretch();
    // Narrows the stretched fill to 65 % of the track by its right anchor, so it follows the
    // track's width: 260 units on a track of 400. The text below is written separately and must be
    // changed with it.
    fill.GetRect().SetAnchorMax({0.65f, 1});
    // A child of the setting's name, stretched over the same box and aligned to the right, so that
    // name and percentage share one line.
    Text& percent = Build::AddText(*progress.Find("Name"), "Percent", "65%", TextRole::Number);
    percent.SetAlignment(TextAnchor::MiddleRight);
    percent.GetRect().Stretch();

    ListLayout& footer = Build::AddList(songs, "Footer", LayoutAxis::Horizontal, 24);
    footer.SetChildAlignment(TextAnchor::MiddleLeft);
    Build::LayoutOf(footer).SetPreferredHeight(56);
    UI::Image& frames = Build::AddImage(footer.GetNode(), "Frames", theme.Colors.Accent);
    frames.GetRect().SetSizeDelta({56, 56});
    frames.SetPreserveAspect(true);
    FrameAnimation& animation = frames.GetNode().AddComponent<FrameAnimation>();
    // The list is empty when the application has no renderer.
    animation.SetFrames(SpinnerFrames(parent.App()));
    // One pass over the 12 frames takes 12 / 16 = 0.75 seconds.
    animation.SetFramesPerSecond(16);
    animation.Play();
    RectTransform& faded = CreateUiNode(footer.GetNode(), "Faded");
    faded.SetSizeDelta({360, 56});
    // The alpha is set on the group and not on the text, which is what this sample demonstrates;
    // the label names the same 40 %.
    faded.GetNode().AddComponent<CanvasGroup>().SetAlpha(0.4f);
    Text& fadedText = Build::AddText(faded.GetNode(), "FadedText", Label("demo.group", "Group at 40 % alpha"), TextRole::Caption);
    fadedText.SetAlignment(TextAnchor::MiddleLeft);
    fadedText.GetRect().Stretch();

    // Matched to the fields of UiDemoView by position, so a new widget must be added at the same
    // place in both.
    return {showPopup, link, twoState, danger, disabled, music, frameRate, hitSound, language, giftCode, vibration, list};
}

UiDemoView BuildUiDemo(Scene& scene, const DemoSettings& /*settings*/) {
    Canvas& canvas = Build::CreateCanvas(scene, "Demo");
    Build::AddBackdrop(canvas.GetNode());
    UiDemoView view = BuildUiDemoContent(Build::AddSafeArea(canvas.GetNode()).GetNode());
    // Must exist before a popup is asked for; the button's handler is added after it.
    PopupManager::Create(scene);
    view.ShowPopup.OnClick().Add([] { OpenDemoPopups(); });
    return view;
}

namespace {

// The demo as a screen: entering it puts the keyboard focus on its first button (shown), and
// Escape that no widget takes leaves the program, as backing out of a front door does.
class UiDemoScreen final : public Engine::ScreenRoot {
public:
    // Must run before the screen is entered, since OnEnter focuses this widget.
    void Init(Selectable& first) { first_ = &first; }

protected:
    void OnEnter(std::string_view) override {
        if (EventSystem* events = EventSystem::Current()) {
            events->Focus(first_);
            // The handler captures this object, so its id is kept and StopListening removes it
            // before the object goes away.
            cancel_ = events->OnCancel().Add([this] { App().Quit(); });
        }
    }
    void OnLeave(std::string_view) override { StopListening(); }
    void OnDestroy() override { StopListening(); }

private:
    // Called on leaving and again on destruction. The id is set to 0 after the first call, so the
    // second removes nothing. When the event system is already gone, there is only the id to
    // clear.
    void StopListening() {
        if (EventSystem* events = EventSystem::Current(); events && cancel_) events->OnCancel().Remove(cancel_);
        cancel_ = 0;
    }
    Selectable* first_ = nullptr;
    int cancel_ = 0;
};

}  // namespace

// A failure to load the keyword tables is logged as a warning and the demo goes on. Label then
// falls back to the English texts as long as the tables do not count as loaded.
void BuildUiShowcase(Scene& scene, const DemoSettings& settings) {
    // The labels follow the player's language when the keyword tables can be loaded.
    Utils::Utility::TryAndCatch([] { Language::LanguageManager::LoadKeyword(); },
                                [](const std::exception& e) {
                                    Log::Warning(std::string("UI demo without translations: ") + e.what());
                                });
    const Language::LanguageType language = Language::LanguageManager::UsingLanguage();
    // The theme is chosen by the text language and must be in place before BuildUiDemo reads its
    // colours and sizes.
    GameUI::InstallGameTheme(std::string(GameUI::TextLanguageOf(language)));
    scene.CreateNode("UISound").AddComponent<GameUI::Global::Managers::UISoundManager>();
    UiDemoView view = BuildUiDemo(scene, settings);
    // Finds the position of the player's language and shows it in the dropdown. If the language is
    // not in the list, the entry chosen while building remains.
    for (std::size_t i = 0; i < Language::LanguageManager::AllLanguages.size(); ++i)
        if (Language::LanguageManager::AllLanguages[i] == language) view.Language.SetValue(static_cast<int>(i), false);
    scene.CreateNode("UiDemoScreen").AddComponent<UiDemoScreen>().Init(view.ShowPopup);
    // Opens the popups half a second later, without waiting for a click, so the finished screen
    // can be seen first.
    Utils::Utility::WaitToDo(0.5f, [] { OpenDemoPopups(); });
    PlayDemoMusic(scene);
}

}  // namespace TOVAMI::App
