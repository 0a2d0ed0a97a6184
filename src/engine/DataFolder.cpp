#include "engine/DataFolder.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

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
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir)
        return entry->pw_dir;
    throw std::runtime_error("no home folder: HOME is unset and the user has no password entry");
}

// $XDG_<name> when it is an absolute path, else ~/<fallback>; "tovami" below either.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* value = EnvValue(variable)) {
        const fs::path base(value);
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
        if (!overrideFolder.empty()) return overrideFolder;
    }
    if (const char* value = EnvValue("TOVAMI_DATA_DIR")) return value;
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path DataFolder::ResolveState() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

fs::path DataFolder::Path() { return Created(Resolve()); }

fs::path DataFolder::StatePath() { return Created(ResolveState()); }

}  // namespace TOVAMI::Engine
