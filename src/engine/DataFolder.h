#pragma once
// Where the game keeps its files: the data folder (profile store, test-play packages) and the
// state folder (logs). Both follow the XDG base-directory rules; the data folder can be moved
// with the program's --data-dir option or the TOVAMI_DATA_DIR environment variable.

#include <filesystem>

namespace TOVAMI::Engine {

class DataFolder {
public:
    // The data folder, created when missing. In order: the override set by SetOverride, then
    // $TOVAMI_DATA_DIR, then $XDG_DATA_HOME/tovami, then ~/.local/share/tovami. Relative
    // XDG values are ignored, as the XDG rules require. Throws std::filesystem::filesystem_error
    // when the folder cannot be created.
    static std::filesystem::path Path();

    // The state folder for logs, created when missing: $XDG_STATE_HOME/tovami, else
    // ~/.local/state/tovami. Not moved by the data-folder override.
    static std::filesystem::path StatePath();

    // Called once by the program for --data-dir (and by tests, to point at a temporary folder).
    // An empty path clears the override.
    static void SetOverride(const std::filesystem::path& folder);
    static void ClearOverride() { SetOverride({}); }

    // The folder Path() would use, without creating it.
    static std::filesystem::path Resolve();
    static std::filesystem::path ResolveState();
};

}  // namespace TOVAMI::Engine
