/*
 * Chooses the interface language, loads its keyword table together with an English fallback, and
 * turns keys into display texts or image paths. The choice comes from the saved preference or else
 * from the region in the environment's locale. Both tables live in one shared state that the first
 * lookup fills through EnsureLoaded and LoadKeyword, and Unload empties it so that the next lookup
 * loads again. A lookup tries the chosen language, then English, and the translating methods
 * finally return a fixed placeholder text.
 */
#include "localisation/LanguageManager.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <exception>

#include "common/NumberText.h"
#include "common/StringHelper.h"
#include "common/Utf8.h"
#include "engine/Log.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Language {

using Engine::Log;
using Engine::Resources;
using Engine::TextAsset;
using Engine::Texture;
using Utils::Tools::StringHelper;

namespace {

struct TableState {
    LanguageManager::KeywordTable keywordDict{16};
    LanguageManager::KeywordTable keywordDictFallback{16};
    bool isLoaded = false;
};

// The local static is built on first use, so the tables also work when called during another
// file's static initialisation.
TableState& State() {
    static TableState state;
    return state;
}

// Steps by code point, not by byte, since a white-space character can take several bytes in UTF-8.
// Empty text counts as blank.
bool IsBlank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!Utils::IsWhiteSpace(Utils::NextCodePoint(text, pos))) return false;
    }
    return true;
}

// One keyword line: the key before the first space, the value up to the next space.
void AddLine(std::string_view line, LanguageManager::KeywordTable& table) {
    // "ok Start#space#now note" stores "Start now" under "ok" and drops "note". A key without a
    // value is stored empty, which Lookup treats as untranslated in the chosen language.
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) {
        table.TryAdd(std::string(line), std::string());
        return;
    }
    std::string_view value = line.substr(first + 1);
    if (const std::size_t second = value.find(' '); second != std::string_view::npos) value = value.substr(0, second);
    table.TryAdd(std::string(line.substr(0, first)), LanguageManager::DecodeSymbolsAndReturn(value));
}

std::shared_ptr<TextAsset> LoadKeywordText(const std::string& path) {
    auto asset = Resources::Load<TextAsset>(path);
    // Throwing here stops LoadKeyword before it touches the tables.
    if (!asset) throw KeywordResourceMissing("Keyword resource " + path + " is missing");
    return asset;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// ---- language choice ------------------------------------------------------------------------

std::string ToString(LanguageType type) {
    switch (type) {
        case LanguageType::SimChinese: return "SimChinese";
        case LanguageType::TradChinese: return "TradChinese";
        case LanguageType::English: return "English";
        case LanguageType::Japanese: return "Japanese";
    }
    // Stored preferences are cast from any integer, so a value outside the enum can arrive here
    // and is printed as its number.
    return std::to_string(static_cast<std::int32_t>(type));
}

bool LanguageManager::IsValid(LanguageType type) {
    for (const LanguageType member : AllLanguages)
        if (member == type) return true;
    return false;
}

LanguageType LanguageManager::UsingLanguage() {
    const auto stored = static_cast<LanguageType>(Global::TovPrefs::GetInt(LangTypeKey, -1));
    // The preference is an unchecked integer, so a number that is not a listed language gives way
    // to the device's region.
    return IsValid(stored) ? stored : GetSystemLanguage();
}

void LanguageManager::SetUsingLanguage(LanguageType type) {
    Global::TovPrefs::SetInt(LangTypeKey, static_cast<std::int32_t>(IsValid(type) ? type : LanguageType::English));
}

// "zh_TW.UTF-8@x" is cut to "zh_TW" and gives "TW". "C.UTF-8" has no territory and "es_419" no
// two-letter one, so both give an empty string.
std::string LanguageManager::RegionOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) locale = locale.substr(0, at);
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    const std::size_t underscore = locale.rfind('_');
    if (underscore == std::string_view::npos) return {};
    const std::string_view territory = locale.substr(underscore + 1);
    if (territory.size() != 2 || !IsAsciiLetter(territory[0]) || !IsAsciiLetter(territory[1])) return {};
    return {AsciiUpper(territory[0]), AsciiUpper(territory[1])};
}

