#include "chart/ChartKeyword.h"

#include <utility>

namespace TOVAMI::Utils {
namespace {

struct Maps {
    std::array<char, 256> store{};
    std::array<bool, 256> stored{};
};

constexpr Maps BuildMaps() {
    Maps maps;
    for (int c = 0; c < 256; ++c) {
        maps.store[c] = static_cast<char>(c);
    }
    for (const auto& s : ChartKeyword::Table) {
        maps.store[static_cast<unsigned char>(s.Symbol)] = s.Stored;
        maps.stored[static_cast<unsigned char>(s.Stored)] = true;
    }
    return maps;
}

constexpr Maps kMaps = BuildMaps();

std::string MapAll(std::string_view text, const std::array<char, 256>& map) {
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) result[i] = map[static_cast<unsigned char>(text[i])];
    return result;
}

// The twelve replacements as masked xors on compile-time constants: no branch and no table
// gather, so the loop vectorises (the reader restores every chart it loads). A symbol is never a
// stored character, so a replaced byte is left alone by the later replacements.
template <std::size_t... I>
unsigned char RestoreOne(unsigned char c, std::index_sequence<I...>) {
    constexpr auto stored = [](std::size_t i) { return static_cast<unsigned char>(ChartKeyword::Table[i].Stored); };
    constexpr auto change = [](std::size_t i) {
        return static_cast<unsigned char>(ChartKeyword::Table[i].Stored ^ ChartKeyword::Table[i].Symbol);
    };
    ((c ^= static_cast<unsigned char>(-static_cast<int>(c == stored(I)) & change(I))), ...);
    return c;
}

}  // namespace

std::string ChartKeyword::Restore(std::string_view stored) {
    std::string result(stored);
    RestoreInPlace(result);
    return result;
}

void ChartKeyword::RestoreInPlace(std::string& text) {
    // Locals, so that stores through the bytes cannot be taken to change the size.
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) bytes[i] = RestoreOne(bytes[i], std::make_index_sequence<Table.size()>{});
}

std::string ChartKeyword::Store(std::string_view restored) { return MapAll(restored, kMaps.store); }

bool ChartKeyword::IsStoredCharacter(char c) { return kMaps.stored[static_cast<unsigned char>(c)]; }

std::size_t ChartKeyword::FindStoredCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsStoredCharacter(text[i])) return i;
    return std::string_view::npos;
}

}  // namespace TOVAMI::Utils
