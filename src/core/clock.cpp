#include "core/clock.h"

#include <cstdio>
#include <ctime>

namespace dravnik::core {
namespace {

std::string twoDigits3(int a, char sep1, int b, char sep2, int c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d", a % 100, sep1, b % 100, sep2, c % 100);
    return buffer;
}

} // namespace

std::string formatDate(const LocalDateTime& t) { return twoDigits3(t.day, '.', t.month, '.', t.year); }
std::string formatTime(const LocalDateTime& t) { return twoDigits3(t.hour, ':', t.minute, ':', t.second); }

LocalDateTime SystemClock::now() const
{
    const std::time_t seconds = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace dravnik::core
