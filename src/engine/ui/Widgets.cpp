/*
 * Builds ready-made widgets as small node trees in the look of the installed Theme. A builder
 * makes a child node, adds its pictures and texts in the order they lie over one another, then
 * adds the control component and hands it those parts. Theme values are read while building, so a
 * theme has to be installed before the widgets that should wear it. Child names are part of the
 * contract: LabelOf and Recolor find parts by "Label" and "Rim". A missing picture doesn't stop a
 * build; the part stays a plain rectangle or is made invisible.
 */
#include "engine/ui/Widgets.h"

#include "engine/Application.h"
#include "engine/Resources.h"

namespace TOVAMI::Engine::UI::Build {

namespace {

// Returns a reference to the one installed theme, not a copy. Theme::Install assigns into that
// same object, so references taken from it stay valid but show the new values.
const Theme& Look() { return Theme::Current(); }

// Shows `art` on `image`; false (the image stays a plain rectangle) when there is no picture.
bool ShowArt(Image& image, const SliceArt& art) {
    if (art.Texture.empty()) return false;
    Application& app = image.App();
    // Without a renderer nothing is loaded at all, so headless scenes build the same node tree
    // with plain rectangles.
    if (!app.GetRenderer()) return false;
    std::shared_ptr<Texture> texture = app.GetResources().Load<Texture>(art.Texture);
    if (!texture) return false;
    image.SetSprite(Sprite{std::move(texture), {0, 0, 1, 1}, art.Border, art.Scale});
    return true;
}

// Gives a widget its size, and asks a list it is put in for the same (a list may stretch it, but
// its wish stays what it was built with).
void SizeOf(Component& widget, Vector2 size) {
    RectTransform::Of(widget.GetNode())->SetSizeDelta(size);
    LayoutOf(widget).SetPreferredSize(size);
}

// The focus ring, the state fades and the sound of a themed control.
void Dress(Selectable& control, Node& ringAround, std::string_view sound = {}) {
    // The ring is added as the last child at this moment, which puts it above the parts made
    // before it. Builders therefore call Dress once the other parts exist, and anything added
    // later has to be moved beneath the ring by hand, as AddTwoStateButton does.
    const Theme& theme = Look();
    control.SetFocusGraphic(
        &AddDecoration(ringAround, "Focus", theme.Art.FocusRing, theme.Colors.Accent, theme.Sizes.FocusReach, true));
    control.SetFadeSeconds(theme.StateFadeSeconds);
    // A Button's sound key is overwritten here even when `sound` is empty, so a button that wants
    // another sound must set it after this call, as ArrowButton does.
    if (auto* button = dynamic_cast<Button*>(&control)) button->SetSoundKey(std::string(sound));
}

// The field of fields: drop-downs, selectors and inputs.
Image& AddField(Node& parent, std::string name, Vector2 size) {
    // Makes the fill and its "Rim" child but no control. The callers add their own component to
    // the same node and look the rim up by name to tint it with the control's state.
    const Theme& theme = Look();
    Image& field = AddImage(parent, std::move(name), theme.Field.Fill);
    ShowArt(field, theme.Art.Control);
    SizeOf(field, size);
    AddDecoration(field.GetNode(), "Rim", theme.Art.ControlRim, theme.Field.Rim);
    return field;
}

// Shared by the themed button kinds; T has to be a Selectable, since Dress takes one, and offer
// the button setters used below. Children are made in the order Rim, Label, Focus, so the label
// lies over the rim and the ring over both. With `rim` false there is no "Rim" child, and the
// caller supplies its own edge or goes without.
template <class T>
T& MakeButton(Node& parent, std::string name, std::string label, const ButtonLook& look, bool rim = true) {
    const Theme& theme = Look();
    Image& fill = AddImage(parent, std::move(name), look.Fill);
    ShowArt(fill, theme.Art.Control);
    SizeOf(fill, {theme.Sizes.ButtonWidth, theme.Sizes.ButtonHeight});
    Node& node = fill.GetNode();
    Image* edge = rim ? &AddDecoration(node, "Rim", theme.Art.ControlRim, look.Rim) : nullptr;
    Text& text = AddText(node, "Label", std::move(label), TextRole::Label);
    text.SetColor(look.Label);
    // Insets keep the label off the rim: at the default 320 × 88 it has 272 × 76 units. A longer
    // label shrinks on its single line, down to 18, instead of wrapping.
    text.GetRect().Stretch(24, 6, 24, 6);
    text.SetWrap(false);
    text.SetShrinkToFit(true, 18);
    T& button = node.AddComponent<T>();
    button.SetTargetGraphic(&fill);
    // The tints multiply the fill's own colour, so a faint glass can grow stronger: with the
    // default theme, Primary's alpha of 0.2 becomes 0.32 under a tint of 1.6 and 0.48 under 2.4.
    button.SetColors(theme.FillStates);
    if (edge) button.AddStateGraphic(edge, theme.RimStates);
    button.AddStateGraphic(&text, theme.ContentStates);
    button.SetPressedScale(theme.PressedScale);
    Dress(button, node, theme.PressSound);
    return button;
}

// A chevron button of a selector: no fill of its own, the icon brightens when pointed at.
Button& ArrowButton(Node& parent, std::string name, const SliceArt& icon, std::string fallback) {
    // Starts from a rimless MakeButton with a clear fill, then replaces what doesn't suit an
    // arrow: the pressed scale and the sound. Its size is still that of a full button, so the
    // caller has to place it.
    const Theme& theme = Look();
    Button& button = MakeButton<Button>(parent, std::move(name), std::move(fallback),
                                        {Colors::Clear, Colors::Clear, theme.Field.Icon}, false);
    Image& mark = AddImage(button.GetNode(), "Icon", theme.Field.Icon);
    mark.SetRaycastTarget(false);
    Place(mark, Anchor::Center, {0, 0}, {34, 34});
    // Either the picture or the fallback character shows, not both. LabelOf can be used without a
    // null check because MakeButton has just added the "Label" child.
    if (ShowArt(mark, icon)) LabelOf(button)->SetText("");
    else mark.SetAlpha(0);
    button.AddStateGraphic(&mark, theme.ContentStates);
    // Keyboard navigation passes over the arrows, so the selector around them is stepped to as one
    // control.
    button.SetNavigable(false);
    button.SetPressedScale(0.88f);
    button.SetSoundKey(theme.ChangeSound);
    return button;
}

}  // namespace

// A canvas node is created directly in the scene, not under a parent node, so it gets its
// RectTransform here instead of from CreateUiNode.
Canvas& CreateCanvas(Scene& scene, std::string name, int sortingOrder) {
    Node& node = scene.CreateNode(std::move(name));
    node.AddComponent<RectTransform>();
    Canvas& canvas = node.AddComponent<Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    return canvas;
}

RectTransform& AddSafeArea(Node& parent, std::string name) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.GetNode().AddComponent<SafeArea>();
    return rect;
}

