// The desktop platform: its settings, local accounts and their login window, the compliance
// answer and the cloud-save folder shared by two data folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Log.h"
#include "online/platform/DesktopPlatform.h"
#include "online/platform/LoginWindow.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Network::Platform::CloudSave;
using Network::Platform::DesktopOnlineSettings;
using Network::Platform::DesktopPlatform;
using Network::Platform::LoginWindow;
using Network::Platform::NewCloudSave;
using Network::Platform::PlatformError;
using Network::Platform::TdsUser;

// The missing parent folders come first, because an ofstream cannot open a file in a folder that
// does not exist and would drop the text without an error. The stream is a temporary, so the file
// is flushed and closed when the statement ends and the next line of a test can load it.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopOnlineSettings, DefaultsValuesAndMembersOfTheWrongType) {
    const TempFolder folder("online-settings");
    const fs::path file = folder / "desktop.json";
    // Nothing has written the file yet, so this load meets a missing file and must give the
    // defaults instead of throwing.
    const DesktopOnlineSettings none = DesktopOnlineSettings::Load(file);
    EXPECT_TRUE(none.CloudSaveDir.empty());
    EXPECT_EQ(none.AgeRange, 18);
    EXPECT_FALSE(none.AssumeOnline);
    EXPECT_TRUE(none.DeviceModel.empty());

    // "window" and "Other" are members the settings do not know; they must neither fail the load
    // nor disturb their neighbours. AgeRange is 12 so that it cannot be mistaken for the default
    // 18.
    WriteFile(file, R"({"window": {"width": 800}, "online": {"CloudSaveDir": "/srv/云", "AgeRange": 12,
                        "AssumeOnline": false, "DeviceModel": "Living room", "Other": 1}})");
    const DesktopOnlineSettings set = DesktopOnlineSettings::Load(file);
    EXPECT_EQ(set.CloudSaveDir, fs::u8path("/srv/云"));
    EXPECT_EQ(set.AgeRange, 12);
    // AssumeOnline has three states. EXPECT_FALSE above checks that it is unset, while this
    // compares with a value: an unset one would not equal false.
    EXPECT_EQ(set.AssumeOnline, false);
    EXPECT_EQ(set.DeviceModel, "Living room");

    // The capture starts after the two quiet loads, so the count below belongs to the wrongly
    // typed file alone.
    Engine::ScopedLogCapture log;
    WriteFile(file, R"({"online": {"CloudSaveDir": 3, "AgeRange": "12", "AssumeOnline": 1}})");
    const DesktopOnlineSettings wrong = DesktopOnlineSettings::Load(file);
    EXPECT_TRUE(wrong.CloudSaveDir.empty());
    EXPECT_EQ(wrong.AgeRange, 18);
    EXPECT_FALSE(wrong.AssumeOnline);
    // One warning for each mistyped member: a number as folder, a string as age, a number as flag.
    // Each falls back to its own default.
    EXPECT_EQ(log.Warnings().size(), 3u);
    WriteFile(file, "not json");
    EXPECT_EQ(DesktopOnlineSettings::Load(file).AgeRange, 18);
    // The capture still holds the three earlier warnings, so only the last one is looked at.
    EXPECT_THAT(log.Warnings().back(), HasSubstr("is not a JSON object"));
}

