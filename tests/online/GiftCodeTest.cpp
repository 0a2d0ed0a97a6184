// Gift codes redeemed against a real HTTP server on loopback that speaks the redemption protocol.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chart/StringEncryptor.h"
#include "online/LoopbackGiftServer.h"
#include "online/OnlineFixture.h"

namespace TOVAMI::Testing {
namespace {

using ::testing::ElementsAre;
using GameUI::Global::Managers::UserAvatarManager;
using Global::GlobalNumericalSystem;
using Network::SyncGameSavePanel;
using Network::TapGiftContent;
using Network::TapGiftResponse;
using Network::TapNetwork;
using Network::TapUser;
using Server = LoopbackGiftServer;

// The client's time-out for an answer. The SLOW case below adds 700 to it, so that server answers
// after 1500 milliseconds, well past the limit.
constexpr std::chrono::milliseconds TestTimeout{800};

class GiftCode : public OnlineTest {
protected:
    // The base set-up runs first, since the server is built with the client id of the current app.
    // The endpoint then points redemption at the loopback server, so its host must be known by
    // that time.
    void SetUp() override {
        OnlineTest::SetUp();
        server_.emplace(TapNetwork::CurrentAppData().ClientId);
        TapUser::SetGiftEndpoint(TapUser::GiftEndpoint{server_->Host(), TestTimeout, {}});
    }
    void TearDown() override {
        server_.reset();
        OnlineTest::TearDown();
    }
    // What the gift-code popup's confirm does; the items its callback heard.
    std::vector<TapGiftContent> Redeem(const std::string& code) {
        // The callback shares ownership of the result, so a late call after the wait has given up
        // still writes to live memory. The optional tells a callback that brought an empty list
        // from one that has not come yet.
        auto heard = std::make_shared<std::optional<std::vector<TapGiftContent>>>();
        TapUser::RedeemGiftCode(code, [heard](const std::vector<TapGiftContent>& gifts) { *heard = gifts; });
        EXPECT_TRUE(RunUntil([&] { return heard->has_value(); }));
        // A little more time after the callback, so that what follows it has happened before the
        // test looks.
        Run(0.1);
        return heard->value_or(std::vector<TapGiftContent>{});
    }
    // The order is Prism, Fluidium, Exp; the expected arrays in the tests follow it.
    std::array<int, 3> Currencies() const {
        return {GlobalNumericalSystem::CurrentPrism(), GlobalNumericalSystem::CurrentFluidium(),
                GlobalNumericalSystem::CurrentExp()};
    }

