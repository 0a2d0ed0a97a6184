// The cloud save against the scripted platform: uploads with their device question, downloads
// with their time-outs and countdowns, adoption and the restart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chart/StringEncryptor.h"
#include "online/OnlineFixture.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Global::GlobalResultSave;
using Global::TovPrefs;
using Global::TovPrefsData;
using Network::SyncGameSavePanel;
using Network::TapUser;
using Network::Platform::CloudSave;
using Network::Platform::ScriptedPlatform;

// Runs uploads and downloads against a platform whose saves, failures and delays the test sets,
// and whose calls it records. The underscore keeps the name apart from the CloudSave type brought
// in above.
class CloudSave_ : public OnlineTest {
protected:
    // A save in the scripted cloud made by `device`, `minutesAgo` before now, of `data`.
    void AddSave(const std::string& device, int minutesAgo, const TovPrefsData& data = TovPrefsData()) {
        ScriptedPlatform::StoredSave stored;
        stored.Save.Id = "old-" + std::to_string(platform_->Saves.size());
        // The number in the name is the same for every added save, so only ModifiedAt tells older
        // from newer. The name's parts are prefix, time, device and player, joined by underscores.
        stored.Save.Name = "TovPrefs_1700000000000_" + device + "_" + PlayerId;
        stored.Save.ModifiedAt = std::chrono::time_point_cast<Network::DateTimeTicks>(std::chrono::system_clock::now()) -
                                 std::chrono::minutes(minutesAgo);
        // The address is made from the id, so the platform can give back this save's bytes when
        // they are downloaded.
        stored.Save.FileUrl = ScriptedPlatform::FileAddress(stored.Save.Id);
        stored.Bytes = TapUser::GameSaveBytes(data);
        platform_->Saves.push_back(stored);
    }
    std::vector<std::string> SaveNames() const {
        std::vector<std::string> names;
        for (const auto& stored : platform_->Saves) names.push_back(stored.Save.Name);
        return names;
    }
    // Counts recorded calls by the start of their text, since the rest of an entry may vary. Each
    // comparison adds 0 or 1.
    int CallsStarting(const std::string& prefix) const {
        int count = 0;
        for (const std::string& call : platform_->Calls) count += call.starts_with(prefix);
        return count;
    }
    // Starts an upload and lets it run; the outcome its callback heard, if any.
    std::optional<bool> Upload(double seconds = 0.5) {
        // Shared with the callback because it may run after Upload has returned, for example when
        // a popup is answered later.
        auto outcome = std::make_shared<std::optional<bool>>();
        TapUser::SyncGameSave([outcome](bool uploaded) { *outcome = uploaded; });
        Run(seconds);
        // Empty means the callback has not been heard, which is the case while a question or a
        // retry popup is waiting.
        return *outcome;
    }
    // A profile whose best results hold one all-precise Havoc result of the catalogue level.
    static TovPrefsData ProfileWithAllPrecise() {
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        map["Alpha_8"] = AllPreciseRecord(50)->ToJson();
        TovPrefsData data(1718000000000);
        // The results are kept as encrypted JSON text inside a string preference, the form the
        // count of cloud results is read from.
        data.StringDict.Set(TovPrefs::BestPerformancesKey(), Utils::Tools::StringEncryptor::Encrypt(map.dump()));
        // No other profile here has this entry, so finding it later proves that the save was
        // adopted.
        data.IntDict.Set("marker", 7);
        return data;
    }
};

