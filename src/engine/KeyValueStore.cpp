/*
 * Keeps a typed key-value map in memory and mirrors it to a JSON file. Loading parses the file,
 * falls back to the ".bak" beside it and moves whatever fails to parse aside. The setters change
 * the map first and then run Write, which formats the whole map, fills a temporary file, keeps the
 * old file as the backup and renames the new one into place. dirty_ remembers a failed write so
 * that a later change or Flush repeats it, and fileIsGood_ decides whether the file on disk may
 * replace the backup.
 */
#include "engine/KeyValueStore.h"

#include "engine/DataFolder.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <atomic>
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
#include <signal.h>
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

// Indexed by Value::index(), so the order must match the alternatives of the variant and
// KeyValueType. EntryValue compares against the same slots, so reordering them would make existing
// files load with the wrong types.
constexpr std::string_view TypeNames[] = {"int", "float", "string"};

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    // += extends the last path component, where / would start a new one: "prefs.json" with ".bak"
    // gives "prefs.json.bak".
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// --- file form ---------------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
    // Dumping a one-string JSON value yields the quotes and escapes. Without the replace handler,
    // invalid UTF-8 would throw, and every later write would fail for as long as that entry stayed
    // in the map.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
    } else if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        char buffer[32];
        // The shortest text of a float32 needs at most 15 characters ("-1.1754944e-38" has 14), so
        // the buffer cannot run out and the error code is not looked at.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        // to_chars writes no terminating zero; the length comes from its end pointer.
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
    // Integer tokens are accepted too, so 3 loads like 3.0. The unsigned test comes first because
    // is_number_integer is also true for unsigned values.
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) return value.get<float>();
    throw std::runtime_error("float value is not a number");
}

std::int32_t IntValue(const StoreJson& value) {
    // Integers only: the writer never puts a fraction or an exponent on an int entry.
    if (value.is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned and negative ones as signed, hence
        // two range checks: 2147483648 fails this one, while -2147483648 passes the one below.
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    } else {
        // Integers too large for 64 bits end up here as well, because the parser turns them into
        // floating point.
        throw std::runtime_error("int value is not an integer");
    }
    throw std::runtime_error("int value " + value.dump() + " is out of range");
}

// Throws runtime_error without naming the entry; ParseFile adds the name. Members other than "t"
// and "v" are ignored.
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

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The whole file, nullopt when it does not exist. Any other failure is a permission or I/O
// problem, not damage: StoreUnreadable.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as absent. Anything else, such as a refused permission, must throw,
        // or Load would take the file for missing and restore the backup over it.
        if (errno == ENOENT) return std::nullopt;
        throw StoreUnreadable("cannot read " + path.string() + ": " + ErrorText(errno));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw StoreUnreadable("cannot read " + path.string() + ": " + ErrorText(error));
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

void WriteAll(int fd, std::string_view text, const fs::path& path) {
    while (!text.empty()) {
        // write may take only part of the buffer, so the view is shortened by the count it reports
        // and the loop continues with the rest.
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Writes `bytes` to the new file open as `fd`, forces them to disk and closes it; on failure the
// file is removed.
void FillAndClose(int fd, const fs::path& path, std::string_view bytes) {
    try {
        WriteAll(fd, bytes, path);
        // The contents must be on disk before a caller renames the file; otherwise a power cut
        // could leave the final name on an empty or partial file.
        if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync " + path.string());
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    // Some file systems report a delayed write error only at close, so a failure here counts as a
    // failed write. It stands outside the try block so that the descriptor is not closed twice.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw std::system_error(error, std::generic_category(), "close " + path.string());
    }
}

// File names live in the folder, so after a create or rename the folder needs its own fsync for
// the new name to survive a power cut.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + folder.string());
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) throw std::system_error(error, std::generic_category(), "fsync " + folder.string());
}

fs::path FolderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    // A bare file name has an empty parent, which cannot be opened as a folder.
    return parent.empty() ? fs::path(".") : parent;
}

// Follows a chain of symbolic links at `path` (not in its folders) to the file it ends at, which
// need not exist yet.
fs::path FollowLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // symlink_status looks at the link itself and not at its target. For a path that does not
        // exist the test is false, so a link to a file not yet created still resolves to that
        // file's path.
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        // A relative target counts from the folder of the link: /a/prefs.json pointing to
        // ../b/p.json becomes /a/../b/p.json and then /b/p.json.
        path = (target.is_absolute() ? target : FolderOf(path) / target).lexically_normal();
    }
    return path;  // a loop: opening it fails and says so
}

