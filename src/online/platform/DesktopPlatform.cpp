/*
 * Implements the account platform on local files: the signed-in nickname, each account's saves and
 * the settings are all read from or written to disk, with no server involved. An account's
 * identifier is computed from its nickname and names the folder that ListSaves, StoreSave and
 * DeleteSave work in. Listing and storing run in the background on copies of what they need, while
 * deleting runs on the caller's thread. A save is a pair of files sharing one id, and the order in
 * which the pair is written and removed decides when the save is visible. Compliance is a flag and
 * a callback answered one frame after the start.
 */
#include "online/platform/DesktopPlatform.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "chart/StringEncryptor.h"
#include "engine/DataFolder.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "online/Background.h"
#include "online/HttpClient.h"
#include "online/platform/LoginWindow.h"

namespace TOVAMI::Network::Platform {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Engine::Log;

namespace {

constexpr const char* MetadataExtension = ".json";
constexpr const char* FileExtension = ".save";

// Gives nullopt when the file cannot be opened or a read fails. An empty file gives an empty
// string instead, which the JSON callers then reject as unparsable.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// Each digit is the low four bits of one draw from the random device, so the 8 digits StoreSave
// asks for carry 32 bits.
std::string RandomHex(int digits) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    for (int i = 0; i < digits; ++i) text += Hex[device() & 15];
    return text;
}

// Anything finer than a millisecond is cut off here, so a time read back by ReadSaves can differ
// from the stored one by less than a millisecond.
std::int64_t Milliseconds(DateTime time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The saves of one account folder; files that are not a save's (or are being written) are skipped.
std::vector<CloudSave> ReadSaves(const fs::path& folder) {
    std::vector<CloudSave> saves;
    std::error_code error;
    // An account that has not stored anything has no folder yet; that is an empty list, not an
    // error. StoreSave creates the folder.
    if (!fs::exists(folder, error)) return saves;
    fs::directory_iterator it(folder, error);
    if (error) throw PlatformError(ErrorCodes::CloudUnavailable, "cannot read " + folder.string() + ": " + error.message());
    for (const fs::directory_entry& entry : it) {
        const fs::path path = entry.path();
        const std::string name = path.filename().string();
        // Saves are found through their records alone: a ".save" file fails the extension test, so
        // a pair is counted once and a file without a record is not listed.
        if (name.starts_with(".") || path.extension() != MetadataExtension) continue;
        const auto text = ReadFile(path);
        // With exceptions turned off, bad JSON parses to a discarded value, and an unreadable file
        // becomes a null one. Neither is an object, so both end in the warning below instead of
        // failing the whole listing.
        const Json json = text ? Json::parse(*text, nullptr, false) : Json();
        if (!json.is_object() || !json.contains("name") || !json["name"].is_string() ||
            !json.contains("modifiedAt") || !json["modifiedAt"].is_number_integer()) {
            Log::Warning("Cloud save folder: " + path.string() + " is not a save's record; skipped");
            continue;
        }
        CloudSave save;
        // The id is not stored in the record but taken from its name:
        // "1700000000000-3fa85f64.json" gives "1700000000000-3fa85f64". Renaming a record without
        // its ".save" file therefore separates the two.
        save.Id = path.stem().string();
        save.Name = json["name"].get<std::string>();
        // The summary and the file name are optional: a record without them is still listed, with
        // empty texts.
        save.Summary = json.value("summary", "");
        save.ModifiedAt = DateTime(std::chrono::milliseconds(json["modifiedAt"].get<std::int64_t>()));
        save.FileName = json.value("file", "");
        const fs::path file = folder / (save.Id + FileExtension);
        // A record can be here without its file, for instance when a sync tool delivers it first.
        // The save is then listed without an address being set.
        if (fs::is_regular_file(file, error)) save.FileUrl = HttpClient::FileUrl(file);
        saves.push_back(std::move(save));
    }
    // The order is that of the directory, which is unspecified; a caller that wants the newest
    // first has to sort by ModifiedAt.
    return saves;
}

// An empty identifier would make AccountFolder return the cloud folder itself, which holds the
// folders of all accounts, so each save operation calls this before building a path.
void CheckSignedIn(const TdsUser& user) {
    if (user.ObjectId.empty()) throw PlatformError(ErrorCodes::NotSignedIn, "no account is signed in");
}

}  // namespace

// ---- settings --------------------------------------------------------------------------------

DesktopOnlineSettings DesktopOnlineSettings::Load(const fs::path& desktopSettingsFile) {
    // Starts from the defaults and overwrites only what is valid, so every early return below
    // hands back a usable set.
    DesktopOnlineSettings settings;
    const auto text = ReadFile(desktopSettingsFile);
    if (!text) return settings;
    const Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::Warning("Online settings: \"" + desktopSettingsFile.string() + "\" is not a JSON object; using defaults");
        return settings;
    }
    const auto online = json.find("online");
    if (online == json.end()) return settings;
    if (!online->is_object()) {
        Log::Warning("Online settings: \"online\" in " + desktopSettingsFile.string() + " is not an object; using defaults");
        return settings;
    }
    // Only logs: the field keeps its default and the loop goes on, so one wrong member does not
    // cost the others. Names the loop does not know are passed over silently.
    const auto wrong = [&](const char* name, const char* what) {
        Log::Warning(std::string("Online settings: ") + name + " must be " + what + "; using its default");
    };
    for (const auto& [name, value] : online->items()) {
        if (name == "CloudSaveDir") {
            // JSON text is UTF-8, hence u8path. An empty path is refused with a warning and leaves
            // the default folder in use.
            if (value.is_string() && !value.get<std::string>().empty()) settings.CloudSaveDir = fs::u8path(value.get<std::string>());
            else wrong("CloudSaveDir", "a folder path");
        } else if (name == "AgeRange") {
            // Only JSON integers pass: 18.0 and "18" both give the warning.
            if (value.is_number_integer()) settings.AgeRange = value.get<int>();
            else wrong("AgeRange", "a whole number");
        } else if (name == "AssumeOnline") {
            if (value.is_boolean()) settings.AssumeOnline = value.get<bool>();
            else wrong("AssumeOnline", "true or false");
        } else if (name == "DeviceModel") {
            if (value.is_string()) settings.DeviceModel = value.get<std::string>();
            else wrong("DeviceModel", "a text");
        }
    }
    return settings;
}