TEST_F(CloudSave_, AFirstUploadStoresOneSaveNamedForThisDeviceAndDeletesNothing) {
    Engine::ScopedLogCapture log;
    TovPrefs::SetInt("coins", 3);
    // Read before the upload, because the save must carry the profile's own time in its name and
    // as its modification time.
    const std::int64_t stamp = TovPrefs::CurrentPrefs().LastSaveTimestamp;
    EXPECT_EQ(Upload(0.6), true);

    ASSERT_EQ(platform_->Saves.size(), 1u);
    const auto& stored = platform_->Saves[0];
    // "_" of the device model is written as "-".
    EXPECT_EQ(stored.Save.Name, "TovPrefs_" + std::to_string(stamp) + "_This-Device_" + PlayerId);
    EXPECT_EQ(stored.Save.FileName, stored.Save.Name);
    EXPECT_EQ(stored.Save.ModifiedAt, TapUser::SaveInstant(stamp));
    EXPECT_THAT(stored.Save.Summary, ::testing::MatchesRegex("GameSave at [0-9-]+ [0-9:]+ from This-Device by Player"));
    // Reads the uploaded bytes back the way a download does, so the check covers both directions.
    EXPECT_EQ(*TapUser::ReadGameSaveBytes(stored.Bytes).IntDict.Find("coins"), 3);
    EXPECT_EQ(CallsStarting("DeleteSave"), 0);
    EXPECT_THAT(log.Infos(), ::testing::IsSupersetOf({"Found 0 old TapGameSave", "Pushed TapGameSave"}));
    EXPECT_TRUE(PopupsLogged(log).empty());

    // The indicator closed in the success colour and goes a second later.
    ASSERT_NE(SyncGameSavePanel::Instance(), nullptr);
    // A height of 0 means closed, yet the panel still exists until its last second is over.
    EXPECT_FLOAT_EQ(SyncGameSavePanel::Instance()->OpenHeight(), 0);
    EXPECT_EQ(SyncGameSavePanel::Instance()->CurrentColor(), SyncGameSavePanel::Instance()->succeedColor);
    Run(1.1);
    EXPECT_EQ(SyncGameSavePanel::Instance(), nullptr);
}

TEST_F(CloudSave_, AnUploadReplacesEveryOlderSaveOfTheAccountWhateverItsName) {
    Engine::ScopedLogCapture log;
    AddSave("This-Device", 60);
    AddSave("This-Device", 10);
    ScriptedPlatform::StoredSave foreign;
    // A save whose name has another form. It is not asked about, but being in the account is
    // enough for it to be deleted.
    foreign.Save = {"other", "SomethingElse_1", "", {}, "", ""};
    platform_->Saves.push_back(foreign);
    EXPECT_EQ(Upload(), true);
    EXPECT_EQ(SaveNames().size(), 1u);
    EXPECT_THAT(SaveNames()[0], ::testing::StartsWith("TovPrefs_"));
    // All the old names carry 1700000000000, so a different name shows that the remaining save is
    // the new one.
    EXPECT_NE(SaveNames()[0], "TovPrefs_1700000000000_This-Device_" + std::string(PlayerId));
    EXPECT_EQ(CallsStarting("DeleteSave"), 3);
    const std::vector<std::string> infos = log.Infos();
    EXPECT_THAT(infos, ::testing::Contains("Found 3 old TapGameSave"));
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "Deleted a old TapGameSave"), 3);
}

TEST_F(CloudSave_, AnUnderscoreInTheDeviceModelNeverConflictsWithItself) {
    // The device model must be compared in its written form, with the hyphen. Compared raw,
    // "This_Device" would differ from "This-Device" and each upload would ask.
    AddSave("This-Device", 5);  // what an earlier upload of "This_Device" named
    Engine::ScopedLogCapture log;
    EXPECT_EQ(Upload(), true);
    EXPECT_TRUE(PopupsLogged(log).empty());
    EXPECT_EQ(SaveNames().size(), 1u);
}

