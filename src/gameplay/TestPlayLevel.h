#pragma once
// The one-off level built from a test-play package: a folder holding a ".tovf" chart, a music file
// and optionally an illustration.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "profile/LevelData.h"

namespace TOVAMI::Gameplay {

class TestPlayLevel {
public:
    static constexpr std::string_view Identifier = "__";

    enum class FileKind { Illustration, Music, Chart };

    // The role of a package file by the lower-cased, trimmed end of its path; none: ignored.
    static std::optional<FileKind> KindOf(std::string_view path);

    // Reads the files directly in `folder`, in directory order (a later file of a kind replaces an
    // earlier one), and builds the level. The music is decoded at the current application's mixer
    // rate and the illustration through its image decoder (both optional services). Null, with a
    // log line saying why, when the chart or the music is missing.
    static std::shared_ptr<Data::LevelData> Build(const std::filesystem::path& folder);
};

}  // namespace TOVAMI::Gameplay