    // An optional, because the server can only be built in SetUp and one test drops it early to
    // have nobody listening.
    std::optional<Server> server_;
};

TEST_F(GiftCode, AGrantIsCreditedAndListedItemByItem) {
    // Seven items of different kinds: three credited currencies, one N_ name that is no currency,
    // two avatars and one unknown prefix. The callback must hear all seven, whatever becomes of
    // them.
    server_->Set("SPRING", {Server::Kind::Grant,
                            R"([{"name":"N_Prism","number":300},{"name":"N_Fluidium","number":20},)"
                            R"({"name":"N_Exp","number":50},{"name":"N_Gold","number":10},)"
                            R"({"name":"A_S001","number":1},{"name":"X_Other","number":5},{"name":"A_Z999","number":1}])"});
    Engine::ScopedLogCapture log;
    const std::vector<TapGiftContent> gifts = Redeem("SPRING");
    ASSERT_EQ(gifts.size(), 7u);
    EXPECT_EQ(gifts[0], (TapGiftContent{"N_Prism", 300}));
    // N_Exp adds to Exp; N_Gold names no currency and changes none.
    EXPECT_EQ(Currencies(), (std::array<int, 3>{300, 20, 50}));
    EXPECT_TRUE(UserAvatarManager::IsAvatarUnlocked("S001"));
    // Seven items give six lines. Gold is listed with its number although it changes no currency,
    // avatars appear by title without a number, and X_Other has no line at all.
    EXPECT_THAT(PopupsLogged(log), ElementsAre("You received:\nPrism * 300\nFluidium * 20\nExp * 50\nGold * 10\n"
                                              "Avatar - Crown\nAvatar - Mirror\n"));
    EXPECT_EQ(PopupTitle(), "Redeemed");
    // The stored currencies survive a new start.
    GlobalNumericalSystem::Reset();
    // Reset followed by Init has to bring the amounts back from storage, so equal values prove
    // that the grant was saved and not just kept in memory.
    GlobalNumericalSystem::Init();
    EXPECT_EQ(Currencies(), (std::array<int, 3>{300, 20, 50}));

    // The panel is still there just after the redemption and must remove itself within the next
    // second.
    ASSERT_NE(SyncGameSavePanel::Instance(), nullptr);
    Run(1.0);
    EXPECT_EQ(SyncGameSavePanel::Instance(), nullptr);
}

TEST_F(GiftCode, TheRequestIsCompactSignedJsonWithTheTrimmedCode) {
    server_->Set("CODE-1", {Server::Kind::Grant, "[]"});
    const auto before = std::chrono::system_clock::now();
    Redeem(" \t CODE-1\u3000 ");
    ASSERT_EQ(server_->Bodies().size(), 1u);
    const std::string body = server_->Bodies()[0];
    EXPECT_EQ(server_->ContentTypes()[0], "application/json");
    // ordered_json keeps the members in the order they were sent. The plain json type would sort
    // them, and both the comparison with dump() and the list of names below would then lose their
    // meaning.
    const auto json = nlohmann::ordered_json::parse(body);
    EXPECT_EQ(body, json.dump()) << "no white space between tokens";
    std::vector<std::string> names;
    for (const auto& [name, value] : json.items()) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("client_id", "gift_code", "character_id", "nonce_str", "timestamp", "sign"));
    EXPECT_EQ(json["client_id"], TapNetwork::CurrentAppData().ClientId);
    EXPECT_EQ(json["gift_code"], "CODE-1");
    EXPECT_EQ(json["character_id"], PlayerId);
    // Reading it as a string also checks its type: a nonce sent as a JSON number would throw here.
    // It has five digits without a leading zero, so it runs from 10000 to 99999.
    const std::string nonce = json["nonce_str"];
    EXPECT_THAT(nonce, ::testing::MatchesRegex("[1-9][0-9][0-9][0-9][0-9]"));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    // The clock was read before the request, so a few seconds of tolerance cover the time the
    // redemption takes.
    EXPECT_NEAR(json["timestamp"].get<double>(), static_cast<double>(seconds), 5);
    // The signature covers timestamp, nonce and client id joined without separators; 1700000000,
    // "12345" and "client" would give "170000000012345client". The timestamp is read as an integer
    // so that its text has no fraction.
    EXPECT_EQ(json["sign"], Utils::Tools::StringEncryptor::EncryptSHA1(
                                std::to_string(json["timestamp"].get<std::int64_t>()) + nonce +
                                TapNetwork::CurrentAppData().ClientId));
}

TEST_F(GiftCode, EveryFailureShowsItsDetailAndCreditsNothing) {
    struct Case {
        const char* code;
        // The values in the table are, in order, the kind of answer, its content, the error code
        // and the delay.
        Server::Answer answer;
        const char* detail;
    };
    // The answers with a bad signature and the late one carry this real grant, so crediting before
    // all checks have passed would show up as 300 Prism.
    const std::string prism = R"([{"name":"N_Prism","number":300}])";
    // BAD-C-SIGN and BAD-C-SIGN-EXPIRED differ only in the error code. With 100008 the popup shows
    // that code's text instead of the broken-data one, so a reported code decides the message even
    // if the content signature is wrong too.
    const std::vector<Case> cases = {
        {"USED", {Server::Kind::Refuse, "[]", 100006}, "Requested CDKey was limited."},
        {"CLOSED", {Server::Kind::Refuse, "[]", 100009}, "Activity was paused."},
        {"ODD", {Server::Kind::Refuse, "[]", 100020}, "Received data was broken."},
        {"BAD-C-SIGN", {Server::Kind::WrongContentSign, prism}, "Received data was broken."},
        {"BAD-C-SIGN-EXPIRED", {Server::Kind::WrongContentSign, prism, 100008}, "Activity was out of time."},
        {"BAD-SIGN", {Server::Kind::WrongSign, prism}, "Received data was broken."},
        {"EMPTY", {Server::Kind::Empty}, "Received data was broken."},
        {"HTML", {Server::Kind::NotJson}, "Received data was broken."},
        {"ARRAY", {Server::Kind::NotObject}, "Received data was broken."},
        {"NOT-A-LIST", {Server::Kind::Grant, R"({"name":"N_Prism"})"}, "Received data was broken."},
        {"CUT", {Server::Kind::Cut}, "Failed to connect server."},
        {"SLOW", {Server::Kind::Grant, prism, 0, TestTimeout + std::chrono::milliseconds(700)}, "Failed to connect server."},
        {"NOBODY-KNOWS", {}, "Requested CDKey was invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // This code is never registered, so the server's own answer to an unknown code is tested
        // and the empty answer in the table goes unused.
        if (std::string(c.code) != "NOBODY-KNOWS") server_->Set(c.code, c.answer);
        Engine::ScopedLogCapture log;
        // Redeem waits for the callback, so a failure too must call it, with an empty list.
        EXPECT_TRUE(Redeem(c.code).empty());
        EXPECT_THAT(PopupsLogged(log), ElementsAre(std::string("Redemption failed.\nMessage: ") + c.detail));
        EXPECT_EQ(PopupTitle(), "Redemption Failed");
        EXPECT_EQ(Currencies(), (std::array<int, 3>{0, 0, 0}));
        // The panel needs this time to reach its final colour before it is compared.
        Run(0.6);
        ASSERT_NE(SyncGameSavePanel::Instance(), nullptr);
        EXPECT_EQ(SyncGameSavePanel::Instance()->CurrentColor(), SyncGameSavePanel::Instance()->failedColor);
        // The popup is closed and the panel given time to go, so the next case starts without
        // leftovers from this one.
        PressSingle();
        Run(1.0);
    }
}

TEST_F(GiftCode, OfflineNothingIsSentAndNoServerIsFailedToConnect) {
    platform_->Reachable = false;
    {
        Engine::ScopedLogCapture log;
        Redeem("ANY");
        EXPECT_THAT(PopupsLogged(log), ElementsAre("Redemption failed.\nMessage: No internet."));
        // The request is stopped before sending: the server is running here and would have
        // recorded a body.
        EXPECT_TRUE(server_->Bodies().empty());
        PressSingle();
    }
    platform_->Reachable = true;
    // The endpoint still names the old address, but nobody listens there any more. The platform
    // says it is online, so the failure comes from the connection itself.
    server_.reset();
    {
        Engine::ScopedLogCapture log;
        Redeem("ANY");
        EXPECT_THAT(PopupsLogged(log), ElementsAre("Redemption failed.\nMessage: Failed to connect server."));
    }
}

TEST_F(GiftCode, AnEmptyGrantCreditsNothingAndShowsNoPopup) {
    server_->Set("NOTHING", {Server::Kind::Grant, "[]"});
    Engine::ScopedLogCapture log;
    EXPECT_TRUE(Redeem("NOTHING").empty());
    EXPECT_TRUE(PopupsLogged(log).empty());
    EXPECT_EQ(Currencies(), (std::array<int, 3>{0, 0, 0}));
    Run(0.6);
    // Without a popup the panel's colour is the only sign that the redemption succeeded.
    EXPECT_EQ(SyncGameSavePanel::Instance()->CurrentColor(), SyncGameSavePanel::Instance()->succeedColor);
}

TEST(GiftProtocol, ErrorCodesHaveTheirTexts) {
    const std::vector<std::pair<int, const char*>> cases = {
        {100001, "Input params was wrong."},         {100002, "Received data was broken."},
        {100003, "Received data was broken."},       {100004, "Input verify-code was wrong."},
        {100005, "Requested params was wrong."},     {100006, "Requested CDKey was limited."},
        {100007, "Received data was broken."},       {100008, "Activity was out of time."},
        {100009, "Activity was paused."},            {100010, "Server's region was wrong."},
        {100011, "Requested much times, please try again later."},
        {100012, "Requested CDKey was not enough."}, {100013, "Requested CDKey was not signed."},
        {100014, "Server traffic is restricted."},   {100015, "Send gift failed."},
        {100016, "Requested CDKey was invalid."},    {100017, "User's request was limited."},
        {100018, "Activity was not able to request api."},
        {100019, "Received data was broken."},       {100020, "Received data was broken."},
        {100021, "Received data was broken."},       {100022, "Application's region was wrong."},
        {500001, "TapTap server was broken."},       {500002, "TapTap api was broken."},
        {0, "Received data was broken."},            {-1, "Received data was broken."},
    };
    // Only the error code is set, so the text depends on nothing else. Codes outside the table,
    // such as 0 and -1, get the broken-data text.
    for (const auto& [code, text] : cases) {
        TapGiftResponse response;
        response.ErrorCode = code;
        EXPECT_EQ(response.GetErrorLog(), text) << code;
    }
}

TEST(GiftProtocol, BothSignaturesMustBeThereAndRight) {
    using Utils::Tools::StringEncryptor;
    TapGiftResponse response;
    response.ClientId = "client";
    response.Timestamp = 1700000000;
    response.NonceStr = "12345";
    response.ContentJson = "[]";
    // The two signatures differ in their middle part: the nonce for the answer, the content for
    // the grant. Both start with the timestamp and end with the client id.
    const std::string sign = StringEncryptor::EncryptSHA1("170000000012345client");
    const std::string contentSign = StringEncryptor::EncryptSHA1("1700000000[]client");
    // Beyond the good pair: either one missing, the two swapped, one with an extra character, and
    // both missing. An absent signature must count as wrong, not as nothing to check.
    const struct {
        std::string sign, contentSign;
        bool valid;
    } cases[] = {
        {sign, contentSign, true},  {"", contentSign, false},          {sign, "", false},
        {contentSign, sign, false}, {sign, contentSign + "0", false}, {"", "", false},
    };
    for (const auto& c : cases) {
        response.ReturnSign = c.sign;
        response.ContentSign = c.contentSign;
        EXPECT_EQ(response.CheckSign(), c.valid) << c.sign << " " << c.contentSign;
    }
}

TEST(GiftProtocol, AnAnswerThatIsNoObjectOrOfWrongTypesIsRefused) {
    // Besides text that is no object, these are objects with a member of the wrong type: a string
    // as flag, a fraction as timestamp, an error code too large for a 32-bit integer, and content
    // given as an array instead of a string.
    for (const char* body : {"", "  ", "null", "[]", "\"text\"", "{\"success\":\"yes\"}", "{\"timestamp\":1.5}",
                             "{\"error\":99999999999}", "{\"content\":[]}"})
        EXPECT_THROW(TapGiftResponse::Parse(body, "c"), std::runtime_error) << body;
    // Unknown members are ignored and missing ones keep their defaults. Success alone does not
    // make the answer valid: without signatures CheckSign() still refuses it.
    const TapGiftResponse minimal = TapGiftResponse::Parse(R"({"unknown":1,"success":true})", "c");
    EXPECT_TRUE(minimal.Success);
    EXPECT_EQ(minimal.ErrorCode, 0);
    EXPECT_FALSE(minimal.CheckSign());
}

}  // namespace
}  // namespace TOVAMI::Testing