Image& AddImage(Node& parent, std::string name, const Color& color) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Image& image = rect.GetNode().AddComponent<Image>();
    image.SetColor(color);
    return image;
}

// The result of ShowArt is dropped on purpose: with no picture the image simply keeps its plain
// rectangle and colour.
void SetArt(Image& image, const SliceArt& art) {
    ShowArt(image, art);
}

// Stretches over the parent and follows its size; a positive `overhang` becomes a negative inset
// on each side. A focus ring with a reach of 10 around a 320 × 88 button is thus 340 × 108.
// Decorations take no touches, so a press on one falls through to the control; a caller that needs
// a solid part turns that back on, as AddGlass does.
Image& AddDecoration(Node& parent, std::string name, const SliceArt& art, const Color& color, float overhang, bool glow) {
    Image& image = AddImage(parent, std::move(name), color);
    // Glows (rings, shadows) only make sense as pictures: without one they stay invisible.
    if (!ShowArt(image, art) && glow) image.SetAlpha(0);
    image.SetRaycastTarget(false);
    image.GetRect().Stretch(-overhang, -overhang, -overhang, -overhang);
    return image;
}

Image& AddBackdrop(Node& parent, std::string name) {
    Image& backdrop = AddImage(parent, std::move(name), Look().Colors.Background);
    backdrop.GetRect().Stretch();
    // The background colour is only for the plain rectangle. Once a picture is there the tint goes
    // to white, since multiplying by any other colour would alter the picture.
    if (ShowArt(backdrop, Look().Art.Backdrop)) backdrop.SetColor(Colors::White);
    return backdrop;
}

