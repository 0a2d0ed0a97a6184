#pragma once
// The visual language the chapter and level panels share: card glass, difficulty badges, result
// badges and combo tags, the header with the back and home buttons, and pictures from the content.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ScoreRecord.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/ui/Theme.h"
#include "profile/LevelHarder.h"
#include "screens/SelectionArt.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine

namespace TOVAMI::GameUI::Central {

// How far the chosen card's frame glows out of its card, canvas units.
inline constexpr float CardFrameReach = 12;

inline Engine::Color WithAlpha(Engine::Color colour, float alpha) {
    colour.a = alpha;
    return colour;
}

// The glass of a card: denser than a list row, so pictures and texts on it read.
Engine::UI::ButtonLook CardLook();

// The picture at `path`, or null when it is missing.
std::shared_ptr<const Engine::Texture> LoadPicture(std::string_view path);

// A pill in the difficulty's colour with its abbreviation ("HC"); Error's is dark inside its
// colour, as everywhere in the game.
void ShowDifficultyBadge(Engine::UI::Image& pill, Engine::UI::Text& label, Data::LevelHarder harder);
// The abbreviation's text on a badge, stretched over it.
Engine::UI::Text& AddBadgeText(Engine::Node& badge);

// "AP", "FC", "CL" for a combo state of at least AllClear, else "".
std::string ComboLabel(Gameplay::ScoreRecord::ComboState state);
// One badge per result level (by its value), all hidden, its top right corner `position` from the
// top right of `parent`; each shows the level's letters in its colour.
std::vector<Engine::UI::Image*> AddResultBadges(Engine::Node& parent,
                                                const std::shared_ptr<const Engine::Texture>& badge,
                                                Engine::Vector2 position, float size);
// A small tag for the combo state, `position` from the bottom left of `parent`; show and hide the
// tag (the text's parent) with it.
Engine::UI::Text& AddComboTag(Engine::Node& parent, Engine::Vector2 position);

// The back and home buttons at the top left of a panel and its title beside them.
struct PanelHeader {
    Engine::UI::Button& backButton;
    Engine::UI::Button& homeButton;
    Engine::UI::Text& title;
};
PanelHeader AddPanelHeader(Engine::Node& panel, std::string title);

}  // namespace TOVAMI::GameUI::Central
