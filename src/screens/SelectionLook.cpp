/*
 * Supplies the styling and small widgets that the chapter and level cards share, together with a
 * panel's header row. The Add functions create nodes under a given parent and return the parts a
 * caller has to fill or switch later. ShowDifficultyBadge and ComboLabel turn game values into
 * colours and letters. Result badges are all created at once and hidden, so that showing a result
 * only means switching nodes on and off.
 */
#include "screens/SelectionLook.h"

#include <array>
#include <cctype>

#include "common/GameTheme.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"
#include "profile/LevelDataHelper.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using Gameplay::ScoreRecord;

namespace {

// One result level's badge: its letters, the tint of the badge picture and the colour of the
// letters.
struct ResultLook {
    const char* Letters;
    Engine::Color Colour;
    Engine::Color Ink;  // the letters
};
constexpr Engine::Color Light{1, 1, 1, 1};
// For the bright badges, S and TV, where white letters would hardly stand out.
constexpr Engine::Color Dark{0.05f, 0.06f, 0.12f, 1};
// By ScoreRecord::ResultLevel: False, C, B, A, S, Ex, Exp, Tv. Warmer and brighter towards the top;
// the top one is near white.
constexpr std::array<ResultLook, 8> ResultLooks{{
    {"F", {0.42f, 0.44f, 0.52f, 1}, Light},
    {"C", {0.55f, 0.62f, 0.76f, 1}, Light},
    {"B", {0.26f, 0.5f, 0.92f, 1}, Light},
    {"A", {0.25f, 0.78f, 0.48f, 1}, Light},
    {"S", {1.0f, 0.78f, 0.3f, 1}, Dark},
    {"EX", {1.0f, 0.42f, 0.72f, 1}, Light},
    {"EX+", {0.72f, 0.42f, 1.0f, 1}, Light},
    {"TV", {0.94f, 0.97f, 1.0f, 1}, Dark},
}};

// An icon button of the header: glass with a picture in the middle.
Button& IconButton(Engine::Node& parent, std::string name, const std::shared_ptr<const Engine::Texture>& icon,
                   std::string fallback) {
    // The fallback text is used only when the icon is missing, so the button shows either the
    // picture or the letter and never both.
    Button& button = Build::AddButton(parent, std::move(name), icon ? std::string() : std::move(fallback),
                                      Build::ButtonStyle::Secondary);
    // Gives the button its size; AddPanelHeader places it again at its final position.
    Build::Place(button, Anchor::TopLeft, {0, 0}, {112, 84});
    Image& mark = Build::AddImage(button.GetNode(), "Icon", Theme::Current().Colors.TextPrimary);
    mark.SetTexture(icon);
    if (!icon) mark.SetAlpha(0);
    mark.SetRaycastTarget(false);
    Build::Place(mark, Anchor::Center, {0, 0}, {48, 48});
    button.AddStateGraphic(&mark, Theme::Current().ContentStates);
    return button;
}

}  // namespace

ButtonLook CardLook() {
    const ThemeColors& c = Theme::Current().Colors;
    return {WithAlpha(c.PanelFill, 0.86f), WithAlpha(c.PanelRim, 0.5f), c.TextPrimary};
}

// The result can be null; IconButton, for one, tests it and falls back to a letter.
std::shared_ptr<const Engine::Texture> LoadPicture(std::string_view path) {
    return Engine::Resources::Load<Engine::Texture>(path);
}

void ShowDifficultyBadge(Image& pill, Text& label, Data::LevelHarder harder) {
    const auto index = static_cast<std::size_t>(Data::LevelDataHelper::Index(harder));
    // Clamped to the last palette entry, so a larger index cannot read past the array.
    const Engine::Color colour = Palette::Difficulty[std::min(index, Palette::Difficulty.size() - 1)];
    // Index 4 is drawn the other way round: a nearly black red pill with letters in the difficulty
    // colour, where the others have a coloured pill with white letters.
    const bool error = index == 4;
    pill.SetColor(error ? Engine::Color{0.16f, 0.03f, 0.05f, 1} : WithAlpha(colour, 0.92f));
    label.SetColor(error ? colour : Colors::White);
    std::string text(Data::LevelDataHelper::Abbr(harder));
    // toupper is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    label.SetText(text);
}

