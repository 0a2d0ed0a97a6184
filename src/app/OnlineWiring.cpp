/*
 * Adapts the static calls of TapUser and TapNetwork to the interfaces that the settings screens
 * declare. WireOnlineIntoScreens installs one PlatformAccount, which holds no state of its own,
 * and a redeemer that turns received gifts into the popup's item type. Callbacks are moved into
 * the closures passed on, so they stay alive after the call that started the request has returned.
 */
#include "app/OnlineWiring.h"

#include <memory>
#include <string>
#include <vector>

#include "online/TapNetwork.h"
#include "online/TapUser.h"
#include "online/platform/AccountPlatform.h"
#include "screens/SettingsAccount.h"
#include "screens/SettingsPopups.h"

namespace TOVAMI::App {

namespace {

using GameUI::Settings::GiftItem;
using GameUI::Settings::SettingsAccount;
using GameUI::Settings::SettingsGiftsPopup;
using Network::TapUser;

class PlatformAccount final : public SettingsAccount {
public:
    bool CanConnectWeb() const override { return Network::TapNetwork::GetPlatform().IsInternetReachable(); }
    bool IsSignedIn() const override { return TapUser::IsUserValid(); }
    std::string UserName() const override { return TapUser::UserName(); }
    void QuitAccount() override { TapUser::QuitAccount(); }
    void UploadCloudSave() override { TapUser::SyncGameSave(); }
    void RetrieveCloudSave() override { TapUser::RetrieveGameSave(); }
    // Signed out, the answer is 0 and comes before this method returns; otherwise it comes from
    // GetGameSave's callback.
    void CountCloudSaves(std::function<void(int)> answer) override {
        if (!TapUser::IsUserValid()) {
            if (answer) answer(0);
            return;
        }
        TapUser::GetGameSave([answer = std::move(answer)](std::vector<Network::Platform::CloudSave> saves) {
            if (answer) answer(static_cast<int>(saves.size()));
        });
    }
};

}  // namespace

void WireOnlineIntoScreens() {
    SettingsAccount::Install(std::make_shared<PlatformAccount>());
    // The items keep the order of the gifts received, and an empty list is passed on as an empty
    // answer.
    SettingsGiftsPopup::SetRedeemer([](const std::string& code, SettingsGiftsPopup::GiftsReceived answer) {
        TapUser::RedeemGiftCode(code, [answer = std::move(answer)](const std::vector<Network::TapGiftContent>& gifts) {
            std::vector<GiftItem> items;
            items.reserve(gifts.size());
            for (const auto& gift : gifts) items.push_back({gift.Name, gift.Number});
            if (answer) answer(std::move(items));
        });
    });
}

}  // namespace TOVAMI::App
