// The three currencies: bounds, the mirror check, the saved form with its digest, and the mirror
// level derived from Exp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressionFixture.h"
#include "chart/StringEncryptor.h"
#include "engine/Log.h"

namespace TOVAMI::Global {
namespace {

using GNS = GlobalNumericalSystem;
using Utils::Tools::StringEncryptor;

// Reads and overwrites the stored side of the currencies directly, so a test can compare it with
// what the accessors return. Restart drops the run's state but keeps the stored preferences.
class GlobalNumericalSystemTest : public Testing::ProgressionTest {
protected:
    // The -1 fallback tells a mirror that was not written apart from one that holds 0.
    static std::int32_t Mirror(const char* name) {
        return TovPrefs::GetInt(StringEncryptor::Encrypt(name), -1);
    }
    static void Store(const std::string& savedForm) { TovPrefs::SetString(GNS::SavedFormKey, savedForm); }
    static std::vector<std::int32_t> Values() {
        return {GNS::CurrentPrism(), GNS::CurrentFluidium(), GNS::CurrentExp()};
    }
};

TEST_F(GlobalNumericalSystemTest, AFreshProfileHasNothingAtMirrorLevel0) {
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(GNS::IsInited());
    EXPECT_EQ(GNS::CurrentMirrorLevel(), 0);
    EXPECT_FALSE(TovPrefs::HasKey(GNS::SavedFormKey));
    EXPECT_EQ(GNS::SavedFormKey.size(), 88u);
}

TEST_F(GlobalNumericalSystemTest, PrismStaysWithinItsLimitsAndFarJumpsAreRefused) {
    struct Case {
        std::int32_t from, set, kept;
    };
    for (const Case& c : {Case{0, 60000, 50000}, Case{0, -10, 0}, Case{300, 299, 299}, Case{0, 50000, 50000},
                          Case{50000, -50000, 0}}) {
        // The cases share one profile, so this start value is itself a change from the previous
        // case's result, at most 50000, and has to lie within the tolerance to be taken.
        GNS::SetCurrentPrism(c.from);
        GNS::SetCurrentPrism(c.set);
        EXPECT_EQ(GNS::CurrentPrism(), c.kept) << c.from << " → " << c.set;
        // The setter writes the mirror at once, with the bounded value and not the one asked for.
        EXPECT_EQ(Mirror("Last_Prism"), c.kept);
    }

    // A change by more than the tolerance is ignored: nothing changes, nothing is stored.
    SetCurrencies(100, 100, 100);
    GNS::SetCurrentFluidium(100 + GNS::VerifyRange + 1);
    GNS::SetCurrentExp(100 - GNS::VerifyRange - 1);
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{100, 100, 100}));
    EXPECT_EQ(Mirror("Last_Fluidium"), 100);
    // Fluidium and Exp have no bounds.
    GNS::SetCurrentExp(100 + GNS::VerifyRange);
    GNS::SetCurrentFluidium(-5);
    // A change of exactly VerifyRange is still accepted, so the limit itself belongs to the
    // tolerance.
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{100, -5, 100 + GNS::VerifyRange}));
}

TEST_F(GlobalNumericalSystemTest, AValueThatDriftedFromItsMirrorReadsAsZero) {
    SetCurrencies(40, 50, 60);
    // Exp is now VerifyRange + 1 away from its mirror and reads as 0, while Fluidium, exactly
    // VerifyRange away, keeps its 50. Each currency is judged alone.
    TovPrefs::SetInt(StringEncryptor::Encrypt("Last_Exp"), 60 + GNS::VerifyRange + 1);
    TovPrefs::SetInt(StringEncryptor::Encrypt("Last_Fluidium"), 50 + GNS::VerifyRange);
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{40, 50, 0}));
}

TEST_F(GlobalNumericalSystemTest, SaveAndARestartReproduceTheValues) {
    SetCurrencies(1234, 56, 789);
    GNS::Save();
    // The saved form: the cipher text with the digest spliced in before its last 8 characters.
    const std::u16string spliced =
        StringEncryptor::ToUtf16(StringEncryptor::Decrypt(TovPrefs::GetString(GNS::SavedFormKey)));
    // Guards the subtraction below, which would wrap round in size_t for a shorter text.
    ASSERT_GT(spliced.size(), 40u);
    // 40 is the 32 digest characters plus the 8 that follow them. Positions are counted in UTF-16
    // units because an inverted character takes several bytes in UTF-8.
    const std::size_t digestAt = spliced.size() - 40;
    const std::string plain = StringEncryptor::Decrypt(StringEncryptor::Inverse(
        StringEncryptor::FromUtf16(spliced.substr(0, digestAt) + spliced.substr(digestAt + 32))));
    EXPECT_EQ(plain, "8638~616~2367");  // the values times 7, 11 and 3: a stored format, keep it
    // The digest is taken over the plain text and then inverted like the cipher text around it.
    EXPECT_EQ(StringEncryptor::Inverse(StringEncryptor::FromUtf16(spliced.substr(digestAt, 32))),
              StringEncryptor::EncryptMD5(plain));

    Restart();
    EXPECT_FALSE(GNS::IsInited());
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{1234, 56, 789}));
}