// Returns a reference into the installed theme. The return after the switch covers a value outside
// the enumerators, which gets the Body font.
const FontRole& FontOf(TextRole role) {
    const ThemeFonts& fonts = Look().Fonts;
    switch (role) {
        case TextRole::Display: return fonts.Display;
        case TextRole::Title: return fonts.Title;
        case TextRole::Heading: return fonts.Heading;
        case TextRole::Body: return fonts.Body;
        case TextRole::Label: return fonts.Label;
        case TextRole::Caption: return fonts.Caption;
        case TextRole::Number: return fonts.Number;
    }
    return fonts.Body;
}

// Sets font, size, letter spacing and colour, and leaves wrapping, alignment and language alone.
// Because it overwrites the colour and size, a builder's own choices have to come after it, as the
// SetColor calls after AddText do.
void ApplyRole(Text& text, TextRole role) {
    const FontRole& font = FontOf(role);
    const ThemeColors& colors = Look().Colors;
    text.SetFont(font.Font);
    text.SetFontSize(font.Size);
    text.SetLetterSpacing(font.LetterSpacing);
    text.SetColor(role == TextRole::Heading || role == TextRole::Caption ? colors.TextSecondary : colors.TextPrimary);
}

// Keeps the Body role's font, letter spacing and colour and replaces only its size, so the size
// must be set after the role has been applied.
Text& AddText(Node& parent, std::string name, std::string text, float fontSize) {
    Text& label = AddText(parent, std::move(name), std::move(text), TextRole::Body);
    label.SetFontSize(fontSize);
    return label;
}

Text& AddText(Node& parent, std::string name, std::string text, TextRole role) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Text& label = rect.GetNode().AddComponent<Text>();
    label.SetText(std::move(text));
    label.SetLanguage(Look().TextLanguage);
    ApplyRole(label, role);
    return label;
}

// As in FontOf, a value outside the enumerators falls through the switch; it gets the Primary
// look.
const ButtonLook& LookOf(ButtonStyle style) {
    const Theme& theme = Look();
    switch (style) {
        case ButtonStyle::Primary: return theme.Primary;
        case ButtonStyle::Secondary: return theme.Secondary;
        case ButtonStyle::Danger: return theme.Danger;
        case ButtonStyle::Row: return theme.Row;
    }
    return theme.Primary;
}

Button& AddButton(Node& parent, std::string name, std::string label, ButtonStyle style) {
    Button& button = MakeButton<Button>(parent, std::move(name), std::move(label), LookOf(style));
    if (style == ButtonStyle::Row) {
        // Rows sit in lists: they light up instead of shrinking.
        button.SetPressedScale(1);
        if (Text* text = LabelOf(button)) text->SetAlignment(TextAnchor::MiddleLeft);
    }
    return button;
}

// A plain button in a colour of the caller's choosing. It bypasses MakeButton, so it gets no theme
// picture, rim, focus ring, state tints or press sound; only its label takes the theme's Body font
// and language.
Button& AddButton(Node& parent, std::string name, std::string label, const Color& background) {
    Image& image = AddImage(parent, std::move(name), background);
    SizeOf(image, {320, 96});
    Button& button = image.GetNode().AddComponent<Button>();
    button.SetTargetGraphic(&image);
    Text& text = AddText(image.GetNode(), "Label", std::move(label), 36);
    text.GetRect().Stretch(12, 6, 12, 6);
    text.SetShrinkToFit(true, 18);
    return button;
}

// Changes the base colours that the state tints multiply, and leaves the tints as they are. Parts
// that aren't found are skipped, so it also works on a button without a rim. The edges of a
// two-state button are named "On" and "Off", not "Rim", and keep their colours.
void Recolor(Button& button, const ButtonLook& look) {
    Node& node = button.GetNode();
    if (Graphic* fill = button.TargetGraphic()) fill->SetColor(look.Fill);
    if (Node* rim = node.Find("Rim"))
        if (auto* image = rim->GetComponent<Image>()) image->SetColor(look.Rim);
    if (Text* label = LabelOf(button)) label->SetColor(look.Label);
}

