#pragma once
// The two ways the program runs. Each returns the process exit code.

#include <filesystem>

#include "app/CommandLine.h"

namespace TOVAMI::App {

// The content folder: --content-dir, else $TOVAMI_CONTENT_DIR, else the nearest "content" (a build
// tree) or "share/tovami/content" (an install, beside its "bin") at or above the program's folder,
// else "content" in the working folder.
std::filesystem::path ResolveContentDirectory(const ProgramOptions& options, const std::filesystem::path& executable);

// A virtual-clock run that logs to standard output; the same options and script give the same
// output byte for byte.
int RunHeadless(const ProgramOptions& options, const std::filesystem::path& contentDirectory);

// A run in a window on the desktop backend.
int RunDesktop(const ProgramOptions& options, const std::filesystem::path& contentDirectory);

}  // namespace TOVAMI::App
