#pragma once
// Pictures of the game scene's HUD and pause panel: difficulty badges, the pause button, the
// progress bar, the completion banner parts, rings, button frames and icons, and the figure on
// the pause panel. Mostly white shapes, tinted by the scene, so one picture serves every colour.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// Every HUD picture, by its file name below Textures/Gameplay/ (without ".png").
std::vector<std::pair<std::string, Picture>> HudPictures();

// Writes HudPictures() into `folder` as PNG files with alpha.
void WriteHudPictures(const std::filesystem::path& folder);

}  // namespace ContentBuilder
