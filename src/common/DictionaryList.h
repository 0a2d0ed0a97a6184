#pragma once
// A dictionary that keeps its values in insertion order. Deleting a key empties its slot but keeps
// the slot, so later positions do not move.

#include <cstddef>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace TOVAMI::Utils::Tools {

template <class TKey, class TValue>
class DictionaryList {
public:
    explicit DictionaryList(std::size_t capacity = 0) {
        indexMapper.reserve(capacity);
        valueList.reserve(capacity);
    }

    bool TryAdd(const TKey& key, TValue value) {
        if (indexMapper.contains(key)) return false;
        indexMapper.emplace(key, valueList.size());
        valueList.emplace_back(std::move(value));
        return true;
    }

    bool TryDelete(const TKey& key) {
        const auto it = indexMapper.find(key);
        if (it == indexMapper.end()) return false;
        valueList[it->second].reset();
        indexMapper.erase(it);
        return true;
    }

    bool TryGetValue(const TKey& key, TValue& value) const {
        const auto it = indexMapper.find(key);
        if (it == indexMapper.end()) return false;
        value = *valueList[it->second];
        return true;
    }

    bool ContainsKey(const TKey& key) const { return indexMapper.contains(key); }

    // Throws std::out_of_range "Key {key} is out of DictionaryList's range." for an absent key.
    const TValue& operator[](const TKey& key) const { return valueList[PositionOf(key)].value(); }

    // Replaces the value of an existing key; an absent key is left alone.
    void Set(const TKey& key, TValue value) {
        const auto it = indexMapper.find(key);
        if (it != indexMapper.end()) valueList[it->second] = std::move(value);
    }

    void Clear() {
        indexMapper.clear();
        valueList.clear();
    }

    // Values in insertion order; deleted slots are empty.
    const std::vector<std::optional<TValue>>& Values() const { return valueList; }
    std::size_t Count() const { return indexMapper.size(); }

private:
    std::size_t PositionOf(const TKey& key) const {
        const auto it = indexMapper.find(key);
        if (it == indexMapper.end()) {
            std::ostringstream message;
            message << "Key " << key << " is out of DictionaryList's range.";
            throw std::out_of_range(message.str());
        }
        return it->second;
    }

    std::unordered_map<TKey, std::size_t> indexMapper;
    std::vector<std::optional<TValue>> valueList;
};

}  // namespace TOVAMI::Utils::Tools
