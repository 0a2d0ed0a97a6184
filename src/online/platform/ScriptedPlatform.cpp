/*
 * Plays an account platform from memory, with answers, failures and delays taken from its own
 * members. Calls are logged in Calls as they arrive, before any waiting, so the log shows call
 * order rather than completion order. The delayed operations then wait, check for a scripted
 * failure and only afterwards touch the stored data. Saves and CachedUser are real state: what one
 * call stores, later calls see.
 */
#include "online/platform/ScriptedPlatform.h"

#include <algorithm>

namespace TOVAMI::Network::Platform {

namespace {

// With zero or less it does not suspend at all, so the caller runs on without losing a frame.
Engine::Task<> Delay(int milliseconds) {
    if (milliseconds > 0) co_await Engine::WaitRealtime(milliseconds);
}

}  // namespace

void ScriptedPlatform::EmitCompliance(int code, const std::string& message) {
    // Before InitCompliance has supplied a callback, the event is dropped.
    if (callback_) callback_(code, message);
}

void ScriptedPlatform::Init(const SdkOptions& options) {
    Calls.push_back("Init");
    InitOptions = options;
}

void ScriptedPlatform::InitCompliance(const ComplianceOptions& options, ComplianceCallback callback) {
    Calls.push_back("InitCompliance");
    ComplianceInit = options;
    callback_ = std::move(callback);
}

void ScriptedPlatform::SetComplianceGameIdentifier(const std::string& identifier) {
    Calls.push_back("SetComplianceGameIdentifier " + identifier);
}

Engine::Task<std::optional<TdsUser>> ScriptedPlatform::GetCurrentUser() {
    Calls.push_back("GetCurrentUser");
    co_await Delay(CachedUserDelayMs);
    co_return CachedUser;
}

Engine::Task<TdsUser> ScriptedPlatform::Login() {
    Calls.push_back("Login");
    co_await Delay(LoginDelayMs);
    // A scripted failure is tested first, so it wins even when LoginUser is set.
    if (LoginFailure) throw PlatformError(LoginFailure->Code, LoginFailure->Message);
    if (!LoginUser) throw PlatformError(ErrorCodes::LoginCanceled, "login canceled");
    // Makes GetCurrentUser report this account until Logout.
    CachedUser = LoginUser;
    co_return *LoginUser;
}

void ScriptedPlatform::Logout() {
    Calls.push_back("Logout");
    CachedUser.reset();
}

void ScriptedPlatform::StartCompliance(const std::string& objectId) {
    Calls.push_back("StartCompliance " + objectId);
    // Without a scripted answer the service stays silent. The code is passed by value, so changing
    // ComplianceAnswer afterwards does not alter an answer under way.
    if (ComplianceAnswer) Answer(*ComplianceAnswer);
}

Engine::Task<> ScriptedPlatform::Answer(int code) {
    co_await Engine::NextFrame();
    EmitCompliance(code);
}

Engine::Task<std::vector<CloudSave>> ScriptedPlatform::ListSaves(const TdsUser&) {
    Calls.push_back("ListSaves");
    co_await Delay(ListDelayMs);
    // Read after the delay, like Saves below, so changes made during the wait count.
    if (ListFailure) throw PlatformError(ListFailure->Code, ListFailure->Message);
    std::vector<CloudSave> saves;
    for (const StoredSave& stored : Saves) saves.push_back(stored.Save);
    co_return saves;
}

Engine::Task<> ScriptedPlatform::StoreSave(const TdsUser&, NewCloudSave save) {
    Calls.push_back("StoreSave " + save.Name);
    co_await Delay(StoreDelayMs);
    if (StoreFailure) throw PlatformError(StoreFailure->Code, StoreFailure->Message);
    StoredSave stored;
    // Ids count upwards and are not reused after a deletion. The file address is derived from the
    // id, which is how HttpGet finds the bytes again.
    stored.Save.Id = std::to_string(nextId_++);
    stored.Save.Name = std::move(save.Name);
    stored.Save.Summary = std::move(save.Summary);
    stored.Save.ModifiedAt = save.ModifiedAt;
    stored.Save.FileName = std::move(save.FileName);
    stored.Save.FileUrl = FileAddress(stored.Save.Id);
    stored.Bytes = std::move(save.FileBytes);
    Saves.push_back(std::move(stored));
}

void ScriptedPlatform::DeleteSave(const TdsUser&, const CloudSave& save) {
    Calls.push_back("DeleteSave " + save.Name);
    if (DeleteFailure) throw PlatformError(DeleteFailure->Code, DeleteFailure->Message);
    // Matches by id alone; an unknown id removes nothing and is no error.
    std::erase_if(Saves, [&](const StoredSave& stored) { return stored.Save.Id == save.Id; });
}

Engine::Task<WebResponse> ScriptedPlatform::HttpGet(std::string url, std::chrono::milliseconds timeout) {
    Calls.push_back("HttpGet " + url);
    GetTimeouts.push_back(timeout);
    co_await Delay(GetDelayMs);
    // Scripted answers come first, so they can replace even the download of a stored save. After
    // them the saves are searched by address, and anything else is a 404.
    if (const auto answer = WebAnswers.find(url); answer != WebAnswers.end()) co_return answer->second;
    for (const StoredSave& stored : Saves)
        if (FileAddress(stored.Save.Id) == url) co_return WebResponse{true, true, 200, stored.Bytes, {}};
    co_return WebResponse{false, true, 404, {}, "HTTP status 404"};
}

}  // namespace TOVAMI::Network::Platform