LinkButton& AddLinkButton(Node& parent, std::string name, std::string label, std::string url) {
    LinkButton& button = MakeButton<LinkButton>(parent, std::move(name), std::move(label), Look().Secondary);
    button.SetUrl(std::move(url));
    return button;
}

// Builds on MakeButton without its rim, because here the edge itself shows the state: one edge for
// on, one for off, and the button is given both nodes to choose between.
TwoStateButton& AddTwoStateButton(Node& parent, std::string name, std::string label) {
    const Theme& theme = Look();
    TwoStateButton& button = MakeButton<TwoStateButton>(parent, std::move(name), std::move(label), theme.Secondary, false);
    Node& node = button.GetNode();
    // Each state is a rim and a lamp at the right end: lit in the warm accent while on.
    const auto look = [&](const char* name, const Color& rim, const Color& lamp) -> Image& {
        Image& edge = AddDecoration(node, name, theme.Art.ControlRim, rim);
        // The lamp is a child of its edge, so it comes and goes with that edge. Without a picture
        // it is hidden, as a bare square would not read as a lamp.
        Image& light = AddImage(edge.GetNode(), "Lamp", lamp);
        if (!ShowArt(light, theme.Art.Knob)) light.SetAlpha(0);
        Place(light, Anchor::Right, {-26, 0}, {18, 18});
        light.SetRaycastTarget(false);
        return edge;
    };
    Image& on = look("On", theme.Colors.AccentWarm, theme.Colors.AccentWarm);
    Image& off = look("Off", theme.Secondary.Rim, theme.Colors.TextDisabled);
    // Both looks lie beneath the label and the focus ring.
    on.GetNode().SetSiblingIndex(0);
    // MakeButton has left Label, Focus and the edges were appended, giving Label, Focus, On, Off.
    // Moving On to 0 and then Off to 1 gives On, Off, Label, Focus; the order of the two moves
    // matters.
    off.GetNode().SetSiblingIndex(1);
    button.AddStateGraphic(&on, theme.RimStates);
    button.AddStateGraphic(&off, theme.RimStates);
    button.SetLooks(&on.GetNode(), &off.GetNode());
    return button;
}

// The clear image on the row catches presses on the label as well as on the track, while the parts
// inside it take none. The focus ring is put around the track, so it frames the switch and not the
// whole row.
Toggle& AddToggle(Node& parent, std::string name, std::string label) {
    const Theme& theme = Look();
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Node& node = rect.GetNode();
    SizeOf(rect, {360, 64});
    node.AddComponent<Image>().SetColor(Colors::Clear);  // the whole row takes the press
    Image& track = AddImage(node, "Background", theme.Toggle.Track);
    ShowArt(track, theme.Art.Pill);
    Place(track, Anchor::Left, {0, 0}, {96, 52});
    track.SetRaycastTarget(false);
    // The lit pill covers the track exactly and is made before the knob, so the knob stays visible
    // above it while the toggle is on.
    Image& lit = AddDecoration(track.GetNode(), "Checkmark", theme.Art.Pill, theme.Toggle.On);
    Image& knob = AddImage(track.GetNode(), "Knob", theme.Toggle.Knob);
    ShowArt(knob, theme.Art.Knob);
    Place(knob, Anchor::Left, {0, 0}, {44, 44});
    knob.SetRaycastTarget(false);
    Text& text = AddText(node, "Label", std::move(label), TextRole::Label);
    // The left inset of 120 leaves 24 units between the 96-unit track and the label.
    text.GetRect().Stretch(120, 0, 0, 0);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    text.SetShrinkToFit(true, 18);
    Toggle& toggle = node.AddComponent<Toggle>();
    toggle.SetTargetGraphic(&track);
    toggle.SetColors(theme.ContentStates);
    toggle.AddStateGraphic(&knob, theme.ContentStates);
    toggle.AddStateGraphic(&text, theme.ContentStates);
    toggle.SetCheckmark(&lit);
    toggle.SetKnob(&knob.GetRect());
    toggle.SetSoundKey(theme.ChangeSound);
    Dress(toggle, track.GetNode());
    return toggle;
}

