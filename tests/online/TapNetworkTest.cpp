// Sign-in and play-time compliance against the scripted platform.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Component.h"
#include "online/OnlineFixture.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using Engine::PlayerPrefs;
using Network::TapNetwork;
using Network::TapUser;
using Network::Platform::ScriptedPlatform;
using Network::Platform::TdsUser;
namespace Codes = Network::Platform::ComplianceCodes;

// The trailing underscore keeps the fixture's name apart from the TapNetwork class it tests. The
// tests drive TapNetwork and then read what reached the scripted platform from its Calls list,
// where an entry is the call's name, followed by a space and its argument if it has one.
class TapNetwork_ : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        TapUser::Reset();  // nobody signed in yet
    }
    // Runs a sign-in task to its end; its answer.
    bool Await(Engine::Task<bool> task, double seconds = 4) {
        Run(seconds);
        EXPECT_TRUE(task.IsCompleted());
        // The expectation above only records a failure and goes on, so an unfinished task answers
        // false here instead of having its result read.
        return task.IsCompleted() && task.Result();
    }
    // Compares whole entries, so a call recorded with an argument is counted only when the
    // argument is part of the text asked for.
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(platform_->Calls.begin(), platform_->Calls.end(), call));
    }
};

TEST_F(TapNetwork_, InitSDKStartsThePlatformAndItsComplianceOnceWithTheChinaClient) {
    Engine::ScopedLogCapture log;
    TapNetwork::InitSDK();
    // The second call must add nothing: Init is counted once below, and the exact log comparison
    // allows one line for the start of the SDK and one for the compliance.
    TapNetwork::InitSDK();
    const Network::AppData& china = TapNetwork::AppDataChina();
    EXPECT_EQ(Count("Init"), 1);
    ASSERT_TRUE(platform_->InitOptions);
    EXPECT_EQ(platform_->InitOptions->ClientId, china.ClientId);
    EXPECT_EQ(platform_->InitOptions->ClientToken, china.ClientToken);
    EXPECT_EQ(platform_->InitOptions->ServerUrl, china.ClientUrl);
    EXPECT_EQ(platform_->InitOptions->ServerRegion, Network::Platform::Region::China);
    ASSERT_TRUE(platform_->ComplianceInit);
    EXPECT_EQ(platform_->ComplianceInit->GameIdentifier, china.ClientId);
    EXPECT_FALSE(platform_->ComplianceInit->ShowSwitchAccount);
    EXPECT_THAT(platform_->Calls, Contains("SetComplianceGameIdentifier " + china.ClientId));
    EXPECT_EQ(log.Infos(), (std::vector<std::string>{"TapSDK初始化 : 启动器", "TapSDK初始化 : 防沉迷"}));
    EXPECT_TRUE(TapNetwork::IsInited());
    // The token is a secret: it never reaches a log line.
    Engine::Log::Info("token " + china.ClientToken);
    EXPECT_EQ(log.Infos().back(), "token [secret]");
}

TEST_F(TapNetwork_, AFirstStartNeverReusesTheCachedAccount) {
    platform_->CachedUser = TdsUser{"cached0000000000000000ab", "Cached"};
    // A missing key is what marks a first start. The login then has to answer false without asking
    // the platform at all, although a cached account is waiting there.
    ASSERT_FALSE(PlayerPrefs::Store().HasKey(TapUser::NeedLoginKey));
    EXPECT_FALSE(Await(TapNetwork::TryLoginByCache()));
    EXPECT_EQ(Count("GetCurrentUser"), 0);
    EXPECT_FALSE(TapUser::IsUserValid());
}

TEST_F(TapNetwork_, TheCachedLoginSignsInWithinThreeSecondsAndNeverLater) {
    // A stored 0 means that no new login is needed, which opens the way to the cached account.
    PlayerPrefs::Store().SetInt(TapUser::NeedLoginKey, 0);
    platform_->CachedUser = TdsUser{"cached0000000000000000ab", "Cached"};
    {
        Engine::ScopedLogCapture log;
        // 2900 ms lies just inside the limit of three seconds, and 3200 ms further down lies just
        // outside it.
        platform_->CachedUserDelayMs = 2900;
        EXPECT_TRUE(Await(TapNetwork::TryLoginByCache()));
        EXPECT_EQ(TapUser::UserName(), "Cached");
        EXPECT_THAT(log.Infos(), Contains("使用缓存登录TapTap : nameCached, idcached0000000000000000ab"));
    }
    // Signs out the user of the first part, so a valid user seen below could only come from the
    // late answer.
    TapUser::Reset();
    {
        Engine::ScopedLogCapture log;
        platform_->CachedUserDelayMs = 3200;
        Engine::Task<bool> login = TapNetwork::TryLoginByCache();
        // After 3.1 seconds the limit of 3 has passed, but the answer due at 3.2 has not come yet.
        // The further second then runs past that answer, and neither the finished task nor the
        // user may change.
        EXPECT_FALSE(Await(login, 3.1));
        EXPECT_THAT(log.Infos(), Contains("TapTap登录超时"));
        Run(1);  // the late answer is ignored
        EXPECT_FALSE(login.Result());
        EXPECT_FALSE(TapUser::IsUserValid());
    }
    {
        Engine::ScopedLogCapture log;
        // With no cached account and no delay the login fails at once, and its log line differs
        // from the one for a timeout.
        platform_->CachedUser.reset();
        platform_->CachedUserDelayMs = 0;
        EXPECT_FALSE(Await(TapNetwork::TryLoginByCache()));
        EXPECT_THAT(log.Infos(), Contains("TapTap未登录"));
    }
}