TEST_F(CloudSave_, ASaveFromAnotherDeviceAsksFirstAndDecliningLeavesTheCloudUnchanged) {
    AddSave("Other-Phone", 5);
    const std::vector<std::string> before = SaveNames();
    Engine::ScopedLogCapture log;
    // The upload waits for the player's answer, so its callback has heard neither success nor
    // failure.
    EXPECT_EQ(Upload(), std::nullopt);

    ASSERT_TRUE(PopupOpen());
    EXPECT_EQ(PopupText(), "Conflict: Other-Phone -> This-Device");
    EXPECT_EQ(PopupTitle(), "Warning");
    // Left declines and right confirms. Declining must come before any store or deletion, which
    // the call counts below check.
    PressLeft();
    Run(0.5);
    EXPECT_EQ(SaveNames(), before);
    EXPECT_EQ(CallsStarting("StoreSave"), 0);
    EXPECT_EQ(CallsStarting("DeleteSave"), 0);
    EXPECT_FLOAT_EQ(SyncGameSavePanel::Instance()->OpenHeight(), 0);

    // Asked again, the player overwrites it.
    auto outcome = std::make_shared<std::optional<bool>>();
    TapUser::SyncGameSave([outcome](bool uploaded) { *outcome = uploaded; });
    Run(0.5);
    PressRight();
    // Here the replacement is confirmed, so the callback hears true and only this device's save
    // remains.
    EXPECT_EQ(*outcome, true);
    ASSERT_EQ(SaveNames().size(), 1u);
    EXPECT_THAT(SaveNames()[0], HasSubstr("_This-Device_"));
}

TEST_F(CloudSave_, SavesOfOtherNameFormsDoNotAskAboutTheirDevice) {
    ScriptedPlatform::StoredSave foreign;
    // It has four parts just like our own names, but another first part, so "Elsewhere" is not
    // taken for a device.
    foreign.Save = {"x", "Backup_1_Elsewhere_3", "", {}, "", ""};
    platform_->Saves.push_back(foreign);
    Engine::ScopedLogCapture log;
    EXPECT_EQ(Upload(), true);
    EXPECT_TRUE(PopupsLogged(log).empty());
}

TEST_F(CloudSave_, AFailedStoreOffersARetryAndMarksTheIndicatorFailedWhenDeclined) {
    // Stays in force for each StoreSave until it is reset, so the first upload fails however often
    // it is tried.
    platform_->StoreFailure = ScriptedPlatform::Failure{500, "disk full"};
    Engine::ScopedLogCapture log;
    // A failed store is not yet an outcome: the callback stays silent while the player can still
    // retry.
    EXPECT_EQ(Upload(), std::nullopt);
    EXPECT_THAT(log.Errors(), ::testing::Contains("disk full"));
    EXPECT_THAT(log.Warnings(), ::testing::Contains("Failed to push TapGameSave"));
    ASSERT_TRUE(PopupOpen());
    EXPECT_EQ(PopupText(), "Upload failed");
    EXPECT_EQ(PopupTitle(), "Error");

    // Retrying after the store works again uploads.
    platform_->StoreFailure.reset();
    PressRight();
    Run(0.5);
    EXPECT_EQ(platform_->Saves.size(), 1u);

    // Declining marks the indicator failed: open, red, gone a second later.
    platform_->StoreFailure = ScriptedPlatform::Failure{500, "disk full"};
    // The save from the retry is now in the cloud, but it came from this device, so the only popup
    // is the failure.
    Upload();
    PressLeft();
    Run(0.5);
    ASSERT_NE(SyncGameSavePanel::Instance(), nullptr);
    EXPECT_EQ(SyncGameSavePanel::Instance()->CurrentColor(), SyncGameSavePanel::Instance()->failedColor);
    // A failed upload leaves the indicator at its full height, while a successful one closes it to
    // 0 before it goes.
    EXPECT_FLOAT_EQ(SyncGameSavePanel::Instance()->OpenHeight(), SyncGameSavePanel::Instance()->maskScale.y);
    Run(1.0);
    EXPECT_EQ(SyncGameSavePanel::Instance(), nullptr);
}

