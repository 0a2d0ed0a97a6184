/*
 * Holds three currencies in memory and checks each against a mirror in the profile on every read
 * and write. The first read or write calls Init, which unpacks the saved form, compares its digest
 * and passes the values through the ordinary setters, so they face the mirror check as well. Save
 * goes the other way, from the getters through EncodeSavedForm into the profile. EncodeSavedForm
 * and Init must stay exact opposites, step for step. The mirror level and its progress are worked
 * out from Exp and a level table and are not stored.
 */
#include "profile/GlobalNumericalSystem.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "chart/StringEncryptor.h"
#include "common/ScoreRecord.h"
#include "common/Utf8.h"
#include "engine/Log.h"
#include "profile/GameManager.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Global {

using Gameplay::ObscuredInt;
using Utils::Tools::StringEncryptor;

namespace {

// The saved form multiplies each value by its factor, so the stored numbers are not the values.
constexpr std::int64_t PrismFactor = 7;
// The digest covers the products and not the factors. If any of the three factors changed, older
// saved forms would still pass the digest check but load as different amounts.
constexpr std::int64_t FluidiumFactor = 11;
constexpr std::int64_t ExpFactor = 3;
// The saved form ends with the last 8 characters of the cipher text; the digest (32) sits before.
constexpr std::size_t TailLength = 8;
constexpr std::size_t DigestLength = 32;

struct Currency {
    // Serves as the profile key, so the encryption must give the same text for the same name in
    // every run, or the mirror would not be found again.
    std::string mirrorKey;  // cipher text of the mirror's plain name
    ObscuredInt value;
};

struct State {
    Currency prism{StringEncryptor::Encrypt("Last_Prism"), {}};
    Currency fluidium{StringEncryptor::Encrypt("Last_Fluidium"), {}};
    Currency exp{StringEncryptor::Encrypt("Last_Exp"), {}};
    bool inited = false;
};

// Created on first use, so the encryption of the key names does not run during the program's
// static initialisation.
State& Live() {
    static State state;
    return state;
}

void EnsureInited() {
    if (!Live().inited) GlobalNumericalSystem::Init();
}

bool WithinRange(std::int64_t value, const Currency& currency) {
    // A missing mirror counts as 0: on a new profile a first write of 100000 is accepted and one
    // of 100001 is ignored. The 64-bit types keep the difference of two 32-bit values from
    // overflowing.
    const std::int64_t mirror = TovPrefs::GetInt(currency.mirrorKey, 0);
    return std::llabs(value - mirror) <= GlobalNumericalSystem::VerifyRange;
}

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t Read(const Currency& currency, std::int32_t high = Int32Max) {
    // Without this, a read before start-up would see the empty in-memory value instead of the
    // saved one.
    EnsureInited();
    const std::int32_t value = currency.value;
    return value <= high && WithinRange(value, currency) ? value : 0;
}

// The range check looks at the value asked for; the bounds apply to what is kept.
void Write(Currency& currency, std::int32_t value, std::int32_t low = Int32Min,
           std::int32_t high = Int32Max) {
    EnsureInited();
    // With the mirror at 0, a write of 60000 Prism passes and is then cut to 50000, whereas 120000
    // is dropped whole and the old amount stays.
    if (!WithinRange(value, currency)) return;
    value = std::clamp(value, low, high);
    currency.value = value;
    // The mirror takes the clamped value, the same one kept in memory, so the next read finds no
    // difference.
    TovPrefs::SetInt(currency.mirrorKey, value);
}

// A stored product, divided back by its factor; 0 when the piece is not a number or the value
// does not fit.
std::int32_t ReadProduct(std::string_view piece, std::int64_t factor) {
    // from_chars does not accept a leading plus sign.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    std::int64_t product = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), product);
    // The whole piece must be a number: "35x" gives 0, not 5.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) return 0;
    const std::int64_t value = product / factor;
    return value < Int32Min || value > Int32Max ? 0 : static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t GlobalNumericalSystem::CurrentPrism() { return Read(Live().prism, PrismLimit); }

std::int32_t GlobalNumericalSystem::CurrentFluidium() { return Read(Live().fluidium); }

std::int32_t GlobalNumericalSystem::CurrentExp() { return Read(Live().exp); }

void GlobalNumericalSystem::SetCurrentPrism(std::int32_t value) { Write(Live().prism, value, 0, PrismLimit); }

void GlobalNumericalSystem::SetCurrentFluidium(std::int32_t value) { Write(Live().fluidium, value); }

void GlobalNumericalSystem::SetCurrentExp(std::int32_t value) { Write(Live().exp, value); }

// For 5 Prism, 2 Fluidium and 10 Exp the plain text is "35~22~30". Its cipher text is inverted,
// and the inverted digest is set in before the last 8 characters; the result is encrypted once
// more.
std::string GlobalNumericalSystem::EncodeSavedForm(std::int32_t prism, std::int32_t fluidium,
                                                   std::int32_t exp) {
    // Products in 64 bits: Exp has no upper bound.
    const std::string plain = std::to_string(prism * PrismFactor) + "~" +
                              std::to_string(fluidium * FluidiumFactor) + "~" +
                              std::to_string(exp * ExpFactor);
    const std::string digest = StringEncryptor::EncryptMD5(plain);
    const std::u16string cipher =
        StringEncryptor::ToUtf16(StringEncryptor::Inverse(StringEncryptor::Encrypt(plain)));
    // Counted in UTF-16 units, as in Init. A cipher of 24 units is cut at 16 and grows to 56 with
    // the digest; Init finds the digest again at 56 - 32 - 8 = 16.
    const std::size_t cut = cipher.size() - TailLength;
    const std::string spliced = StringEncryptor::FromUtf16(cipher.substr(0, cut)) +
                                StringEncryptor::Inverse(digest) +
                                StringEncryptor::FromUtf16(cipher.substr(cut));
    return StringEncryptor::Encrypt(spliced);
}

void GlobalNumericalSystem::Save() {
    try {
        // The getters load the saved form if that has not happened yet, so an early Save does not
        // replace it with zeros. A currency that fails its mirror check is saved as 0.
        TovPrefs::SetString(SavedFormKey, EncodeSavedForm(CurrentPrism(), CurrentFluidium(), CurrentExp()));
    } catch (const std::exception& error) {
        Engine::Log::Error(error.what());
    }
}

void GlobalNumericalSystem::Init() {
    // First, so that the setters below do not start another load.
    Live().inited = true;
    const std::string stored = TovPrefs::GetString(SavedFormKey, "");
    if (Utils::TrimWhiteSpace(stored).empty()) return;
    std::string plain;
    try {
        const std::u16string spliced = StringEncryptor::ToUtf16(StringEncryptor::Decrypt(stored));
        // The sizes are unsigned, so the subtraction below would wrap round for a text under 40
        // units.
        if (spliced.size() < DigestLength + TailLength)
            throw std::length_error("The saved currencies are too short");
        const std::size_t digestAt = spliced.size() - DigestLength - TailLength;
        const std::string cipher =
            StringEncryptor::FromUtf16(spliced.substr(0, digestAt) + spliced.substr(digestAt + DigestLength));
        plain = StringEncryptor::Decrypt(StringEncryptor::Inverse(cipher));
        const std::string digest =
            StringEncryptor::Inverse(StringEncryptor::FromUtf16(spliced.substr(digestAt, DigestLength)));
        if (digest != StringEncryptor::EncryptMD5(plain)) return;
    } catch (const std::exception& error) {
        Engine::Log::Error(error.what());
        return;
    }
    // At most three pieces: anything after a second "~" belongs to the third.
    std::vector<std::string_view> pieces;
    // The pieces are views into `plain`, which must stay unchanged until the setters have run.
    std::string_view rest = plain;
    // "35~22~30~9" splits into "35", "22" and "30~9"; the last is not a number, so Exp is read as
    // 0.
    for (std::size_t tilde; pieces.size() < 2 && (tilde = rest.find('~')) != std::string_view::npos;) {
        pieces.push_back(rest.substr(0, tilde));
        rest.remove_prefix(tilde + 1);
    }
    pieces.push_back(rest);
    const auto value = [&pieces](std::size_t i, std::int64_t factor) {
        // An absent piece gives 0 too, so a short text sets the remaining currencies to 0.
        return i < pieces.size() ? ReadProduct(pieces[i], factor) : 0;
    };
    // A loaded value more than VerifyRange from its mirror is ignored here, and the amount in
    // memory stays.
    SetCurrentPrism(value(0, PrismFactor));
    SetCurrentFluidium(value(1, FluidiumFactor));
    SetCurrentExp(value(2, ExpFactor));
}

bool GlobalNumericalSystem::IsInited() { return Live().inited; }

// The mirrors and the saved form stay in the profile; the next read or write loads again.
void GlobalNumericalSystem::Reset() {
    State& state = Live();
    for (Currency* currency : {&state.prism, &state.fluidium, &state.exp}) currency->value = 0;
    state.inited = false;
}

std::int32_t GlobalNumericalSystem::CurrentMirrorLevel() {
    return GetMirrorLevelAndExpOver(CurrentExp()).first;
}

std::pair<std::int32_t, std::int32_t> GlobalNumericalSystem::GetMirrorLevelAndExpOver(std::int32_t totalExp) {
    // The configuration is a temporary that lasts until this call returns, long enough for the
    // span over its table. It is read anew on each call, so repeated lookups should use the
    // overload that takes a table.
    return GetMirrorLevelAndExpOver(totalExp, GameManager::GlobalNumericalConfigs().mirrorLevelConfig);
}

std::pair<std::int32_t, std::int32_t> GlobalNumericalSystem::GetMirrorLevelAndExpOver(
    std::int32_t totalExp, std::span<const Data::MirrorLevelConfig> table) {
    // Counts the levels already begun. With starts 0, 100 and 250, a total of 120 passes two
    // entries, giving level 1 and 20 Exp beyond its start.
    std::size_t passed = 0;
    while (passed < table.size() && table[passed].expBegin <= totalExp) ++passed;
    if (passed == 0) return {0, 0};
    const std::size_t level = passed - 1;
    return {static_cast<std::int32_t>(level), totalExp - table[level].expBegin};
}

float GlobalNumericalSystem::GetMirrorLevelProgress(std::int32_t totalExp,
                                                    std::span<const Data::MirrorLevelConfig> table) {
    const auto [level, over] = GetMirrorLevelAndExpOver(totalExp, table);
    // Also covers an empty table and a total below the first level, so the index used below is
    // valid.
    if (over <= 0) return 0;
    const auto index = static_cast<std::size_t>(level);
    // With the same starts, 120 gives 20 / 150, about 0.13. At the last level a total of 300 gives
    // 50 / 51, about 0.98, and the divisor cannot be zero.
    const std::int64_t span = index + 1 < table.size()
                                  ? std::int64_t{table[index + 1].expBegin} - table[index].expBegin
                                  : std::int64_t{over} + 1;
    return std::clamp(static_cast<float>(over) / static_cast<float>(span), 0.0f, 1.0f);
}

}  // namespace TOVAMI::Global
