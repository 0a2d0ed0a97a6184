#pragma once
// Building widgets in code: each function makes a child node of `parent` with its RectTransform
// and the widget's parts in the installed theme's look (Theme.h): glass and rims from the theme's
// pictures, colours and fonts from its roles, state fades, a focus ring and the press sound.
// Place the result with Place (an anchor preset and a position), or put it into a list (Layout.h).
// Controls ask a list for the size they are built with (their LayoutElement); to have one larger
// or smaller in a list, change that (LayoutOf) rather than its rectangle.

#include <cstdint>
#include <string>

#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

namespace TOVAMI::Engine::UI::Build {

enum class ButtonStyle : std::uint8_t {
    Primary,    // the action of a screen or a popup
    Secondary,  // the others
    Danger,     // what loses something
    Row,        // an entry of a list
};

enum class TextRole : std::uint8_t { Display, Title, Heading, Body, Label, Caption, Number };

// A new root node `name` of `scene` holding a canvas.
Canvas& CreateCanvas(Scene& scene, std::string name, int sortingOrder = 0);
// A stretched child that keeps to the safe area.
RectTransform& AddSafeArea(Node& parent, std::string name = "SafeArea");

Image& AddImage(Node& parent, std::string name, const Color& color = Colors::White);
// Shows the theme picture `art` on `image` (tinted by its colour); nothing when there is none.
void SetArt(Image& image, const SliceArt& art);
// A picture over the whole of `parent` standing `overhang` out of it (rims, shadows, rings) that
// takes no touches; a `glow` without its picture stays invisible rather than a plain rectangle.
Image& AddDecoration(Node& parent, std::string name, const SliceArt& art, const Color& color, float overhang = 0,
                     bool glow = false);
// The theme's full-screen background, stretched over `parent`.
Image& AddBackdrop(Node& parent, std::string name = "Backdrop");

// A text in the body role at `fontSize`, in the theme's primary colour and language.
Text& AddText(Node& parent, std::string name, std::string text, float fontSize = 36);
// A text in a font role of the theme, in the role's colour.
Text& AddText(Node& parent, std::string name, std::string text, TextRole role);
// Gives `text` the font, size, spacing and colour of `role`.
void ApplyRole(Text& text, TextRole role);
const FontRole& FontOf(TextRole role);

// A themed button: a glass fill (the state's target), a "Rim", a "Label" and a focus ring.
Button& AddButton(Node& parent, std::string name, std::string label, ButtonStyle style = ButtonStyle::Primary);
// A bare button for callers that dress it themselves: a plain image of `background` (the
// state's target) with a stretched "Label".
Button& AddButton(Node& parent, std::string name, std::string label, const Color& background);
// Gives a themed button another look (its fill, rim and label colours).
void Recolor(Button& button, const ButtonLook& look);
const ButtonLook& LookOf(ButtonStyle style);
LinkButton& AddLinkButton(Node& parent, std::string name, std::string label, std::string url);
// Two children "On" (lit in the warm accent) and "Off" show the state; the label on top.
TwoStateButton& AddTwoStateButton(Node& parent, std::string name, std::string label);
// A switch "Background" (the track) with the "Checkmark" (its lit fill, while on) and a "Knob"
// inside, and a "Label" to the right; the whole row takes the press.
Toggle& AddToggle(Node& parent, std::string name, std::string label);
// A viewport with a mask (the node itself, a clear image as its touch area), a child "Content"
// anchored at the top and stretched across, and a scroll indicator.
ScrollView& AddScrollView(Node& parent, std::string name);
// A scroll view whose content is a column of rows `spacing` apart, as tall as its rows.
ScrollView& AddScrollList(Node& parent, std::string name, float spacing = 0);
// A track with a "Fill", a "Handle" and a "Value" text to the right.
Slider& AddSlider(Node& parent, std::string name, float min, float max, float value);
// A track with ticks, a "Handle" on the chosen position and a "Label" above it.
StepSelector& AddStepSelector(Node& parent, std::string name, std::vector<std::string> labels);
// "Previous" and "Next" buttons around a "Label", in a field.
LeftRightSelector& AddLeftRightSelector(Node& parent, std::string name, std::vector<std::string> options);
// A field with the chosen option's "Label" and an "Arrow"; the list opens below or above it.
Dropdown& AddDropdown(Node& parent, std::string name, std::vector<std::string> options);
// A field with a "Text", a "Placeholder" and a "Caret" inside the text.
InputField& AddInputField(Node& parent, std::string name, std::string placeholder);
// A stretched group (alpha, interaction, input) named `name`.
CanvasGroup& AddGroup(Node& parent, std::string name);

// A glass panel: a soft shadow, the glass and its rim light, and a "Content" child inset by the
// theme's panel padding for what the panel holds.
struct Panel {
    RectTransform& Rect;
    Node& Content;
};
Panel AddPanel(Node& parent, std::string name, const PanelLook& look = Theme::Current().Panel);
// Dresses `node` as glass: children "Shadow", "Glass" and "Rim", put first among its children (so
// drawn beneath the rest) and left out of its layout.
void AddGlass(Node& node, const PanelLook& look);
// A thin line across its parent (in a column it takes a row of its own).
Image& AddDivider(Node& parent, std::string name = "Divider");
// A new node holding a list along `axis`; place it like a widget.
ListLayout& AddList(Node& parent, std::string name, LayoutAxis axis, float spacing = 0);
// The widget's LayoutElement (added on first use): what it asks of the list it is in.
LayoutElement& LayoutOf(Component& widget);

// Places a widget as a fixed-size rectangle: anchors and pivot at `anchor` (fractions of the
// parent), the pivot `position` away from it.
template <class W>
W& Place(W& widget, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform::Of(widget.GetNode())->Place(anchor, position, size);
    return widget;
}
// The same by preset (RectTransform.h: Anchor).
template <class W>
W& Place(W& widget, Anchor anchor, Vector2 position, Vector2 size) {
    RectTransform::Of(widget.GetNode())->Place(anchor, position, size);
    return widget;
}

// A one-line text placed like Place, aligned inside its rectangle.
Text& HudText(Node& parent, std::string name, std::string text, float fontSize, Vector2 anchor, Vector2 position,
              Vector2 size, TextAnchor alignment);

// The "Label" text below a widget's node, or null.
Text* LabelOf(const Component& widget);

}  // namespace TOVAMI::Engine::UI::Build
