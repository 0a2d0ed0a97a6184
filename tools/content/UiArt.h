#pragma once
// Pictures of the interface kit: glass, rims, shadows, focus rings, pills, knobs, chevrons and the
// screens' backdrop. White shapes with alpha, tinted by the theme; sizes and nine-part borders are
// the game theme's (common/GameTheme.h).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// Every interface picture, by its file name below Textures/UI/ (without ".png").
std::vector<std::pair<std::string, Picture>> UiPictures();

// Writes UiPictures() into `folder` as PNG files (the backdrop without alpha).
void WriteUiPictures(const std::filesystem::path& folder);

}  // namespace ContentBuilder
