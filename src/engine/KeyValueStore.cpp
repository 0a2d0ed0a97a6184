#include "engine/KeyValueStore.h"

#include "engine/DataFolder.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TOVAMI::Engine {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
// Reads fractional numbers straight into float32 (strtof): going through double first rounds
// twice, and a few shortest float texts would then read back as a neighbouring float.
using StoreJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                       std::uint64_t, float>;

namespace {

constexpr std::string_view TypeNames[] = {"int", "float", "string"};

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// --- file form ---------------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
    } else if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        out += text;
        // Without a point "-0" would read back as the integer 0 and lose its sign.
        if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
    }
}

float FloatValue(const StoreJson& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (text == "Infinity") return std::numeric_limits<float>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
        throw std::runtime_error("float value is the text \"" + text + "\"");
    }
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) return value.get<float>();
    throw std::runtime_error("float value is not a number");
}

std::int32_t IntValue(const StoreJson& value) {
    // Integers only: the writer never puts a fraction or an exponent on an int entry.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    } else {
        throw std::runtime_error("int value is not an integer");
    }
    throw std::runtime_error("int value " + value.dump() + " is out of range");
}

KeyValueStore::Value EntryValue(const StoreJson& entry) {
    if (!entry.is_object()) throw std::runtime_error("entry is not an object");
    const auto type = entry.find("t");
    const auto value = entry.find("v");
    if (type == entry.end() || !type->is_string()) throw std::runtime_error("entry has no type");
    if (value == entry.end()) throw std::runtime_error("entry has no value");
    const auto& name = type->get_ref<const std::string&>();
    if (name == TypeNames[0]) return IntValue(*value);
    if (name == TypeNames[1]) return FloatValue(*value);
    if (name == TypeNames[2]) {
        if (!value->is_string()) throw std::runtime_error("string value is not a string");
        return value->get<std::string>();
    }
    throw std::runtime_error("unknown entry type \"" + name + "\"");
}

// --- files -------------------------------------------------------------------------------------

// The whole file, nullopt when it does not exist; throws std::system_error on other failures.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "read " + path.string());
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

void WriteAll(int fd, std::string_view text, const fs::path& path) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

void SyncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) throw std::system_error(error, std::generic_category(), "fsync " + path.string());
}

fs::path FolderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

}  // namespace

fs::path CorruptCopyPath(const fs::path& original) {
    const fs::path base = WithSuffix(original, ".corrupt-" + UtcStamp());
    fs::path candidate = base;
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = WithSuffix(base, "-" + std::to_string(n));
    return candidate;
}

// --- file form ---------------------------------------------------------------------------------

KeyValueStore::Entries KeyValueStore::ParseFile(std::string_view text) {
    StoreJson document;
    try {
        document = StoreJson::parse(text.begin(), text.end());
    } catch (const StoreJson::exception& error) {
        throw std::runtime_error(error.what());
    }
    if (!document.is_object()) throw std::runtime_error("the file is not a JSON object");
    Entries entries;
    for (const auto& [name, entry] : document.items()) {
        try {
            entries.insert_or_assign(name, EntryValue(entry));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("entry \"" + name + "\": " + error.what());
        }
    }
    return entries;
}

std::string KeyValueStore::FormatFile(const Entries& entries) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : entries) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        AppendQuoted(out, name);
        out += ": {\"t\":\"";
        out += TypeNames[value.index()];
        out += "\",\"v\":";
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            out += std::to_string(*number);
        } else if (const auto* real = std::get_if<float>(&value)) {
            AppendFloat(out, *real);
        } else {
            AppendQuoted(out, std::get<std::string>(value));
        }
        out += '}';
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

// --- store -------------------------------------------------------------------------------------

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) { Load(); }

bool KeyValueStore::TryLoad(const fs::path& path, const char* what) {
    std::string reason;
    try {
        const auto text = ReadWholeFile(path);
        if (!text) return false;
        entries_ = ParseFile(*text);
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // Keep the damaged file for the player (or a developer) instead of overwriting it later.
    const fs::path aside = CorruptCopyPath(path);
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        Log::Warning("The " + std::string(what) + " " + path.string() + " cannot be read (" + reason +
                     ") and could not be moved aside (" + error.message() + ")");
    } else {
        Log::Warning("The " + std::string(what) + " " + path.string() + " cannot be read (" + reason +
                     "); kept as " + aside.string());
    }
    return false;
}

