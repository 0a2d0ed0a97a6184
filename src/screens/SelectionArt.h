#pragma once
// The pictures of the chapter and level selection that the content builder draws
// (Textures/Selection/): white shapes tinted by the screens, at twice the canvas resolution.

#include <string>
#include <string_view>

#include "common/GameTheme.h"

namespace TOVAMI::GameUI::Central::SelectionPictures {

inline constexpr std::string_view Folder = "Textures/Selection/";

inline constexpr UiPicture Lock{"Lock", 128, 128, 0};                // a padlock
inline constexpr UiPicture ResultBadge{"ResultBadge", 128, 128, 0};  // a rounded diamond with an inner rim
inline constexpr UiPicture Seal{"Seal", 96, 96, 0};                  // a star seal: the official mark
inline constexpr UiPicture CardFrame{"CardFrame", 160, 160, 56};     // a bright rim with a soft outer glow
inline constexpr UiPicture Home{"Home", 96, 96, 0};                  // a house: the home button's icon

// The resource path of a picture, and the picture as the kit's art (nine parts where it has a
// border, at the pictures' scale).
inline std::string PathOf(const UiPicture& picture) {
    return std::string(Folder) + std::string(picture.Name);
}
inline Engine::UI::SliceArt ArtOf(const UiPicture& picture) {
    return {PathOf(picture), Engine::Vector4(picture.Border), UiPicture::Scale};
}

}  // namespace TOVAMI::GameUI::Central::SelectionPictures
