/*
 * Shifts a millisecond stamp by the instant of the device's own local midnight of 1970-01-01,
 * counting in 100 ns ticks throughout.
 */
#include "online/NetworkUtility.h"

#include <ctime>
#include <stdexcept>
#include <string>

namespace TOVAMI::Network {

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// The date-time range, in ticks from 1970-01-01 00:00: 0001-01-01 00:00 to 9999-12-31 23:59:59.9999999.
constexpr std::int64_t kMinTicks = -621'355'968'000'000'000;
constexpr std::int64_t kMaxTicks = 2'534'023'007'999'999'999;

}  // namespace

DateTime NetworkUtility::ConvertUtc13ToDateTime(std::int64_t utcTime) {
    std::tm epoch{};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    epoch.tm_isdst = -1;  // the zone's own rule for that date
    // Reads the fields as local time: on a UTC+8 device this gives -28'800 seconds, so a stamp of
    // 28'800'000 ms ends at tick 0.
    const std::time_t epochAsLocal = std::mktime(&epoch);
    if (epochAsLocal == static_cast<std::time_t>(-1)) {
        throw std::runtime_error("cannot read the local time zone's offset for 1970-01-01");
    }

    std::int64_t ticks = 0;
    std::int64_t total = 0;
    // Both steps are checked because signed overflow is undefined; the range test reads `total`
    // only once neither has overflowed.
    if (__builtin_mul_overflow(utcTime, kTicksPerMillisecond, &ticks) ||
        __builtin_add_overflow(ticks, static_cast<std::int64_t>(epochAsLocal) * kTicksPerSecond, &total) ||
        total < kMinTicks || total > kMaxTicks) {
        throw std::out_of_range("time stamp " + std::to_string(utcTime) + " lies outside years 1 to 9999");
    }
    return DateTime(DateTimeTicks(total));
}

}  // namespace TOVAMI::Network
