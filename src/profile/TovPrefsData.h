#pragma once
// The player's profile record: five typed maps and the time of the last save. Its serialised
// form is a fixed external format (stored locally and uploaded as the cloud save), so member
// order, entry order and number forms are kept exactly.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TOVAMI::Global {

// A string-keyed map that iterates in insertion order; overwriting keeps an entry's place.
template <class V>
class PrefsDict {
public:
    using Entry = std::pair<std::string, V>;

    // The value under `key`, or nullptr.
    const V* Find(std::string_view key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }

    // Adds at the end, or overwrites in place.
    void Set(std::string_view key, V value) {
        const auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), std::move(value));
    }

    // True when the key was there. Later entries keep their order.
    bool Remove(std::string_view key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t position = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& [name, slot] : index_)
            if (slot > position) --slot;
        return true;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Same entries in the same order.
    bool operator==(const PrefsDict& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

class TovPrefsData {
public:
    // A new record: empty maps, stamped with the current time.
    TovPrefsData();
    // An empty record with the given stamp.
    explicit TovPrefsData(std::int64_t lastSaveTimestamp) : LastSaveTimestamp(lastSaveTimestamp) {}

    // Milliseconds since 1970-01-01 of the UTC+8 wall clock read as UTC (a 13-digit number).
    std::int64_t LastSaveTimestamp;
    PrefsDict<std::int32_t> IntDict;
    PrefsDict<bool> BoolDict;
    PrefsDict<float> FloatDict;
    PrefsDict<std::string> StringDict;
    PrefsDict<std::string> JsonDict;  // indented JSON of objects stored with TovPrefs::SetClass

    // Compact JSON: members in the order above, entries in insertion order, floats as the
    // shortest text that reads back as the same float32 with ".0" when integral; NaN and the
    // infinities as the strings "NaN", "Infinity", "-Infinity". Invalid UTF-8 is written as U+FFFD.
    std::string ToJson() const;

    // Reads any member order and any number form; a missing map is empty, a missing stamp is
    // now, null counts as missing, unknown members are ignored. A leading UTF-8 BOM is skipped.
    // Throws std::runtime_error when the text is not JSON of a record (wrong types, integers
    // out of range or with a fraction, not an object).
    static TovPrefsData FromJson(std::string_view json);

    // The stamp for "now": current UTC + 8 h, in milliseconds since 1970-01-01, rounded.
    static std::int64_t CurrentTimestamp();

    bool operator==(const TovPrefsData&) const = default;
};

}  // namespace TOVAMI::Global
