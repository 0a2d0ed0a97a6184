// Two machines (two data folders) share one cloud-save folder through the desktop platform. A
// play on the first uploads; the second signs in to the same account through the login window,
// downloads, adopts, restarts, and its next run shows the first's best result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/OnlineFixture.h"
#include "online/platform/DesktopPlatform.h"
#include "online/platform/LoginWindow.h"
#include "profile/LevelHarder.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Testing {
namespace {

namespace fs = std::filesystem;
using Data::LevelHarder;
using Global::GlobalResultSave;
using Network::TapNetwork;
using Network::TapUser;
using Network::Platform::DesktopOnlineSettings;
using Network::Platform::DesktopPlatform;
using Network::Platform::LoginWindow;

// One run of the game on one machine: its data folder, its application and services.
class Machine {
public:
    // The profile scope comes first so that everything built after it uses this machine's data
    // folder. The platform is put in place before InitSDK, and the restart handler before any
    // frame runs. Keywords are loaded early because the popups show translated text.
    Machine(const fs::path& content, const fs::path& data, const fs::path& cloud, const std::string& device)
        : profile_(data, [] { ResetOnlineState(); }) {
        Engine::EngineServices services;
        services.ContentDirectory = content;
        app_.emplace(std::move(services));
        Language::LanguageManager::LoadKeyword(Language::LanguageType::English);
        GameUI::Global::Managers::UserAvatarManager::Init();
        Global::GlobalNumericalSystem::Init();
        Engine::Scene& kept = app_->GetScenes().KeptScene();
        kept.CreateNode("GameManager").AddComponent<Global::GameManager>().AllLevelsDiff["Alpha"] = "1,3,5,7";
        popups_ = &GameUI::Global::Popup::PopupManager::Create(kept);
        DesktopOnlineSettings settings;
        // Both machines are given the same folder here while their data folders differ; that is
        // the only way a save passes between them.
        settings.CloudSaveDir = cloud;
        settings.DeviceModel = device;
        settings.AssumeOnline = true;
        TapNetwork::UsePlatform(std::make_shared<DesktopPlatform>(data, settings));
        TapNetwork::InitSDK();
        // Stands in for a real restart: it notes the request, quits the application and returns
        // true to say the restart was accepted.
        Network::AppRestart::SetHandler([this] {
            restarted_ = true;
            app_->Quit();
            return true;
        });
        Step(1);
    }

    void Step(int frames) { app_->StepFrames(frames, 0.02); }
    // The added half rounds to the nearest frame. Without it, a quotient just below a whole number
    // would lose a frame to truncation. 0.4 s is 20 frames.
    void Seconds(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }
    // Frames until `done`, with real pauses for the background work.
    bool Until(const std::function<bool()>& done) {
        // At most 3000 frames, which is 60 s of game time but only a few seconds of real time. The
        // condition is tested before each frame, so nothing is stepped when it already holds.
        for (int i = 0; i < 3000 && !done(); ++i) {
            Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Keeps stepping frames while it waits, since blocking here would stop the application the
    // task runs in.
    template <class T>
    T Await(Engine::Task<T> task) {
        EXPECT_TRUE(Until([&] { return task.IsDone(); }));
        return task.Result();
    }
    // The sign-in of the entry screen: silently, else through the login window as `nickname`.
    void SignIn(const std::string& nickname) {
        // A sign-in kept in the data folder ends it here. The login window is needed only on a
        // machine's first run.
        if (Await(TapNetwork::TryLoginByCache())) return;
        Engine::Task<bool> login = TapNetwork::TryLoginByPopup();
        // The window opens some frames after the request, so its field must not be touched before
        // Open gives a window.
        ASSERT_TRUE(Until([] { return LoginWindow::Open() != nullptr; }));
        LoginWindow::Open()->Field().SetValue(nickname, true);
        LoginWindow::Open()->SignInButton().Press();
        ASSERT_TRUE(Await(login));
    }
    GameUI::Global::Popup::PopupManager& Popups() { return *popups_; }
    void Press(const GameUI::Global::Popup::PopupButton& button) {
        // A button still in its countdown fails the test here instead of being pressed without
        // effect.
        ASSERT_TRUE(button.button->IsInteractable());
        button.button->Press();
        Seconds(0.4);
    }
    bool Restarted() const { return restarted_; }

private:
    // Declared before the application, so it is destroyed after it and the data folder stays in
    // place while the application shuts down.
    ProfileScope profile_;
    std::optional<Engine::Application> app_;
    // Not owned: it refers to the popup manager made in the kept scene, so it is valid only while
    // app_ lives.
    GameUI::Global::Popup::PopupManager* popups_ = nullptr;
    bool restarted_ = false;
};

class CloudEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Written once per test; every machine reads the same content folder.
        WriteOnlineContent([this](std::string_view path, std::string_view text) {
            const fs::path file = folder_ / "content" / fs::u8path(path);
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        });
    }
    // The data name identifies the machine. Starting again with the same name is the next run of
    // the same machine, with its sign-in and profile still on disk.
    std::unique_ptr<Machine> Start(const std::string& data, const std::string& device) {
        return std::make_unique<Machine>(folder_ / "content", folder_ / data, folder_ / "Dropbox/TOVAMI", device);
    }

