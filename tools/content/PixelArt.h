#pragma once
// Pictures of the loading screen in pixel art: four scenes for its background, the shade under its
// tips, and the animated characters that run along its foot (sprite sheets, frames side by side).
// Drawn on small grids with hard edges and enlarged by whole factors, so they stay crisp.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// Every loading picture, by its file name below Textures/Loading/ (without ".png").
std::vector<std::pair<std::string, Picture>> LoadingPictures();

// Writes LoadingPictures() into `folder` as PNG files (the scenes without alpha).
void WriteLoadingPictures(const std::filesystem::path& folder);

}  // namespace ContentBuilder
