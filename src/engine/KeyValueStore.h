#pragma once
// The persistent key-value store: typed entries (int32, float32, string) under string names, kept
// in one JSON file. Every change rewrites the whole file atomically (a temporary file of a name no
// other writer uses, in the same folder, then rename), so a crash at any moment leaves either the
// previous or the new file. The file it replaces is kept as "<file>.bak"; a damaged file is moved
// aside, never overwritten. A file that exists but cannot be read (permission, I/O error) is not
// damage: the store refuses to open and changes nothing.
//
// Power loss: every change is forced to disk (the new file, then its folder) before the setter
// returns, so a power cut loses at most the change being written at that moment, and never the
// file. The store is written only when the player changes something (a result, a setting, a
// selection), a few times a minute at most, so the two syncs per change cost nothing that shows.
//
// A symbolic link at the file's place (dotfile and sync set-ups) is written through: the temporary
// file, the backup and kept copies go beside the link's final target, and the new file is renamed
// over the target, so the link stays.
//
// File form: one JSON object, one member per entry: "name": {"t":"int"|"float"|"string","v":value}.
// Floats are written as the shortest text that reads back as the same float32 (with ".0" when
// integral); NaN and the infinities, which JSON cannot hold as numbers, as the strings "NaN",
// "Infinity", "-Infinity".
//
// Main thread only; nothing is locked inside a process. Between processes, the program holds the
// data folder's lock (DataFolderLock) for its whole run.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace TOVAMI::Engine {

enum class KeyValueType { Int, Float, String };

// A store file (or its backup) that exists but cannot be read: a permission or I/O error. Its
// message names the file and the reason; nothing was moved or changed.
class StoreUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyValueStore {
public:
    using Value = std::variant<std::int32_t, float, std::string>;  // index = KeyValueType
    using Entries = std::map<std::string, Value, std::less<>>;

    // Opens the store kept in `file` and loads it. A damaged file is moved aside as
    // "<file>.corrupt-<UTC time>" with a logged warning and "<file>.bak" is loaded instead
    // (and written back as the file); the store starts empty only when that fails too, or when
    // neither file exists. Throws StoreUnreadable, before anything is moved, when the file or
    // the backup it needs exists but cannot be read. Temporary files left by writers that died
    // are removed.
    explicit KeyValueStore(std::filesystem::path file);

    const std::filesystem::path& FilePath() const { return file_; }
    // Where the file really is: FilePath() with symbolic links followed (the path itself when it
    // is no link or does not exist).
    std::filesystem::path RealPath() const;
    // The entries of "<file>.bak" as it is on disk now; nothing when there is no backup or it is
    // not a store file. Throws StoreUnreadable when it exists but cannot be read.
    std::optional<Entries> BackupEntries() const;

    bool HasKey(std::string_view key) const;
    std::optional<KeyValueType> TypeOf(std::string_view key) const;
    std::size_t Count() const { return entries_.size(); }
    const Entries& AllEntries() const { return entries_; }

    // The stored value, or `defaultValue` when the key is absent or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Adds or replaces the entry (whatever type it held) and rewrites the file. A failed write
    // is logged, the value is kept in memory, and the next change or Flush tries again.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // Several strings in one write (one file, one backup step).
    void SetStrings(std::initializer_list<std::pair<std::string_view, std::string_view>> values);
    // Removes the entry and rewrites the file; an absent key changes nothing.
    void DeleteKey(std::string_view key);
    // Removes every entry and rewrites the file (the old one becomes the backup).
    void DeleteAll();
    // Retries a write that failed. (Every write that succeeded is on disk already.)
    void Flush();

    // True when the file on disk holds the entries in memory (the last write succeeded).
    bool IsWritten() const { return !dirty_; }

    // The file form. Parse throws std::runtime_error for anything but a complete, well-typed
    // store file; invalid UTF-8 in names or strings is written as U+FFFD.
    static Entries ParseFile(std::string_view text);
    static std::string FormatFile(const Entries& entries);

private:
    void Load();
    void Put(std::string_view key, Value value);
    void Write();
    void WriteFileAtomically(const std::string& text);
    void KeepBackup(const std::filesystem::path& real);

    std::filesystem::path file_;
    Entries entries_;
    bool fileIsGood_ = false;  // file_ exists and was written or read by us: worth a backup
    bool dirty_ = false;       // the file lags behind entries_ (a write failed)
};

// "<original>.<what>-<UTC time>" (e.g. "prefs.json.corrupt-20250131T120000Z"), with "-2", "-3",
// ... appended when that name is taken. Where data that is replaced is kept aside.
std::filesystem::path KeptCopyPath(const std::filesystem::path& original, std::string_view what);
// KeptCopyPath(original, "corrupt"): where damaged data is kept aside.
std::filesystem::path CorruptCopyPath(const std::filesystem::path& original);
// Writes `bytes` as a new file at `path`, readable by the owner only (0600), forced to disk.
// Throws std::system_error.
void WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);
// Writes `bytes` as the whole file at `path`, owner-only: a new temporary file beside it, forced to
// disk, then renamed over it, so that a reader (another program, a file-sync tool) sees the old
// file or the new one, never a part. Throws std::system_error.
void ReplacePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// The game's one store, "<data folder>/prefs.json", opened on first use.
class PlayerPrefs {
public:
    static constexpr std::string_view FileName = "prefs.json";

    // Opens the store in DataFolder::Path() on the first call.
    static KeyValueStore& Store();
    // (Re)opens the store in `folder` (tests, or after the data folder changed).
    static KeyValueStore& Open(const std::filesystem::path& folder);
    // Drops the open store; the next Store() opens it again from the data folder.
    static void Close();
};

}  // namespace TOVAMI::Engine
