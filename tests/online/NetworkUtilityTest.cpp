/*
 * Checks the conversions between instants and 13-digit millisecond stamps. One direction rounds an
 * instant to milliseconds; the other reads a stamp as local wall-clock time and returns the UTC
 * instant, so its result depends on the process time zone. Tests of that second direction
 * therefore hold a guard object that sets the zone and puts the old one back on leaving the scope.
 */
#include "online/NetworkUtility.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

using namespace std::chrono;
using TOVAMI::Network::DateTime;
using TOVAMI::Network::DateTimeTicks;
using TOVAMI::Network::NetworkUtility;

namespace {

// Sets the process time zone for the lifetime of the object.
class ScopedTimeZone {
public:
    // TZ belongs to the whole process, and tzset makes the C library take up the change. The old
    // value is copied because setenv may invalidate the pointer from getenv.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Guards may nest: they are destroyed in reverse order, so each puts back what it found.
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Empty when TZ was not set, which differs from set to an empty string; the destructor then
    // removes the variable.
    std::optional<std::string> old_;
};

// Ticks count from the Unix epoch, 10,000 to the millisecond.
DateTime FromTicks(std::int64_t ticks) {
    return DateTime(DateTimeTicks(ticks));
}

}  // namespace

TEST(NetworkUtility, ToUtc13RoundsToTheNearestMillisecondHalvesToEven) {
    const struct {
        std::int64_t ticks;
        std::int64_t milliseconds;
    } cases[] = {
        {0, 0},
        {4'999, 0},
        {5'000, 0},
        {5'001, 1},
        {15'000, 2},
        {25'000, 2},
        {35'000, 4},
        {-5'000, 0},
        {-5'001, -1},
        {-15'000, -2},
        {17'092'964'967'895'000, 1'709'296'496'790},  // .5 above an odd millisecond goes up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkUtility::ToUtc13(FromTicks(c.ticks)), c.milliseconds) << c.ticks;
    }
}

TEST(NetworkUtility, ToUtc13TakesInstantsOfAnyResolution) {
    const sys_time<milliseconds> date = sys_days{year{2024} / March / 1} + 12h + 34min + 56s + 789ms;
    EXPECT_EQ(NetworkUtility::ToUtc13(date), 1'709'296'496'789);
    // 1.5 ms again, this time from nanoseconds: the tie goes to the even 2.
    EXPECT_EQ(NetworkUtility::ToUtc13(sys_time<nanoseconds>(1'500'000ns)), 2);
    EXPECT_EQ(NetworkUtility::ToUtc13(sys_seconds(-1s)), -1'000);
    // The profile's stamp: the UTC+8 wall clock passed as if it were UTC.
    EXPECT_EQ(NetworkUtility::ToUtc13(sys_days{year{1970} / January / 1} + 8h), 28'800'000);
}

TEST(NetworkUtility, ConvertUtc13ReadsTheEpochAsDeviceLocalTime) {
    // POSIX zone strings count hours west of UTC, so "CST-8" is UTC+8. Local midnight there comes
    // eight hours before UTC midnight, hence -28,800,000 for stamp 0.
    const struct {
        const char* zone;
        std::int64_t utcTime;
        std::int64_t expectedMilliseconds;  // of the UTC instant
    } cases[] = {
        {"UTC0", 0, 0},
        {"UTC0", -1, -1},
        {"CST-8", 0, -28'800'000},
        {"CST-8", 1'709'325'296'789, 1'709'296'496'789},
        {"IST-5:30", 0, -19'800'000},
        // January is standard time, whatever the zone does in summer.
        {"EST5EDT,M3.2.0,M11.1.0", 0, 18'000'000},
    };
    for (const auto& c : cases) {
        // Made anew on each pass, so the previous zone is undone before the next one is set.
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(NetworkUtility::ConvertUtc13ToDateTime(c.utcTime),
                  sys_time<milliseconds>(milliseconds(c.expectedMilliseconds)))
            << c.zone << " " << c.utcTime;
    }
}

TEST(NetworkUtility, ConvertUtc13UsesTheZoneRulesOf1970) {
    // Britain kept UTC+1 all year from 1968 to 1971: the epoch's own offset counts, not today's.
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/London")) GTEST_SKIP() << "no tzdata";
    const ScopedTimeZone zone("Europe/London");
    EXPECT_EQ(NetworkUtility::ConvertUtc13ToDateTime(0), sys_time<milliseconds>(-3'600'000ms));
}

TEST(NetworkUtility, AUtc8StampComesBackAsTheInstantOfTheSave) {
    const ScopedTimeZone zone("CST-8");
    // This is 1,709,296,496,789.1234 ms. The stamp keeps whole milliseconds only, so the result is
    // compared with the rounded instant. The 8 hours added before stamping are taken off again by
    // the UTC+8 zone.
    const DateTime saved = FromTicks(17'092'964'967'891'234);
    const std::int64_t stamp = NetworkUtility::ToUtc13(saved + 8h);
    EXPECT_EQ(NetworkUtility::ConvertUtc13ToDateTime(stamp), round<milliseconds>(saved));
}

TEST(NetworkUtility, ConvertUtc13OutsideYears1To9999Throws) {
    const ScopedTimeZone zone("UTC0");
    // The first is the earliest stamp accepted, the second the first one past the end, so the last
    // valid stamp is one less.
    constexpr std::int64_t firstOfYear1 = -62'135'596'800'000;
    constexpr std::int64_t firstOfYear10000 = 253'402'300'800'000;
    EXPECT_EQ(NetworkUtility::ToUtc13(NetworkUtility::ConvertUtc13ToDateTime(firstOfYear1)), firstOfYear1);
    EXPECT_EQ(NetworkUtility::ToUtc13(NetworkUtility::ConvertUtc13ToDateTime(firstOfYear10000 - 1)),
              firstOfYear10000 - 1);
    for (const std::int64_t bad :
         {firstOfYear1 - 1, firstOfYear10000, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_THROW(NetworkUtility::ConvertUtc13ToDateTime(bad), std::out_of_range) << bad;
    }
    // Year 1 seen from a zone ahead of UTC lies before the range.
    const ScopedTimeZone east("CST-8");
    // Local midnight at UTC+8 is eight hours earlier in UTC, so a stamp that passed under UTC0 now
    // falls in the year before year 1.
    EXPECT_THROW(NetworkUtility::ConvertUtc13ToDateTime(firstOfYear1), std::out_of_range);
}
