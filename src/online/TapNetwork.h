#pragma once
// The account platform's start-up, the game's sign-in (silently from the platform's cached
// account, or through its login window) and the play-time compliance service with its callback.
// The platform is an interface (online/platform): the desktop backend unless another one is
// installed first. Main thread only.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Task.h"
#include "online/OnlineConfig.h"
#include "online/platform/AccountPlatform.h"

namespace TOVAMI::Network {

class TapNetwork {
public:
    // The three client registrations; the one in use is always China's.
    static const AppData& AppDataChina() { return OnlineConfig::Current().China; }
    static const AppData& AppDataInternational() { return OnlineConfig::Current().International; }
    static const AppData& AppDataTest() { return OnlineConfig::Current().Test; }
    static const AppData& CurrentAppData() { return AppDataChina(); }
    static bool IsInited();

    // Milliseconds the cached login may take.
    static constexpr int CacheLoginTimeoutMs = 3000;

    // Starts the platform and its compliance service once.
    static void InitSDK();
    // True when the platform's cached account is signed in (never on a first start, nor when
    // the last run signed out).
    static Engine::Task<bool> TryLoginByCache();
    // True when the player signed in through the platform's login window.
    static Engine::Task<bool> TryLoginByPopup();
    // Starts the compliance check for the signed-in account; offline, a popup that retries.
    static void TryCheckAnti();
    // Resume and pause a minor's play-time reporting (focus, pause, quit).
    static void StartCheckAnti();
    static void StopCheckAnti();
    static void AntiCallback(int code, const std::string& msg);

    // The platform in use (made on first use: the desktop backend of the data folder).
    static Platform::IAccountPlatform& GetPlatform();
    // Installs `platform` (tests; a program before InitSDK). Forgets IsInited.
    static void UsePlatform(std::shared_ptr<Platform::IAccountPlatform> platform);
    // Forgets the platform and IsInited (tests).
    static void Reset();
};

// Reports focus changes of the application to the compliance service: a kept object of the game
// services carries it.
class TapComplianceFocus final : public Engine::Component {
protected:
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

}  // namespace TOVAMI::Network
