// The online services' values in the build configuration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "online/OnlineConfig.h"

namespace TOVAMI::Network {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Exactly 40 letters and digits, the form the parser demands; the bad token below is derived from
// it.
const std::string Token = "abcdefghijABCDEFGHIJ0123456789abcdefghij";

// The default ID has the required 18 characters. All three clients share it, so a changed ID in
// one of them stands out.
nlohmann::json Client(const std::string& id = "abcdefghij01234567") {
    return {{"ClientId", id}, {"ClientToken", Token}, {"ClientUrl", "https://tds.example"}};
}

// A complete, valid configuration that the tests copy and then damage in one place. The gift host
// ends in a slash on purpose, to show that parsing drops it.
nlohmann::json Config() {
    return {{"CipherKey", "0123456789abcdef"},
            {"TapTap", {{"China", Client()}, {"International", Client()}, {"Test", Client()}, {"GiftHost", "https://gift.example/"}}}};
}

// Stands in for the process environment, so variables set on the machine cannot change a result.
// The map moves into the closure, which can then outlive this call; a name not in it counts as
// unset.
Global::BuildConfig::EnvLookup Env(std::map<std::string, std::string> values = {}) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// Gives the parser's error text, or "(accepted)" when nothing was thrown, which contains none of
// the expected messages and so fails the comparison. Exceptions not derived from runtime_error
// pass through and fail the test.
std::string FailureOf(const nlohmann::json& config, const Global::BuildConfig::EnvLookup& env = Env()) {
    try {
        OnlineConfig::Parse(config.dump(), "tovami.json", env);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(OnlineConfig, ReadsTheThreeClientsAndTheGiftHost) {
    const OnlineConfig config = OnlineConfig::Parse(Config().dump(), "tovami.json", Env());
    EXPECT_EQ(config.China.ClientId, "abcdefghij01234567");
    EXPECT_EQ(config.China.ClientToken, Token);
    EXPECT_EQ(config.Test.ClientUrl, "https://tds.example");
    // The configured address had a trailing slash; the parsed one has none.
    EXPECT_EQ(config.GiftHost, "https://gift.example");

    // The environment overrides the configuration in use, China's.
    const OnlineConfig overridden = OnlineConfig::Parse(
        Config().dump(), "tovami.json",
        Env({{"TOVAMI_TAP_CLIENT_ID", "zzzzzzzzzzzzzzzzzz"}, {"TOVAMI_GIFT_HOST", "http://127.0.0.1:8080"}}));
    EXPECT_EQ(overridden.China.ClientId, "zzzzzzzzzzzzzzzzzz");
    // The override reaches China's client only: International keeps the ID from the file.
    EXPECT_EQ(overridden.International.ClientId, "abcdefghij01234567");
    EXPECT_EQ(overridden.GiftHost, "http://127.0.0.1:8080");
}

// Each case spoils one value of a fresh copy, so the message can come from that value alone.
// Messages must say where the bad value is without repeating a token, which could otherwise end up
// in logs.
TEST(OnlineConfig, BadValuesAreNamedAndNeverQuoted) {
    struct Case {
        nlohmann::json config;
        std::string message;
    };
    nlohmann::json missing = Config();
    missing.erase("TapTap");
    nlohmann::json noTest = Config();
    noTest["TapTap"].erase("Test");
    nlohmann::json shortId = Config();
    shortId["TapTap"]["China"]["ClientId"] = "abc";
    nlohmann::json upperId = Config();
    // The length is right here, so only the upper-case letters can cause the refusal.
    upperId["TapTap"]["China"]["ClientId"] = "ABCDEFGHIJ01234567";
    nlohmann::json badToken = Config();
    // Dropping one character and adding "!" keeps the length at 40, so the character check has to
    // catch it.
    badToken["TapTap"]["International"]["ClientToken"] = Token.substr(1) + "!";
    nlohmann::json plainHost = Config();
    plainHost["TapTap"]["GiftHost"] = "http://gift.example";
    nlohmann::json pathHost = Config();
    pathHost["TapTap"]["GiftHost"] = "https://gift.example/api";
    const std::vector<Case> cases = {
        {missing, "TapTap is missing"},
        {noTest, "TapTap.Test is missing or not an object"},
        {shortId, "ClientId must be 18 lowercase letters and digits in TapTap.China.ClientId"},
        {upperId, "ClientId must be 18 lowercase letters and digits"},
        {badToken, "ClientToken must be 40 letters and digits in TapTap.International.ClientToken"},
        {plainHost, "GiftHost must be an https address (http only to a loopback host)"},
        {pathHost, "GiftHost must be an https address"},
    };
    for (const Case& c : cases) {
        const std::string message = FailureOf(c.config);
        EXPECT_THAT(message, HasSubstr(c.message));
        // Looks for the 39 characters that the good and the bad token share, so quoting either
        // would be noticed.
        EXPECT_THAT(message, Not(HasSubstr(Token.substr(1))));
    }
    // The file itself is valid here; the message must name the variable that supplied the bad
    // value, not the JSON path it replaces.
    EXPECT_THAT(FailureOf(Config(), Env({{"TOVAMI_TAP_CLIENT_TOKEN", "short"}})),
                HasSubstr("ClientToken must be 40 letters and digits in TOVAMI_TAP_CLIENT_TOKEN"));
}

TEST(OnlineConfig, PlainHttpOnlyToThisMachine) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://gift.example", true},   {"https://gift.example:8443/", true}, {"http://127.0.0.1:9000", true},
        {"http://localhost", true},       {"http://[::1]:80", true},            {"http://gift.example", false},
        {"http://127.0.0.2", false},      {"ftp://gift.example", false},        {"https://", false},
        {"https://a.example/path", false}, {"https://user@a.example", false},   {"gift.example", false},
    };
    for (const auto& [address, allowed] : cases) EXPECT_EQ(OnlineConfig::IsAllowedAddress(address), allowed) << address;
}

TEST(OnlineConfig, TheShippedConfigurationIsValid) {
    EXPECT_NO_THROW(OnlineConfig::Current());
    // Only the length is compared, so the test holds for whichever client ID is configured.
    EXPECT_EQ(OnlineConfig::Current().China.ClientId.size(), 18u);
}

}  // namespace
}  // namespace TOVAMI::Network