// Gives the badge its pill shape and an empty text filling it; ShowDifficultyBadge sets the
// colours and letters later. The font size is a default that a caller may change, as the chapter
// card does with 16 for its smaller badge.
Text& AddBadgeText(Engine::Node& badge) {
    if (auto* image = badge.GetComponent<Image>()) Build::SetArt(*image, Theme::Current().Art.Pill);
    Text& text = Build::AddText(badge, "Abbreviation", "", TextRole::Heading);
    text.SetFontSize(22);
    text.SetLetterSpacing(2);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetWrap(false);
    text.GetRect().Stretch();
    return text;
}

// An empty string means there is nothing to show, and SelectLevelCard::SetHarder hides the tag for
// it. The return after the switch covers values outside the listed states.
std::string ComboLabel(ScoreRecord::ComboState state) {
    switch (state) {
        case ScoreRecord::ComboState::AllPrecise:
            return "AP";
        case ScoreRecord::ComboState::FullCombo:
            return "FC";
        case ScoreRecord::ComboState::AllClear:
            return "CL";
        case ScoreRecord::ComboState::Failed:
            return {};
    }
    return {};
}

// Stacks one badge per entry of ResultLooks at the same position. The returned order is the order
// of that table, and callers index it by result level, so table and enum must stay in step.
std::vector<Image*> AddResultBadges(Engine::Node& parent, const std::shared_ptr<const Engine::Texture>& badge,
                                    Engine::Vector2 position, float size) {
    std::vector<Image*> badges;
    for (const ResultLook& look : ResultLooks) {
        Image& image = Build::AddImage(parent, std::string("Result_") + look.Letters, look.Colour);
        image.SetTexture(badge);
        image.SetRaycastTarget(false);
        Build::Place(image, Anchor::TopRight, position, {size, size});
        Text& letters = Build::AddText(image.GetNode(), "Letters", look.Letters, TextRole::Heading);
        // Three letters need a smaller font to fit: at size 64, "EX+" gets 64 * 0.26 = 16.64 and
        // "S" gets 64 * 0.36 = 23.04.
        letters.SetFontSize(size * (std::string_view(look.Letters).size() > 2 ? 0.26f : 0.36f));
        letters.SetLetterSpacing(0);
        letters.SetColor(look.Ink);
        letters.SetAlignment(TextAnchor::MiddleCenter);
        letters.SetWrap(false);
        letters.GetRect().Stretch();
        image.GetNode().SetActive(false);
        badges.push_back(&image);
    }
    return badges;
}

// Returns the text, not the pill around it. A caller that wants to hide the tag has to go through
// the text node's parent.
Text& AddComboTag(Engine::Node& parent, Engine::Vector2 position) {
    const Theme& theme = Theme::Current();
    Image& tag = Build::AddImage(parent, "Combo", WithAlpha(theme.Colors.Background, 0.78f));
    Build::SetArt(tag, theme.Art.Pill);
    tag.SetRaycastTarget(false);
    Build::Place(tag, Anchor::BottomLeft, position, {64, 30});
    Text& text = Build::AddText(tag.GetNode(), "Label", "", TextRole::Heading);
    text.SetFontSize(18);
    text.SetLetterSpacing(2);
    text.SetColor(theme.Colors.AccentWarm);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetWrap(false);
    text.GetRect().Stretch();
    return text;
}

// Lays out the row from the left: back covers 56 to 168, home 184 to 296, and the title starts at
// 336. No click listeners are added here, so the caller has to attach them to the returned
// buttons.
PanelHeader AddPanelHeader(Engine::Node& panel, std::string title) {
    Button& back = IconButton(panel, "Back", LoadPicture("Textures/Gameplay/IconBack"), "<");
    Build::Place(back, Anchor::TopLeft, {56, -40}, {112, 84});
    Button& home =
        IconButton(panel, "Home", LoadPicture(SelectionPictures::PathOf(SelectionPictures::Home)), "H");
    Build::Place(home, Anchor::TopLeft, {184, -40}, {112, 84});
    Text& text = Build::AddText(panel, "Title", std::move(title), TextRole::Title);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    text.SetShrinkToFit(true, 24);
    Build::Place(text, Anchor::TopLeft, {336, -40}, {900, 84});
    return {back, home, text};
}

}  // namespace TOVAMI::GameUI::Central
