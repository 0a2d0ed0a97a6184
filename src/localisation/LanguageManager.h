#pragma once
// Every visible text of the game in the player's language: keyword tables loaded from the text
// resources "Languages/Keyword/<abbreviation>", with the English table as fallback, numbered
// placeholders filled by TranslateFormat, and language-specific images by key. The chosen
// language lives in the profile under "Lang_Type"; until the player chooses, it follows the
// device region (on Linux, the territory of the message locale). Main thread only.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/DictionaryList.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Task.h"

namespace TOVAMI::Language {

enum class LanguageType : std::int32_t {
    SimChinese = 0,
    TradChinese = 10,
    English = 20,
    Japanese = 30,
};

// "SimChinese", "TradChinese", "English", "Japanese"; the number as text for any other value.
std::string ToString(LanguageType type);

// An argument outside its allowed range; what() is the bare message, ParamName() the argument.
class ArgumentOutOfRangeError : public std::out_of_range {
public:
    ArgumentOutOfRangeError(std::string paramName, const std::string& message)
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

// A keyword resource that does not exist.
class KeywordResourceMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LanguageManager {
public:
    using KeywordTable = Utils::Tools::DictionaryList<std::string, std::string>;

    // Profile key of the chosen language (an int, −1 while none was chosen).
    static constexpr std::string_view LangTypeKey = "Lang_Type";
    static constexpr std::string_view KeywordFolder = "Languages/Keyword/";
    static constexpr std::string_view ImageFolder = "Languages/Images/";
    static constexpr std::string_view UnknownText = "<UNKNOWN>";

    static constexpr std::array<LanguageType, 4> AllLanguages = {
        LanguageType::SimChinese, LanguageType::TradChinese, LanguageType::English, LanguageType::Japanese};

    // ---- language choice -------------------------------------------------------------------
    // The stored choice when it is one of the four languages, else GetSystemLanguage() (not stored).
    static LanguageType UsingLanguage();
    // Stores `type`, or English when `type` is not one of the four languages.
    static void SetUsingLanguage(LanguageType type);
    static bool IsValid(LanguageType type);

    // The language of the device region: CN simplified Chinese; TW, HK, MO traditional Chinese;
    // JP Japanese; anything else (US included, or no region at all) English. Logs the choice.
    static LanguageType GetSystemLanguage();
    // The two-letter region of the running process's message locale (LC_ALL, else LC_MESSAGES,
    // else LANG; the first one set decides), upper case; "" when it names none ("C", "en").
    static std::string DeviceRegion();
    // The region part of a locale name such as "zh_TW.UTF-8" or "sr_RS@latin": "TW", "RS";
    // "" when there is no two-letter region ("C", "POSIX", "ja", "es_419").
    static std::string RegionOfLocale(std::string_view locale);

    // "zh_cn", "zh_tw", "en", "jp". Throws ArgumentOutOfRangeError ("Invalid Language Type",
    // parameter "type") for any other value.
    static std::string_view Abbr(LanguageType type);

    // ---- tables ----------------------------------------------------------------------------
    // Stores `type` (or the current UsingLanguage) as the chosen language, then reads its table
    // and the English one. Throws KeywordResourceMissing, before either table changes, when a
    // keyword resource is missing; throws ArgumentOutOfRangeError for an invalid `type`. Needs a
    // running Application (its resources).
    static void LoadKeyword(std::optional<LanguageType> type = std::nullopt);
    static bool IsLoaded();
    static const KeywordTable& KeywordDict();
    static const KeywordTable& KeywordDictFallback();
    // Forgets both tables: the next lookup loads them again (tests, or after the content folder
    // moved).
    static void Unload();

    // Adds the entries of a keyword text to `table`, first occurrence of a key winning.
    static void ParseKeywordText(std::string_view text, KeywordTable& table);

    // ---- lookups ---------------------------------------------------------------------------
    // The text of `key` in the current language; else, with an error logged, the English text
    // (whatever it is), else "<UNKNOWN>". Loads the tables first when they are not loaded.
    static std::string Translate(std::string_view key);
    // Translate with "{0}", "{1}", … replaced by the arguments' text; an argument without its
    // placeholder is logged, a placeholder without an argument stays. "<UNKNOWN>" (unfilled)
    // when neither table has the key.
    static std::string TranslateFormatArgs(std::string_view key, std::span<const std::string> args);
    template <class... Args>
    static std::string TranslateFormat(std::string_view key, const Args&... args) {
        const std::vector<std::string> texts{ArgumentText(args)...};
        return TranslateFormatArgs(key, texts);
    }

    // ---- symbols of the file form ----------------------------------------------------------
    // Spaces to "#space#", then line feeds to backslash-n.
    static std::string EncodeSymbols(std::string_view text);
    // "#space#" to spaces.
    static std::string DecodeSymbols(std::string_view text);
    // "#space#" to spaces, then backslash-n to line feeds.
    static std::string DecodeSymbolsAndReturn(std::string_view text);

    // ---- images ----------------------------------------------------------------------------
    // "Languages/Images/<key>/<abbreviation of language>".
    static std::string ImagePath(std::string_view key, LanguageType language);
    // Starts loading the image of `key` in the current language; completes in a later frame.
    static std::shared_ptr<Engine::ResourceRequest<Engine::Texture>> GetImageOperationInRes(std::string_view key);
    // The image of `key` in the current language, or null after logging
    // "Cannot find image of key… in lang…".
    static Engine::Task<std::shared_ptr<Engine::Texture>> GetImageInRes(std::string key);

    // ---- argument text ---------------------------------------------------------------------
    // The default text of a placeholder argument: strings as they are, integers in decimal,
    // floats in their shortest round-trip form, booleans "True"/"False".
    static std::string ArgumentText(std::string_view text) { return std::string(text); }
    static std::string ArgumentText(const char* text) { return text ? std::string(text) : std::string(); }
    static std::string ArgumentText(const std::string& text) { return text; }
    static std::string ArgumentText(char c) { return std::string(1, c); }
    static std::string ArgumentText(bool value) { return value ? "True" : "False"; }
    static std::string ArgumentText(float value);
    static std::string ArgumentText(double value);
    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
    static std::string ArgumentText(T value) {
        return std::to_string(value);
    }
    template <class T>
        requires std::is_enum_v<T>
    static std::string ArgumentText(T value) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    }

private:
    // The current table's usable text of `key`, else the fallback's (after logging the miss).
    static std::optional<std::string> Lookup(std::string_view key);
    static void EnsureLoaded();
};

}  // namespace TOVAMI::Language