// Temporary files are "<file>.tmp-<pid>-<n>" and "<file>.bak.tmp-<pid>-<n>": no two writers, in
// one process or several, ever share one, and one left by a writer that died can be told apart.
constexpr std::string_view TemporaryKinds[] = {".tmp-", ".bak.tmp-"};

fs::path TemporaryName(const fs::path& file, std::string_view kind) {
    // One counter serves both kinds and all files of the process. For prefs.json in process 812
    // the first name is "prefs.json.tmp-812-0".
    static std::atomic<unsigned> counter{0};
    return WithSuffix(file,
                      std::string(kind) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

// Creates a new, empty temporary file of `kind` beside `file`, owner-only; returns it open.
std::pair<fs::path, int> CreateTemporary(const fs::path& file, std::string_view kind) {
    for (;;) {
        const fs::path path = TemporaryName(file, kind);
        // O_EXCL makes the open fail when the name exists, even as a symbolic link, so no existing
        // file is truncated or written through.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return {path, fd};
        // A name taken by a file of an earlier process with this pid: take the next one.
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "create " + path.string());
    }
}

// Removes the temporary files of `file` whose writer is no longer running, and those of the
// fixed names older versions used.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string name = file.filename().string();
    std::error_code error;
    // If the folder cannot be opened, the error overload yields an empty range and the clean-up is
    // skipped.
    for (const auto& entry : fs::directory_iterator(FolderOf(file), error)) {
        const std::string candidate = entry.path().filename().string();
        bool stale = candidate == name + ".tmp" || candidate == name + ".bak.tmp";
        for (const std::string_view kind : TemporaryKinds) {
            const std::string prefix = name + std::string(kind);
            // The two prefixes cannot be confused: "prefs.json.bak.tmp-812-0" does not start with
            // "prefs.json.tmp-".
            if (stale || !candidate.starts_with(prefix)) continue;
            const std::string_view rest = std::string_view(candidate).substr(prefix.size());
            pid_t pid = 0;
            const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
            // For "prefs.json.tmp-812-3" this parses 812 and stops at the '-'. Reading *end is
            // valid even when the digits run to the end of the name, because `rest` views a
            // null-terminated string. Signal 0 only tests whether the process exists: ESRCH means
            // it is gone, while EPERM means it runs under another user and its file must stay. The
            // pid > 0 test is needed because kill treats zero and negative values as process
            // groups.
            stale = parsed == std::errc() && end != rest.data() && *end == '-' && pid > 0 &&
                    ::kill(pid, 0) != 0 && errno == ESRCH;
        }
        if (stale) ::unlink(entry.path().c_str());
    }
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char buffer[32];
    // Gives text like "20250131T120000Z". It changes once a second, so KeptCopyPath has to handle
    // equal stamps.
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// Keeps a damaged file for the player (or a developer) instead of overwriting it later.
void MoveAside(const fs::path& path, const std::string& what, const std::string& reason) {
    const fs::path aside = CorruptCopyPath(path);
    std::error_code error;
    fs::rename(path, aside, error);
    // A failed rename is logged and not thrown, so Load can still go on to the backup.
    if (error) {
        Log::Warning("The " + what + " " + path.string() + " cannot be read (" + reason +
                     ") and could not be moved aside (" + error.message() + ")");
        return;
    }
    // Whatever mode the damaged file had, what it holds is the player's.
    ::chmod(aside.c_str(), 0600);
    Log::Warning("The " + what + " " + path.string() + " cannot be read (" + reason + "); kept as " + aside.string());
}

}  // namespace

fs::path KeptCopyPath(const fs::path& original, std::string_view what) {
    const fs::path base = WithSuffix(original, "." + std::string(what) + "-" + UtcStamp());
    fs::path candidate = base;
    std::error_code error;
    // symlink_status makes a dangling link count as taken too. Each candidate is built from
    // `base`, so clashes within one second give "-2" and then "-3", not "-2-3".
    for (int n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = WithSuffix(base, "-" + std::to_string(n));
    return candidate;
}

fs::path CorruptCopyPath(const fs::path& original) { return KeptCopyPath(original, "corrupt"); }

// Unlike ReplacePrivateFile, this fails with EEXIST when something is already at `path`, and
// leaves that untouched.
void WritePrivateFile(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.string());
    FillAndClose(fd, path, bytes);
    SyncFolder(FolderOf(path));
}

