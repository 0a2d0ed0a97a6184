/*
 * Groups helpers for text checks, for spacing items in a row, for measuring text and for writing
 * material properties. The text checks decode one code point at a time and stop at the first that
 * settles the answer. The material setters share one template that refuses properties the material
 * lacks.
 */
#include "common/UIUtility.h"

#include "common/Utf8.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Utils {

bool UIUtility::HasChinese(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size())
        if (IsChinese(NextCodePoint(s, pos))) return true;
    return false;
}

// True for an empty string, where HasChinese gives false.
bool UIUtility::AllChinese(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size())
        if (!IsChinese(NextCodePoint(s, pos))) return false;
    return true;
}

// Needs at least one character that is not white space, so an empty string is not valid.
bool UIUtility::IsValid(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size())
        if (!IsWhiteSpace(NextCodePoint(s, pos))) return true;
    return false;
}

// Every entry must occur, not just one; an empty list gives true.
bool UIUtility::Contains(std::string_view s, std::initializer_list<std::string_view> subs) {
    for (const auto sub : subs)
        if (s.find(sub) == std::string_view::npos) return false;
    return true;
}

// Items before index keep plain spacing, the item at index moves by the pivot's share of
// offsetAdded, and later ones by all of it. With index 1, length 3, offset 10, offsetAdded 4 and
// pivot 0.5 the result is 0, 12, 24.
std::vector<float> UIUtility::GroupPosWithPivot(int index, int length, float offset, float offsetAdded,
                                                float pivot) {
    if (length <= 0) return {};
    std::vector<float> positions(static_cast<std::size_t>(length), 0.0f);
    // Written as a negated range so that a NaN pivot is refused too. The caller still gets length
    // entries, all zero.
    if (!(pivot >= 0.0f && pivot <= 1.0f) || index < 0 || index >= length) {
        Engine::Log::Error("UIUtility.GroupPosWithPivot() : Params Error");
        return positions;
    }
    for (int i = 0; i < length; ++i) {
        float position = static_cast<float>(i) * offset;
        if (i == index) position += offsetAdded * pivot;
        if (i > index) position += offsetAdded;
        positions[static_cast<std::size_t>(i)] = position;
    }
    return positions;
}

std::vector<float> UIUtility::GetPositionsByGroup(int index, int length, float offset, float offsetAdd) {
    std::vector<float> positions = GroupPosWithPivot(index, length, offset, offsetAdd, 0.5f);
    // A selected first item stays at the origin instead of moving by half of offsetAdd; the items
    // after it keep the full shift.
    if (index == 0 && !positions.empty()) positions[0] = 0.0f;
    return positions;
}

float UIUtility::CalculateLengthOfText(const Engine::UI::Text& text, std::string_view message) {
    return text.MeasureWidth(message);
}

float UIUtility::CalculateLength(const Engine::UI::Text& text) { return text.MeasureWidth(text.GetText()); }

namespace {
template <class Set>
bool SetMaterialProperty(Engine::UI::Image& graphic, int propertyId, Set&& set) {
    // Changes go to the image's own material, so others sharing the original keep their values.
    Engine::Material* material = graphic.OwnMaterial();
    if (!material || !material->HasProperty(propertyId)) return false;
    set(material->Properties);
    return true;
}
}  // namespace

// Stored as a float, which holds whole numbers exactly up to 16777216.
bool UIUtility::SetMaterialInteger(Engine::UI::Image& graphic, int propertyId, std::int32_t value) {
    return SetMaterialFloat(graphic, propertyId, static_cast<float>(value));
}

bool UIUtility::SetMaterialFloat(Engine::UI::Image& graphic, int propertyId, float value) {
    return SetMaterialProperty(graphic, propertyId,
                               [&](Engine::MaterialPropertyBlock& block) { block.SetFloat(propertyId, value); });
}

bool UIUtility::SetMaterialColor(Engine::UI::Image& graphic, int propertyId, const Engine::Color& value) {
    return SetMaterialProperty(graphic, propertyId,
                               [&](Engine::MaterialPropertyBlock& block) { block.SetColor(propertyId, value); });
}

}  // namespace TOVAMI::Utils