TEST_F(TapNetwork_, TheLoginWindowSignsInRemembersItAndStartsTheCompliance) {
    Engine::ScopedLogCapture log;
    platform_->LoginUser = TdsUser{"abcdefabcdefabcdefabcdef", "Newcomer"};
    EXPECT_TRUE(Await(TapNetwork::TryLoginByPopup(), 0.5));
    EXPECT_EQ(TapUser::ObjectId(), "abcdefabcdefabcdefabcdef");
    // The default is 1, so reading 0 proves that the login stored the flag.
    EXPECT_EQ(PlayerPrefs::Store().GetInt(TapUser::NeedLoginKey, 1), 0);
    EXPECT_THAT(log.Infos(), IsSupersetOf({"使用SDK登录TapTap : nameNewcomer, idabcdefabcdefabcdefabcdef",
                                           "TapSDK防沉迷 : 成年人登录"}));
    EXPECT_THAT(platform_->Calls, Contains("StartCompliance abcdefabcdefabcdefabcdef"));
    // The next start may sign in silently.
    TapUser::Reset();
    // TapUser::Reset drops the user but must leave the stored flag at 0. Without the flag this
    // would be a first start, and the cached login would be refused.
    EXPECT_TRUE(Await(TapNetwork::TryLoginByCache(), 0.5));
}

TEST_F(TapNetwork_, AFailedOrCancelledLoginIsOnlyLogged) {
    struct Case {
        int code;
        std::vector<std::string> lines;
    };
    // Both codes log the failure with its message, and 80003 adds a second line for a cancelled
    // login. The lines are compared exactly, so 400 must not bring that second line.
    const std::vector<Case> cases = {
        {80003, {"TapTap登录失败 : 80003 \nmessage : closed", "TapTap登录被取消"}},
        {400, {"TapTap登录失败 : 400 \nmessage : closed"}},
    };
    // Starting the SDK writes log lines of its own. Doing it before the loop keeps them out of the
    // captures that are compared exactly.
    TapNetwork::InitSDK();
    for (const Case& c : cases) {
        Engine::ScopedLogCapture log;
        platform_->LoginFailure = ScriptedPlatform::Failure{c.code, "closed"};
        EXPECT_FALSE(Await(TapNetwork::TryLoginByPopup(), 0.2));
        EXPECT_EQ(log.Infos(), c.lines) << c.code;
        EXPECT_FALSE(TapUser::IsUserValid());
        // A failed login must not store the flag, or the next start would no longer be treated as
        // a first one.
        EXPECT_FALSE(PlayerPrefs::Store().HasKey(TapUser::NeedLoginKey));
    }
}

TEST_F(TapNetwork_, TheComplianceCallbackLogsAndActsByCode) {
    TapUser::PushTdsUser({PlayerId, "Player"});
    TapNetwork::InitSDK();
    struct Case {
        int code;
        int age;
        std::vector<std::string> lines;
        std::vector<std::string> calls;
    };
    // LoginSuccess is split by age: at 18 it is only logged, while at 12 play-time reporting
    // starts as well, with EnterGame. Closing the real-name window starts the check again for the
    // same player. The unknown code 42 has to pass without a log line or a call.
    const std::vector<Case> cases = {
        {Codes::LoginSuccess, 18, {"TapSDK防沉迷 : 成年人登录"}, {}},
        {Codes::LoginSuccess, 12, {"TapSDK防沉迷 : 未成年登录", "TapSDK防沉迷 : 开始轮询上报游戏时长"}, {"EnterGame"}},
        {Codes::PeriodRestrict, 12, {"TapSDK防沉迷 : 用户当前无法进行游戏"}, {}},
        {Codes::DurationLimit, 12, {"TapSDK防沉迷 : 时长限制"}, {}},
        {Codes::RealNameStop, 18, {"TapSDK防沉迷 : 实名过程中点击了关闭实名窗"}, {std::string("StartCompliance ") + PlayerId}},
        {42, 18, {}, {}},
    };
    // Takes away the platform's prepared answer, so the StartCompliance made for RealNameStop
    // brings no further callback into the exact comparisons below.
    platform_->ComplianceAnswer.reset();
    for (const Case& c : cases) {
        platform_->Age = c.age;
        platform_->Calls.clear();
        Engine::ScopedLogCapture log;
        platform_->EmitCompliance(c.code, "ignored");
        EXPECT_EQ(log.Infos(), c.lines) << c.code;
        EXPECT_EQ(platform_->Calls, c.calls) << c.code;
    }
    // None of the codes above may end the game. The two that do have their own test at the end.
    EXPECT_FALSE(app_->QuitRequested());
}

