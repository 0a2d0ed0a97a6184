#pragma once
// Building widgets in code: each function makes a child node of `parent` with its RectTransform
// and the widget's parts in the toolkit's default look. Place the result with its RectTransform.

#include <string>

#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Engine::UI::Build {

// A new root node `name` of `scene` holding a canvas.
Canvas& CreateCanvas(Scene& scene, std::string name, int sortingOrder = 0);
// A stretched child that keeps to the safe area.
RectTransform& AddSafeArea(Node& parent, std::string name = "SafeArea");

Image& AddImage(Node& parent, std::string name, const Color& color = Colors::White);
Text& AddText(Node& parent, std::string name, std::string text, float fontSize = 36);
// A button: an image (the background, the state's target) with a stretched "Label" text.
Button& AddButton(Node& parent, std::string name, std::string label,
                  const Color& background = {0.2f, 0.4f, 0.8f, 1});
LinkButton& AddLinkButton(Node& parent, std::string name, std::string label, std::string url);
// Two children "On" and "Off" (coloured images with the label on top) show the state.
TwoStateButton& AddTwoStateButton(Node& parent, std::string name, std::string label);
// A box "Background" with a "Checkmark" inside and a "Label" to the right.
Toggle& AddToggle(Node& parent, std::string name, std::string label);
// A viewport with a mask (the node itself, a translucent image as its touch area) and a child
// "Content" anchored at the top and stretched across.
ScrollView& AddScrollView(Node& parent, std::string name);
// A track with a "Fill" and a "Handle" and a "Value" text to the right.
Slider& AddSlider(Node& parent, std::string name, float min, float max, float value);
// A track with a "Handle" on the chosen position and a "Label" above it.
StepSelector& AddStepSelector(Node& parent, std::string name, std::vector<std::string> labels);
// "Previous" and "Next" buttons around a "Label".
LeftRightSelector& AddLeftRightSelector(Node& parent, std::string name, std::vector<std::string> options);
Dropdown& AddDropdown(Node& parent, std::string name, std::vector<std::string> options);
// A box with a "Text", a "Placeholder" and a "Caret" inside the text.
InputField& AddInputField(Node& parent, std::string name, std::string placeholder);
// A stretched group (alpha, interaction, input) named `name`.
CanvasGroup& AddGroup(Node& parent, std::string name);

// Places a widget as a fixed-size rectangle: anchors and pivot at `anchor` (fractions of the
// parent), the pivot `position` away from it.
template <class W>
W& Place(W& widget, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform::Of(widget.GetNode())->Place(anchor, position, size);
    return widget;
}

// A one-line text placed like Place, aligned inside its rectangle.
Text& HudText(Node& parent, std::string name, std::string text, float fontSize, Vector2 anchor, Vector2 position,
              Vector2 size, TextAnchor alignment);

// The "Label" text below a widget's node, or null.
Text* LabelOf(const Component& widget);

}  // namespace TOVAMI::Engine::UI::Build