void ReplacePrivateFile(const fs::path& path, std::string_view bytes) {
    // The temporary file sits beside `path` because rename is atomic only within one file system.
    // Links are not followed here: a symbolic link at `path` is itself replaced by the new file.
    const auto [temporary, fd] = CreateTemporary(path, TemporaryKinds[0]);
    FillAndClose(fd, temporary, bytes);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "rename " + temporary.string());
    }
    // A throw from this call comes after the rename, so the new contents are already visible at
    // `path`.
    SyncFolder(FolderOf(path));
}

// --- file form ---------------------------------------------------------------------------------

KeyValueStore::Entries KeyValueStore::ParseFile(std::string_view text) {
    StoreJson document;
    try {
        document = StoreJson::parse(text.begin(), text.end());
    } catch (const StoreJson::exception& error) {
        // The library's exceptions do not derive from runtime_error, which is the only type Load
        // and BackupEntries treat as damage, so they are converted here.
        throw std::runtime_error(error.what());
    }
    if (!document.is_object()) throw std::runtime_error("the file is not a JSON object");
    Entries entries;
    for (const auto& [name, entry] : document.items()) {
        try {
            entries.insert_or_assign(name, EntryValue(entry));
        } catch (const std::runtime_error& error) {
            // One bad entry rejects the whole file instead of being skipped, so Load turns to the
            // backup and no setting disappears silently.
            throw std::runtime_error("entry \"" + name + "\": " + error.what());
        }
    }
    return entries;
}

