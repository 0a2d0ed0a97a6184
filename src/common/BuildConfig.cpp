#include "common/BuildConfig.h"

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

bool IsReadableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The member name, the variable that overrides it, and what the value must be.
struct AsciiSetting {
    const char* member;
    const char* env;
    std::size_t length;
};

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
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace

std::optional<std::string> BuildConfig::ProcessEnv(const char* name) {
    const char* value = std::getenv(name);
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
    if (auto named = env ? env(kConfigEnv) : std::nullopt) {
        const fs::path path(*named);
        if (!IsReadableFile(path)) {
            throw std::runtime_error(std::string(kConfigEnv) + " names " + path.string() +
                                     ", which is not a readable file");
        }
        return path;
    }
    std::vector<fs::path> tried;
    if (!compiledIn.empty()) {
        if (IsReadableFile(compiledIn)) return compiledIn;
        tried.push_back(compiledIn);
    }
    if (!executable.empty()) {
        for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            const fs::path candidate = folder / kRelativePath;
            if (IsReadableFile(candidate)) return candidate;
            tried.push_back(candidate);
            if (folder == folder.root_path()) break;
        }
    }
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
    } catch (const Json::exception& error) {
        throw std::runtime_error(source.string() + " is not valid JSON: " + error.what());
    }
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
        return Load(Locate(env, CompiledInPath(), ExecutablePath()), env);
    }();
    return current;
}

void BuildConfig::ValidateOrExit() {
    try {
        Current();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TOVAMI: build configuration: %s\n", error.what());
        std::fflush(stderr);
        std::exit(2);
    }
}

}  // namespace TOVAMI::Global
