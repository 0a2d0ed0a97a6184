#include "common/TweenHelper.h"

#include <array>
#include <utility>

#include "engine/Application.h"

namespace TOVAMI::Utils {

namespace {
using Ease = EaseUtility::Ease;

template <int Index>
float Curve(float t) {
    return EaseUtility::Evaluate(static_cast<Ease>(Index), t, 1.0f);
}

template <int... Index>
constexpr std::array<Engine::EaseFunction, sizeof...(Index)> MakeTable(std::integer_sequence<int, Index...>) {
    return {&Curve<Index>...};
}

constexpr int CurveCount = static_cast<int>(Ease::InOutBounce) + 1;
constexpr auto Curves = MakeTable(std::make_integer_sequence<int, CurveCount>());
}  // namespace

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

Engine::Tween TweenHelper::DoScale(Engine::Node& node, const Engine::Vector3& scale, float duration) {
    return node.App().GetTweens().To(node, &Engine::Node::LocalScale, &Engine::Node::SetLocalScale, scale, duration);
}

}  // namespace TOVAMI::Utils
