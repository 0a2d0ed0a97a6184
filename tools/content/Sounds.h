#pragma once
// Short sounds of the game: hit sounds per note type and sound set, and the calibration clip.

#include <string>
#include <vector>

namespace ContentBuilder {

// Interleaved stereo at `rate`; `type` is "Click", "Drag" or "Flick"; `set` one of HitSoundSets.
std::vector<float> HitSound(const std::string& type, const std::string& set, int rate);
inline const std::vector<std::string> HitSoundSets{"Default", "Annular", "Crystal", "Wood"};

// 8.5 s: a woodblock beat at exactly 1, 3, 5 and 7 s over a quiet drone.
std::vector<float> CalibrationClip(int rate);

}  // namespace ContentBuilder
