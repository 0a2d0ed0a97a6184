#pragma once
// The deployment's values for the online services, read from the build configuration file
// (config/tovami.json, the file BuildConfig found) under "TapTap":
//
//   "TapTap": {
//     "China":         {"ClientId": "…", "ClientToken": "…", "ClientUrl": "https://…"},
//     "International": {…}, "Test": {…},
//     "GiftHost": "https://…"
//   }
//
// ClientId is 18 lowercase letters and digits, ClientToken 40 letters and digits, the addresses
// https (plain http only to a loopback host, for test servers). The environment overrides the
// configuration in use: TOVAMI_TAP_CLIENT_ID, TOVAMI_TAP_CLIENT_TOKEN, TOVAMI_TAP_CLIENT_URL and
// TOVAMI_GIFT_HOST. Every token is masked in the log from the moment it is read.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/BuildConfig.h"

namespace TOVAMI::Network {

// One client registration at the platform.
struct AppData {
    std::string ClientId;     // 18 lowercase letters and digits
    std::string ClientToken;  // 40 letters and digits; never logged
    std::string ClientUrl;    // the SDK backend's base address
};

struct OnlineConfig {
    AppData China;
    AppData International;
    AppData Test;
    std::string GiftHost;  // scheme and host (and port) of the gift-code endpoint, no path

    // The process-wide values, read from BuildConfig::Current().Source on first use. Throws
    // std::runtime_error naming the bad member (never a value); a later call tries again.
    static const OnlineConfig& Current();
    // Call in main() after BuildConfig::ValidateOrExit(): on failure prints why and exits 2.
    static void ValidateOrExit();

    // Validates the "TapTap" member of a configuration file's JSON text; the overrides from
    // `env` apply to China, the configuration in use. `source` only appears in messages.
    static OnlineConfig Parse(std::string_view jsonText, const std::filesystem::path& source,
                              const Global::BuildConfig::EnvLookup& env);

    // True for "https://host[:port]", and for "http://" to 127.0.0.1, ::1 or localhost.
    static bool IsAllowedAddress(std::string_view address);
};

}  // namespace TOVAMI::Network
