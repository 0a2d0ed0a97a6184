// TapUser's gift codes: the signed redemption request, and crediting what it granted.

#include <algorithm>
#include <limits>

#include "common/PopupManager.h"
#include "common/UserAvatarManager.h"
#include "common/Utf8.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"
#include "online/HttpClient.h"
#include "online/SyncGameSavePanel.h"
#include "online/TapNetwork.h"
#include "online/TapUser.h"
#include "profile/GlobalNumericalSystem.h"

namespace TOVAMI::Network {

using Engine::Log;
using Engine::Task;
using GameUI::Global::Managers::UserAvatarManager;
using GameUI::Global::Popup::PopupCustomInfo;
using GameUI::Global::Popup::PopupManager;
using Global::GlobalNumericalSystem;
using Language::LanguageManager;

namespace {

// An answer is a few hundred bytes; anything far larger is not one.
constexpr std::size_t MaxAnswerBytes = 1024 * 1024;

// While this is empty, Endpoint builds the default from the current configuration on each call.
std::optional<TapUser::GiftEndpoint>& EndpointOverride() {
    static std::optional<TapUser::GiftEndpoint> endpoint;
    return endpoint;
}

TapUser::GiftEndpoint Endpoint() {
    if (EndpointOverride()) return *EndpointOverride();
    return TapUser::GiftEndpoint{OnlineConfig::Current().GiftHost, TapUser::GiftTimeout, {}};
}

// Common end of a failed redemption: popup, panel marked as failed, and an empty list, which
// EnableGifts treats as nothing to credit.
std::vector<TapGiftContent> Failed(const std::string& detail) {
    PopupManager::PopupSingleStatic(LanguageManager::Translate("settings.exchangegift.failedmessage") + detail, {},
                                    PopupCustomInfo{false, true, true, "settings.exchangegift.failedtitle"});
    SyncGameSavePanel::SetUploadFailed();
    SyncGameSavePanel::DisposeDelay(1);
    return {};
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters and the process locale play no
// part.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Adds in 64 bits and clamps to the 32-bit range, so 2147483647 plus 1 stays 2147483647 instead of
// overflowing.
std::int32_t Plus(std::int32_t value, std::int32_t added) {
    const std::int64_t sum = static_cast<std::int64_t>(value) + added;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Both parameters are by value because they are used after the co_await. The callback also runs
// after a failure, then with an empty list.
Task<> Redeem(std::string code, std::function<void(const std::vector<TapGiftContent>&)> done) {
    const std::vector<TapGiftContent> gifts = co_await TapUser::GetGifts(std::string(Utils::TrimWhiteSpace(code)));
    TapUser::EnableGifts(gifts, true);
    if (done) done(gifts);
}

}  // namespace

void TapUser::SetGiftEndpoint(std::optional<GiftEndpoint> endpoint) { EndpointOverride() = std::move(endpoint); }

Task<std::vector<TapGiftContent>> TapUser::GetGifts(std::string cdKey) {
    // The panel is opened before the first check, since Failed updates it on each failing route,
    // including the missing connection.
    SyncGameSavePanel::Launch();
    SyncGameSavePanel::SetUploading();
    std::string detail = "\nMessage: ";
    if (!TapNetwork::GetPlatform().IsInternetReachable()) co_return Failed(detail + "No internet.");

    const std::string clientId = TapNetwork::CurrentAppData().ClientId;
    const GiftEndpoint endpoint = Endpoint();
    HttpRequest request;
    request.Method = "POST";
    request.Url = endpoint.Host + std::string(GiftPath);
    request.Headers = {"Content-Type: application/json"};
    request.Body = TapGiftRequest::Make(clientId, cdKey, ObjectId()).ToJson();
    request.Timeout = endpoint.Timeout;
    request.Protocols = "http,https";
    request.MaxBodyBytes = MaxAnswerBytes;
    request.CaFile = endpoint.CaFile;
    const HttpClient::Response response = co_await HttpClient::Send(std::move(request));
    // Completed only says that a whole answer arrived. A status such as 400 also passes here and
    // goes to the parser, so the error text can come from the answer itself.
    if (!response.Completed) {
        Log::Warning("The gift code request failed: " + response.Error);
        co_return Failed(detail + "Failed to connect server.");
    }
    try {
        const TapGiftResponse answer = TapGiftResponse::Parse(response.Body, clientId);
        // The content is parsed only after both the success flag and the signature check pass;
        // otherwise the answer's own error log is added to the popup text.
        if (answer.Success && answer.CheckSign()) {
            std::vector<TapGiftContent> gifts = TapGiftContent::ParseList(answer.ContentJson);
            SyncGameSavePanel::SetUploaded();
            SyncGameSavePanel::DisposeDelay(1);
            // An accepted answer without items returns the same empty list as a failure, so
            // callers cannot tell the two apart by the result.
            co_return gifts;
        }
        detail += answer.GetErrorLog();
    } catch (const std::exception& error) {
        // An empty answer, one that is no JSON object, or content that is no list of items.
        Log::Warning(std::string("The gift code answer cannot be read: ") + error.what());
        detail += TapGiftResponse::ErrorText(100002);
    }
    co_return Failed(detail);
}

// The name's prefix picks the kind of gift: "N_" adds an amount, "A_" unlocks an avatar, and a
// name with neither is skipped without a line in the popup.
void TapUser::EnableGifts(const std::vector<TapGiftContent>& gifts, bool popup) {
    if (gifts.empty()) return;
    std::string text = LanguageManager::Translate("settings.exchangegift.succeedmessage") + "\n";
    for (const TapGiftContent& gift : gifts) {
        if (gift.Name.starts_with("N_")) {
            // The first match wins, in the order Prism, Fluidium, Exp. With 50 held, "N_Prism" and
            // number 100 store 150 and add the translation of "basic.prism" followed by " * 100".
            if (gift.Name.find("Prism") != std::string::npos)
                GlobalNumericalSystem::SetCurrentPrism(Plus(GlobalNumericalSystem::CurrentPrism(), gift.Number));
            else if (gift.Name.find("Fluidium") != std::string::npos)
                GlobalNumericalSystem::SetCurrentFluidium(Plus(GlobalNumericalSystem::CurrentFluidium(), gift.Number));
            else if (gift.Name.find("Exp") != std::string::npos)
                GlobalNumericalSystem::SetCurrentExp(Plus(GlobalNumericalSystem::CurrentExp(), gift.Number));
            // Saving inside the loop stores each amount before the next gift is handled.
            GlobalNumericalSystem::Save();
            // The prefix test guarantees at least two characters, so substr(2) cannot throw; for a
            // bare "N_" it gives an empty word.
            const std::string word = LowerAscii(Utils::TrimWhiteSpace(std::string_view(gift.Name).substr(2)));
            text += LanguageManager::Translate("basic." + word) + " * " + std::to_string(gift.Number) + "\n";
        } else if (gift.Name.starts_with("A_")) {
            const std::string id = gift.Name.substr(2);
            UserAvatarManager::SetAvatarUnlocked(id);
            text += LanguageManager::Translate("basic.avatar") + " - " + UserAvatarManager::GetAvatarName(id) + "\n";
        }
    }
    if (popup) PopupManager::PopupSingleStatic(text, {}, PopupCustomInfo{false, true, true, "settings.exchangegift.succeedtitle"});
}

// The caller gets no task back, so the callback is its way to learn the outcome.
void TapUser::RedeemGiftCode(std::string code, std::function<void(const std::vector<TapGiftContent>&)> done) {
    Redeem(std::move(code), std::move(done));
}

}  // namespace TOVAMI::Network
