#pragma once
// Text, layout and widget helpers shared by the screens.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace TOVAMI::Engine::UI {
class Image;
class Text;
}  // namespace TOVAMI::Engine::UI

namespace TOVAMI::Utils {

class UIUtility {
public:
    // A CJK unified ideograph of the basic block, U+4E00 … U+9FA5.
    static bool IsChinese(char32_t c) { return c >= 0x4E00 && c <= 0x9FA5; }
    static bool HasChinese(std::string_view s);  // any character (UTF-8) passes IsChinese
    static bool AllChinese(std::string_view s);  // every character passes (true for "")

    // Not empty and not only white space.
    static bool IsValid(std::string_view s);
    static bool IsInvalid(std::string_view s) { return !IsValid(s); }

    // True when `s` contains every one of `subs`.
    static bool Contains(std::string_view s, std::initializer_list<std::string_view> subs);

    // Positions of `length` items spaced by `offset`; item `index` moves by offsetAdded × pivot and
    // every later item by offsetAdded. Bad parameters log "UIUtility.GroupPosWithPivot() : Params Error"
    // and give all zeros.
    static std::vector<float> GroupPosWithPivot(int index, int length, float offset, float offsetAdded,
                                                float pivot);
    static std::vector<float> GroupPosOnTop(int index, int length, float offset, float offsetAdded) {
        return GroupPosWithPivot(index, length, offset, offsetAdded, 0.0f);
    }
    static std::vector<float> GroupPosOnMid(int index, int length, float offset, float offsetAdded) {
        return GroupPosWithPivot(index, length, offset, offsetAdded, 0.5f);
    }
    static std::vector<float> GroupPosOnBottom(int index, int length, float offset, float offsetAdded) {
        return GroupPosWithPivot(index, length, offset, offsetAdded, 1.0f);
    }

    // As pivot 0.5, except that the first item never moves.
    static std::vector<float> GetPositionsByGroup(int index, int length, float offset, float offsetAdd);

    // The width of `message` on one line in the text widget's font, size (the size it shrinks to
    // when it shrinks to fit) and letter spacing: the sum of the characters' advances, canvas
    // units (reference pixels).
    static float CalculateLengthOfText(const Engine::UI::Text& text, std::string_view message);
    // The same for the widget's own text.
    static float CalculateLength(const Engine::UI::Text& text);
    static float GetLength(const Engine::UI::Text& text) { return CalculateLength(text); }

    // Give the image its own copy of its material (Image::OwnMaterial), then set the property
    // when the material has it (Material::HasProperty). True when it was set; false without a
    // material or when the material does not take the property. Integers are stored as floats.
    static bool SetMaterialInteger(Engine::UI::Image& graphic, int propertyId, std::int32_t value);
    static bool SetMaterialFloat(Engine::UI::Image& graphic, int propertyId, float value);
    static bool SetMaterialColor(Engine::UI::Image& graphic, int propertyId, const Engine::Color& value);
};

}  // namespace TOVAMI::Utils
