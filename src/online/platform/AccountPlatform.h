#pragma once
// What the game asks of the account platform: initialisation, the signed-in account (cached and
// interactive login, logout), the play-time compliance service, cloud saves and the web request
// that fetches a save's file; and two facts of the device the online flows need (its model, and
// whether it can reach the internet). Two backends: DesktopPlatform (local accounts, a cloud-save
// folder) and ScriptedPlatform (tests: scripted answers, delays and failures).
//
// Calls are made on the main thread; the tasks resume there. Failures of the platform are
// PlatformError (a code and a message); a task fails with it, or a call throws it at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "online/NetworkUtility.h"

namespace TOVAMI::Network::Platform {

// The platform's error: an integer code and its message.
class PlatformError : public std::runtime_error {
public:
    PlatformError(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int Code;
};

// Error codes of the platform that the game tells apart.
namespace ErrorCodes {
inline constexpr int LoginCanceled = 80003;  // the player closed the login window
inline constexpr int NotSignedIn = 80100;    // a call that needs an account without one
inline constexpr int CloudUnavailable = 80200;  // the cloud-save store cannot be used
}  // namespace ErrorCodes

// The compliance service's callback codes.
namespace ComplianceCodes {
inline constexpr int LoginSuccess = 500;    // the player may play (adult, or a minor within limits)
inline constexpr int Exited = 1000;         // the player logged out in the service's window
inline constexpr int SwitchAccount = 1001;  // the player asked for another account
inline constexpr int PeriodRestrict = 1030; // not a time of day a minor may play
inline constexpr int DurationLimit = 1050;  // a minor's play time is used up
inline constexpr int RealNameStop = 9002;   // the identity window was closed
}  // namespace ComplianceCodes

enum class Region { China, International };

struct SdkOptions {
    std::string ClientId;
    std::string ClientToken;  // never logged
    std::string ServerUrl;
    Region ServerRegion = Region::China;
    bool AutomaticLanguage = true;
};

struct ComplianceOptions {
    std::string GameIdentifier;
    bool ShowSwitchAccount = false;
    Region ServerRegion = Region::China;
};

using ComplianceCallback = std::function<void(int code, const std::string& message)>;

// A signed-in account: its object identifier and its string attributes (of which the game reads
// "nickname").
struct TdsUser {
    std::string ObjectId;
    std::string Nickname;
    bool operator==(const TdsUser&) const = default;
};

// A stored cloud save as the game sees it.
struct CloudSave {
    std::string Id;        // the platform's identifier of the record
    std::string Name;
    std::string Summary;
    DateTime ModifiedAt;   // a UTC instant
    std::string FileName;
    std::string FileUrl;   // where the file's bytes are fetched; may be empty
};

// A cloud save to store.
struct NewCloudSave {
    std::string Name;
    std::string Summary;
    DateTime ModifiedAt;
    std::string FileName;
    std::string FileBytes;
};

// The outcome of a web request.
struct WebResponse {
    bool Success = false;    // the transfer completed and (for HTTP) the status is 2xx
    bool Completed = false;  // an answer came back, whatever its status
    long Status = 0;       // the HTTP status; 0 for other schemes or when nothing came back
    std::string Body;
    std::string Error;     // why it did not succeed
};

class IAccountPlatform {
public:
    virtual ~IAccountPlatform() = default;

    // ---- initialisation ------------------------------------------------------------------
    virtual void Init(const SdkOptions& options) = 0;
    virtual void InitCompliance(const ComplianceOptions& options, ComplianceCallback callback) = 0;
    virtual void SetComplianceGameIdentifier(const std::string& identifier) = 0;

    // ---- account -------------------------------------------------------------------------
    // The account the platform keeps signed in from an earlier run, or none.
    virtual Engine::Task<std::optional<TdsUser>> GetCurrentUser() = 0;
    // The platform's login window; fails with PlatformError (ErrorCodes::LoginCanceled when the
    // player closes it).
    virtual Engine::Task<TdsUser> Login() = 0;
    // Forgets the signed-in account.
    virtual void Logout() = 0;

    // ---- play-time compliance ------------------------------------------------------------
    // Starts the service's identity and play-time checks for the account; it answers through
    // the callback given to InitCompliance, at once or in a later frame.
    virtual void StartCompliance(const std::string& objectId) = 0;
    // The player's age range; below 18 is a minor.
    virtual int AgeRange() const = 0;
    virtual void EnterGame() = 0;  // a minor's play-time reporting resumes
    virtual void LeaveGame() = 0;  // and pauses
    virtual void ExitCompliance() = 0;

    // ---- cloud saves ---------------------------------------------------------------------
    // The account's saves, in no particular order.
    virtual Engine::Task<std::vector<CloudSave>> ListSaves(const TdsUser& user) = 0;
    virtual Engine::Task<> StoreSave(const TdsUser& user, NewCloudSave save) = 0;
    // Requests the deletion; its outcome is not reported. Throws PlatformError when the request
    // cannot be made.
    virtual void DeleteSave(const TdsUser& user, const CloudSave& save) = 0;
    // The address of the save's file (empty when it has none).
    virtual std::string FileUrl(const CloudSave& save) const { return save.FileUrl; }
    // Fetches an address (a file address of a save) within `timeout`.
    virtual Engine::Task<WebResponse> HttpGet(std::string url, std::chrono::milliseconds timeout) = 0;

    // ---- the device ----------------------------------------------------------------------
    virtual std::string DeviceModel() const = 0;
    virtual bool IsInternetReachable() const = 0;
};

}  // namespace TOVAMI::Network::Platform