std::string LanguageManager::DeviceRegion() {
    // This is the POSIX order of precedence. The first variable that is set and not empty decides,
    // even without a region: LC_ALL=C gives an empty result although LANG may be ja_JP.UTF-8.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return RegionOfLocale(value);
    }
    return {};
}

// Decides by region, not by the locale's language: "en_HK" gives traditional Chinese, while
// "zh_SG" and an empty region give English.
LanguageType LanguageManager::GetSystemLanguage() {
    const std::string iso = DeviceRegion();
    LanguageType language = LanguageType::English;
    if (iso == "CN") language = LanguageType::SimChinese;
    else if (iso == "TW" || iso == "HK" || iso == "MO") language = LanguageType::TradChinese;
    else if (iso == "JP") language = LanguageType::Japanese;
    Log::Info("SysLang : iso" + iso + " lang" + ToString(language));
    return language;
}

std::string_view LanguageManager::Abbr(LanguageType type) {
    switch (type) {
        case LanguageType::SimChinese: return "zh_cn";
        case LanguageType::TradChinese: return "zh_tw";
        case LanguageType::English: return "en";
        case LanguageType::Japanese: return "jp";
    }
    throw ArgumentOutOfRangeError("type", "Invalid Language Type");
}

// ---- tables ---------------------------------------------------------------------------------

void LanguageManager::ParseKeywordText(std::string_view text, KeywordTable& table) {
    // "\r\n" counts as one break: in "a 1\r\nb 2" the first line ends at 3 and the next starts at
    // 5. Blank lines in between still reach AddLine, but a break at the very end adds no further
    // line.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            AddLine(text.substr(start), table);
            return;
        }
        AddLine(text.substr(start, end - start), table);
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void LanguageManager::LoadKeyword(std::optional<LanguageType> type) {
    const LanguageType language = type ? *type : UsingLanguage();
    // Saves a language taken from the device region too, so later changes of the locale no longer
    // affect the choice. This happens before loading and stays in place if the load fails.
    SetUsingLanguage(language);

    const std::string path = std::string(KeywordFolder) + std::string(Abbr(language));
    const std::string fallbackPath = std::string(KeywordFolder) + std::string(Abbr(LanguageType::English));
    // Both texts are fetched before a table is cleared, so a missing resource leaves the earlier
    // tables intact.
    const auto text = LoadKeywordText(path);
    const auto fallbackText = LoadKeywordText(fallbackPath);

    TableState& state = State();
    state.keywordDict.Clear();
    ParseKeywordText(text->Text(), state.keywordDict);
    // The fallback table is only ever added to: entries of an earlier load stay.
    ParseKeywordText(fallbackText->Text(), state.keywordDictFallback);

    // The tables hold their own strings, so the assets are no longer needed.
    Resources::Release(path);
    Resources::Release(fallbackPath);
    // Set last: after an exception above on a first load, the flag is still false and the next
    // lookup tries again.
    state.isLoaded = true;
}

bool LanguageManager::IsLoaded() { return State().isLoaded; }
const LanguageManager::KeywordTable& LanguageManager::KeywordDict() { return State().keywordDict; }
const LanguageManager::KeywordTable& LanguageManager::KeywordDictFallback() { return State().keywordDictFallback; }

void LanguageManager::Unload() {
    TableState& state = State();
    state.keywordDict.Clear();
    state.keywordDictFallback.Clear();
    state.isLoaded = false;
}

// ---- lookups --------------------------------------------------------------------------------

void LanguageManager::EnsureLoaded() {
    if (IsLoaded()) return;
    // A screen asking for a text must still get one: a failed load leaves the tables as they
    // were (empty on first use) and the lookup falls through to "<UNKNOWN>"; the next lookup
    // tries the load again.
    try {
        LoadKeyword();
    } catch (const std::exception& e) {
        Log::Error(std::string("Keyword tables could not be loaded: ") + e.what());
    }
}