TEST_F(CloudSave_, OfflineTheUploadAsksToRetryWithoutListing) {
    platform_->Reachable = false;
    Upload();
    EXPECT_EQ(PopupText(), "Upload failed");
    // The connection is checked before the platform is asked for anything, so no listing is
    // recorded.
    EXPECT_EQ(CallsStarting("ListSaves"), 0);
}

TEST_F(CloudSave_, AFailedListingEndsTheUploadAndSaysSo) {
    platform_->ListFailure = ScriptedPlatform::Failure{503, "service down"};
    Engine::ScopedLogCapture log;
    // Unlike a failed store, a failed listing ends the upload: the callback hears false and no
    // retry is offered. Without the list, a save from another device could not be noticed, so
    // nothing is stored.
    EXPECT_EQ(Upload(0.6), false);
    EXPECT_THAT(log.Errors(), ::testing::Contains(HasSubstr("service down")));
    EXPECT_EQ(CallsStarting("StoreSave"), 0);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(SyncGameSavePanel::Instance()->CurrentColor(), SyncGameSavePanel::Instance()->failedColor);
}

TEST_F(CloudSave_, AFailedDeletionIsLoggedAndTheUploadStillSucceeds) {
    AddSave("This-Device", 5);
    platform_->DeleteFailure = ScriptedPlatform::Failure{403, "read-only"};
    Engine::ScopedLogCapture log;
    EXPECT_EQ(Upload(), true);
    EXPECT_THAT(log.Errors(), ::testing::Contains("read-only"));
    EXPECT_THAT(log.Warnings(), ::testing::Contains("Failed to delete a old TapGameSave"));
    // The new save and the old one that could not be deleted.
    EXPECT_EQ(platform_->Saves.size(), 2u);  // the next upload deletes it
}

TEST_F(CloudSave_, GetGameSaveIsOldestFirstAndEmptyOfflineOrSignedOut) {
    // Added newest first, so the expected order can come only from sorting by modification time.
    AddSave("B", 5);
    AddSave("A", 50);
    std::vector<CloudSave> listed;
    TapUser::GetGameSave([&](std::vector<CloudSave> saves) { listed = std::move(saves); });
    Run(0.1);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_THAT(listed[0].Name, HasSubstr("_A_"));

    // Offline goes first because Reset signs the player out for the rest of the test.
    for (const bool offline : {true, false}) {
        platform_->Reachable = !offline;
        if (!offline) TapUser::Reset();
        // Starts with one entry, so an empty list afterwards proves that the callback ran and was
        // given nothing.
        listed = {CloudSave{}};
        TapUser::GetGameSave([&](std::vector<CloudSave> saves) { listed = std::move(saves); });
        Run(0.1);
        EXPECT_TRUE(listed.empty()) << (offline ? "offline" : "signed out");
    }
}

// ---- download -------------------------------------------------------------------------------

TEST_F(CloudSave_, ADownloadShowsTheSaveAndBothSidesCountsAndItsReplaceButtonCountsDown5Seconds) {
    AddSave("Old-Phone", 90, TovPrefsData());
    // The underscore in this device name splits it, so the third part of the save's name is
    // "Other" and that is what the popup shows.
    AddSave("Other_Phone-2", 3, ProfileWithAllPrecise());
    TapUser::RetrieveGameSave();
    Run(0.1);
    ASSERT_TRUE(PopupOpen());
    // Made 3 minutes ago against 90, so this is the save that must be offered.
    const CloudSave& newest = platform_->Saves[1].Save;
    EXPECT_EQ(PopupText(), "Found " + TapUser::FoundTimeText(newest.ModifiedAt) + " from Other; cloud 1/0/0, local 0/0/0");
    EXPECT_EQ(PopupTitle(), "Cloud Save");
    // Exactly one file is fetched, with the download time limit; the older save is not touched.
    EXPECT_EQ(platform_->GetTimeouts, std::vector<std::chrono::milliseconds>{TapUser::DownloadTimeout});

    const auto& replace = Popups().DoubleRightButton();
    std::vector<std::string> labels = {replace.text->GetText()};
    // Runs 5.2 s in tenths, a little past the countdown. A label is recorded only when it changes,
    // so the six entries are the whole sequence. Tenth 40 is about four seconds in, where the
    // button must still be blocked.
    for (int tenth = 0; tenth < 52; ++tenth) {
        Run(0.1);
        if (replace.text->GetText() != labels.back()) labels.push_back(replace.text->GetText());
        if (tenth == 40) {
            EXPECT_FALSE(replace.button->IsInteractable());
        }
    }
    EXPECT_THAT(labels, ElementsAre("OK(5s)", "OK(4s)", "OK(3s)", "OK(2s)", "OK(1s)", "OK"));
    EXPECT_TRUE(Popups().DoubleLeftButton().button->IsInteractable());
    EXPECT_TRUE(replace.button->IsInteractable());
}

