#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI::Build {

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

Text& AddText(Node& parent, std::string name, std::string text, float fontSize) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    Text& label = rect.GetNode().AddComponent<Text>();
    label.SetText(std::move(text));
    label.SetFontSize(fontSize);
    return label;
}

namespace {
template <class T>
T& MakeButton(Node& parent, std::string name, std::string label, const Color& background) {
    Image& image = AddImage(parent, std::move(name), background);
    image.GetRect().SetSizeDelta({320, 96});
    T& button = image.GetNode().AddComponent<T>();
    button.SetTargetGraphic(&image);
    Text& text = AddText(image.GetNode(), "Label", std::move(label), 36);
    text.GetRect().Stretch(12, 6, 12, 6);
    text.SetShrinkToFit(true, 18);
    return button;
}
}  // namespace

Button& AddButton(Node& parent, std::string name, std::string label, const Color& background) {
    return MakeButton<Button>(parent, std::move(name), std::move(label), background);
}

LinkButton& AddLinkButton(Node& parent, std::string name, std::string label, std::string url) {
    LinkButton& button =
        MakeButton<LinkButton>(parent, std::move(name), std::move(label), {0.15f, 0.5f, 0.45f, 1});
    button.SetUrl(std::move(url));
    return button;
}

TwoStateButton& AddTwoStateButton(Node& parent, std::string name, std::string label) {
    TwoStateButton& button = MakeButton<TwoStateButton>(parent, std::move(name), "", {0, 0, 0, 0.01f});
    Node& node = button.GetNode();
    Image& on = AddImage(node, "On", {0.95f, 0.75f, 0.2f, 1});
    on.GetRect().Stretch();
    Image& off = AddImage(node, "Off", {0.3f, 0.3f, 0.35f, 1});
    off.GetRect().Stretch();
    // The label draws above both looks.
    if (Node* labelNode = node.Find("Label")) labelNode->SetSiblingIndex(node.ChildCount() - 1);
    if (Text* text = LabelOf(button)) text->SetText(std::move(label));
    button.SetLooks(&on.GetNode(), &off.GetNode());
    return button;
}

Toggle& AddToggle(Node& parent, std::string name, std::string label) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.SetSizeDelta({360, 64});
    Node& node = rect.GetNode();
    Image& box = AddImage(node, "Background", {0.85f, 0.85f, 0.9f, 1});
    box.GetRect().Place({0, 0.5f}, {0, 0}, {64, 64});
    Image& check = AddImage(box.GetNode(), "Checkmark", {0.1f, 0.6f, 0.3f, 1});
    check.GetRect().Stretch(12, 12, 12, 12);
    check.SetRaycastTarget(false);
    Text& text = AddText(node, "Label", std::move(label), 32);
    text.GetRect().Stretch(80, 0, 0, 0);
    text.SetAlignment(TextAnchor::MiddleLeft);
    Toggle& toggle = node.AddComponent<Toggle>();
    toggle.SetTargetGraphic(&box);
    toggle.SetCheckmark(&check);
    return toggle;
}

ScrollView& AddScrollView(Node& parent, std::string name) {
    Image& area = AddImage(parent, std::move(name), {0, 0, 0, 0.25f});
    Node& node = area.GetNode();
    node.AddComponent<RectMask>();
    RectTransform& content = CreateUiNode(node, "Content");
    content.SetAnchors({0, 1}, {1, 1});
    content.SetPivot({0.5f, 1});
    content.SetSizeDelta({0, 0});
    content.SetAnchoredPosition({0, 0});
    ScrollView& view = node.AddComponent<ScrollView>();
    view.SetContent(&content);
    return view;
}

Slider& AddSlider(Node& parent, std::string name, float min, float max, float value) {
    Image& track = AddImage(parent, std::move(name), {0.25f, 0.26f, 0.32f, 1});
    track.GetRect().SetSizeDelta({480, 24});
    Node& node = track.GetNode();
    Image& fill = AddImage(node, "Fill", {0.95f, 0.75f, 0.2f, 1});
    fill.GetRect().Stretch();
    fill.SetRaycastTarget(false);
    Image& handle = AddImage(node, "Handle", Colors::White);
    handle.GetRect().SetAnchors({0, 0.5f}, {0, 0.5f});
    handle.GetRect().SetSizeDelta({40, 56});
    handle.SetRaycastTarget(false);
    Text& valueText = AddText(node, "Value", "", 32);
    valueText.GetRect().Place({1, 0.5f}, {110, 0}, {100, 56});
    Slider& slider = node.AddComponent<Slider>();
    slider.SetTargetGraphic(&handle);
    slider.SetFillRect(&fill.GetRect());
    slider.SetHandleRect(&handle.GetRect());
    slider.SetValueText(&valueText);
    slider.SetRange(min, max);
    slider.SetValue(value, false);
    return slider;
}

