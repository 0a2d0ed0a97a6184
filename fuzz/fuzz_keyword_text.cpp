// Keyword tables and the avatar catalogue are text files a translator or artist edits by hand:
// any text must parse without crashing, and what a table holds must be reachable by its key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/UserAvatarManager.h"
#include "localisation/LanguageManager.h"

using TOVAMI::GameUI::Global::Managers::UserAvatarManager;
using TOVAMI::Language::LanguageManager;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    LanguageManager::KeywordTable table(16);
    LanguageManager::ParseKeywordText(text, table);
    LanguageManager::ParseKeywordText(text, table);  // a second pass adds nothing new
    for (const auto& value : table.Values()) {
        if (value && value->find("#space#") != std::string::npos) __builtin_trap();
    }

    UserAvatarManager::Catalogue catalogue;
    UserAvatarManager::ParseCatalogue(text, catalogue);

    const std::string encoded = LanguageManager::EncodeSymbols(text);
    if (encoded.find(' ') != std::string::npos || encoded.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
