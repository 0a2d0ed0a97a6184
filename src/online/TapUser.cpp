/*
 * Holds the signed-in account and moves the profile between this device and the account's cloud
 * saves. An upload lists the existing saves, asks when the newest came from another device, stores
 * the new one and then deletes the old. A download picks the newest save, fetches and decrypts its
 * file, and replaces the local profile only after the player agrees. The plain entry points start
 * coroutines that run on after the call and report through popups, the upload indicator or a
 * callback. Save names tie both directions together: their prefix marks the game's own saves and
 * their third piece names the device.
 */
#include "online/TapUser.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "chart/StringEncryptor.h"
#include "common/PopupManager.h"
#include "common/StringHelper.h"
#include "common/Utf8.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"
#include "online/AppRestart.h"
#include "online/Background.h"
#include "online/SyncGameSavePanel.h"
#include "online/TapNetwork.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Network {

using Engine::Log;
using Engine::Task;
using GameUI::Global::Popup::PopupCustomInfo;
using GameUI::Global::Popup::PopupManager;
using Global::TovPrefs;
using Global::TovPrefsData;
using Language::LanguageManager;
using Platform::CloudSave;
using Platform::TdsUser;
using Utils::Tools::StringEncryptor;
using Utils::Tools::StringHelper;

namespace {

struct UserState {
    std::optional<TdsUser> current;
};

UserState& State() {
    static UserState state;
    return state;
}

bool IsBlank(std::string_view text) { return Utils::TrimWhiteSpace(text).empty(); }

PopupCustomInfo TitledBy(std::string key) { return PopupCustomInfo{false, true, true, std::move(key)}; }

// The newest save of the game's own name form; null when there is none.
const CloudSave* Latest(const std::vector<CloudSave>& saves) {
    // The result points into `saves`, which must outlive it. With equal times the later element
    // wins, which in GetGameSave's sorted list is the last one.
    const CloudSave* latest = nullptr;
    for (const CloudSave& save : saves)
        if (save.Name.starts_with(TapUser::SavePrefix) && (!latest || save.ModifiedAt >= latest->ModifiedAt))
            latest = &save;
    return latest;
}

void Finish(const std::function<void(bool)>& done, bool uploaded) {
    // The callback is optional, and calling an empty std::function would throw.
    if (done) done(uploaded);
}

// "2025-01-31 20:00:00" of the instant's UTC fields.
std::string SummaryTime(DateTime time) {
    // floor rounds towards the past before 1970 too: half a second before the epoch gives -1, not
    // 0.
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::tm parts{};
    // gmtime_r returns null when the year does not fit its field; the plain count of seconds then
    // stands in for the date.
    if (!::gmtime_r(&seconds, &parts)) return std::to_string(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// ---- upload --------------------------------------------------------------------------------

void UploadErrorPopup(std::function<void(bool)> done) {
    // The first callback gives up and tells `done` false. The second runs the whole upload again
    // with the same `done`, which therefore hears only the final outcome.
    PopupManager::PopupDoubleStatic(
        LanguageManager::Translate("basic.gamesave.failedpopup"),
        [done] {
            SyncGameSavePanel::SetUploadFailed();
            SyncGameSavePanel::DisposeDelay(1);
            Finish(done, false);
        },
        [done] { TapUser::SyncGameSave(done); }, TitledBy("basic.error"));
}

// Stores the new save before it deletes any old one, so a failed push leaves the earlier saves in
// the cloud. The parameters are taken by value because they must survive the suspensions. The
// profile is read here, so after a device question it is the one current at the player's answer.
Task<> Overwrite(std::vector<CloudSave> old, std::function<void(bool)> done) {
    const bool pushed = co_await TapUser::PushNewGameSave(TovPrefs::CurrentPrefs());
    if (!pushed) {
        Log::Warning("Failed to push TapGameSave");
        UploadErrorPopup(std::move(done));
        co_return;
    }
    Log::Info("Pushed TapGameSave");
    SyncGameSavePanel::SetUploaded();
    const TdsUser user = TapUser::CurrentUser().value_or(TdsUser{});
    for (const CloudSave& save : old) {
        // Each deletion has its own try, so one failure doesn't stop the rest or turn the finished
        // upload into a failed one. A save left behind is listed again by the next upload.
        try {
            TapNetwork::GetPlatform().DeleteSave(user, save);
            Log::Info("Deleted a old TapGameSave");
        } catch (const std::exception& error) {
            Log::Error(error.what());
            Log::Warning("Failed to delete a old TapGameSave");
        }
    }
    SyncGameSavePanel::DisposeDelay(1);
    Finish(done, true);
}

Task<> Upload(std::function<void(bool)> done) {
    // The indicator and everything after it wait for the next frame.
    co_await Engine::NextFrame();
    SyncGameSavePanel::Launch();
    SyncGameSavePanel::SetUploading();
    // Checked here because GetGameSave answers with an empty list when offline, which would look
    // like an account without saves.
    if (!TapNetwork::GetPlatform().IsInternetReachable()) {
        UploadErrorPopup(std::move(done));
        co_return;
    }
    std::vector<CloudSave> old;
    std::string failure;
    try {
        old = co_await TapUser::GetGameSave();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        // The upload ends here; the indicator says so rather than spinning on.
        Log::Error("Listing the cloud saves failed: " + failure);
        SyncGameSavePanel::SetUploadFailed();
        SyncGameSavePanel::DisposeDelay(1);
        Finish(done, false);
        co_return;
    }
    Log::Info(StringHelper::FastReplace("Found {0} old TapGameSave", "{0}", std::to_string(old.size())));
    // Without a save in the game's own name form there is nothing to compare, and the upload goes
    // ahead without a question.
    if (const CloudSave* latest = Latest(old)) {
        const std::string from(Utils::TrimWhiteSpace(TapUser::DeviceOfSave(latest->Name)));
        // DeviceForName gives the form that names carry, so both sides compare alike: a model
        // "PC_1" is "PC-1" here and in the save's name.
        const std::string here(Utils::TrimWhiteSpace(TapUser::DeviceForName()));
        if (from != here) {
            // The coroutine ends while the popup is still open, so the callbacks hold their own
            // copies of `old` and `done`. The first callback leaves the cloud as it is; the second
            // goes on with Overwrite.
            PopupManager::PopupDoubleStatic(
                LanguageManager::TranslateFormat("basic.gamesave.deviceconflict", from, here),
                [done] {
                    SyncGameSavePanel::SetUploaded();
                    Finish(done, false);
                },
                [old, done] { Overwrite(old, done); }, PopupCustomInfo{true, false, false, ""});
            co_return;
        }
    }
    co_await Overwrite(std::move(old), std::move(done));
}

// ---- download ------------------------------------------------------------------------------

void DownloadErrorPopup() {
    PopupManager::PopupDoubleDynamic(LanguageManager::Translate("basic.gamesave.finderror"), {0, 3}, {},
                                     [] { TapUser::RetrieveGameSave(); }, TitledBy("basic.gamesave.findtitle"));
}

Task<> Download() {
    Platform::IAccountPlatform& platform = TapNetwork::GetPlatform();
    if (!platform.IsInternetReachable()) {
        DownloadErrorPopup();
        co_return;
    }
    Task<std::vector<CloudSave>> listing = TapUser::GetGameSave();
    // Starts as 1, the delay's index, so a listing that throws takes the same way out as one that
    // times out. Only 0 means that the result can be read.
    int first = 1;
    try {
        first = co_await Engine::WhenAny(listing, RealtimeDelay(TapUser::ListTimeoutMs));
    } catch (const std::exception& error) {
        Log::Warning(std::string("Listing the cloud saves failed: ") + error.what());
    }
    if (first != 0) {
        DownloadErrorPopup();
        co_return;
    }
    // Must stay alive to the end of the coroutine: `latest` points into it and is read again after
    // the file has been fetched.
    const std::vector<CloudSave> saves = listing.Result();
    const CloudSave* latest = Latest(saves);
    // No save and a save without a file address both end as a blank address, and so in the same
    // popup.
    const std::string url = latest ? platform.FileUrl(*latest) : std::string();
    if (IsBlank(url)) {
        DownloadErrorPopup();
        co_return;
    }
    Platform::WebResponse response;
    try {
        response = co_await platform.HttpGet(url, TapUser::DownloadTimeout);
    } catch (const std::exception& error) {
        // `Success` is still false in the default response, so a thrown failure joins the branch
        // of an unsuccessful answer below.
        response.Error = error.what();
    }
    std::optional<TovPrefsData> record;
    if (!response.Success) {
        Log::Warning("The cloud save cannot be downloaded: " + response.Error);
    } else {
        try {
            record = TapUser::ReadGameSaveBytes(response.Body);
        } catch (const std::exception& error) {
            Log::Warning(std::string("The cloud save cannot be read: ") + error.what());
        }
    }
    if (!record) {
        DownloadErrorPopup();
        co_return;
    }
    // The popup sets the cloud's three counts beside the local ones, so the player can compare
    // both profiles before one replaces the other.
    const std::array<int, 3> cloud = TovPrefs::GetComboStatesCount(*record);
    const std::array<int, 3> local = TovPrefs::GetComboStatesCount(TovPrefs::CurrentPrefs());
    const std::string text = LanguageManager::TranslateFormat(
        "basic.gamesave.findmessage", TapUser::FoundTimeText(latest->ModifiedAt), TapUser::DeviceOfSave(latest->Name),
        cloud[0], cloud[1], cloud[2], local[0], local[1], local[2]);
    // The record moves into the callback because the coroutine ends here. The local profile is
    // untouched until that callback runs.
    PopupManager::PopupDoubleDynamic(text, {0, 5}, {}, [adopted = std::move(*record)] { TapUser::ReplaceGameSave(adopted); },
                                     TitledBy("basic.gamesave.findtitle"));
}

// Offers the restart only once the profile has been replaced; when that throws, the player gets
// the download's retry popup instead.
Task<> Replace(TovPrefsData prefs) {
    try {
        TovPrefs::ReplacePrefsLocal(std::move(prefs));
    } catch (const std::exception& error) {
        Log::Error(std::string("The cloud save cannot be adopted: ") + error.what());
        DownloadErrorPopup();
        co_return;
    }
    co_await Engine::WaitRealtime(1000);
    PopupManager::PopupSingleStatic("TOVAMI will restart later.", [] { AppRestart::Restart(); });
}

Task<> ListThen(std::function<void(std::vector<CloudSave>)> done) {
    std::vector<CloudSave> saves;
    try {
        saves = co_await TapUser::GetGameSave();
    } catch (const std::exception& error) {
        Log::Warning(std::string("Listing the cloud saves failed: ") + error.what());
    }
    // Called outside the try, so an exception thrown by `done` isn't logged as a failed listing.
    if (done) done(std::move(saves));
}

}  // namespace

// ---- the account -------------------------------------------------------------------------------

const std::optional<TdsUser>& TapUser::CurrentUser() { return State().current; }

bool TapUser::IsUserValid() { return State().current.has_value(); }

std::string TapUser::UserName() { return IsUserValid() ? State().current->Nickname : std::string(UnknownName); }

std::string TapUser::ObjectId() { return IsUserValid() ? State().current->ObjectId : std::string(UnknownName); }

// Changes only the account in memory; neither the platform nor the login flag is touched.
void TapUser::PushTdsUser(TdsUser user) { State().current = std::move(user); }

void TapUser::QuitAccount() {
    State().current.reset();
    Platform::IAccountPlatform& platform = TapNetwork::GetPlatform();
    platform.Logout();
    platform.ExitCompliance();
    Engine::KeyValueStore& store = Engine::PlayerPrefs::Store();
    store.DeleteAll();
    // The record in memory went with the store: nothing may write it back.
    TovPrefs::Reset();
    // Must follow DeleteAll, which would erase it too. The flag makes the next TryLoginByCache
    // return false before it asks the platform.
    store.SetInt(NeedLoginKey, 1);
    // Without a running application the sign-out ends here, with the store already erased.
    if (Engine::Application* app = Engine::Application::TryCurrent()) app->Quit();
}

// Unlike QuitAccount, this leaves the platform, the store and the profile alone.
void TapUser::Reset() {
    State().current.reset();
    SetGiftEndpoint(std::nullopt);
}

// ---- cloud save --------------------------------------------------------------------------------

Task<std::vector<CloudSave>> TapUser::GetGameSave() {
    Platform::IAccountPlatform& platform = TapNetwork::GetPlatform();
    // An empty list can thus also mean offline or signed out. Upload and Download test the
    // connection themselves first, to tell that case apart.
    if (!platform.IsInternetReachable() || !IsUserValid()) co_return std::vector<CloudSave>{};
    // A copy, because the account may be signed out or replaced while the listing is awaited.
    const TdsUser user = *CurrentUser();
    std::vector<CloudSave> saves = co_await platform.ListSaves(user);
    // Saves with equal times keep the order in which the platform listed them.
    std::stable_sort(saves.begin(), saves.end(),
                     [](const CloudSave& a, const CloudSave& b) { return a.ModifiedAt < b.ModifiedAt; });
    co_return saves;
}

void TapUser::GetGameSave(std::function<void(std::vector<CloudSave>)> done) { ListThen(std::move(done)); }

Task<bool> TapUser::PushNewGameSave(TovPrefsData data) {
    // Covers the preparation as well as the storing: a stamp that SaveInstant rejects gives false,
    // just like a platform error.
    try {
        const std::string device = DeviceForName();
        const std::string name = GameSaveName(data.LastSaveTimestamp);
        const DateTime time = SaveInstant(data.LastSaveTimestamp);
        Platform::NewCloudSave save;
        save.Name = name;
        // Adding the 8 hours that SaveInstant took off shows the UTC+8 clock again: stamp 0 is the
        // instant 1969-12-31 16:00:00 UTC and reads "1970-01-01 00:00:00" here.
        save.Summary = "GameSave at " + SummaryTime(time + std::chrono::hours(8)) + " from " + device + " by " + UserName();
        save.ModifiedAt = time;
        save.FileName = name;
        save.FileBytes = GameSaveBytes(data);
        const TdsUser user = CurrentUser().value_or(TdsUser{});
        co_await TapNetwork::GetPlatform().StoreSave(user, std::move(save));
        co_return true;
    } catch (const std::exception& error) {
        Log::Error(error.what());
    }
    co_return false;
}

void TapUser::SyncGameSave(std::function<void(bool uploaded)> done) { Upload(std::move(done)); }

void TapUser::RetrieveGameSave() { Download(); }

void TapUser::ReplaceGameSave(TovPrefsData prefs) { Replace(std::move(prefs)); }

std::string TapUser::DeviceForName() {
    std::string device = TapNetwork::GetPlatform().DeviceModel();
    // "_" separates the pieces of a save's name. A model "My_PC" left as it is would come back
    // from DeviceOfSave as "My".
    std::replace(device.begin(), device.end(), '_', '-');
    return device;
}

std::string TapUser::GameSaveName(std::int64_t lastSaveTimestamp) {
    // The prefix brings the first "_" itself. Stamp 1700000000000, device "PC-1" and identifier
    // "abc" give "TovPrefs_1700000000000_PC-1_abc". With the identifier last, a "_" inside it
    // cannot shift the device from its place.
    return std::string(SavePrefix) + std::to_string(lastSaveTimestamp) + "_" + DeviceForName() + "_" + ObjectId();
}

std::string TapUser::DeviceOfSave(std::string_view saveName) {
    const std::vector<std::string> pieces = StringHelper::FastSplit(saveName, "_", false);
    // Index 2 follows the prefix word and the stamp; a name with fewer than three pieces gives an
    // empty device.
    return pieces.size() > 2 ? pieces[2] : std::string();
}

DateTime TapUser::SaveInstant(std::int64_t lastSaveTimestamp) {
    // The stamp is the UTC+8 wall clock written as UTC: 8 hours ahead of the instant, whatever
    // zone the device that saved it was set to.
    std::int64_t ticks = 0;
    // A tick is 100 nanoseconds, so a millisecond is 10,000 ticks and eight hours are
    // 288,000,000,000.
    constexpr std::int64_t eightHoursTicks = 8LL * 3600 * 10'000'000;
    // Both steps are checked because signed overflow is undefined. The product stops fitting just
    // above 922,337,203,685,477 milliseconds, and such a stamp throws instead of giving a wrong
    // date.
    if (__builtin_mul_overflow(lastSaveTimestamp, std::int64_t{10'000}, &ticks) ||
        __builtin_sub_overflow(ticks, eightHoursTicks, &ticks))
        throw std::out_of_range("save time stamp " + std::to_string(lastSaveTimestamp) + " is out of range");
    return DateTime(DateTimeTicks(ticks));
}

std::string TapUser::FoundTimeText(DateTime time) {
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::tm parts{};
    // Uses the device's own zone, so outside UTC+8 it shows another hour than the save's summary
    // does.
    if (!::localtime_r(&seconds, &parts)) return std::to_string(seconds);
    // tm_mon counts from 0 and tm_year from 1900. The fifth of January 2025 at 09:03:07 becomes
    // "1/5/2025 9:3:7".
    return std::to_string(parts.tm_mon + 1) + "/" + std::to_string(parts.tm_mday) + "/" +
           std::to_string(parts.tm_year + 1900) + " " + std::to_string(parts.tm_hour) + ":" +
           std::to_string(parts.tm_min) + ":" + std::to_string(parts.tm_sec);
}

std::string TapUser::GameSaveBytes(const TovPrefsData& data) {
    // EncodeRecord's text is Base64, so the file holds what it stands for: three bytes for every
    // four characters. ReadGameSaveBytes encodes them again before decrypting, and the two must
    // change together.
    return StringEncryptor::Base64Decode(TovPrefs::EncodeRecord(data));
}

TovPrefsData TapUser::ReadGameSaveBytes(std::string_view bytes) {
    const std::string text = StringEncryptor::Base64Encode(bytes);
    // Tested before decrypting so that an empty file gets its own message. Download logs whichever
    // message is thrown and shows its retry popup.
    if (IsBlank(text)) throw std::runtime_error("the file is empty");
    std::string plain;
    if (!StringEncryptor::TryDecrypt(text, plain)) throw std::runtime_error("the file does not decrypt with this build's key");
    if (IsBlank(plain)) throw std::runtime_error("the file decrypts to no text");
    return TovPrefsData::FromJson(plain);
}

}  // namespace TOVAMI::Network
