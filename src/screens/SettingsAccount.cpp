/*
 * Holds the account object the settings screens talk to and tells the player when an action needs
 * a signed-in account.
 */
#include "screens/SettingsAccount.h"

#include "common/PopupManager.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI::Settings {

namespace {
std::shared_ptr<SettingsAccount>& Slot() {
    static std::shared_ptr<SettingsAccount> account = std::make_shared<NotSignedInAccount>();
    return account;
}
}  // namespace

// The reference shares no ownership and Install may release the object behind it, so fetch it anew
// for each use.
SettingsAccount& SettingsAccount::Current() { return *Slot(); }

void SettingsAccount::Install(std::shared_ptr<SettingsAccount> account) {
    Slot() = account ? std::move(account) : std::make_shared<NotSignedInAccount>();
}

void NotSignedInAccount::TellNotSignedIn() {
    Global::Popup::PopupManager::PopupSingleStatic(Language::LanguageManager::Translate("settings.account.notsignedin"));
}

}  // namespace TOVAMI::GameUI::Settings
