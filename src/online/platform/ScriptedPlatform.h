#pragma once
// The account platform of tests: every answer is scripted, every call recorded. Delays are real
// time of the application's clock (virtual in tests), so a scripted run is the same every time.
// Saves live in memory; their file addresses ("scripted://save/<id>") are served by HttpGet.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/platform/AccountPlatform.h"

namespace TOVAMI::Network::Platform {

class ScriptedPlatform final : public IAccountPlatform {
public:
    // A scripted failure of one kind of call.
    struct Failure {
        int Code = 0;
        std::string Message;
    };
    struct StoredSave {
        CloudSave Save;
        std::string Bytes;
    };

    // ---- the script ----------------------------------------------------------------------
    std::optional<TdsUser> CachedUser;
    int CachedUserDelayMs = 0;
    // The login window's outcome: the user, or the failure.
    std::optional<TdsUser> LoginUser = TdsUser{"0123456789abcdef01234567", "Player"};
    std::optional<Failure> LoginFailure;
    int LoginDelayMs = 0;
    int Age = 18;
    // Answered to StartCompliance, in the next frame; none: no answer.
    std::optional<int> ComplianceAnswer = ComplianceCodes::LoginSuccess;
    std::vector<StoredSave> Saves;  // the cloud, oldest first as stored
    int ListDelayMs = 0;
    std::optional<Failure> ListFailure;
    int StoreDelayMs = 0;
    std::optional<Failure> StoreFailure;
    std::optional<Failure> DeleteFailure;  // thrown at once by DeleteSave
    int GetDelayMs = 0;
    // Answers of HttpGet by address; other addresses are the saves' files, else a failure.
    std::map<std::string, WebResponse> WebAnswers;
    std::string Device = "Scripted Device";
    bool Reachable = true;

    // ---- what happened -------------------------------------------------------------------
    std::vector<std::string> Calls;  // "Init", "Login", "StartCompliance <id>", "EnterGame", …
    std::optional<SdkOptions> InitOptions;
    std::optional<ComplianceOptions> ComplianceInit;
    std::vector<std::chrono::milliseconds> GetTimeouts;
    // Sends a compliance callback now, as the service may at any time.
    void EmitCompliance(int code, const std::string& message = {});
    // The address HttpGet serves a stored save's file under.
    static std::string FileAddress(const std::string& id) { return "scripted://save/" + id; }

    // ---- IAccountPlatform ----------------------------------------------------------------
    void Init(const SdkOptions& options) override;
    void InitCompliance(const ComplianceOptions& options, ComplianceCallback callback) override;
    void SetComplianceGameIdentifier(const std::string& identifier) override;
    Engine::Task<std::optional<TdsUser>> GetCurrentUser() override;
    Engine::Task<TdsUser> Login() override;
    void Logout() override;
    void StartCompliance(const std::string& objectId) override;
    int AgeRange() const override { return Age; }
    void EnterGame() override { Calls.push_back("EnterGame"); }
    void LeaveGame() override { Calls.push_back("LeaveGame"); }
    void ExitCompliance() override { Calls.push_back("ExitCompliance"); }
    Engine::Task<std::vector<CloudSave>> ListSaves(const TdsUser& user) override;
    Engine::Task<> StoreSave(const TdsUser& user, NewCloudSave save) override;
    void DeleteSave(const TdsUser& user, const CloudSave& save) override;
    Engine::Task<WebResponse> HttpGet(std::string url, std::chrono::milliseconds timeout) override;
    std::string DeviceModel() const override { return Device; }
    bool IsInternetReachable() const override { return Reachable; }

private:
    Engine::Task<> Answer(int code);

    ComplianceCallback callback_;
    int nextId_ = 1;
};

}  // namespace TOVAMI::Network::Platform
