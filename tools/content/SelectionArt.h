#pragma once
// Pictures of the chapter and level selection: the lock, the result badge, the official seal,
// the chosen card's frame and the home icon. White shapes with alpha, tinted by the screens; names
// and sizes are the screens' (screens/SelectionArt.h).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// Every selection picture, by its file name below Textures/Selection/ (without ".png").
std::vector<std::pair<std::string, Picture>> SelectionPictures();

// Writes SelectionPictures() into `folder` as PNG files with alpha.
void WriteSelectionPictures(const std::filesystem::path& folder);

}  // namespace ContentBuilder