void KeyValueStore::Load() {
    entries_.clear();
    std::error_code error;
    const bool hadFile = fs::exists(fs::symlink_status(file_, error));
    if (TryLoad(file_, "preference store")) {
        fileIsGood_ = true;
        return;
    }
    const fs::path backup = WithSuffix(file_, ".bak");
    if (!fs::exists(fs::symlink_status(backup, error))) {
        entries_.clear();
        if (hadFile) Log::Warning("The preference store " + file_.string() + " starts empty: there is no backup");
        return;
    }
    if (!TryLoad(backup, "preference store backup")) {
        entries_.clear();
        Log::Warning("The preference store " + file_.string() + " starts empty");
        return;
    }
    Log::Warning("The preference store " + file_.string() + (hadFile ? " was damaged" : " was missing") +
                 "; restored " + std::to_string(entries_.size()) + " entries from " + backup.string());
    // Put the file back at once: a crash before the next change must not find it missing.
    Write(false);
}

bool KeyValueStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

std::optional<KeyValueType> KeyValueStore::TypeOf(std::string_view key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return static_cast<KeyValueType>(it->second.index());
}

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const auto* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::string(defaultValue);
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void KeyValueStore::Set(std::string_view key, Value value) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    Write(false);
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
void KeyValueStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void KeyValueStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void KeyValueStore::DeleteKey(std::string_view key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    Write(false);
}

void KeyValueStore::DeleteAll() {
    entries_.clear();
    Write(false);
}

void KeyValueStore::Flush() {
    if (dirty_) {
        Write(true);
        return;
    }
    if (!fileIsGood_) return;  // nothing written yet, nothing to force out
    try {
        SyncPath(file_, O_RDONLY);
        SyncPath(FolderOf(file_), O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& error) {
        Log::Error("Cannot flush the preference store: " + std::string(error.what()));
    }
}

void KeyValueStore::Write(bool sync) {
    try {
        WriteFileAtomically(FormatFile(entries_), sync);
        if (dirty_) Log::Info("The preference store " + file_.string() + " is written again");
        dirty_ = false;
    } catch (const std::exception& error) {
        // Logged once per failing stretch; the values stay in memory and the next change retries.
        if (!dirty_) Log::Error("Cannot write the preference store: " + std::string(error.what()));
        dirty_ = true;
    }
}

void KeyValueStore::KeepBackup() {
    // A hard link keeps the old file's contents without copying; the rename makes the new backup
    // appear whole. File systems without hard links get a copy instead.
    const fs::path backup = WithSuffix(file_, ".bak");
    const fs::path pending = WithSuffix(file_, ".bak.tmp");
    ::unlink(pending.c_str());
    if (::link(file_.c_str(), pending.c_str()) != 0) {
        std::error_code error;
        fs::copy_file(file_, pending, fs::copy_options::overwrite_existing, error);
        if (error) throw std::system_error(error, "back up " + file_.string());
    }
    if (::rename(pending.c_str(), backup.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "rename " + pending.string());
}

void KeyValueStore::WriteFileAtomically(const std::string& text, bool sync) {
    const fs::path temporary = WithSuffix(file_, ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + temporary.string());
    try {
        WriteAll(fd, text, temporary);
        if (sync && ::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync " + temporary.string());
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "close " + temporary.string());
    }
    if (fileIsGood_) {
        try {
            KeepBackup();
        } catch (const std::exception& error) {
            // The new file matters more than the backup of the old one.
            Log::Warning("No backup of the preference store this time: " + std::string(error.what()));
        }
    }
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "rename " + temporary.string());
    }
    fileIsGood_ = true;
    if (sync) SyncPath(FolderOf(file_), O_RDONLY | O_DIRECTORY);
}

// --- the game's store --------------------------------------------------------------------------

namespace {
std::unique_ptr<KeyValueStore>& OpenStore() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}
}  // namespace

KeyValueStore& PlayerPrefs::Store() {
    auto& store = OpenStore();
    if (!store) {
        fs::path folder;
        try {
            folder = DataFolder::Path();
        } catch (const std::exception& error) {
            // Keep running on memory: every write will fail and say so.
            Log::Error("Cannot create the data folder: " + std::string(error.what()));
            try {
                folder = DataFolder::Resolve();
            } catch (const std::exception&) {
                folder = ".";
            }
        }
        store = std::make_unique<KeyValueStore>(folder / FileName);
    }
    return *store;
}

KeyValueStore& PlayerPrefs::Open(const fs::path& folder) {
    auto& store = OpenStore();
    store.reset();
    store = std::make_unique<KeyValueStore>(folder / FileName);
    return *store;
}

void PlayerPrefs::Close() { OpenStore().reset(); }

}  // namespace TOVAMI::Engine
