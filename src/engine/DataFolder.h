#pragma once
// Where the game keeps its files: the data folder (profile store, test-play packages) and the
// state folder (logs). Both follow the XDG base-directory rules; the data folder can be moved
// with the program's --data-dir option or the TOVAMI_DATA_DIR environment variable.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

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

    // The first of `relatives` found in the program's folder or the nearest folder above it (a
    // build tree's "content", an install's "share/tovami/content" beside its "bin"); empty when
    // none is. `isWanted` says whether a candidate path will do.
    static std::filesystem::path FindAboveProgram(const std::filesystem::path& executable,
                                                  std::initializer_list<std::string_view> relatives,
                                                  const std::function<bool(const std::filesystem::path&)>& isWanted);
};

// Another process holds the data folder's lock.
class DataFolderInUse : public std::runtime_error {
public:
    DataFolderInUse(const std::string& message, pid_t holder) : std::runtime_error(message), Holder(holder) {}
    pid_t Holder;  // 0 when it could not be told
};

// One program per data folder: two would each write the profile over the other's changes. The
// lock is a POSIX record lock on "<folder>/tovami.lock", which also holds the holder's process id
// for people to read; the system drops it when the process ends, however it ends. One per process
// and folder (a process's record locks are its own, whichever object took them).
class DataFolderLock {
public:
    static constexpr std::string_view FileName = "tovami.lock";

    // Takes the lock on `folder` (which must exist). While another process holds it, waits up to
    // `wait` (zero: not at all), calling `onWait` once with a description of the holder such as
    // "process 1234 (tovami)"; then throws DataFolderInUse, whose message names the folder and
    // the holder. Throws std::system_error when the lock file cannot be opened.
    DataFolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                   const std::function<void(const std::string& holder)>& onWait = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace TOVAMI::Engine