// The mask sits on the outer area, and "Content" is the child that moves within it. The area's
// clear image gives drags something to hit where the content has gaps.
ScrollView& AddScrollView(Node& parent, std::string name) {
    const Theme& theme = Look();
    Image& area = AddImage(parent, std::move(name), Colors::Clear);
    Node& node = area.GetNode();
    node.AddComponent<RectMask>();
    RectTransform& content = CreateUiNode(node, "Content");
    // Anchored along the top edge with its pivot there too, the content is as wide as the area and
    // grows downwards as its height increases. Its height starts at 0, so something has to size
    // it: AddScrollList uses a fitter, other callers must do it themselves.
    content.SetAnchors({0, 1}, {1, 1});
    content.SetPivot({0.5f, 1});
    content.SetSizeDelta({0, 0});
    content.SetAnchoredPosition({0, 0});
    Image& indicator = AddImage(node, "Indicator", theme.ScrollIndicator);
    ShowArt(indicator, theme.Art.Pill);
    indicator.SetRaycastTarget(false);
    indicator.GetRect().SetAnchors({1, 0}, {1, 1});
    indicator.GetRect().SetPivot({1, 0.5f});
    indicator.GetRect().SetSizeDelta({6, 0});
    // With the pivot on the right edge, the 6-unit strip covers 2 to 8 units in from the area's
    // right side. The 16 units of padding in AddScrollList therefore leave 8 clear beside it.
    indicator.GetRect().SetAnchoredPosition({-2, 0});
    ScrollView& view = node.AddComponent<ScrollView>();
    view.SetContent(&content);
    view.SetIndicator(&indicator);
    return view;
}

ScrollView& AddScrollList(Node& parent, std::string name, float spacing) {
    ScrollView& view = AddScrollView(parent, std::move(name));
    Node& content = view.Content()->GetNode();
    ListLayout& column = content.AddComponent<ListLayout>(LayoutAxis::Vertical);
    column.SetSpacing(spacing);
    column.SetPadding({0, 16, 0, 0});  // room for the indicator
    column.SetChildForceExpand(true, false);
    // Height follows what the list asks for, so adding entries lengthens the scrolled content.
    // Width is left to the anchors, which already tie it to the area.
    content.AddComponent<ContentSizeFitter>().SetFit(ContentSizeFitter::Fit::Unconstrained,
                                                      ContentSizeFitter::Fit::PreferredSize);
    return view;
}

// Track, fill, handle and value are siblings made in that order, so the handle lies over the bar.
// None of them takes touches: the clear image on the 48-unit row receives them for the whole
// control.
Slider& AddSlider(Node& parent, std::string name, float min, float max, float value) {
    const Theme& theme = Look();
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Node& node = rect.GetNode();
    SizeOf(rect, {theme.Sizes.ControlWidth, 48});
    node.AddComponent<Image>().SetColor(Colors::Clear);  // a touch area taller than the track
    const float track = theme.Sizes.TrackHeight;
    Image& groove = AddImage(node, "Track", theme.Slider.Track);
    ShowArt(groove, theme.Art.Pill);
    groove.GetRect().Place(Anchor::StretchMiddle, {0, 0}, {0, track});
    groove.SetRaycastTarget(false);
    Image& fill = AddImage(node, "Fill", theme.Slider.Fill);
    ShowArt(fill, theme.Art.Pill);
    fill.GetRect().Place(Anchor::StretchMiddle, {0, 0}, {0, track});
    fill.SetRaycastTarget(false);
    Image& handle = AddImage(node, "Handle", theme.Slider.Handle);
    ShowArt(handle, theme.Art.Knob);
    handle.GetRect().SetAnchors({0, 0.5f}, {0, 0.5f});
    handle.GetRect().SetSizeDelta(Vector2(theme.Sizes.KnobSize));
    handle.SetRaycastTarget(false);
    Text& valueText = AddText(node, "Value", "", TextRole::Number);
    valueText.SetColor(theme.Slider.Value);
    // The value sits above the right end of the track, on the line of a setting's name.
    valueText.GetRect().Place(Anchor::TopRight, {0, 8}, {160, 40});
    // Set after Place so that this pivot is the one that counts. It puts the text's lower edge 8
    // units above the slider, so the value takes up 8 to 48 units above the control, outside its
    // own height; the layout around it has to leave that room.
    valueText.GetRect().SetPivot({1, 0});
    valueText.SetAlignment(TextAnchor::MiddleRight);
    valueText.SetWrap(false);
    Slider& slider = node.AddComponent<Slider>();
    slider.SetTargetGraphic(&handle);
    slider.SetColors(theme.ContentStates);
    slider.AddStateGraphic(&fill, theme.ContentStates);
    slider.AddStateGraphic(&valueText, theme.ContentStates);
    slider.SetFillRect(&fill.GetRect());
    slider.SetHandleRect(&handle.GetRect());
    slider.SetValueText(&valueText);
    // The range goes in before the value, so the starting value meets the caller's bounds and not
    // the defaults.
    slider.SetRange(min, max);
    slider.SetValue(value, false);
    Dress(slider, node);
    return slider;
}