// ---- platform --------------------------------------------------------------------------------

DesktopPlatform::DesktopPlatform(fs::path dataFolder, DesktopOnlineSettings settings)
    : dataFolder_(std::move(dataFolder)), settings_(std::move(settings)) {
    // Reads the members, not the parameters, which have been moved from by now.
    cloudFolder_ = settings_.CloudSaveDir.empty() ? dataFolder_ / DefaultCloudFolderName : settings_.CloudSaveDir;
}

std::unique_ptr<DesktopPlatform> DesktopPlatform::ForDataFolder() {
    const fs::path folder = Engine::DataFolder::Path();
    return std::make_unique<DesktopPlatform>(folder, DesktopOnlineSettings::Load(folder / SettingsFileName));
}

// Takes the first 24 of the 40 digits. The nickname is hashed byte for byte, so "Ann" and "ann"
// are different accounts. Changing the prefix or the length would give every nickname a new
// identifier and leave its saves behind in the old folder.
std::string DesktopPlatform::LocalObjectId(const std::string& nickname) {
    return Utils::Tools::StringEncryptor::EncryptSHA1("TOVAMI local account\n" + nickname).substr(0, 24);
}

fs::path DesktopPlatform::AccountFolder(const std::string& objectId) const { return cloudFolder_ / objectId; }

void DesktopPlatform::Init(const SdkOptions&) {}

void DesktopPlatform::InitCompliance(const ComplianceOptions&, ComplianceCallback callback) {
    callback_ = std::move(callback);
}

// Only the nickname is read back; the identifier is computed again, so the "objectId" that SignIn
// writes has no influence here. A missing or unusable file means that nobody is signed in.
Engine::Task<std::optional<TdsUser>> DesktopPlatform::GetCurrentUser() {
    const auto text = ReadFile(dataFolder_ / AccountFileName);
    if (!text) co_return std::nullopt;
    const Json json = Json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("nickname") || !json["nickname"].is_string()) {
        Log::Warning("The signed-in account in " + (dataFolder_ / AccountFileName).string() + " cannot be read");
        co_return std::nullopt;
    }
    const std::string nickname = json["nickname"].get<std::string>();
    co_return TdsUser{LocalObjectId(nickname), nickname};
}

TdsUser DesktopPlatform::SignIn(const std::string& nickname) {
    const TdsUser user{LocalObjectId(nickname), nickname};
    Json json = Json::object();
    json["nickname"] = nickname;
    json["objectId"] = user.ObjectId;
    try {
        Engine::ReplacePrivateFile(dataFolder_ / AccountFileName, json.dump(2) + "\n");
    } catch (const std::exception& error) {
        // Signed in for this run all the same; the next start asks again.
        Log::Warning(std::string("The signed-in account cannot be kept: ") + error.what());
    }
    return user;
}

// A cancelled window and one that went with its scene both arrive as no nickname, and both become
// LoginCanceled.
Engine::Task<TdsUser> DesktopPlatform::Login() {
    const std::optional<std::string> nickname = co_await LoginWindow::Ask();
    if (!nickname) throw PlatformError(ErrorCodes::LoginCanceled, "login canceled");
    co_return SignIn(*nickname);
}

void DesktopPlatform::Logout() {
    // Removing a file that does not exist is not an error, so a second logout changes nothing. The
    // account's cloud saves stay where they are.
    std::error_code ignored;
    fs::remove(dataFolder_ / AccountFileName, ignored);
}