StepSelector& AddStepSelector(Node& parent, std::string name, std::vector<std::string> labels) {
    Image& track = AddImage(parent, std::move(name), {0.25f, 0.26f, 0.32f, 1});
    track.GetRect().SetSizeDelta({480, 24});
    Node& node = track.GetNode();
    Image& handle = AddImage(node, "Handle", {0.95f, 0.75f, 0.2f, 1});
    handle.GetRect().SetAnchors({0, 0.5f}, {0, 0.5f});
    handle.GetRect().SetSizeDelta({32, 48});
    handle.SetRaycastTarget(false);
    Text& label = AddText(node, "Label", "", 30);
    label.GetRect().SetAnchors({0, 1}, {1, 1});
    label.GetRect().SetPivot({0.5f, 0});
    label.GetRect().SetSizeDelta({0, 44});
    label.GetRect().SetAnchoredPosition({0, 8});
    StepSelector& selector = node.AddComponent<StepSelector>();
    selector.SetTargetGraphic(&handle);
    selector.SetLabelText(&label);
    selector.SetHandleRect(&handle.GetRect());
    selector.SetLabels(std::move(labels));
    return selector;
}

LeftRightSelector& AddLeftRightSelector(Node& parent, std::string name, std::vector<std::string> options) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.SetSizeDelta({480, 80});
    Node& node = rect.GetNode();
    Button& previous = AddButton(node, "Previous", "<");
    RectTransform::Of(previous.GetNode())->Place({0, 0.5f}, {0, 0}, {80, 80});
    Button& next = AddButton(node, "Next", ">");
    RectTransform::Of(next.GetNode())->Place({1, 0.5f}, {0, 0}, {80, 80});
    Text& label = AddText(node, "Label", "", 32);
    label.GetRect().Stretch(90, 0, 90, 0);
    LeftRightSelector& selector = node.AddComponent<LeftRightSelector>();
    selector.Bind(&previous, &next, &label);
    selector.SetOptions(std::move(options));
    return selector;
}

Dropdown& AddDropdown(Node& parent, std::string name, std::vector<std::string> options) {
    Image& box = AddImage(parent, std::move(name), {0.22f, 0.23f, 0.3f, 1});
    box.GetRect().SetSizeDelta({420, 72});
    Node& node = box.GetNode();
    Text& caption = AddText(node, "Label", "", 32);
    caption.GetRect().Stretch(20, 0, 60, 0);
    caption.SetAlignment(TextAnchor::MiddleLeft);
    Text& arrow = AddText(node, "Arrow", "v", 32);
    arrow.GetRect().Place({1, 0.5f}, {-10, 0}, {40, 60});
    Dropdown& dropdown = node.AddComponent<Dropdown>();
    dropdown.SetTargetGraphic(&box);
    dropdown.SetCaptionText(&caption);
    dropdown.SetOptions(std::move(options));
    return dropdown;
}

InputField& AddInputField(Node& parent, std::string name, std::string placeholder) {
    Image& box = AddImage(parent, std::move(name), {0.92f, 0.92f, 0.95f, 1});
    box.GetRect().SetSizeDelta({480, 72});
    Node& node = box.GetNode();
    Text& text = AddText(node, "Text", "", 32);
    text.GetRect().Stretch(16, 4, 16, 4);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    text.SetColor({0.1f, 0.1f, 0.12f, 1});
    Text& hint = AddText(node, "Placeholder", std::move(placeholder), 32);
    hint.GetRect().Stretch(16, 4, 16, 4);
    hint.SetAlignment(TextAnchor::MiddleLeft);
    hint.SetColor({0.45f, 0.45f, 0.5f, 1});
    Image& caret = AddImage(text.GetNode(), "Caret", {0.1f, 0.1f, 0.12f, 1});
    caret.GetRect().SetSizeDelta({3, 40});
    caret.SetRaycastTarget(false);
    InputField& field = node.AddComponent<InputField>();
    field.SetTargetGraphic(&box);
    field.SetTextComponent(&text);
    field.SetPlaceholder(&hint);
    field.SetCaret(&caret);
    return field;
}

CanvasGroup& AddGroup(Node& parent, std::string name) {
    RectTransform& rect = CreateUiNode(parent, std::move(name));
    rect.Stretch();
    return rect.GetNode().AddComponent<CanvasGroup>();
}

Text* LabelOf(const Component& widget) {
    Node* label = widget.GetNode().Find("Label");
    return label ? label->GetComponent<Text>() : nullptr;
}

Text& HudText(Node& parent, std::string name, std::string text, float fontSize, Vector2 anchor, Vector2 position,
              Vector2 size, TextAnchor alignment) {
    Text& label = AddText(parent, std::move(name), std::move(text), fontSize);
    Place(label, anchor, position, size);
    label.SetAlignment(alignment);
    label.SetWrap(false);
    return label;
}

}  // namespace TOVAMI::Engine::UI::Build