TEST_F(CloudSave_, AdoptingASaveReplacesTheProfileAndRestartsASecondLater) {
    AddSave("Other", 3, ProfileWithAllPrecise());
    int restarts = 0;
    // Counts the requests and accepts them, so the test can see when the restart is asked for
    // without ending.
    Network::AppRestart::SetHandler([&] {
        ++restarts;
        return true;
    });
    TapUser::RetrieveGameSave();
    // Covers the download and the five-second countdown, after which the replace button can be
    // pressed.
    Run(5.2);
    // Taken just before the press. The cloud profile carries an older time, so a stamp at or after
    // this one can come only from the adoption.
    const std::int64_t before = TovPrefsData::CurrentTimestamp();
    PressRight();
    // Adopted at once, stamped now rather than with the cloud's time, and on disk.
    EXPECT_EQ(*TovPrefs::CurrentPrefs().IntDict.Find("marker"), 7);
    EXPECT_GE(TovPrefs::CurrentPrefs().LastSaveTimestamp, before);
    EXPECT_TRUE(Engine::PlayerPrefs::Store().IsWritten());
    EXPECT_FALSE(PopupOpen());
    Run(1.0);
    ASSERT_TRUE(PopupOpen());
    EXPECT_EQ(PopupText(), "TOVAMI will restart later.");
    EXPECT_EQ(PopupTitle(), "Tips");
    // The notice alone does not restart anything; the restart waits for the player to press its
    // button.
    EXPECT_EQ(restarts, 0);
    PressSingle();
    EXPECT_EQ(restarts, 1);
}

TEST_F(CloudSave_, ARestartThatCannotBeDoneAsksThePlayerAndQuits) {
    // Returning false tells AppRestart that no restart is possible, so it has to ask the player
    // instead.
    Network::AppRestart::SetHandler([] { return false; });
    Network::AppRestart::Restart();
    Run(0.1);
    EXPECT_EQ(PopupText(), "Restart failed");
    // The application goes on running until the popup is answered, which leaves time to read it.
    EXPECT_FALSE(app_->QuitRequested());
    PressSingle();
    EXPECT_TRUE(app_->QuitRequested());
}

TEST_F(CloudSave_, ListingSlowerThan3SecondsShowsTheErrorPopupEvenWhenItLaterSucceeds) {
    AddSave("Other", 3, ProfileWithAllPrecise());
    // Half a second past the limit of 3 s, so the listing does succeed, but only after it has been
    // given up.
    platform_->ListDelayMs = 3500;
    Engine::ScopedLogCapture log;
    TapUser::RetrieveGameSave();
    // With the next step this brackets the limit: no popup at 2.9 s, and one at 3.1 s.
    Run(2.9);
    EXPECT_FALSE(PopupOpen());
    Run(0.2);
    ASSERT_TRUE(PopupOpen());
    EXPECT_EQ(PopupText(), "Download failed");
    EXPECT_EQ(PopupTitle(), "Cloud Save");
    // Its retry button counts down 3 s.
    EXPECT_EQ(Popups().DoubleRightButton().text->GetText(), "OK(3s)");
    // By now 5.1 s have passed and the late listing has arrived. It must neither open a second
    // popup nor start a download.
    Run(2.0);
    EXPECT_THAT(PopupsLogged(log), ElementsAre("Download failed"));
    EXPECT_EQ(CallsStarting("HttpGet"), 0);
}

