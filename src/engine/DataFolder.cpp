/*
 * Finds the program's data and state folders and keeps a data folder to one process at a time. The
 * data folder comes from the override, then the environment, then the XDG location; the state
 * folder uses the XDG rule alone. Resolving only computes a path, while Path and StatePath also
 * create it. DataFolderLock retries a file lock until it succeeds or the wait runs out, and holds
 * it until destroyed.
 */
#include "engine/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace TOVAMI::Engine {

namespace fs = std::filesystem;

namespace {

std::mutex overrideMutex;
fs::path overrideFolder;  // guarded by overrideMutex

// A set, non-empty environment value, or nothing.
const char* EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

fs::path HomeFolder() {
    if (const char* home = EnvValue("HOME")) return home;
    // HOME may be unset, for example under a service manager, so the user database is asked next.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir)
        return entry->pw_dir;
    throw std::runtime_error("no home folder: HOME is unset and the user has no password entry");
}

// $XDG_<name> when it is an absolute path, else ~/<fallback>; "tovami" below either.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* value = EnvValue(variable)) {
        const fs::path base(value);
        // A relative value is ignored and the fallback below the home folder applies.
        if (base.is_absolute()) return base / "tovami";
    }
    return HomeFolder() / fallback / "tovami";
}

fs::path Created(fs::path folder) {
    fs::create_directories(folder);
    return folder;
}

}  // namespace

void DataFolder::SetOverride(const fs::path& folder) {
    const std::lock_guard lock(overrideMutex);
    overrideFolder = folder;
}

fs::path DataFolder::Resolve() {
    {
        const std::lock_guard lock(overrideMutex);
        // An empty override counts as none, so setting an empty path clears it.
        if (!overrideFolder.empty()) return overrideFolder;
    }
    // Used as given: unlike the XDG folders, it gets no "tovami" appended.
    if (const char* value = EnvValue("TOVAMI_DATA_DIR")) return value;
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path DataFolder::ResolveState() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

fs::path DataFolder::Path() { return Created(Resolve()); }

fs::path DataFolder::StatePath() { return Created(ResolveState()); }

fs::path DataFolder::FindAboveProgram(const fs::path& executable, std::initializer_list<std::string_view> relatives,
                                      const std::function<bool(const fs::path&)>& isWanted) {
    // Nearest folder first: for /opt/app/bin/game the search visits /opt/app/bin, /opt/app, /opt
    // and /. A relative path ends when its parent becomes empty.
    for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        for (const std::string_view relative : relatives)
            if (const fs::path candidate = folder / relative; isWanted(candidate)) return candidate;
        // The parent of the root is the root itself, so without this stop the loop would never
        // end.
        if (folder == folder.root_path()) break;
    }
    return {};
}

// --- the lock ------------------------------------------------------------------------------------

namespace {

flock WholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 reaches to the end of the file however it grows, so even an empty file can be
    // locked.
    lock.l_len = 0;
    return lock;
}

// The program name of a process, from /proc; empty when it cannot be read.
std::string ProcessName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string Describe(pid_t pid) {
    if (pid <= 0) return "another process";
    const std::string name = ProcessName(pid);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The holder of the lock on the open lock file: the system's answer, else the id written in the
// file (the system cannot name a holder in another PID namespace).
pid_t Holder(int fd) {
    flock probe = WholeFile(F_WRLCK);
    // F_GETLK overwrites the probe with a conflicting lock, or sets F_UNLCK when there is none, as
    // when the holder has just let go.
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) return probe.l_pid;
    char buffer[32] = {};
    // One byte is held back so that the zeroed buffer stays terminated for atol. An empty file
    // gives 0, which Describe turns into "another process".
    const ssize_t count = ::pread(fd, buffer, sizeof buffer - 1, 0);
    return count > 0 ? static_cast<pid_t>(std::atol(buffer)) : 0;
}

int OpenLockFile(const fs::path& file) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; mode 0600 limits a newly
    // created file to its owner.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        const std::string hint =
            error == EACCES ? " (do the data folder's files belong to another user, after a run with sudo?)" : "";
        throw std::system_error(error, std::generic_category(), "cannot open the lock file " + file.string() + hint);
    }
    return fd;
}

}  // namespace

DataFolderLock::DataFolderLock(const fs::path& folder, std::chrono::milliseconds wait,
                               const std::function<void(const std::string&)>& onWait) {
    const fs::path file = folder / FileName;
    fd_ = OpenLockFile(file);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        flock lock = WholeFile(F_WRLCK);
        // F_SETLK returns at once instead of blocking, which lets the loop watch the deadline and
        // report the holder. The lock belongs to the process, and closing any of its descriptors
        // for this file releases it.
        if (::fcntl(fd_, F_SETLK, &lock) == 0) break;
        // Saved first, since later calls may overwrite errno.
        const int error = errno;
        // Either code means that another process holds the lock; any other failure will not pass
        // by waiting.
        if (error != EACCES && error != EAGAIN) {
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
        }
        const pid_t holder = Holder(fd_);
        // Checked after the attempt, so a wait of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            throw DataFolderInUse("the data folder " + folder.string() + " is in use by " + Describe(holder) +
                                      "; close that program first, or give this one a folder of its own with "
                                      "--data-dir",
                                  holder);
        }
        // onWait is called at most once, on the first failed attempt that still has time left.
        if (!told && onWait) onWait(Describe(holder));
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // For people looking at the folder; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave old digits behind: "678" written over "12345"
    // would be followed by a stray "5".
    const bool noted =
        ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    static_cast<void>(noted);  // the lock holds without the note
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace TOVAMI::Engine
