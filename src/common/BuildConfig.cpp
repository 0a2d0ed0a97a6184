/*
 * Finds, reads and checks the JSON file that supplies the cipher key and IV, and keeps one result
 * for the process. Control runs from ValidateOrExit to Current, which has Locate choose a path,
 * Load read its bytes and Parse turn them into a BuildConfig. Failures travel up as exceptions
 * until ValidateOrExit turns them into a message and an exit code. Locate, Load and Parse see the
 * environment only through the lookup passed to them, so a caller can substitute its own.
 */
#include "common/BuildConfig.h"

#include "engine/DataFolder.h"
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace TOVAMI::Global {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kConfigEnv = "TOVAMI_CONFIG";
constexpr std::string_view kRelativePath = "config/tovami.json";
// Where an install keeps it, beside its bin folder (<prefix>/share/tovami/config/tovami.json).
constexpr std::string_view kInstalledPath = "share/tovami/config/tovami.json";

bool IsReadableFile(const fs::path& path) {
    std::error_code error;
    // The error_code overload turns a missing path or a failed lookup into false instead of an
    // exception, so a search can go on to its next candidate.
    return fs::is_regular_file(path, error);
}

// The member name, the variable that overrides it, and what the value must be.
struct AsciiSetting {
    const char* member;
    const char* env;
    std::size_t length;
};

// The variable wins over the file: when it is set, the member is not looked up, so it may be
// absent or of the wrong type. An empty `env` function counts as nothing set.
std::string CheckedAscii(const Json& root, const AsciiSetting& setting, const fs::path& source,
                         const BuildConfig::EnvLookup& env) {
    const std::string rule =
        std::string(setting.member) + " must be " + std::to_string(setting.length) + " ASCII characters";
    const std::string fileNote = " in " + source.string() + " (" + setting.env + " overrides it)";
    std::string value;
    std::string where;  // for messages: the variable, or the file
    if (auto overridden = env ? env(setting.env) : std::nullopt) {
        value = std::move(*overridden);
        where = std::string(" in ") + setting.env;
    } else {
        const auto member = root.find(setting.member);
        if (member == root.end()) {
            throw std::runtime_error(std::string(setting.member) + " is missing: set it in " +
                                     source.string() + " or in " + setting.env);
        }
        if (!member->is_string()) {
            throw std::runtime_error(rule + ", found a JSON " + member->type_name() + fileNote);
        }
        value = member->get<std::string>();
        where = fileNote;
    }
    // The value itself is never echoed: it is a key.
    for (const char c : value) {
        // Plain char may be signed, which would make bytes from 0x80 up negative, hence the cast.
        // This loop must precede the length check: only for pure ASCII does size() count
        // characters, while "é" would count as two.
        if (static_cast<unsigned char>(c) >= 0x80) {
            throw std::runtime_error(rule + ", found a non-ASCII character" + where);
        }
    }
    if (value.size() != setting.length) {
        throw std::runtime_error(rule + ", found " + std::to_string(value.size()) + where);
    }
    return value;
}

fs::path ExecutablePath() {
    std::error_code error;
    // This link exists on Linux. Where it cannot be read, the empty path makes Locate skip the
    // search around the program.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace

std::optional<std::string> BuildConfig::ProcessEnv(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty TOVAMI_CONFIG still leads to the search and
    // an empty TOVAMI_CIPHER_KEY leaves the file's member in force.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

fs::path BuildConfig::CompiledInPath() {
#ifdef TOVAMI_DEFAULT_CONFIG
    return fs::path(TOVAMI_DEFAULT_CONFIG);
#else
    return {};
#endif
}

fs::path BuildConfig::Locate(const EnvLookup& env, const fs::path& compiledIn, const fs::path& executable) {
    // A named file is final: if it is unusable this throws rather than falling back, so a mistyped
    // path cannot silently select another file's key.
    if (auto named = env ? env(kConfigEnv) : std::nullopt) {
        const fs::path path(*named);
        if (!IsReadableFile(path)) {
            throw std::runtime_error(std::string(kConfigEnv) + " names " + path.string() +
                                     ", which is not a readable file");
        }
        return path;
    }
    // Beside the program first (a build tree, an install, a copied build: each brings its own),
    // the source tree the program was built from last.
    std::vector<fs::path> tried;
    // Tests a candidate and records each miss, so the final message can list the rejected paths in
    // the order they were tried.
    const auto found = [&](const fs::path& candidate) {
        if (IsReadableFile(candidate)) return true;
        tried.push_back(candidate);
        return false;
    };
    if (!executable.empty()) {
        const fs::path beside =
            Engine::DataFolder::FindAboveProgram(executable, {kRelativePath, kInstalledPath}, found);
        if (!beside.empty()) return beside;
    }
    if (!compiledIn.empty() && found(compiledIn)) return compiledIn;
    std::string message = std::string(kRelativePath) + " not found (tried";
    for (std::size_t i = 0; i < tried.size(); ++i) message += (i == 0 ? " " : ", ") + tried[i].string();
    if (tried.empty()) message += " nothing";
    message += "); set " + std::string(kConfigEnv) + " to its path";
    throw std::runtime_error(message);
}

BuildConfig BuildConfig::Parse(std::string_view jsonText, const fs::path& source, const EnvLookup& env) {
    Json root;
    try {
        root = Json::parse(jsonText.begin(), jsonText.end());
    } catch (const Json::parse_error& error) {
        // Not the library's message: it quotes the text it read last, which may be the key.
        const std::string_view before = jsonText.substr(0, std::min(error.byte, jsonText.size()));
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::size_t lineStart = before.find_last_of('\n');
        const std::size_t column = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
        throw std::runtime_error(source.string() + " is not valid JSON (at line " + std::to_string(line) +
                                 ", column " + std::to_string(column) + ")");
    } catch (const Json::exception&) {
        throw std::runtime_error(source.string() + " is not valid JSON");
    }
    // On an array or a plain value find() returns end(), which CheckedAscii would misreport as a
    // missing setting.
    if (!root.is_object()) throw std::runtime_error(source.string() + " must hold a JSON object");

    BuildConfig config;
    config.CipherKey = CheckedAscii(root, {"CipherKey", "TOVAMI_CIPHER_KEY", 16}, source, env);
    config.CipherIv = CheckedAscii(root, {"CipherIv", "TOVAMI_CIPHER_IV", 16}, source, env);
    config.Source = source;
    return config;
}

BuildConfig BuildConfig::Load(const fs::path& path, const EnvLookup& env) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read build configuration " + path.string());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw std::runtime_error("cannot read build configuration " + path.string());
    return Parse(text, path, env);
}

const BuildConfig& BuildConfig::Current() {
    // A throwing initialiser leaves the static uninitialised, so the next call retries.
    static const BuildConfig current = [] {
        const EnvLookup env = &BuildConfig::ProcessEnv;
        BuildConfig config = Load(Locate(env, CompiledInPath(), ExecutablePath()), env);
        // Both values are registered before the configuration is returned, so no caller holds them
        // while the log does not yet know them.
        Engine::Log::AddSecret(config.CipherKey);
        Engine::Log::AddSecret(config.CipherIv);
        return config;
    }();
    return current;
}

void BuildConfig::ValidateOrExit() {
    try {
        // Called for its effect alone: once it succeeds, later calls return the stored
        // configuration without reading the file again.
        Current();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TOVAMI: build configuration: %s\n", error.what());
        std::fflush(stderr);
        std::exit(2);
    }
}

}  // namespace TOVAMI::Global
