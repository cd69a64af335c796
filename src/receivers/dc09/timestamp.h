#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// A DC-09 time stamp, "_HH:MM:SS,MM-DD-YYYY", always in UTC.
inline constexpr std::size_t kDc09TimestampLength = 20;

// Seconds since 1970-01-01 00:00:00 UTC as a time stamp.
std::string formatDc09Timestamp(std::int64_t utcSeconds);

// The seconds a time stamp names; nullopt when it is not one (wrong layout,
// a field out of range, a day the month does not have).
std::optional<std::int64_t> parseDc09Timestamp(std::string_view text);

// A receiver takes a message stamped from 40 seconds before its own clock to
// 20 seconds after it; anything else is answered with NAK and the receiver's
// time, so that the sender can set its clock.
bool withinDc09Window(std::int64_t stamp, std::int64_t now);

} // namespace dravnik::receivers
