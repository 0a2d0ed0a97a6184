/*
 * Builds tweens from pairs of getter and setter: the tween manager reads the current value through
 * the first and writes each step through the second. Properties with a matching accessor pair pass
 * member functions along with their object, while outlines, material properties and volume need
 * lambdas over a raw pointer, and so have their target or id set by hand. A table built at compile
 * time turns the game's easing curves into functions the engine can call.
 */
#include "common/TweenHelper.h"

#include <array>
#include <cmath>
#include <utility>

#include "common/UIUtility.h"
#include "engine/Application.h"

namespace TOVAMI::Utils {

namespace {
using Ease = EaseUtility::Ease;

// The curve number is a template argument, so each instantiation is a plain function of t with
// nothing to capture, and its address can go into the table.
template <int Index>
float Curve(float t) {
    return EaseUtility::Evaluate(static_cast<Ease>(Index), t, 1.0f);
}

// Expands the sequence 0, 1, 2 … into one Curve address per number, so the position in the table
// equals the numeric value of the Ease.
template <int... Index>
constexpr std::array<Engine::EaseFunction, sizeof...(Index)> MakeTable(std::integer_sequence<int, Index...>) {
    return {&Curve<Index>...};
}

// The size follows from InOutBounce, which must stay the last enumerator: a curve added after it
// would lie outside the table, and ToEase would answer with entry 0.
constexpr int CurveCount = static_cast<int>(Ease::InOutBounce) + 1;
constexpr auto Curves = MakeTable(std::make_integer_sequence<int, CurveCount>());
}  // namespace

// The range is tested on the signed index before the cast, so a value such as -1 falls back to
// entry 0 instead of becoming a huge index.
Engine::EaseFunction TweenHelper::ToEase(EaseUtility::Ease ease) {
    const int index = static_cast<int>(ease);
    return index >= 0 && index < CurveCount ? Curves[static_cast<std::size_t>(index)] : Curves[0];
}

namespace {
Engine::TweenManager& Tweens(const Engine::Component& component) { return component.App().GetTweens(); }
}  // namespace

Engine::Tween TweenHelper::DoColor(Engine::UI::Graphic& graphic, const Engine::Color& color, float duration) {
    return Tweens(graphic).To(graphic, &Engine::UI::Graphic::GetColor, &Engine::UI::Graphic::SetColor, color, duration);
}

Engine::Tween TweenHelper::DoColor(Shadow shadow, const Engine::Color& color, float duration) {
    // The lambdas capture this pointer by value, because the shadow parameter is gone by the time
    // the tween runs.
    Engine::UI::Text* text = &shadow.Target;
    return Tweens(*text)
        .To([text] { return text->OutlineColor(); },
            [text](const Engine::Color& c) { text->SetOutline(text->OutlineWidth(), c); }, color, duration)
        .SetTarget(*text);
}

Engine::Tween TweenHelper::DoFade(Engine::UI::Graphic& graphic, float alpha, float duration) {
    return Tweens(graphic).To(graphic, &Engine::UI::Graphic::Alpha, &Engine::UI::Graphic::SetAlpha, alpha, duration);
}

Engine::Tween TweenHelper::DoFade(Engine::UI::CanvasGroup& group, float alpha, float duration) {
    return Tweens(group).To(group, &Engine::UI::CanvasGroup::Alpha, &Engine::UI::CanvasGroup::SetAlpha, alpha, duration);
}

Engine::Tween TweenHelper::DoAnchorPos(Engine::UI::RectTransform& rect, const Engine::Vector2& position, float duration) {
    return Tweens(rect).To(rect, &Engine::UI::RectTransform::AnchoredPosition,
                           &Engine::UI::RectTransform::SetAnchoredPosition, position, duration);
}

Engine::Tween TweenHelper::DoFill(Engine::UI::Image& image, float fill, float duration) {
    return Tweens(image).To(image, &Engine::UI::Image::FillAmount, &Engine::UI::Image::SetFillAmount, fill, duration);
}

Engine::Tween TweenHelper::DoSize(Engine::UI::RectTransform& rect, const Engine::Vector2& size, float duration) {
    return Tweens(rect).To(rect, &Engine::UI::RectTransform::Size, &Engine::UI::RectTransform::SetSize, size, duration);
}

namespace {
// The value the image's material holds for `propertyId`.
float MaterialFloat(const Engine::UI::Image& image, int propertyId) {
    // Zero stands in both for a missing material and for a property the material holds no value
    // for, so a tween has a start value in either case.
    const auto& material = image.GetMaterial();
    return material ? material->Properties.GetFloat(propertyId).value_or(0.0f) : 0.0f;
}
// A value set in the property block wins. Only the Color property then falls back to the
// material's BaseColor; other properties start from Color(0).
Engine::Color MaterialColor(const Engine::UI::Image& image, int propertyId) {
    const auto& material = image.GetMaterial();
    if (!material) return Engine::Color(0);
    if (auto value = material->Properties.GetColor(propertyId)) return *value;
    return propertyId == Engine::ShaderProperty::Color ? material->BaseColor : Engine::Color(0);
}
}  // namespace

// The tween itself runs on floats, and each step is rounded before it is written, so the material
// only receives whole numbers. Under the default rounding mode 1.5 becomes 2 and 2.5 also becomes
// 2.
Engine::Tween TweenHelper::DoMaterialInteger(Engine::UI::Image& graphic, int propertyId, std::int32_t value,
                                             float duration) {
    Engine::UI::Image* image = &graphic;
    return Tweens(graphic)
        .To([image, propertyId] { return MaterialFloat(*image, propertyId); },
            [image, propertyId](float v) {
                UIUtility::SetMaterialInteger(*image, propertyId, static_cast<std::int32_t>(std::nearbyint(v)));
            },
            static_cast<float>(value), duration)
        .SetTarget(graphic);
}

Engine::Tween TweenHelper::DoMaterialFloat(Engine::UI::Image& graphic, int propertyId, float value, float duration) {
    Engine::UI::Image* image = &graphic;
    // This form of To knows only the two lambdas, so SetTarget is what ties the tween to the image
    // whose pointer they hold.
    return Tweens(graphic)
        .To([image, propertyId] { return MaterialFloat(*image, propertyId); },
            [image, propertyId](float v) { UIUtility::SetMaterialFloat(*image, propertyId, v); }, value, duration)
        .SetTarget(graphic);
}

Engine::Tween TweenHelper::DoMaterialColor(Engine::UI::Image& graphic, int propertyId, const Engine::Color& value,
                                           float duration) {
    Engine::UI::Image* image = &graphic;
    return Tweens(graphic)
        .To([image, propertyId] { return MaterialColor(*image, propertyId); },
            [image, propertyId](const Engine::Color& c) { UIUtility::SetMaterialColor(*image, propertyId, c); }, value,
            duration)
        .SetTarget(graphic);
}

// The manager comes from the current application, and the tween gets an id but no target here. The
// lambdas keep a raw pointer, so the source must outlive the tween; kill it by its id before
// destroying the source.
Engine::Tween TweenHelper::DoVolume(Engine::Audio::AudioSource& source, float volume, float duration) {
    Engine::Audio::AudioSource* s = &source;
    return Engine::Application::Current()
        .GetTweens()
        .To([s] { return s->Volume(); }, [s](float v) { s->SetVolume(v); }, volume, duration)
        .SetId(s);
}

Engine::Tween TweenHelper::DoLocalMove(Engine::Node& node, const Engine::Vector3& position, float duration) {
    return node.App().GetTweens().To(node, &Engine::Node::LocalPosition, &Engine::Node::SetLocalPosition, position,
                                     duration);
}

// The overload taking one float ends up here with the same value on all three axes.
Engine::Tween TweenHelper::DoScale(Engine::Node& node, const Engine::Vector3& scale, float duration) {
    return node.App().GetTweens().To(node, &Engine::Node::LocalScale, &Engine::Node::SetLocalScale, scale, duration);
}

}  // namespace TOVAMI::Utils