TEST_F(TapNetwork_, OfflineTheComplianceCheckAsksToRetryUntilItCanStart) {
    TapUser::PushTdsUser({PlayerId, "Player"});
    platform_->Reachable = false;
    Engine::ScopedLogCapture log;
    TapNetwork::TryCheckAnti();
    EXPECT_THAT(PopupsLogged(log), ElementsAre("防沉迷校验失败，请重试。"));
    EXPECT_EQ(PopupTitle(), "Tips");
    PressSingle();
    // PopupsLogged covers the whole capture, so two equal entries mean that pressing the button
    // while still offline brought the same popup again.
    EXPECT_THAT(PopupsLogged(log), ElementsAre("防沉迷校验失败，请重试。", "防沉迷校验失败，请重试。"));
    // The button is the only trigger: once the platform is reachable, the next press starts the
    // check and leaves no popup open.
    platform_->Reachable = true;
    PressSingle();
    EXPECT_THAT(platform_->Calls, Contains(std::string("StartCompliance ") + PlayerId));
    EXPECT_FALSE(PopupOpen());
}

TEST_F(TapNetwork_, FocusChangesReportOnlyAMinorsPlayTimeInPairs) {
    app_->GetScenes().KeptScene().CreateNode("Compliance").AddComponent<Network::TapComplianceFocus>();
    Frames(1);
    // One component serves both rounds, so it has to ask for the age at each change and cannot
    // keep the 18 of the first round.
    for (const int age : {18, 15}) {
        platform_->Age = age;
        platform_->Calls.clear();
        Engine::ScopedLogCapture log;
        app_->NotifyFocus(false);
        app_->NotifyFocus(true);
        app_->NotifyPause(true);
        app_->NotifyPause(false);
        if (age >= 18) {
            EXPECT_TRUE(platform_->Calls.empty());
            EXPECT_TRUE(log.Infos().empty());
        } else {
            // The two notifications have opposite senses: focus false and pause true leave the
            // game, focus true and pause false enter it. The four changes therefore give two pairs
            // of leave and enter.
            EXPECT_EQ(platform_->Calls, (std::vector<std::string>{"LeaveGame", "EnterGame", "LeaveGame", "EnterGame"}));
            EXPECT_EQ(log.Infos(), (std::vector<std::string>{"TapSDK防沉迷 : 暂停轮询上报游戏时长", "TapSDK防沉迷 : 开始轮询上报游戏时长",
                                                             "TapSDK防沉迷 : 暂停轮询上报游戏时长", "TapSDK防沉迷 : 开始轮询上报游戏时长"}));
        }
    }
}

TEST_F(TapNetwork_, ALogoutFromTheComplianceServiceWipesEverythingAndQuits) {
    TapUser::PushTdsUser({PlayerId, "Player"});
    TapNetwork::InitSDK();
    Global::TovPrefs::SetInt("Lang_Type", 20);
    PlayerPrefs::Store().SetInt("CNPrivacy_Showed", 1);
    PlayerPrefs::Store().SetInt(TapUser::NeedLoginKey, 0);
    // The second code arrives when the first has already wiped the user and the settings. It has
    // to make the same calls and end in the same state.
    for (const int code : {Codes::Exited, Codes::SwitchAccount}) {
        Engine::ScopedLogCapture log;
        platform_->Calls.clear();
        platform_->EmitCompliance(code);
        // Only the first line is compared, because the logout that follows may log more.
        EXPECT_EQ(log.Infos().front(), code == Codes::Exited ? "TapSDK防沉迷 : 用户登出" : "TapSDK防沉迷 : 切换账号");
        EXPECT_EQ(platform_->Calls, (std::vector<std::string>{"Logout", "ExitCompliance"}));
        EXPECT_FALSE(TapUser::IsUserValid());
        EXPECT_EQ(TapUser::UserName(), "[Unknown]");
        // Only the login flag is left: the privacy notice and the language chooser come again.
        const auto& entries = PlayerPrefs::Store().AllEntries();
        ASSERT_EQ(entries.size(), 1u);
        // The default of 0 makes the 1 a stored value. Together with the count of one entry, this
        // shows that CNPrivacy_Showed is gone and that the login flag was written anew after the
        // wipe.
        EXPECT_EQ(PlayerPrefs::Store().GetInt(TapUser::NeedLoginKey, 0), 1);
        EXPECT_EQ(Global::TovPrefs::GetInt("Lang_Type", -1), -1);
        EXPECT_TRUE(app_->QuitRequested());
    }
}

}  // namespace
}  // namespace TOVAMI::Testing
