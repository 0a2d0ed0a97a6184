#pragma once
// What the settings screens ask of the player's online account: the name, signing out, the cloud
// save, and whether the network can be reached. The online module provides the real account;
// until it is installed, NotSignedInAccount answers: nobody is signed in, so the account buttons
// say so.

#include <functional>
#include <memory>
#include <string>

namespace TOVAMI::GameUI::Settings {

class SettingsAccount {
public:
    virtual ~SettingsAccount() = default;

    // False only when the device reports that the network cannot be reached.
    virtual bool CanConnectWeb() const = 0;
    virtual bool IsSignedIn() const = 0;
    // The signed-in player's name; empty when nobody is signed in or the name is empty.
    virtual std::string UserName() const = 0;
    // Signs out, wipes the local data and quits (the sign-out button, once confirmed).
    virtual void QuitAccount() = 0;
    virtual void UploadCloudSave() = 0;
    virtual void RetrieveCloudSave() = 0;
    // Answers with the number of cloud saves of the signed-in player (0 when none or offline).
    virtual void CountCloudSaves(std::function<void(int)> answer) = 0;

    // The account in use: NotSignedInAccount until one is installed.
    static SettingsAccount& Current();
    // Installs `account` (kept for the run); null puts NotSignedInAccount back.
    static void Install(std::shared_ptr<SettingsAccount> account);
};

// The account before the online module is wired in: offline in the sense of "nobody signed in";
// the cloud and sign-out actions answer with the translation of "settings.account.notsignedin".
class NotSignedInAccount final : public SettingsAccount {
public:
    bool CanConnectWeb() const override { return true; }
    bool IsSignedIn() const override { return false; }
    std::string UserName() const override { return {}; }
    void QuitAccount() override { TellNotSignedIn(); }
    void UploadCloudSave() override { TellNotSignedIn(); }
    void RetrieveCloudSave() override { TellNotSignedIn(); }
    void CountCloudSaves(std::function<void(int)> answer) override {
        if (answer) answer(0);
    }

    static void TellNotSignedIn();
};

}  // namespace TOVAMI::GameUI::Settings
