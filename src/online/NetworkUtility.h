#pragma once
// Save time stamps as 13-digit millisecond counts since 1970 and back.

#include <chrono>
#include <cstdint>

namespace TOVAMI::Network {

// 100 ns steps: the resolution of the platform's date-times.
using DateTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// A UTC instant at tick resolution, years 1 to 9999.
using DateTime = std::chrono::sys_time<DateTimeTicks>;

class NetworkUtility {
public:
    // Milliseconds from 1970-01-01 00:00 UTC to the UTC instant `time` (any resolution), rounded
    // to nearest, halves to even. A wall clock of another zone is passed as if it were UTC: the
    // profile's stamp is UTC+8 written that way.
    template <class Duration>
    static std::int64_t ToUtc13(std::chrono::sys_time<Duration> time) {
        return std::chrono::round<std::chrono::milliseconds>(time.time_since_epoch()).count();
    }

    // 1970-01-01 00:00 read as the device's local wall-clock time (under the zone's rules of
    // that date), as a UTC instant, plus `utcTime` milliseconds. On a UTC+8 device this undoes
    // the +8 h of the profile's stamp. Throws std::out_of_range when the result lies outside
    // years 1 to 9999 and std::runtime_error when the local zone cannot be read.
    static DateTime ConvertUtc13ToDateTime(std::int64_t utcTime);
};

}  // namespace TOVAMI::Network
