/*
 * Loads the online services' client values from the build configuration and refuses to hand out
 * any that break their format. Parse() walks the "TapTap" object, and every value passes through
 * Checked(), which picks the environment or the file as its source and applies one Rule. The first
 * bad value throws, so a config is either complete or not produced. Current() runs this once for
 * the process and registers the tokens with the log, and ValidateOrExit() turns a failure at
 * start-up into a message and an exit code.
 */
#include "online/OnlineConfig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Log.h"

namespace TOVAMI::Network {

namespace {

using Json = nlohmann::ordered_json;
using Global::BuildConfig;

bool IsLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsAlnum(char c) { return IsLowerAlnum(c) || (c >= 'A' && c <= 'Z'); }

// What one member must be, for its message.
struct Rule {
    // Completes the sentence "<member> must be …" in the error, so it reads as a noun phrase and
    // states the same limits that `accepts` tests.
    const char* description;
    bool (*accepts)(std::string_view value);
};

bool IsClientId(std::string_view v) {
    if (v.size() != 18) return false;
    for (const char c : v)
        if (!IsLowerAlnum(c)) return false;
    return true;
}
bool IsClientToken(std::string_view v) {
    if (v.size() != 40) return false;
    for (const char c : v)
        if (!IsAlnum(c)) return false;
    return true;
}
bool IsAddress(std::string_view v) { return OnlineConfig::IsAllowedAddress(v); }

constexpr Rule ClientIdRule{"18 lowercase letters and digits", &IsClientId};
constexpr Rule ClientTokenRule{"40 letters and digits", &IsClientToken};
constexpr Rule AddressRule{"an https address (http only to a loopback host)", &IsAddress};

// The member `name` of `object`, or the environment's `envName` when set. Messages name the
// member and where it came from, never the value (a token).
std::string Checked(const Json& object, const std::string& where, const char* name, const char* envName,
                    const Rule& rule, const BuildConfig::EnvLookup& env) {
    std::string value;
    std::string from;
    // A set variable wins outright: the file's member is then not looked at and may even be
    // missing. A null `envName` or an empty `env` leaves the file as the only source.
    if (auto overridden = envName && env ? env(envName) : std::nullopt) {
        value = std::move(*overridden);
        from = std::string(" in ") + envName;
    } else {
        const auto member = object.find(name);
        if (member == object.end() || !member->is_string())
            throw std::runtime_error(where + "." + name + " is missing or not a text" +
                                     (envName ? std::string(" (") + envName + " overrides it)" : std::string()));
        value = member->get<std::string>();
        from = " in " + where + "." + name;
    }
    // Overrides meet the same rule as the file's values. A token of the wrong length in Test gives
    // "ClientToken must be 40 letters and digits in TapTap.Test.ClientToken".
    if (!rule.accepts(value)) throw std::runtime_error(std::string(name) + " must be " + rule.description + from);
    return value;
}

// `current` marks the registration the environment may override; the others pass null names and
// come from the file alone. The object itself must be in the file even when all three variables
// are set.
AppData ReadAppData(const Json& tap, const std::string& where, const char* name, bool current,
                    const BuildConfig::EnvLookup& env) {
    const std::string path = where + "." + name;
    const auto member = tap.find(name);
    if (member == tap.end() || !member->is_object()) throw std::runtime_error(path + " is missing or not an object");
    AppData data;
    data.ClientId = Checked(*member, path, "ClientId", current ? "TOVAMI_TAP_CLIENT_ID" : nullptr, ClientIdRule, env);
    data.ClientToken =
        Checked(*member, path, "ClientToken", current ? "TOVAMI_TAP_CLIENT_TOKEN" : nullptr, ClientTokenRule, env);
    data.ClientUrl = Checked(*member, path, "ClientUrl", current ? "TOVAMI_TAP_CLIENT_URL" : nullptr, AddressRule, env);
    return data;
}

}  // namespace

bool OnlineConfig::IsAllowedAddress(std::string_view address) {
    std::string_view rest;
    bool secure = false;
    if (address.starts_with("https://")) {
        rest = address.substr(8);
        secure = true;
    } else if (address.starts_with("http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty() || rest.find_first_of("/?#@ \t\r\n") != std::string_view::npos) return false;
    if (secure) return true;
    // Plain http would send codes and account ids in the clear: only to this machine.
    std::string_view host = rest;
    // An IPv6 host has colons of its own, so it must stand in brackets: "[::1]:8080" gives "::1".
    // Without them the cut at the first colon leaves an empty host, which is refused.
    // "localhost:8080" gives "localhost".
    if (host.starts_with("[")) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

OnlineConfig OnlineConfig::Parse(std::string_view jsonText, const std::filesystem::path& source,
                                 const BuildConfig::EnvLookup& env) {
    // With exceptions turned off, malformed text comes back as a discarded value, so bad syntax
    // and a root that is not an object share one message naming the file.
    const Json root = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw std::runtime_error(source.string() + " is not a JSON object");
    const auto tap = root.find("TapTap");
    if (tap == root.end() || !tap->is_object())
        throw std::runtime_error("TapTap is missing in " + source.string() + " (the online services' client values)");
    OnlineConfig config;
    config.China = ReadAppData(*tap, "TapTap", "China", true, env);
    config.International = ReadAppData(*tap, "TapTap", "International", false, env);
    config.Test = ReadAppData(*tap, "TapTap", "Test", false, env);
    config.GiftHost = Checked(*tap, "TapTap", "GiftHost", "TOVAMI_GIFT_HOST", AddressRule, env);
    while (config.GiftHost.ends_with('/')) config.GiftHost.pop_back();
    return config;
}

const OnlineConfig& OnlineConfig::Current() {
    // The lambda makes the first call do all the work. If it throws, the static stays
    // uninitialised, which is what lets a later call read the file again.
    static const OnlineConfig current = [] {
        const std::filesystem::path& source = BuildConfig::Current().Source;
        std::ifstream file(source, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that cannot be opened reads as empty text; this test reports it as unreadable
        // before Parse() would call it malformed JSON.
        if (!file && !file.eof()) throw std::runtime_error("cannot read " + source.string());
        // Tokens are registered after the overrides are applied, so a token from the environment
        // is masked as well.
        OnlineConfig config = Parse(text, source, &BuildConfig::ProcessEnv);
        for (const AppData* data : {&config.China, &config.International, &config.Test})
            Engine::Log::AddSecret(data->ClientToken);
        return config;
    }();
    return current;
}

void OnlineConfig::ValidateOrExit() {
    try {
        // Called only for its exception; on success the values stay cached for later callers.
        Current();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TOVAMI: build configuration: %s\n", error.what());
        std::fflush(stderr);
        std::exit(2);
    }
}

}  // namespace TOVAMI::Network