// A key that is absent or blank in the chosen language is logged even when English has it. The
// English value is returned as it stands, blank or not, so an empty result means that neither
// table has the key.
std::optional<std::string> LanguageManager::Lookup(std::string_view key) {
    EnsureLoaded();
    const std::string keyText(key);
    std::string value;
    if (State().keywordDict.TryGetValue(keyText, value) && !IsBlank(value)) return value;
    Log::Error("Cannot find value of key" + keyText + " in lang" + ToString(UsingLanguage()));
    if (State().keywordDictFallback.TryGetValue(keyText, value)) return value;
    return std::nullopt;
}

std::string LanguageManager::Translate(std::string_view key) {
    auto text = Lookup(key);
    return text ? std::move(*text) : std::string(UnknownText);
}

std::string LanguageManager::TranslateFormatArgs(std::string_view key, std::span<const std::string> args) {
    auto found = Lookup(key);
    if (!found) return std::string(UnknownText);
    std::string text = std::move(*found);
    // "{0} of {1}" with "3" and "10" becomes "3 of 10". An argument without its symbol is logged
    // and has no effect, while the remaining ones are still filled in.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string symbol = "{" + std::to_string(i) + "}";
        if (text.find(symbol) == std::string::npos) {
            Log::Error("Cannot find symbol index[" + std::to_string(i) + "] of key" + std::string(key) + " in lang" +
                       ToString(UsingLanguage()));
        }
        text = StringHelper::FastReplace(text, symbol, args[i]);
    }
    return text;
}

std::string LanguageManager::ArgumentText(float value) { return Utils::FormatFloat(value); }

std::string LanguageManager::ArgumentText(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

// ---- symbols --------------------------------------------------------------------------------

std::string LanguageManager::EncodeSymbols(std::string_view text) {
    // Makes the text fit one value of a keyword file, where a space ends the value and a line
    // break ends the entry. Text that already contains "#space#" or a backslash followed by n does
    // not survive the round trip, as decoding turns those into a space and a line break.
    return StringHelper::FastReplace(StringHelper::FastReplace(text, " ", "#space#"), "\n", "\\n");
}

std::string LanguageManager::DecodeSymbols(std::string_view text) {
    return StringHelper::FastReplace(text, "#space#", " ");
}

// DecodeSymbols alone leaves line breaks escaped; this undoes both replacements of EncodeSymbols.
std::string LanguageManager::DecodeSymbolsAndReturn(std::string_view text) {
    return StringHelper::FastReplace(DecodeSymbols(text), "\\n", "\n");
}

// ---- images ---------------------------------------------------------------------------------

std::string LanguageManager::ImagePath(std::string_view key, LanguageType language) {
    return std::string(ImageFolder) + std::string(key) + "/" + std::string(Abbr(language));
}

std::shared_ptr<Engine::ResourceRequest<Texture>> LanguageManager::GetImageOperationInRes(std::string_view key) {
    return Resources::LoadAsync<Texture>(ImagePath(key, UsingLanguage()));
}

// The key is taken by value because the coroutine still needs it after suspending, when a caller's
// view might no longer be valid.
Engine::Task<std::shared_ptr<Texture>> LanguageManager::GetImageInRes(std::string key) {
    // Read once before the wait, so the error names the language that was requested even if the
    // setting changes meanwhile.
    const LanguageType language = UsingLanguage();
    const auto request = Resources::LoadAsync<Texture>(ImagePath(key, language));
    std::shared_ptr<Texture> image = co_await request;
    // A missing image is logged and returned as null, so the caller has to check the result.
    if (!image) Log::Error("Cannot find image of key" + key + " in lang" + ToString(language));
    co_return image;
}

}  // namespace TOVAMI::Language
