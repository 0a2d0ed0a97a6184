#pragma once
// The account platform of the desktop build.
//
// Accounts are local: the login window (LoginWindow) asks for a nickname, and the nickname is the
// account: its object identifier is derived from it, so the same nickname on another machine is
// the same account with the same cloud saves. The signed-in account is kept in
// "<data folder>/account.json" until logout.
//
// Cloud saves are files in a folder, "<CloudSaveDir>/<object id>/": per save "<id>.json" (name,
// summary, time) and "<id>.save" (the file). A folder that a file-sync tool shares between
// machines makes it a real cloud. Every file is written whole under a temporary name and then
// renamed, so a sync tool or another machine never sees half a save. File addresses are file://
// URLs, read through the same web request as any other address.
//
// Compliance: an age range from the settings (adult by default); the service lets every account
// play and answers the start-up with LoginSuccess.
//
// Settings: the "online" member of the desktop settings file ("<data folder>/desktop.json"):
//
//   "online": { "CloudSaveDir": "/path/shared/by/a/sync/tool", "AgeRange": 18,
//               "AssumeOnline": true, "DeviceModel": "Living-room PC" }
//
// CloudSaveDir defaults to "<data folder>/CloudSaves"; AgeRange to 18 (below 18: a minor, whose
// play time is reported); AssumeOnline, when present, replaces the reachability check (a network
// interface other than loopback is up); DeviceModel defaults to the machine's host name.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "online/platform/AccountPlatform.h"

namespace TOVAMI::Network::Platform {

struct DesktopOnlineSettings {
    std::filesystem::path CloudSaveDir;  // empty: "<data folder>/CloudSaves"
    int AgeRange = 18;
    std::optional<bool> AssumeOnline;
    std::string DeviceModel;  // empty: the host name

    // The "online" member of the desktop settings file; defaults for what is missing, and (with a
    // warning) for a member of the wrong type or a file that is not JSON.
    static DesktopOnlineSettings Load(const std::filesystem::path& desktopSettingsFile);
};

class DesktopPlatform final : public IAccountPlatform {
public:
    static constexpr const char* AccountFileName = "account.json";
    static constexpr const char* DefaultCloudFolderName = "CloudSaves";
    static constexpr const char* SettingsFileName = "desktop.json";

    DesktopPlatform(std::filesystem::path dataFolder, DesktopOnlineSettings settings);
    // The platform of the data folder (DataFolder::Path()) and its desktop settings.
    static std::unique_ptr<DesktopPlatform> ForDataFolder();

    // The object identifier of a local account: 24 hexadecimal digits of the nickname's SHA-1.
    static std::string LocalObjectId(const std::string& nickname);
    // The folder of an account's saves.
    std::filesystem::path AccountFolder(const std::string& objectId) const;
    const DesktopOnlineSettings& Settings() const { return settings_; }
    // Signs `nickname` in as the login window does (demos, tests).
    TdsUser SignIn(const std::string& nickname);
    // Whether a minor's play time is being reported.
    bool IsReporting() const { return reporting_; }

    // ---- IAccountPlatform ----------------------------------------------------------------
    void Init(const SdkOptions& options) override;
    void InitCompliance(const ComplianceOptions& options, ComplianceCallback callback) override;
    void SetComplianceGameIdentifier(const std::string&) override {}
    Engine::Task<std::optional<TdsUser>> GetCurrentUser() override;
    Engine::Task<TdsUser> Login() override;
    void Logout() override;
    void StartCompliance(const std::string& objectId) override;
    int AgeRange() const override { return settings_.AgeRange; }
    void EnterGame() override { reporting_ = AgeRange() < 18; }
    void LeaveGame() override { reporting_ = false; }
    void ExitCompliance() override;
    Engine::Task<std::vector<CloudSave>> ListSaves(const TdsUser& user) override;
    Engine::Task<> StoreSave(const TdsUser& user, NewCloudSave save) override;
    void DeleteSave(const TdsUser& user, const CloudSave& save) override;
    Engine::Task<WebResponse> HttpGet(std::string url, std::chrono::milliseconds timeout) override;
    std::string DeviceModel() const override;
    bool IsInternetReachable() const override;

    // A network interface other than loopback is up and has an address.
    static bool HasNetworkInterface();

private:
    Engine::Task<> AnswerCompliance();

    std::filesystem::path dataFolder_;
    std::filesystem::path cloudFolder_;
    DesktopOnlineSettings settings_;
    ComplianceCallback callback_;
    bool complianceRunning_ = false;
    bool reporting_ = false;
};

}  // namespace TOVAMI::Network::Platform