// Laid out like a slider, with a tick for each label and the chosen label's text above the track.
// `labels` is moved into the selector near the end, so its size has to be read before that.
StepSelector& AddStepSelector(Node& parent, std::string name, std::vector<std::string> labels) {
    const Theme& theme = Look();
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Node& node = rect.GetNode();
    SizeOf(rect, {theme.Sizes.ControlWidth, 48});
    node.AddComponent<Image>().SetColor(Colors::Clear);
    Image& groove = AddImage(node, "Track", theme.Slider.Track);
    ShowArt(groove, theme.Art.Pill);
    groove.GetRect().Place(Anchor::StretchMiddle, {0, 0}, {0, theme.Sizes.TrackHeight - 4});
    groove.SetRaycastTarget(false);
    // One tick per position, where the handle stops.
    const std::size_t count = labels.size();
    for (std::size_t i = 0; i < count; ++i) {
        Image& tick = AddImage(node, "Tick" + std::to_string(i), theme.Colors.TextSecondary);
        ShowArt(tick, theme.Art.Knob);
        // Spreads the ticks evenly from end to end: four labels give 0, 1/3, 2/3 and 1. A single
        // label would divide by zero, so its tick goes in the middle.
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.5f;
        tick.GetRect().Place({t, 0.5f}, {0, 0}, {14, 14});
        // Centres the tick on its fraction of the track; this has to follow Place to take effect.
        tick.GetRect().SetPivot({0.5f, 0.5f});
        tick.SetRaycastTarget(false);
    }
    Image& handle = AddImage(node, "Handle", theme.Slider.Fill);
    ShowArt(handle, theme.Art.Pill);
    handle.GetRect().SetAnchors({0, 0.5f}, {0, 0.5f});
    handle.GetRect().SetSizeDelta({44, 28});
    handle.SetRaycastTarget(false);
    Text& label = AddText(node, "Label", "", TextRole::Label);
    label.SetColor(theme.Slider.Value);
    label.SetWrap(false);
    label.GetRect().Place(Anchor::StretchTop, {0, 8}, {0, 40});
    label.GetRect().SetPivot({0.5f, 0});
    label.SetAlignment(TextAnchor::MiddleRight);
    StepSelector& selector = node.AddComponent<StepSelector>();
    selector.SetTargetGraphic(&handle);
    selector.SetColors(theme.ContentStates);
    selector.AddStateGraphic(&label, theme.ContentStates);
    selector.SetLabelText(&label);
    selector.SetHandleRect(&handle.GetRect());
    selector.SetLabels(std::move(labels));
    selector.SetSoundKey(theme.ChangeSound);
    Dress(selector, node);
    return selector;
}