    TempFolder folder_ = TempFolder::ForCurrentTest();
};

TEST_F(CloudEndToEnd, APlayOnOneMachineIsTheBestResultOnTheOtherAfterItsDownloadAndRestart) {
    // Worked out from the nickname alone, which is why both machines reach the same account
    // folder.
    const std::string account = DesktopPlatform::LocalObjectId("Alice");
    float bestScore = 0;
    {
        // The block ends the first machine before the second starts. They run in one process and
        // share static services such as TapNetwork and TapUser, so they must not overlap.
        const auto first = Start("first", "Study PC");
        first->SignIn("Alice");
        // What the result screen does after a play: commit, keep the best, save, upload.
        const auto record = AllPreciseRecord(120);
        bestScore = record->ToScore();
        GlobalResultSave::CommitPerformance("Alpha", LevelHarder::Havoc, record);
        GlobalResultSave::PushPerformance("Alpha", LevelHarder::Havoc);
        GlobalResultSave::SavePerformances();
        // Empty until the callback is heard, which keeps "no answer yet" apart from a failed
        // upload.
        std::optional<bool> uploaded;
        TapUser::SyncGameSave([&](bool done) { uploaded = done; });
        ASSERT_TRUE(first->Until([&] { return uploaded.has_value(); }));
        EXPECT_TRUE(*uploaded);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_ / "Dropbox/TOVAMI" / account)) ++files;
    // One save takes up two files, so 2 means exactly one save.
    EXPECT_EQ(files, 2u) << "one save in the shared folder";

    {
        const auto second = Start("second", "Laptop");
        second->SignIn("Alice");
        EXPECT_EQ(TapUser::ObjectId(), account);
        // The second machine has its own profile, so the result is still unplayed before the
        // download.
        EXPECT_FALSE(GlobalResultSave::FindPerformance("Alpha", LevelHarder::Havoc)->IsPlayed);
        TapUser::RetrieveGameSave();
        ASSERT_TRUE(second->Until([&] { return second->Popups().IsPopping(); }));
        // The counts show one result in the cloud and none here. The regex has to match the whole
        // text, and only the time is left open.
        EXPECT_THAT(second->Popups().Body().GetText(), ::testing::MatchesRegex("Found .* from Study PC; cloud 1/0/0, local 0/0/0"));
        // The confirming button counts down five seconds first; the extra tenth gets past its end.
        second->Seconds(5.1);
        second->Press(second->Popups().DoubleRightButton());
        // The restart notice follows about a second after the adoption. Press has already run 0.4
        // s of it.
        second->Seconds(1.0);
        EXPECT_EQ(second->Popups().Body().GetText(), "TOVAMI will restart later.");
        second->Press(second->Popups().SingleButton());
        EXPECT_TRUE(second->Restarted());
    }
    {
        // The program's next run on the second machine.
        const auto again = Start("second", "Laptop");
        EXPECT_TRUE(again->Await(TapNetwork::TryLoginByCache())) << "signed in silently";
        const auto best = GlobalResultSave::FindPerformance("Alpha", LevelHarder::Havoc);
        EXPECT_TRUE(best->IsPlayed);
        // Compared exactly, because a result that came through the cloud file and the restart must
        // give the same score.
        EXPECT_EQ(best->ToScore(), bestScore);
        EXPECT_EQ(best->ToComboState(), Gameplay::ScoreRecord::ComboState::AllPrecise);
        EXPECT_GT(GlobalResultSave::GetMirrorRank(), 0);
    }
}

TEST_F(CloudEndToEnd, TheSecondMachinesUploadAsksBeforeItReplacesTheFirstsSave) {
    {
        const auto first = Start("first", "Study PC");
        first->SignIn("Alice");
        TapUser::SyncGameSave();
        // Gives the upload a few frames to open its indicator. Otherwise the wait below could end
        // at once, before anything was uploaded.
        first->Seconds(0.1);
        ASSERT_TRUE(first->Until([] { return !Network::SyncGameSavePanel::Instance(); }));
    }
    const auto second = Start("second", "Laptop");
    second->SignIn("Alice");
    TapUser::SyncGameSave();
    // The profile here is new, but the save in the cloud names another device, and that alone
    // brings up the question.
    ASSERT_TRUE(second->Until([&] { return second->Popups().IsPopping(); }));
    EXPECT_EQ(second->Popups().Body().GetText(), "Conflict: Study PC -> Laptop");
}

}  // namespace
}  // namespace TOVAMI::Testing