// The trailing underscore keeps the fixture's name apart from the DesktopPlatform class it tests.
class DesktopPlatform_ : public ContentProfileTest {
protected:
    // Each data folder name stands for one machine. Unless a test names a cloud folder, all of
    // them get the same one under Root(), which is what lets two platforms see each other's saves.
    // The settings are taken by value, so filling in the folder leaves the caller's copy
    // unchanged.
    DesktopPlatform Platform(const std::string& data, DesktopOnlineSettings settings = {}) const {
        fs::create_directories(Root() / data);
        if (settings.CloudSaveDir.empty()) settings.CloudSaveDir = Root() / "shared-cloud";
        return DesktopPlatform(Root() / data, settings);
    }
    // Steps the app until the task is done, with a short real sleep per frame so that work outside
    // the frame loop can progress too. It gives up after 2000 rounds, which is 20 seconds of game
    // time at 0.01 each, so a stuck task fails the test instead of hanging it.
    template <class T>
    T Await(Engine::Task<T> task) {
        for (int i = 0; i < 2000 && !task.IsDone(); ++i) {
            app_->StepFrame(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsDone());
        // Result() throws the error of a failed task, so it is called for a void task as well;
        // otherwise a failed store would go unnoticed.
        if constexpr (!std::is_void_v<T>) return task.Result();
        else task.Result();
    }
    // The summary and the file name are derived from the name, so a listed save can be checked
    // from its name alone.
    static NewCloudSave Save(const std::string& name, std::int64_t milliseconds, std::string bytes) {
        return {name, "summary of " + name, Network::DateTime(std::chrono::milliseconds(milliseconds)), name, std::move(bytes)};
    }
};

TEST_F(DesktopPlatform_, TheNicknameIsTheAccountAndStaysSignedInUntilLogout) {
    DesktopPlatform platform = Platform("data");
    EXPECT_EQ(Await(platform.GetCurrentUser()), std::nullopt);
    const TdsUser alice = platform.SignIn("Alice");
    EXPECT_EQ(alice.Nickname, "Alice");
    EXPECT_THAT(alice.ObjectId, ::testing::MatchesRegex("[0-9a-f]{24}"));
    // The id is computed from the nickname alone, and upper and lower case make different
    // accounts.
    EXPECT_EQ(DesktopPlatform::LocalObjectId("Alice"), alice.ObjectId);
    EXPECT_NE(DesktopPlatform::LocalObjectId("alice"), alice.ObjectId);
    EXPECT_EQ(Await(platform.GetCurrentUser()), alice);
    // Another data folder (another machine) finds the same account under the same nickname.
    EXPECT_EQ(Platform("other").SignIn("Alice"), alice);
    platform.Logout();
    EXPECT_EQ(Await(platform.GetCurrentUser()), std::nullopt);

    Engine::ScopedLogCapture log;
    // The same platform object notices the damaged file, so the account is read again on this
    // call. Damage counts as nobody signed in, with one warning.
    WriteFile(Root() / "data" / DesktopPlatform::AccountFileName, "{broken");
    EXPECT_EQ(Await(platform.GetCurrentUser()), std::nullopt);
    EXPECT_EQ(log.Warnings().size(), 1u);
}

// Ages 18 and 16 lie on the two sides of the limit: only 16 makes IsReporting() true, and only
// between EnterGame and LeaveGame.
TEST_F(DesktopPlatform_, ComplianceAnswersLoginSuccessInTheNextFrameAndReportsOnlyMinors) {
    for (const int age : {18, 16}) {
        DesktopOnlineSettings settings;
        settings.AgeRange = age;
        DesktopPlatform platform = Platform("data", settings);
        std::vector<int> codes;
        platform.InitCompliance({}, [&](int code, const std::string&) { codes.push_back(code); });
        platform.StartCompliance("id");
        // The callback must not run inside StartCompliance; the code 500 arrives with the
        // following frames, and exactly once.
        EXPECT_TRUE(codes.empty());
        Frames(2);
        EXPECT_EQ(codes, std::vector<int>{500});
        EXPECT_EQ(platform.AgeRange(), age);
        platform.EnterGame();
        EXPECT_EQ(platform.IsReporting(), age < 18);
        platform.LeaveGame();
        EXPECT_FALSE(platform.IsReporting());
        platform.ExitCompliance();
    }
}

TEST_F(DesktopPlatform_, TheDeviceAndTheReachabilityFollowTheSettings) {
    DesktopOnlineSettings settings;
    EXPECT_FALSE(Platform("a", settings).DeviceModel().empty()) << "the host name";
    settings.DeviceModel = "Desk_PC";
    EXPECT_EQ(Platform("a", settings).DeviceModel(), "Desk_PC");
    EXPECT_EQ(Platform("a", settings).IsInternetReachable(), DesktopPlatform::HasNetworkInterface());
    // Whatever network the test machine has, one of the two values contradicts it, so the setting
    // is shown to override the real state.
    for (const bool assumed : {true, false}) {
        settings.AssumeOnline = assumed;
        EXPECT_EQ(Platform("a", settings).IsInternetReachable(), assumed);
    }
}

TEST_F(DesktopPlatform_, TwoDataFoldersShareTheSavesOfOneAccountThroughTheCloudFolder) {
    DesktopPlatform first = Platform("first");
    DesktopPlatform second = Platform("second");
    const TdsUser alice = first.SignIn("Alice");
    // Signing in Bob does not get in the way of storing for Alice below, since the save calls name
    // their user explicitly.
    const TdsUser bob = first.SignIn("Bob");
    EXPECT_TRUE(Await(second.ListSaves(alice)).empty());

    // The length 8 is given because the bytes start with a zero, which would otherwise end the
    // string at once.
    Await(first.StoreSave(alice, Save("TovPrefs_1_A_x", 1718000000000, std::string("\x00\xff bytes", 8))));
    Await(first.StoreSave(alice, Save("TovPrefs_2_A_x", 1718000005000, "second")));
    Await(first.StoreSave(bob, Save("TovPrefs_3_A_y", 1718000009000, "bob's")));
    std::vector<CloudSave> saves = Await(second.ListSaves(alice));
    ASSERT_EQ(saves.size(), 2u);
    // The test relies on no order of the listing. Sorted by time, the save of 1718000000000 comes
    // before the one 5000 milliseconds later.
    std::sort(saves.begin(), saves.end(), [](const CloudSave& a, const CloudSave& b) { return a.ModifiedAt < b.ModifiedAt; });
    EXPECT_EQ(saves[0].Name, "TovPrefs_1_A_x");
    EXPECT_EQ(saves[0].Summary, "summary of TovPrefs_1_A_x");
    EXPECT_EQ(saves[0].FileName, "TovPrefs_1_A_x");
    EXPECT_EQ(saves[0].ModifiedAt, Network::DateTime(std::chrono::milliseconds(1718000000000)));
    EXPECT_THAT(saves[0].FileUrl, ::testing::StartsWith("file:///"));
    const auto file = Await(second.HttpGet(saves[0].FileUrl, std::chrono::seconds(5)));
    EXPECT_TRUE(file.Success) << file.Error;
    EXPECT_EQ(file.Body, std::string("\x00\xff bytes", 8));

    // Deleted by the other machine: gone for both, files and all.
    second.DeleteSave(alice, saves[0]);
    ASSERT_EQ(Await(first.ListSaves(alice)).size(), 1u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(first.AccountFolder(alice.ObjectId))) ++files;
    EXPECT_EQ(files, 2u) << "one save: its record and its file";
    // A name that would lead out of the account's folder is refused. Both errors are thrown by the
    // call itself, not through the task.
    EXPECT_THROW(second.DeleteSave(alice, CloudSave{"../escape", "", "", {}, "", ""}), PlatformError);
    EXPECT_THROW(second.ListSaves(TdsUser{}), PlatformError) << "nobody signed in";
}

TEST_F(DesktopPlatform_, WhatIsNoSaveInTheFolderIsSkipped) {
    DesktopPlatform platform = Platform("data");
    const TdsUser alice = platform.SignIn("Alice");
    const fs::path folder = platform.AccountFolder(alice.ObjectId);
    Await(platform.StoreSave(alice, Save("TovPrefs_1_A_x", 1718000000000, "bytes")));
    WriteFile(folder / ".half.json.1234.tmp", "{");                  // a writer's temporary file
    WriteFile(folder / "notes.txt", "hello");                       // not a record
    WriteFile(folder / "broken.json", "{\"name\":");                // damaged
    WriteFile(folder / "nofile.json", R"({"name":"TovPrefs_9_B_x","modifiedAt":5})");  // a record without its file
    Engine::ScopedLogCapture log;
    std::vector<CloudSave> saves = Await(platform.ListSaves(alice));
    // The good save and the record without its file: the latter is still listed, but with an empty
    // FileUrl.
    ASSERT_EQ(saves.size(), 2u);
    std::sort(saves.begin(), saves.end(), [](const CloudSave& a, const CloudSave& b) { return a.Name < b.Name; });
    EXPECT_FALSE(saves[0].FileUrl.empty());
    EXPECT_EQ(saves[1].Name, "TovPrefs_9_B_x");
    EXPECT_TRUE(saves[1].FileUrl.empty());
    EXPECT_EQ(log.Warnings().size(), 1u) << "the damaged record";
}

// ---- login window ----------------------------------------------------------------------------

TEST_F(DesktopPlatform_, TheLoginWindowSignsInWithATrimmedNicknameOrIsCancelled) {
    DesktopPlatform platform = Platform("data");
    Engine::Task<TdsUser> login = platform.Login();
    Frames(1);
    LoginWindow* window = LoginWindow::Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->SignInButton().IsInteractable());
    window->Field().SetValue("   ", true);
    EXPECT_FALSE(window->SignInButton().IsInteractable()) << "a blank nickname";
    // The ideographic space U+3000 is trimmed like an ordinary one, so the id below is that of
    // plain "Alice".
    window->Field().SetValue("  Alice\u3000", true);
    EXPECT_TRUE(window->SignInButton().IsInteractable());
    window->SignInButton().Press();
    Frames(2);
    ASSERT_TRUE(login.IsCompleted());
    EXPECT_EQ(login.Result(), (TdsUser{DesktopPlatform::LocalObjectId("Alice"), "Alice"}));
    EXPECT_EQ(LoginWindow::Open(), nullptr);
    EXPECT_EQ(Await(platform.GetCurrentUser()), login.Result());

    Engine::Task<TdsUser> cancelled = platform.Login();
    Frames(1);
    ASSERT_NE(LoginWindow::Open(), nullptr);
    LoginWindow::Open()->CancelButton().Press();
    Frames(2);
    // This assertion also guards the block below, which would pass silently if Result() did not
    // throw.
    ASSERT_TRUE(cancelled.IsFaulted());
    try {
        cancelled.Result();
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.Code, 80003);
    }
}

TEST_F(DesktopPlatform_, ALoginWindowThatGoesWithItsSceneIsACancel) {
    DesktopPlatform platform = Platform("data");
    Engine::Task<TdsUser> login = platform.Login();
    Frames(1);
    ASSERT_NE(LoginWindow::Open(), nullptr);
    // No button is pressed here. The login task must still end, or its caller would wait forever.
    Engine::Destroy(LoginWindow::Open()->GetNode());
    Frames(2);
    EXPECT_TRUE(login.IsFaulted());
}

}  // namespace
}  // namespace TOVAMI::Testing
