/*
 * Checks the avatar catalogue, the unlocking of avatars and the choice of the one in use. The
 * fixture writes a small catalogue, some pictures and keywords into a test profile, and each test
 * calls Init before it asks anything, since that reads the catalogue and the stored unlocked list.
 * The manager keeps static state while the preferences hold the lasting one, so several tests
 * write to the preferences directly and then see what the manager makes of them. The last test
 * runs on the real content folder instead.
 */
#include "common/UserAvatarManager.h"

#include "chart/StringEncryptor.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"
#include "profile/TovPrefs.h"
#include "support/GameTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using TOVAMI::Engine::Application;
using TOVAMI::Engine::EngineServices;
using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::GameUI::Global::Managers::UserAvatarManager;
using TOVAMI::Global::TovPrefs;
using TOVAMI::Language::LanguageManager;
using TOVAMI::Language::LanguageType;
using TOVAMI::Testing::ContentProfileTest;
using TOVAMI::Testing::ProfileScope;
using TOVAMI::Testing::TempFolder;
using TOVAMI::Utils::Tools::StringEncryptor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// A catalogue with free avatars, one gift-only avatar and an id that merely resembles a free one.
constexpr const char* kCatalogue =
    "N001 first\r\n"
    "  N002   second  \n"
    "\n"
    "G100 golden\n"
    "N12 shortid\n"
    "NX01 lettered\n"
    "N001 duplicate\n"
    "broken\n"
    "N003 third";

class UserAvatarManagerTest : public ContentProfileTest {
protected:
    // The manager's state is static, so it has to be dropped between tests.
    void ResetGameState() override { UserAvatarManager::Reset(); }
    void PrepareProfile() override {
        WriteContent("User/Avatars/list", kCatalogue);
        // N001 and G100 get a picture but N002 does not, so both the own picture and the
        // placeholder can be asked for.
        WriteContent("User/Avatars/N001.png", "IMG");
        WriteContent("User/Avatars/G100.png", "IMG");
        WriteContent("监修中.png", "IMG");
        // A display name is looked up under "avatar.name." plus the catalogue name: G100 is
        // "golden" there and so becomes "Golden".
        WriteContent("Languages/Keyword/en",
                     "avatar.name.first First\navatar.name.golden Golden\navatar.name.second Second\n");
        TovPrefs::SetInt("Lang_Type", 20);
    }
    // The unlocked list as the profile holds it, decrypted.
    static std::string StoredUnlocked() {
        return StringEncryptor::Decrypt(TovPrefs::GetString(UserAvatarManager::UnlockedPrefsKey()));
    }
};

TEST_F(UserAvatarManagerTest, CatalogueLinesAreTrimmedAndBadOnesSkipped) {
    ScopedLogCapture capture;
    UserAvatarManager::Init();
    // Copied into a plain list so that the order is compared too. It is the order of the
    // catalogue, not of the ids: G100 stands between N002 and N12.
    std::vector<std::pair<std::string, std::string>> entries(UserAvatarManager::AvatarDict().begin(),
                                                             UserAvatarManager::AvatarDict().end());
    EXPECT_THAT(entries, ElementsAre(std::pair<std::string, std::string>{"N001", "first"},
                                     std::pair<std::string, std::string>{"N002", "second"},
                                     std::pair<std::string, std::string>{"G100", "golden"},
                                     std::pair<std::string, std::string>{"N12", "shortid"},
                                     std::pair<std::string, std::string>{"NX01", "lettered"},
                                     std::pair<std::string, std::string>{"N003", "third"}));
    // The empty line is skipped without an error, and a repeated id only warns and keeps its first
    // name.
    EXPECT_EQ(capture.Errors().size(), 1u);    // "broken"
    EXPECT_EQ(capture.Warnings().size(), 1u);  // the second N001
}