std::string KeyValueStore::FormatFile(const Entries& entries) {
    std::string out = "{";
    bool first = true;
    // The map is sorted by name, so equal entries always give the same bytes.
    for (const auto& [name, value] : entries) {
        // The separator goes in front of each entry, which avoids the trailing comma JSON forbids.
        // An int entry a = 5 gives the line `  "a": {"t":"int","v":5}`, and an empty map gives
        // "{}" with a newline.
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

// Resolved anew at each call, so a link that is redirected while the store is open takes effect at
// the next write.
fs::path KeyValueStore::RealPath() const { return FollowLinks(file_); }

void KeyValueStore::Load() {
    entries_.clear();
    const fs::path real = RealPath();
    // Uses the resolved path because temporary files are created beside the link's target, not
    // beside the link.
    RemoveStaleTemporaries(real);
    const fs::path backup = WithSuffix(real, ".bak");
    // This read must stay outside the try block below: StoreUnreadable is a runtime_error, and the
    // handler would mistake a permission or I/O error for damage and move the file aside.
    const auto text = ReadWholeFile(real);
    std::string reason;
    if (text) {
        try {
            entries_ = ParseFile(*text);
            // Set only when the file itself parsed. After a restore it is still false, so the
            // Write at the end of this function does not put anything in place of the backup that
            // was just read.
            fileIsGood_ = true;
            return;
        } catch (const std::runtime_error& error) {
            reason = error.what();
        }
    }
    // Read before anything moves: an unreadable backup must stop the store with nothing changed.
    const auto backupText = ReadWholeFile(backup);
    if (text) MoveAside(real, "preference store", reason);
    if (!backupText) {
        // With neither file there is nothing to warn about: the store starts empty, and no file is
        // created until the first change.
        if (text) Log::Warning("The preference store " + real.string() + " starts empty: there is no backup");
        return;
    }
    try {
        entries_ = ParseFile(*backupText);
    } catch (const std::runtime_error& error) {
        MoveAside(backup, "preference store backup", error.what());
        entries_.clear();
        Log::Warning("The preference store " + real.string() + " starts empty");
        return;
    }
    Log::Warning("The preference store " + real.string() + (text ? " was damaged" : " was missing") + "; restored " +
                 std::to_string(entries_.size()) + " entries from " + backup.string());
    // Put the file back at once: a crash before the next change must not find it missing.
    Write();
}

std::optional<KeyValueStore::Entries> KeyValueStore::BackupEntries() const {
    // Outside the try block so that StoreUnreadable reaches the caller instead of being reported
    // as no backup.
    const auto text = ReadWholeFile(WithSuffix(RealPath(), ".bak"));
    if (!text) return std::nullopt;
    try {
        return ParseFile(*text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The std::less<> comparator lets find take the string_view directly, without building a
// std::string for the lookup.
bool KeyValueStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

std::optional<KeyValueType> KeyValueStore::TypeOf(std::string_view key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // Valid only while KeyValueType lists its values in the order of the variant's alternatives.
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
    // get_if gives null for another type and nothing is converted: after SetInt("x", 5),
    // GetFloat("x", 1) returns 1.
    const auto* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::string(defaultValue);
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

// Changes memory only. Callers must run Write afterwards, which lets SetStrings make several
// changes for one write.
void KeyValueStore::Put(std::string_view key, Value value) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
    Put(key, value);
    Write();
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
    Write();
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
    Write();
}

void KeyValueStore::SetStrings(std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    // When a key occurs twice the later pair wins. All pairs reach the disk in the same rename, so
    // a crash cannot leave only some of them stored.
    for (const auto& [key, value] : values) Put(key, std::string(value));
    Write();
}

void KeyValueStore::DeleteKey(std::string_view key) {
    const auto it = entries_.find(key);
    // Returning before Write matters: a needless rewrite would replace the backup with a copy of
    // the current entries.
    if (it == entries_.end()) return;
    entries_.erase(it);
    Write();
}

// Writes even when the map is already empty, so a second successful call in a row makes the backup
// empty as well.
void KeyValueStore::DeleteAll() {
    entries_.clear();
    Write();
}

void KeyValueStore::Flush() {
    if (dirty_) Write();
}

void KeyValueStore::Write() {
    try {
        // The whole map is formatted each time, so one successful retry also brings every earlier
        // unsaved change to disk.
        WriteFileAtomically(FormatFile(entries_));
        // dirty_ still holds the result of the previous write here, so this is logged only when a
        // failing stretch ends. It must be read before it is reset.
        if (dirty_) Log::Info("The preference store " + file_.string() + " is written again");
        dirty_ = false;
    } catch (const std::exception& error) {
        // Logged once per failing stretch; the values stay in memory and the next change retries.
        if (!dirty_) Log::Error("Cannot write the preference store: " + std::string(error.what()));
        dirty_ = true;
    }
}

void KeyValueStore::KeepBackup(const fs::path& real) {
    // A hard link keeps the old file's contents without copying; the rename makes the new backup
    // appear whole. File systems without hard links get a copy instead.
    const fs::path backup = WithSuffix(real, ".bak");
    const fs::path pending = TemporaryName(real, TemporaryKinds[1]);
    // Linking leaves the old file under its own name, so there is no moment without a store file
    // before the final rename. After writes A, B and C the file holds C and the backup B.
    if (::link(real.c_str(), pending.c_str()) != 0) {
        std::error_code error;
        fs::copy_file(real, pending, fs::copy_options::overwrite_existing, error);
        if (error) {
            ::unlink(pending.c_str());
            throw std::system_error(error, "back up " + real.string());
        }
    }
    if (::rename(pending.c_str(), backup.c_str()) != 0) {
        const int error = errno;
        ::unlink(pending.c_str());
        throw std::system_error(error, std::generic_category(), "rename " + pending.string());
    }
}

void KeyValueStore::WriteFileAtomically(const std::string& text) {
    const fs::path real = RealPath();
    const auto [temporary, fd] = CreateTemporary(real, TemporaryKinds[0]);
    // The new file is complete and synced before the old one or the backup is touched, so a full
    // disk fails here with both as they were.
    FillAndClose(fd, temporary, text);
    if (fileIsGood_) {
        try {
            KeepBackup(real);
        } catch (const std::exception& error) {
            // The new file matters more than the backup of the old one.
            Log::Warning("No backup of the preference store this time: " + std::string(error.what()));
        }
    }
    if (::rename(temporary.c_str(), real.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "rename " + temporary.string());
    }
    // Set before the folder sync: the new file is already whole and in place, so even if the sync
    // throws, the next write may keep it as the backup.
    fileIsGood_ = true;
    SyncFolder(FolderOf(real));
}

// --- the game's store --------------------------------------------------------------------------

namespace {
// The static local is created on the first call, so its use does not depend on the initialisation
// order of other files. Store, Open and Close all share this one pointer.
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
        // If the constructor throws StoreUnreadable, the pointer stays empty and the next call
        // tries to open the store again.
        store = std::make_unique<KeyValueStore>(folder / FileName);
    }
    return *store;
}

KeyValueStore& PlayerPrefs::Open(const fs::path& folder) {
    auto& store = OpenStore();
    // The old store goes before the new one loads, so two are never open together. References
    // returned earlier become invalid here, and if loading throws, no store is open.
    store.reset();
    store = std::make_unique<KeyValueStore>(folder / FileName);
    return *store;
}

// Nothing is written here: changes from a failed write are lost unless Flush succeeds first.
// References to the store become invalid.
void PlayerPrefs::Close() { OpenStore().reset(); }

}  // namespace TOVAMI::Engine
