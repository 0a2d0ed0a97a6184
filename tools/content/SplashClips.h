#pragma once
// The splash clips: the logo animation and the health advisory in each language, drawn frame by
// frame here and written with the engine's FFmpeg writer (VP9 and Opus in WebM where this FFmpeg
// build has them), sound included.

#include <filesystem>

namespace ContentBuilder {

// Reads the clips' texts from `source` (Sources/Splash.json) and writes the clips into `folder`
// (the content's Video/). Finished clips are kept in `cache` under a key of their recipe.
void WriteSplashClips(const std::filesystem::path& source, const std::filesystem::path& folder, const std::filesystem::path& cache);

}  // namespace ContentBuilder