TEST_F(UserAvatarManagerTest, FreeIdsAreUnlockedFromTheStartOthersOnlyByAGift) {
    UserAvatarManager::Init();
    // N001 and N003 are free. N12 has too few digits, NX01 has a letter among them, and N999 looks
    // like a free id but is not in the catalogue.
    const std::vector<std::pair<std::string, bool>> fresh = {
        {"N001", true}, {"N003", true}, {"G100", false}, {"N12", false}, {"NX01", false}, {"N999", false}};
    for (const auto& [key, unlocked] : fresh) EXPECT_EQ(UserAvatarManager::IsAvatarUnlocked(key), unlocked) << key;

    UserAvatarManager::SetAvatarUnlocked("G100");
    // The repeated gift must not add a second entry; the stored list below holds G100 once.
    UserAvatarManager::SetAvatarUnlocked("G100");
    UserAvatarManager::SetAvatarUnlocked("N12");
    EXPECT_TRUE(UserAvatarManager::IsAvatarUnlocked("G100"));
    EXPECT_TRUE(UserAvatarManager::IsAvatarUnlocked("N12"));
    EXPECT_EQ(StoredUnlocked(), R"(["G100","N12"])");

    // Read back by the next start.
    UserAvatarManager::Reset();
    UserAvatarManager::Init();
    EXPECT_THAT(UserAvatarManager::UnlockedKeys(), ElementsAre("G100", "N12"));
}

TEST_F(UserAvatarManagerTest, GiftOfAnUnknownIdChangesNothingAndItsNameIsTheDefaults) {
    UserAvatarManager::Init();
    UserAvatarManager::SetAvatarUnlocked("Z999");
    EXPECT_THAT(UserAvatarManager::UnlockedKeys(), IsEmpty());
    // An unknown id is turned away before anything is stored, so the preference does not even come
    // into being.
    EXPECT_FALSE(TovPrefs::HasKey(UserAvatarManager::UnlockedPrefsKey()));
    EXPECT_FALSE(UserAvatarManager::IsAvatarUnlocked("Z999"));
    // An id without a catalogue entry gets the name of the default avatar, N001.
    EXPECT_EQ(UserAvatarManager::GetAvatarName("Z999"), "First");
    EXPECT_EQ(UserAvatarManager::GetAvatarName("G100"), "Golden");
}

TEST_F(UserAvatarManagerTest, AvatarInUseFallsBackToTheDefaultWhenNotUsable) {
    UserAvatarManager::Init();
    EXPECT_EQ(UserAvatarManager::GetUsingKey(), "N001");  // nothing stored

    UserAvatarManager::SetUsingAvatar("N002");
    EXPECT_EQ(UserAvatarManager::GetUsingKey(), "N002");
    EXPECT_EQ(TovPrefs::GetString(UserAvatarManager::AvatarPrefsKey()), "N002");

    const std::vector<std::string> unusable = {"G100", "Z999", "N12"};  // locked, unknown, locked
    for (const std::string& key : unusable) {
        UserAvatarManager::SetUsingAvatar(key);
        // Choosing an unusable avatar stores the default and does not keep the earlier choice: on
        // the first pass N002 was stored until now.
        EXPECT_EQ(TovPrefs::GetString(UserAvatarManager::AvatarPrefsKey()), "N001") << key;
        // Stored by an older version or before the catalogue changed: reads as the default.
        TovPrefs::SetString(UserAvatarManager::AvatarPrefsKey(), key);
        // The key was written past SetUsingAvatar, so this tests the check on reading, apart from
        // the one on writing.
        EXPECT_EQ(UserAvatarManager::GetUsingKey(), "N001") << key;
    }
    // The same id that was refused in the loop is accepted once it is unlocked.
    UserAvatarManager::SetAvatarUnlocked("G100");
    UserAvatarManager::SetUsingAvatar("G100");
    EXPECT_EQ(UserAvatarManager::GetUsingKey(), "G100");
}

