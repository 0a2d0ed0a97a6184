#pragma once
// Content of the settings screens: the gameplay page's preview loop and the screens' icons.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Png.h"

namespace ContentBuilder {

// A seamless loop of 4 bars at 140 BPM (48/7 s), interleaved stereo at `rate`: the bars start
// 6/7 s (two beats) into the clip, so that played from 6/7 s after the preview opens, every bar
// begins as a preview note reaches the line (every 12/7 s).
std::vector<float> SettingsPreviewLoop(int rate);

// The icons of the settings screens, by file name below Textures/Settings/ (white on alpha,
// tinted by the screen).
std::vector<std::pair<std::string, Picture>> SettingsIcons();

// Writes Sounds/Music/SettingsPreview.ogg and Textures/Settings/*.png below `out`.
void WriteSettingsContent(const std::filesystem::path& out, int rate);

}  // namespace ContentBuilder