// The arrows take 80 units at each end of the field. The label's inset of 90 leaves 10 more on
// either side, so at the default width of 480 it has 300 units before it starts to shrink.
LeftRightSelector& AddLeftRightSelector(Node& parent, std::string name, std::vector<std::string> options) {
    const Theme& theme = Look();
    Image& field = AddField(parent, std::move(name), {theme.Sizes.ControlWidth, 80});
    Node& node = field.GetNode();
    Button& previous = ArrowButton(node, "Previous", theme.Art.ChevronLeft, "<");
    RectTransform::Of(previous.GetNode())->Place({0, 0.5f}, {0, 0}, {80, 80});
    Button& next = ArrowButton(node, "Next", theme.Art.ChevronRight, ">");
    RectTransform::Of(next.GetNode())->Place({1, 0.5f}, {0, 0}, {80, 80});
    Text& label = AddText(node, "Label", "", TextRole::Label);
    label.GetRect().Stretch(90, 0, 90, 0);
    label.SetWrap(false);
    label.SetShrinkToFit(true, 18);
    LeftRightSelector& selector = node.AddComponent<LeftRightSelector>();
    selector.SetTargetGraphic(&field);
    selector.SetColors(theme.ContentStates);
    // AddField always adds the "Rim" child, so Find is used without a null check. Renaming it
    // there would crash this builder, the drop-down and the input field.
    if (auto* rim = node.Find("Rim")->GetComponent<Image>()) selector.AddStateGraphic(rim, theme.RimStates);
    selector.AddStateGraphic(&label, theme.ContentStates);
    selector.Bind(&previous, &next, &label);
    selector.SetOptions(std::move(options));
    Dress(selector, node);
    return selector;
}

Dropdown& AddDropdown(Node& parent, std::string name, std::vector<std::string> options) {
    const Theme& theme = Look();
    Image& box = AddField(parent, std::move(name), {420, 72});
    Node& node = box.GetNode();
    Text& caption = AddText(node, "Label", "", TextRole::Label);
    // The wider right inset of 64 keeps a long caption clear of the arrow.
    caption.GetRect().Stretch(24, 0, 64, 0);
    caption.SetAlignment(TextAnchor::MiddleLeft);
    caption.SetWrap(false);
    caption.SetShrinkToFit(true, 18);
    Image& arrow = AddImage(node, "Arrow", theme.Field.Icon);
    if (!ShowArt(arrow, theme.Art.ChevronDown)) arrow.SetAlpha(0);
    Place(arrow, Anchor::Right, {-22, 0}, {30, 30});
    arrow.SetRaycastTarget(false);
    Dropdown& dropdown = node.AddComponent<Dropdown>();
    dropdown.SetTargetGraphic(&box);
    // In the default theme these tints leave the fill alone in four of the five states and dim it
    // in the last. The rim carries the other changes, as its tints go from 0.85 alpha to full.
    dropdown.SetColors(theme.ContentStates);
    if (auto* rim = node.Find("Rim")->GetComponent<Image>()) dropdown.AddStateGraphic(rim, theme.RimStates);
    dropdown.AddStateGraphic(&caption, theme.ContentStates);
    dropdown.AddStateGraphic(&arrow, theme.ContentStates);
    dropdown.SetCaptionText(&caption);
    dropdown.SetOptions(std::move(options));
    dropdown.SetSoundKey(theme.PressSound);
    Dress(dropdown, node);
    return dropdown;
}

// The typed text and the placeholder have the same insets and alignment, so the hint stands
// exactly where typing will begin. Their colours are set after AddText, which has already applied
// the Body role's colour.
InputField& AddInputField(Node& parent, std::string name, std::string placeholder) {
    const Theme& theme = Look();
    Image& box = AddField(parent, std::move(name), {theme.Sizes.ControlWidth, theme.Sizes.FieldHeight});
    Node& node = box.GetNode();
    Text& text = AddText(node, "Text", "", TextRole::Body);
    text.GetRect().Stretch(22, 4, 22, 4);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    text.SetColor(theme.Field.Text);
    Text& hint = AddText(node, "Placeholder", std::move(placeholder), TextRole::Body);
    hint.GetRect().Stretch(22, 4, 22, 4);
    hint.SetAlignment(TextAnchor::MiddleLeft);
    hint.SetWrap(false);
    hint.SetColor(theme.Field.Placeholder);
    // The caret is a child of the text node, so its position is measured in the text's own
    // rectangle and it moves along with it.
    Image& caret = AddImage(text.GetNode(), "Caret", theme.Field.Caret);
    caret.GetRect().SetSizeDelta({3, 40});
    caret.SetRaycastTarget(false);
    InputField& field = node.AddComponent<InputField>();
    field.SetTargetGraphic(&box);
    field.SetColors(theme.ContentStates);
    if (auto* rim = node.Find("Rim")->GetComponent<Image>()) field.AddStateGraphic(rim, theme.RimStates);
    field.AddStateGraphic(&text, theme.ContentStates);
    field.SetTextComponent(&text);
    field.SetPlaceholder(&hint);
    field.SetCaret(&caret);
    Dress(field, node);
    return field;
}