TEST_F(UserAvatarManagerTest, StoredUnlockedListThatCannotBeReadLeavesItEmpty) {
    const std::vector<std::string> stored = {
        "   ",                                  // blank
        "not a cipher text",                    // undecryptable
        StringEncryptor::Encrypt(" "),          // decrypts to blank
        StringEncryptor::Encrypt("{\"a\":1}"),  // not a list of ids
    };
    for (const std::string& text : stored) {
        UserAvatarManager::Init();
        // Without an entry in memory the empty list at the end would prove nothing. This call also
        // writes the preference, so the bad text has to be stored after it.
        UserAvatarManager::SetAvatarUnlocked("G100");  // held in memory from an earlier start
        TovPrefs::SetString(UserAvatarManager::UnlockedPrefsKey(), text);
        // There is no Reset in between: Init itself must throw away the keys it held, even when
        // the stored text cannot be read.
        UserAvatarManager::Init();
        EXPECT_THAT(UserAvatarManager::UnlockedKeys(), IsEmpty()) << text;
        EXPECT_FALSE(UserAvatarManager::IsAvatarUnlocked("G100"));
    }
}

TEST_F(UserAvatarManagerTest, PicturesComeFromTheirResourceOrThePlaceholder) {
    UserAvatarManager::Init();
    const auto own = UserAvatarManager::GetAvatar("N001");
    const auto none = UserAvatarManager::GetAvatar("N002");
    ASSERT_TRUE(own);
    ASSERT_TRUE(none);
    EXPECT_EQ(own->Name(), "User/Avatars/N001");
    EXPECT_EQ(none->Name(), "监修中");
    TovPrefs::SetString(UserAvatarManager::AvatarPrefsKey(), "G100");  // locked
    // G100 has a picture of its own, so getting the one of N001 shows that the lock decides and
    // not a missing file. The pointers are equal, so the same picture object is handed out again.
    EXPECT_EQ(UserAvatarManager::GetUsingAvatar(), own);
}

// The shipped catalogue: every avatar is free, has a picture and a name in every language.
TEST(UserAvatarContent, ShippedAvatarsHavePicturesAndNames) {
    const TempFolder folder = TempFolder::ForCurrentTest();
    // A preferences folder of its own keeps stored gifts out, so an avatar that counts as unlocked
    // below is a free one.
    const ProfileScope profile(folder / "prefs", [] { UserAvatarManager::Reset(); });
    {
        const fs::path content = fs::path(TOVAMI_SOURCE_DIR) / "content";
        EngineServices services;
        services.ContentDirectory = content;
        // Lives in an inner block so that the application is gone before the profile and the
        // temporary folder are cleaned up.
        Application app(std::move(services));
        UserAvatarManager::Init();
        // Stops the test here if the count is wrong; with an empty catalogue the loops below would
        // pass without checking anything.
        ASSERT_EQ(UserAvatarManager::AvatarDict().size(), 6u);
        for (const LanguageType language : LanguageManager::AllLanguages) {
            LanguageManager::LoadKeyword(language);
            // Begins after the keywords are loaded, so it catches only what the checks of this one
            // language log.
            ScopedLogCapture capture;
            for (const auto& [id, name] : UserAvatarManager::AvatarDict()) {
                EXPECT_TRUE(UserAvatarManager::IsAvatarUnlocked(id)) << id;
                EXPECT_TRUE(fs::is_regular_file(content / ("User/Avatars/" + id + ".png"))) << id;
                EXPECT_NE(UserAvatarManager::GetAvatarName(id), "<UNKNOWN>") << id;
            }
            EXPECT_THAT(capture.Errors(), IsEmpty());
        }
        // The name is UTF-8 and not ASCII, so it is converted explicitly and does not depend on
        // the platform's narrow encoding.
        EXPECT_TRUE(fs::is_regular_file(content / fs::u8path("监修中.png")));
    }
}

}  // namespace
