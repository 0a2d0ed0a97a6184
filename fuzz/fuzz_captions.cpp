// Caption scripts are text files a translator edits by hand: any text must parse without
// throwing, and every caption kept must have a readable time span.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gameplay/TutorialManager.h"

using TOVAMI::Gameplay::Managers::TutorialManager;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& caption : TutorialManager::ParseTutorials(text)) {
        if (!caption) continue;
        if (std::isnan(caption->start) || std::isnan(caption->end)) __builtin_trap();
        if (caption->text.find(':') != std::string::npos) __builtin_trap();
    }
    return 0;
}
