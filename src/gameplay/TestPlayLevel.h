#pragma once
// The one-off level built from a test-play package: a folder holding a ".tovf" chart, a music file
// and optionally an illustration.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "profile/LevelData.h"

namespace TOVAMI::Gameplay {

class TestPlayLevel {
public:
    static constexpr std::string_view Identifier = "__";

    // Bounds on a package's song. A play holds its song decoded (float stereo at the mixer's
    // rate, 23 MB a minute), so an hour-long one takes gigabytes; the file bound turns the largest
    // away before decoding (a 10-minute 96 kHz 16-bit stereo WAV is 220 MB).
    static constexpr float MaxSongSeconds = 600;
    static constexpr std::uintmax_t MaxMusicFileBytes = 256u * 1024 * 1024;

    enum class FileKind { Illustration, Music, Chart };

    // The role of a package file by the lower-cased, trimmed end of its path; none: ignored.
    static std::optional<FileKind> KindOf(std::string_view path);

    // Reads the files directly in `folder` and builds the level. Of several files of a kind the
    // last by name (byte order, the same on every file system) that can be used is taken, and a
    // warning says which; they are tried from the last on, each one that cannot be used skipped
    // with a warning naming it and the reason: a chart that does not read or has no real note,
    // music that does not decode or is over the bounds above, a picture that is not a picture. A
    // chart that runs past the end of its music is played, with a warning. The music is decoded
    // at the current application's mixer rate and the illustration through its image decoder
    // (both optional services). Null when no chart or music can be used; the warning then logged,
    // which names every file tried and its reason, also goes to `problem`.
    static std::shared_ptr<Data::LevelData> Build(const std::filesystem::path& folder, std::string* problem = nullptr);
};

}  // namespace TOVAMI::Gameplay
