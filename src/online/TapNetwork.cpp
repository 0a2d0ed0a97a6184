/*
 * Starts the account platform once, signs the player in from the cached account or through the
 * login window, and acts on the compliance service's callback codes. One process-wide state holds
 * the backend and whether it has been initialised; both sign-in paths run InitSDK before they use
 * it. A successful sign-in goes to TapUser, whose object identifier the compliance check then
 * uses. The popup sign-in starts that check itself, while the cached one does not.
 */
#include "online/TapNetwork.h"

#include <exception>

#include "common/PopupManager.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "common/StringHelper.h"
#include "online/Background.h"
#include "online/TapUser.h"
#include "online/platform/DesktopPlatform.h"

namespace TOVAMI::Network {

using Engine::Log;
using Platform::IAccountPlatform;

namespace {

// `inited` speaks of the backend held in `platform`, so the two change together in UsePlatform. A
// null `platform` means that none has been asked for yet.
struct NetworkState {
    std::shared_ptr<IAccountPlatform> platform;
    bool inited = false;
};

NetworkState& State() {
    static NetworkState state;
    return state;
}

std::string SignedInText() { return "name" + TapUser::UserName() + ", id" + TapUser::ObjectId(); }

}  // namespace

bool TapNetwork::IsInited() { return State().inited; }

// The reference points into the shared state: UsePlatform gives up this ownership, so don't keep
// the reference across a change of backend.
IAccountPlatform& TapNetwork::GetPlatform() {
    if (!State().platform) State().platform = Platform::DesktopPlatform::ForDataFolder();
    return *State().platform;
}

void TapNetwork::UsePlatform(std::shared_ptr<IAccountPlatform> platform) {
    State().platform = std::move(platform);
    // Without this a new backend would be used without its Init and InitCompliance, because
    // InitSDK returns early while the flag is set.
    State().inited = false;
}

void TapNetwork::Reset() { UsePlatform(nullptr); }

void TapNetwork::InitSDK() {
    if (IsInited()) return;
    IAccountPlatform& platform = GetPlatform();
    const AppData& app = CurrentAppData();
    platform.Init({app.ClientId, app.ClientToken, app.ClientUrl, Platform::Region::China, true});
    Log::Info("TapSDK初始化 : 启动器");
    platform.InitCompliance({app.ClientId, false, Platform::Region::China},
                            [](int code, const std::string& msg) { AntiCallback(code, msg); });
    platform.SetComplianceGameIdentifier(app.ClientId);
    Log::Info("TapSDK初始化 : 防沉迷");
    // Set last: if a step above throws, the next call starts again from Init.
    State().inited = true;
}

Engine::Task<bool> TapNetwork::TryLoginByCache() {
    InitSDK();
    // A missing entry counts as 1, so a first start goes to the login window. QuitAccount writes
    // 1, and a completed popup login writes 0.
    if (Engine::PlayerPrefs::Store().GetInt(TapUser::NeedLoginKey, 1) == 1) co_return false;
    Engine::Task<std::optional<Platform::TdsUser>> cached = GetPlatform().GetCurrentUser();
    // Index 0 is the platform's answer and 1 the delay. After a time-out this coroutine has
    // returned, so an account that arrives later is not pushed to TapUser.
    const int first = co_await Engine::WhenAny(cached, RealtimeDelay(CacheLoginTimeoutMs));
    if (first == 1) {
        Log::Info("TapTap登录超时");
        co_return false;
    }
    if (const std::optional<Platform::TdsUser> user = cached.Result()) {
        TapUser::PushTdsUser(*user);
        Log::Info("使用缓存登录TapTap : " + SignedInText());
        co_return true;
    }
    Log::Info("TapTap未登录");
    co_return false;
}

Engine::Task<bool> TapNetwork::TryLoginByPopup() {
    InitSDK();
    Engine::Task<Platform::TdsUser> login = GetPlatform().Login();
    try {
        const Platform::TdsUser user = co_await login;
        // Pushed before the log line and StartCompliance: the service may answer within that call,
        // and AntiCallback can lead to TryCheckAnti, which reads TapUser::ObjectId.
        TapUser::PushTdsUser(user);
        Engine::PlayerPrefs::Store().SetInt(TapUser::NeedLoginKey, 0);
        Log::Info("使用SDK登录TapTap : " + SignedInText());
        GetPlatform().StartCompliance(user.ObjectId);
        co_return true;
    } catch (const Platform::PlatformError& error) {
        using Utils::Tools::StringHelper;
        // The code goes in first: digits cannot contain "{1}", so the second replacement meets
        // only the template's own placeholder.
        const std::string failed = StringHelper::FastReplace("TapTap登录失败 : {0} \nmessage : {1}", "{0}",
                                                             std::to_string(error.Code));
        Log::Info(StringHelper::FastReplace(failed, "{1}", error.what()));
        if (error.Code == Platform::ErrorCodes::LoginCanceled) Log::Info("TapTap登录被取消");
    } catch (const std::exception& error) {
        Log::Info(std::string("TapTap登录出现未知错误 : ") + error.what());
    }
    co_return false;
}

void TapNetwork::TryCheckAnti() {
    IAccountPlatform& platform = GetPlatform();
    if (platform.IsInternetReachable()) {
        platform.StartCompliance(TapUser::ObjectId());
        return;
    }
    // Confirming runs the whole check again, so the popup returns for as long as the device is
    // offline.
    GameUI::Global::Popup::PopupManager::PopupSingleStatic("防沉迷校验失败，请重试。", [] { TryCheckAnti(); });
}

void TapNetwork::StartCheckAnti() {
    IAccountPlatform& platform = GetPlatform();
    // An age range of 17 is reported and 18 is not. StopCheckAnti uses the same limit, so adults
    // cause neither EnterGame nor LeaveGame.
    if (platform.AgeRange() >= 18) return;
    platform.EnterGame();
    Log::Info("TapSDK防沉迷 : 开始轮询上报游戏时长");
}

void TapNetwork::StopCheckAnti() {
    IAccountPlatform& platform = GetPlatform();
    if (platform.AgeRange() >= 18) return;
    platform.LeaveGame();
    Log::Info("TapSDK防沉迷 : 暂停轮询上报游戏时长");
}

void TapNetwork::AntiCallback(int code, const std::string&) {
    namespace Codes = Platform::ComplianceCodes;
    switch (code) {
        case Codes::LoginSuccess:
            if (GetPlatform().AgeRange() < 18) {
                Log::Info("TapSDK防沉迷 : 未成年登录");
                StartCheckAnti();
            } else {
                Log::Info("TapSDK防沉迷 : 成年人登录");
            }
            break;
        case Codes::Exited:
            Log::Info("TapSDK防沉迷 : 用户登出");
            // Leaving and switching accounts end alike: the store is erased and the application
            // quits, so the next start asks for a login.
            TapUser::QuitAccount();
            break;
        case Codes::SwitchAccount:
            Log::Info("TapSDK防沉迷 : 切换账号");
            TapUser::QuitAccount();
            break;
        case Codes::PeriodRestrict: Log::Info("TapSDK防沉迷 : 用户当前无法进行游戏"); break;
        case Codes::DurationLimit: Log::Info("TapSDK防沉迷 : 时长限制"); break;
        case Codes::RealNameStop:
            Log::Info("TapSDK防沉迷 : 实名过程中点击了关闭实名窗");
            // Closing the identity window doesn't skip the check; it is started again for the same
            // account.
            TryCheckAnti();
            break;
        default: break;
    }
}

// ---- focus -----------------------------------------------------------------------------------

void TapComplianceFocus::OnApplicationFocus(bool hasFocus) {
    // Nothing here remembers whether reporting is running, so a lost focus followed by a pause
    // calls LeaveGame twice for a minor.
    if (hasFocus) TapNetwork::StartCheckAnti();
    else TapNetwork::StopCheckAnti();
}

void TapComplianceFocus::OnApplicationPause(bool paused) {
    if (paused) TapNetwork::StopCheckAnti();
    else TapNetwork::StartCheckAnti();
}

void TapComplianceFocus::OnApplicationQuit() { TapNetwork::StopCheckAnti(); }

}  // namespace TOVAMI::Network