TEST_F(CloudSave_, EveryFailureOfTheDownloadShowsTheErrorPopupWithARetry) {
    // The script spoils one thing on a platform that otherwise works, so each case reaches a
    // different step of the download.
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> script;
    };
    // The cases go through the download in order: connection, listing, choice of save, file
    // address, transfer, decryption and reading. All end in the same popup, so the player meets
    // one message whatever went wrong.
    const std::vector<Case> cases = {
        {"offline", [](ScriptedPlatform& p) { p.Reachable = false; }},
        {"no saves", [](ScriptedPlatform& p) { p.Saves.clear(); }},
        {"only other name forms", [](ScriptedPlatform& p) { p.Saves[0].Save.Name = "Other_1_2_3"; }},
        {"listing fails", [](ScriptedPlatform& p) { p.ListFailure = ScriptedPlatform::Failure{1, "down"}; }},
        {"no file address", [](ScriptedPlatform& p) { p.Saves[0].Save.FileUrl = " "; }},
        {"download fails",
         [](ScriptedPlatform& p) { p.WebAnswers[p.Saves[0].Save.FileUrl] = {false, true, 500, "", "HTTP status 500"}; }},
        {"empty file", [](ScriptedPlatform& p) { p.Saves[0].Bytes.clear(); }},
        {"not the cipher", [](ScriptedPlatform& p) { p.Saves[0].Bytes = "plain text, not a save"; }},
        {"not a record",
         [](ScriptedPlatform& p) {
             // Encrypt gives Base64 text while a save file holds the raw bytes, hence the
             // decoding. The content decrypts to valid JSON, but to a list where a record is
             // expected.
             p.Saves[0].Bytes = Utils::Tools::StringEncryptor::Base64Decode(Utils::Tools::StringEncryptor::Encrypt("[1,2]"));
         }},
        {"blank text",
         [](ScriptedPlatform& p) {
             // Decrypts without error but leaves only white space, so it fails later than bytes
             // that are not the cipher at all.
             p.Saves[0].Bytes = Utils::Tools::StringEncryptor::Base64Decode(Utils::Tools::StringEncryptor::Encrypt("  \n"));
         }},
    };
    // Undoes whatever a script may have changed and puts one good save in place. A new case that
    // alters another field of the platform must have it reset here too.
    const auto healthy = [this] {
        platform_->Saves.clear();
        platform_->WebAnswers.clear();
        platform_->ListFailure.reset();
        platform_->Reachable = true;
        AddSave("Other", 3, ProfileWithAllPrecise());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called before the script because some scripts change Saves[0], which has to exist.
        healthy();
        c.script(*platform_);
        Engine::ScopedLogCapture log;
        TapUser::RetrieveGameSave();
        Run(0.2);
        // Exactly one popup, so a failure is not reported a second time by a later step.
        EXPECT_THAT(PopupsLogged(log), ElementsAre("Download failed"));
        // The retry, pressable after 3 s, downloads again: now the save is good.
        healthy();
        // With the 0.2 s before it, this passes the retry button's three-second countdown.
        Run(3.0);
        PressRight();
        Run(0.2);
        EXPECT_THAT(PopupText(), ::testing::StartsWith("Found ")) << "the question of the good save";
        // Declining closes the question, so the next case starts without a popup and with the
        // local profile untouched.
        PressLeft();
    }
    EXPECT_EQ(TovPrefs::CurrentPrefs().IntDict.Find("marker"), nullptr) << "declining changes nothing";
}

}  // namespace
}  // namespace TOVAMI::Testing