CanvasGroup& AddGroup(Node& parent, std::string name) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.Stretch();
    return rect.GetNode().AddComponent<CanvasGroup>();
}

// Can be called on a node that already has children. The three parts are appended and then moved
// to the front of the child list, which puts them beneath what was there.
void AddGlass(Node& node, const PanelLook& look) {
    const Theme& theme = Look();
    Image& shadow = AddDecoration(node, "Shadow", theme.Art.Shadow, look.Shadow, theme.Sizes.ShadowReach, true);
    // Stretched by 40 on each side and then moved down by 12, the default shadow reaches 28 units
    // above the panel and 52 below it.
    shadow.GetRect().SetAnchoredPosition(shadow.GetRect().AnchoredPosition() - Vector2(0, theme.Sizes.ShadowDrop));
    Image& glass = AddDecoration(node, "Glass", theme.Art.Panel, look.Fill);
    glass.SetRaycastTarget(true);  // a panel is solid: touches on it reach nothing beneath
    Image& rim = AddDecoration(node, "Rim", theme.Art.PanelRim, look.Rim);
    int index = 0;
    for (Image* part : {&shadow, &glass, &rim}) {
        // Keeps a list on the same node from treating the glass as entries and placing it among
        // them.
        part->GetNode().AddComponent<LayoutElement>().SetIgnoreLayout(true);
        part->GetNode().SetSiblingIndex(index++);
    }
}

// The size of 600 × 400 is only a start for the caller to change. The content node stretches with
// the panel, inset by the padding: 36 units on each side leave 528 × 328. Callers add their
// widgets to that node, not to the panel itself.
Panel AddPanel(Node& parent, std::string name, const PanelLook& look) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.SetSizeDelta({600, 400});
    AddGlass(rect.GetNode(), look);
    RectTransform& content = CreateUiNode(rect.GetNode(), "Content");
    const float padding = Look().Sizes.PanelPadding;
    content.Stretch(padding, padding, padding, padding);
    return {rect, content.GetNode()};
}

Image& AddDivider(Node& parent, std::string name) {
    Image& line = AddImage(parent, std::move(name), Look().Colors.Divider);
    line.GetRect().Place(Anchor::StretchMiddle, {0, 0}, {0, 2});
    line.SetRaycastTarget(false);
    // Besides its size in free placement the line asks a list for 2 units of height, so it stays
    // thin when it is an entry.
    LayoutOf(line).SetPreferredHeight(2);
    return line;
}

ListLayout& AddList(Node& parent, std::string name, LayoutAxis axis, float spacing) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    ListLayout& list = rect.GetNode().AddComponent<ListLayout>(axis);
    list.SetSpacing(spacing);
    return list;
}

// Reuses the node's LayoutElement if there is one, so repeated calls adjust the same wishes
// instead of adding a second, competing component. It works on any widget, including one SizeOf
// has already sized.
LayoutElement& LayoutOf(Component& widget) {
    Node& node = widget.GetNode();
    if (auto* element = node.GetComponent<LayoutElement>()) return *element;
    return node.AddComponent<LayoutElement>();
}

// Returns null when there is no child called "Label" or it holds no Text, so callers that didn't
// build the widget themselves have to check.
Text* LabelOf(const Component& widget) {
    Node* label = widget.GetNode().Find("Label");
    return label ? label->GetComponent<Text>() : nullptr;
}

// The text doesn't wrap and isn't told to shrink, so `size` mainly sets where the alignment places
// the line; the caller has to choose a font size that fits.
Text& HudText(Node& parent, std::string name, std::string text, float fontSize, Vector2 anchor, Vector2 position,
              Vector2 size, TextAnchor alignment) {
    Text& label = AddText(parent, std::move(name), std::move(text), fontSize);
    Place(label, anchor, position, size);
    label.SetAlignment(alignment);
    label.SetWrap(false);
    return label;
}

}  // namespace TOVAMI::Engine::UI::Build
