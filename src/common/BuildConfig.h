#pragma once
// Values the build supplies rather than the code: the cipher key and IV (later the platform's
// client ids and endpoints). They live in config/tovami.json and single values can be overridden
// by environment variables, so no secret is compiled in and a build can be re-keyed without
// touching source.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TOVAMI::Global {

class BuildConfig {
public:
    // Reads one environment variable; nullopt when it is unset or empty.
    using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

    std::string CipherKey;         // 16 ASCII characters: the AES-128 key bytes
    std::string CipherIv;          // 16 ASCII characters: the CBC initialisation vector bytes
    std::filesystem::path Source;  // the file the values were read from

    // The process-wide configuration, loaded and validated on first use; the key and IV are
    // masked in every later log line. Throws std::runtime_error whose message names the bad
    // setting (never a value); a later call tries again.
    static const BuildConfig& Current();

    // Call first thing in main(): loads Current(); on failure prints the reason to stderr and
    // exits with code 2, so a misconfigured build stops before it touches any saved data.
    static void ValidateOrExit();

    // Where the configuration file is: $TOVAMI_CONFIG when set (it must exist), else
    // config/tovami.json or share/tovami/config/tovami.json (an install's) in the folder of
    // `executable` or the nearest folder above it, else `compiledIn` (the source tree of the
    // build) when that file exists. Throws std::runtime_error listing what was tried.
    static std::filesystem::path Locate(const EnvLookup& env, const std::filesystem::path& compiledIn,
                                        const std::filesystem::path& executable);

    // Reads and validates the file at `path`; TOVAMI_CIPHER_KEY and TOVAMI_CIPHER_IV from `env`
    // take the place of the file's members.
    static BuildConfig Load(const std::filesystem::path& path, const EnvLookup& env);

    // Validates the JSON text of a configuration file; `source` only appears in messages.
    static BuildConfig Parse(std::string_view jsonText, const std::filesystem::path& source,
                             const EnvLookup& env);

    // The real process environment.
    static std::optional<std::string> ProcessEnv(const char* name);

    // The compiled-in location of the source tree's configuration file, empty when none.
    static std::filesystem::path CompiledInPath();
};

}  // namespace TOVAMI::Global