TEST_F(GlobalNumericalSystemTest, AStaleSavedFormIsAdoptedWithinTheTolerance) {
    SetCurrencies(100, 10, 1000);
    GNS::Save();
    GNS::SetCurrentPrism(150);  // not saved
    Restart();
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{100, 10, 1000}));
    // The setter had already put 150 in the mirror. The saved 100 is only 50 away, so it wins and
    // the mirror is brought back to match.
    EXPECT_EQ(Mirror("Last_Prism"), 100);

    // Values further from their mirrors than the tolerance are not taken.
    Store(GNS::EncodeSavedForm(200000, 10, 1000 + GNS::VerifyRange + 1));
    Restart();
    // Prism and Exp are too far from their mirrors of 100 and 1000 and come out as 0. Fluidium
    // still matches, so one refused value does not discard the rest.
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{0, 10, 0}));
}

TEST_F(GlobalNumericalSystemTest, AnAlteredDigestLeavesZeroSilentlyAndAnUnreadableFormIsLogged) {
    SetCurrencies(500, 5, 50);
    // A well-formed saved form whose digest belongs to other values.
    const std::string plain = "3500~55~150";
    const std::string cipher = StringEncryptor::Inverse(StringEncryptor::Encrypt(plain));
    const std::size_t tail = cipher.size() - 8 * 3;  // the inverted characters are 3 bytes each
    // 3507 is 501 × 7, so this digest fits a Prism of 501 and not the 500 in the text.
    const std::string wrongDigest = StringEncryptor::Inverse(StringEncryptor::EncryptMD5("3507~55~150"));
    Store(StringEncryptor::Encrypt(cipher.substr(0, tail) + wrongDigest + cipher.substr(tail)));
    {
        Engine::ScopedLogCapture log;
        Restart();
        EXPECT_EQ(Values(), (std::vector<std::int32_t>{0, 0, 0}));
        EXPECT_TRUE(log.Entries().empty());
    }
    // The same form with its own digest is taken.
    Store(StringEncryptor::Encrypt(cipher.substr(0, tail) +
                                   StringEncryptor::Inverse(StringEncryptor::EncryptMD5(plain)) +
                                   cipher.substr(tail)));
    Restart();
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{500, 5, 50}));

    // The first text cannot be decoded; the second decrypts but is too short to hold a digest.
    // Both are logged as errors, unlike the digest mismatch above.
    for (const std::string& unreadable :
         {std::string("not base64!"), StringEncryptor::Encrypt("too short")}) {
        Engine::ScopedLogCapture log;
        Store(unreadable);
        Restart();
        EXPECT_EQ(Values(), (std::vector<std::int32_t>{0, 0, 0})) << unreadable;
        EXPECT_EQ(log.Errors().size(), 1u) << unreadable;
    }
}

TEST_F(GlobalNumericalSystemTest, PiecesThatAreNotNumbersCountAsZero) {
    // Puts the mirrors close to the expected 10s, so the tolerance does not interfere and only the
    // parsing decides.
    SetCurrencies(7, 11, 3);
    struct Case {
        const char* plain;
        std::vector<std::int32_t> values;
    };
    // 70 / 7, 110 / 11 and 30 / 3 give 10 each. A missing or unreadable piece costs only its own
    // value; with a fourth piece the third value reads as 0 while the first two stand.
    for (const Case& c : {Case{"70~110~30", {10, 10, 10}}, Case{"70~x~30", {10, 0, 10}},
                          Case{"70", {10, 0, 0}}, Case{"70~110~30~3", {10, 10, 0}}}) {
        const std::string cipher = StringEncryptor::Inverse(StringEncryptor::Encrypt(c.plain));
        const std::size_t tail = cipher.size() - 8 * 3;
        Store(StringEncryptor::Encrypt(cipher.substr(0, tail) +
                                       StringEncryptor::Inverse(StringEncryptor::EncryptMD5(c.plain)) +
                                       cipher.substr(tail)));
        Restart();
        EXPECT_EQ(Values(), c.values) << c.plain;
    }
}

TEST_F(GlobalNumericalSystemTest, MirrorLevelIsTheLastLevelBegunAndProgressRunsToTheNext) {
    const std::vector<Data::MirrorLevelConfig> table = {{0, 0}, {100, 20}, {250, 30}};
    struct Case {
        std::int32_t exp;
        std::pair<std::int32_t, std::int32_t> level;
        float progress;
    };
    // The level is the index of the last entry whose start is reached, and progress is the Exp
    // past that start over the distance to the next one: 175 is 75 past 100, and 75 / 150 = 0.5.
    // The last entry has no next, so 750 past it gives 750 / 751, which stays below 1.
    for (const Case& c : {Case{0, {0, 0}, 0}, Case{99, {0, 99}, 0.99f}, Case{100, {1, 0}, 0},
                          Case{175, {1, 75}, 0.5f}, Case{1000, {2, 750}, 750.0f / 751.0f}}) {
        EXPECT_EQ(GNS::GetMirrorLevelAndExpOver(c.exp, table), c.level) << c.exp;
        EXPECT_EQ(GNS::GetMirrorLevelProgress(c.exp, table), c.progress) << c.exp;
    }
    const std::vector<Data::MirrorLevelConfig> late = {{10, 0}, {20, 5}};
    // Exp below the first entry gives level 0 with nothing over, not a negative remainder.
    EXPECT_EQ(GNS::GetMirrorLevelAndExpOver(5, late), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(GNS::GetMirrorLevelAndExpOver(5, {}), (std::pair<std::int32_t, std::int32_t>{0, 0}));

    // The shipped table's way: the current Exp through the configuration asset.
    GNS::SetCurrentExp(260);
    EXPECT_EQ(GNS::CurrentMirrorLevel(), 2);
}

}  // namespace
}  // namespace TOVAMI::Global
