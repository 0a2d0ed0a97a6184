#pragma once
// The signed-in account for the life of the process, and what the game does with it: the cloud
// save (upload after every play and by hand, download and adoption with a restart) and gift
// codes. Screens call the plain entry points (SyncGameSave, RetrieveGameSave, RedeemGiftCode,
// QuitAccount); their sequences run on by themselves and speak through popups and the upload
// indicator. Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"
#include "online/NetworkUtility.h"
#include "online/TapGift.h"
#include "online/platform/AccountPlatform.h"
#include "profile/TovPrefsData.h"

namespace TOVAMI::Network {

class TapUser {
public:
    // ---- the account -----------------------------------------------------------------------
    // The engine store's flag: 1 when the next start must not reuse the platform's cached account.
    static constexpr std::string_view NeedLoginKey = "TapTap_NeedLogin";
    static constexpr std::string_view UnknownName = "[Unknown]";

    static const std::optional<Platform::TdsUser>& CurrentUser();
    static bool IsUserValid();
    // The nickname, "[Unknown]" when nobody is signed in.
    static std::string UserName();
    // The object identifier, "[Unknown]" when nobody is signed in.
    static std::string ObjectId();
    static void PushTdsUser(Platform::TdsUser user);
    // Signs out of the platform and its compliance service, erases every entry of the engine
    // store (the profile, the privacy flag, every setting), stores "TapTap_NeedLogin" = 1 and
    // quits the application.
    static void QuitAccount();

    // ---- cloud save ------------------------------------------------------------------------
    static constexpr std::string_view SavePrefix = "TovPrefs_";
    // Milliseconds the download waits for the listing.
    static constexpr int ListTimeoutMs = 3000;
    // The file download's time-out. A profile is some tens of kilobytes; this leaves room for a
    // slow connection and still gives the player the retry popup within half a minute.
    static constexpr std::chrono::milliseconds DownloadTimeout{30'000};

    // The account's saves, oldest first; empty offline or signed out. A failed listing fails the
    // task.
    static Engine::Task<std::vector<Platform::CloudSave>> GetGameSave();
    // The same for screens that do not await: `done` gets the saves (empty when the listing failed).
    static void GetGameSave(std::function<void(std::vector<Platform::CloudSave>)> done);
    // Stores `data` as a new cloud save of the account; false (and an error logged) on failure.
    static Engine::Task<bool> PushNewGameSave(Global::TovPrefsData data);
    // Uploads the live profile and deletes the older saves (asking first when the newest came
    // from another device). Returns at once; `done`, when given, hears whether it was uploaded.
    static void SyncGameSave(std::function<void(bool uploaded)> done = {});
    // Downloads the newest save and offers to adopt it. Returns at once.
    static void RetrieveGameSave();
    // Adopts `prefs` as the profile, then offers the restart.
    static void ReplaceGameSave(Global::TovPrefsData prefs);

    // The device model as save names carry it ("_" written as "-").
    static std::string DeviceForName();
    // "TovPrefs_<stamp>_<device>_<object id>".
    static std::string GameSaveName(std::int64_t lastSaveTimestamp);
    // The third "_"-separated piece of a save's name: the device it came from ("" when none).
    static std::string DeviceOfSave(std::string_view saveName);
    // The instant of a profile's stamp (the UTC+8 wall clock written as UTC, back to UTC).
    static DateTime SaveInstant(std::int64_t lastSaveTimestamp);
    // "M/D/YYYY h:m:s" of `time` in the device's local time, without zero padding.
    static std::string FoundTimeText(DateTime time);
    // A cloud-save file of the record: the raw bytes of its encrypted stored text.
    static std::string GameSaveBytes(const Global::TovPrefsData& data);
    // Reads a cloud-save file. Throws std::runtime_error saying why it holds no record.
    static Global::TovPrefsData ReadGameSaveBytes(std::string_view bytes);

    // ---- gift codes ------------------------------------------------------------------------
    static constexpr std::string_view GiftPath = "/api/v1.0/cdk/game/submit-simple";
    // The gift request's time-out: the player waits in front of the indicator for the answer, and
    // a redemption is one small request. Ten seconds is several times a slow mobile round trip
    // with its TLS handshake; past that the player learns it failed and can try again.
    static constexpr std::chrono::milliseconds GiftTimeout{10'000};

    // Redeems a code: the items granted, or none after the failure popup.
    static Engine::Task<std::vector<TapGiftContent>> GetGifts(std::string cdKey);
    // Credits currencies and avatars; with `popup` shows what was received.
    static void EnableGifts(const std::vector<TapGiftContent>& gifts, bool popup);
    // What the gift-code popup's confirm does: GetGifts with the trimmed code, EnableGifts with
    // its popup, then `done` with the items. Returns at once.
    static void RedeemGiftCode(std::string code, std::function<void(const std::vector<TapGiftContent>&)> done = {});

    // Where gift codes go: the configured host, or another one (tests, demos); the time-out and
    // the trusted certificates of a test server.
    struct GiftEndpoint {
        std::string Host;
        std::chrono::milliseconds Timeout = GiftTimeout;
        std::filesystem::path CaFile;
    };
    static void SetGiftEndpoint(std::optional<GiftEndpoint> endpoint);

    // Forgets the account and the gift endpoint (tests).
    static void Reset();
};

}  // namespace TOVAMI::Network
