#pragma once
// Icons of the central scene's Home panel: the mode buttons, the settings button and the two
// currencies. White shapes with soft edges, tinted by the panel.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// Every icon, by its file name below Textures/Home/ (without ".png").
std::vector<std::pair<std::string, Picture>> HomePictures();

// Writes HomePictures() into `folder` as PNG files with alpha.
void WriteHomePictures(const std::filesystem::path& folder);

}  // namespace ContentBuilder