void DesktopPlatform::StartCompliance(const std::string&) {
    // Set before the answer is started, since the answer is given only while this flag holds.
    complianceRunning_ = true;
    AnswerCompliance();
}

Engine::Task<> DesktopPlatform::AnswerCompliance() {
    // The service answers later, as a real one does.
    co_await Engine::NextFrame();
    // Checked after the wait, so an ExitCompliance during that frame suppresses the answer.
    if (complianceRunning_ && callback_) callback_(ComplianceCodes::LoginSuccess, "");
}

// The callback is kept, so StartCompliance can follow again without another InitCompliance.
void DesktopPlatform::ExitCompliance() {
    complianceRunning_ = false;
    reporting_ = false;
}

Engine::Task<std::vector<CloudSave>> DesktopPlatform::ListSaves(const TdsUser& user) {
    // This is not a coroutine: a missing sign-in throws from the call itself, before there is a
    // task to await. StoreSave does the same.
    CheckSignedIn(user);
    // The folder is captured by value, so the work uses neither this object nor the caller's user.
    return RunInBackground<std::vector<CloudSave>>(
        [folder = AccountFolder(user.ObjectId)](const std::atomic<bool>&) { return ReadSaves(folder); });
}

Engine::Task<> DesktopPlatform::StoreSave(const TdsUser& user, NewCloudSave save) {
    CheckSignedIn(user);
    return RunInBackground<void>([folder = AccountFolder(user.ObjectId), save = std::move(save)](const std::atomic<bool>&) {
        try {
            fs::create_directories(folder);
            // The time and a random part, such as "1700000000000-3fa85f64": two machines storing
            // in the same millisecond still get different names in a shared folder.
            const std::string id = std::to_string(Milliseconds(save.ModifiedAt)) + "-" + RandomHex(8);
            // The file first: a record is listed only once its file is there.
            Engine::ReplacePrivateFile(folder / (id + FileExtension), save.FileBytes);
            Json json = Json::object();
            json["name"] = save.Name;
            json["summary"] = save.Summary;
            json["modifiedAt"] = Milliseconds(save.ModifiedAt);
            json["file"] = save.FileName;
            Engine::ReplacePrivateFile(folder / (id + MetadataExtension), json.dump(2) + "\n");
        } catch (const PlatformError&) {
            // Passed on with its own code; the handler below would turn it into CloudUnavailable.
            throw;
        } catch (const std::exception& error) {
            throw PlatformError(ErrorCodes::CloudUnavailable, std::string("cannot store the cloud save: ") + error.what());
        }
    });
}

void DesktopPlatform::DeleteSave(const TdsUser& user, const CloudSave& save) {
    CheckSignedIn(user);
    // The id becomes part of a path that is deleted, so one like "../other/x" must not lead out of
    // the account's folder. A leading dot also marks names that ReadSaves never lists.
    if (save.Id.empty() || save.Id.find('/') != std::string::npos || save.Id.starts_with("."))
        throw PlatformError(ErrorCodes::CloudUnavailable, "not a save of this folder: " + save.Id);
    const fs::path folder = AccountFolder(user.ObjectId);
    std::error_code error;
    // The record first: without it the file is no save any more.
    fs::remove(folder / (save.Id + MetadataExtension), error);
    // A record that is already gone, perhaps deleted on another machine, sets no error and counts
    // as deleted.
    if (error) throw PlatformError(ErrorCodes::CloudUnavailable, "cannot delete " + save.Id + ": " + error.message());
    fs::remove(folder / (save.Id + FileExtension), error);
}

Engine::Task<WebResponse> DesktopPlatform::HttpGet(std::string url, std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.Url = std::move(url);
    request.Timeout = timeout;
    // "file" is needed because ReadSaves hands out file URLs, which are fetched through here like
    // web addresses.
    request.Protocols = "file,http,https";
    return HttpClient::Send(std::move(request));
}

std::string DesktopPlatform::DeviceModel() const {
    if (!settings_.DeviceModel.empty()) return settings_.DeviceModel;
    // Zero-filled and one byte longer than what is passed on, because gethostname need not
    // terminate a name that it had to cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Linux desktop";
    return name;
}

bool DesktopPlatform::IsInternetReachable() const {
    // A configured value wins in both directions: false means offline even with a working network.
    return settings_.AssumeOnline.value_or(HasNetworkInterface());
}

// Looks at the interface list only and sends nothing, so true means a network is attached, not
// that a server answers.
bool DesktopPlatform::HasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* it = list; it && !found; it = it->ifa_next) {
        // The list has an entry per address, and one interface can appear several times. Entries
        // without an address or of another family are passed over until an IPv4 or IPv6 one is
        // found.
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING))
            continue;
        const int family = it->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace TOVAMI::Network::Platform
