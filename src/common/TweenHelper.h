#pragma once
// Tween shortcuts: each animates one property from its current value to a target over `duration`
// seconds with the engine's defaults (callers add ease, delay and completion), and the bridge
// from the game's easing curves to the engine's tweens.

#include <cstdint>

#include "chart/EaseUtility.h"
#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Utils {

class TweenHelper {
public:
    // The engine ease that follows `ease` (an unknown value is linear, as in EaseUtility).
    static Engine::EaseFunction ToEase(EaseUtility::Ease ease);
    static Engine::Tween& SetEase(Engine::Tween& tween, EaseUtility::Ease ease) { return tween.SetEase(ToEase(ease)); }

    // A text's shadow: the engine draws a text's shadow as the outline around its glyphs.
    struct Shadow {
        Engine::UI::Text& Target;
    };

    // Widgets (each is the tween's target: the tween dies with it).
    static Engine::Tween DoColor(Engine::UI::Graphic& graphic, const Engine::Color& color, float duration);
    // The shadow's colour (the outline width stays): DoColor(TweenHelper::Shadow{text}, …).
    static Engine::Tween DoColor(Shadow shadow, const Engine::Color& color, float duration);
    static Engine::Tween DoFade(Engine::UI::Graphic& graphic, float alpha, float duration);
    static Engine::Tween DoFade(Engine::UI::CanvasGroup& group, float alpha, float duration);
    static Engine::Tween DoAnchorPos(Engine::UI::RectTransform& rect, const Engine::Vector2& position, float duration);
    static Engine::Tween DoFill(Engine::UI::Image& image, float fill, float duration);
    static Engine::Tween DoSize(Engine::UI::RectTransform& rect, const Engine::Vector2& size, float duration);
    // A property of the image's own material copy (UIUtility::SetMaterial…), from the value the
    // material holds when the tween starts (0, or BaseColor for "_Color", when it holds none). A
    // material without the property is left alone. Integers are rounded, halves to even.
    static Engine::Tween DoMaterialInteger(Engine::UI::Image& graphic, int propertyId, std::int32_t value,
                                           float duration);
    static Engine::Tween DoMaterialFloat(Engine::UI::Image& graphic, int propertyId, float value, float duration);
    static Engine::Tween DoMaterialColor(Engine::UI::Image& graphic, int propertyId, const Engine::Color& value,
                                         float duration);

    // An audio source's volume. The tween's id is the source (kill it by that).
    static Engine::Tween DoVolume(Engine::Audio::AudioSource& source, float volume, float duration);
    // A node's local position and local scale; the node is the tween's target.
    static Engine::Tween DoLocalMove(Engine::Node& node, const Engine::Vector3& position, float duration);
    static Engine::Tween DoScale(Engine::Node& node, const Engine::Vector3& scale, float duration);
    static Engine::Tween DoScale(Engine::Node& node, float scale, float duration) {
        return DoScale(node, Engine::Vector3(scale), duration);
    }
};

}  // namespace TOVAMI::Utils
