#include "os/LocalInstants.h"

#include <ctime>

namespace {

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool LeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : days[month - 1];
}

// The local time's fields read as if they were UTC.
int64_t LocalSeconds(const std::tm& local) {
    return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 + local.tm_hour * 3600 +
           local.tm_min * 60 + local.tm_sec;
}

int64_t OffsetAt(int64_t instant) {
    const auto time = static_cast<std::time_t>(instant);
    std::tm local{};
    localtime_r(&time, &local);
    return local.tm_gmtoff;
}

// Whether the instant shows as this local time.
bool Shows(int64_t instant, int64_t localSeconds) {
    const auto time = static_cast<std::time_t>(instant);
    std::tm local{};
    localtime_r(&time, &local);
    return LocalSeconds(local) == localSeconds;
}

constexpr int64_t QuarterHour = 900;

}  // namespace

// Zones change their offset only on quarter hours of local time, and never twice within two days:
// the offsets a day before and a day after are the only ones a local time can have, and what was
// found holds for its whole quarter hour, so a day of lines asks the zone's rules a few hundred times.
LocalInstants::Candidates LocalInstants::Find(int64_t localSeconds) {
    Candidates found;
    found.Key = localSeconds / QuarterHour;
    const int64_t start = found.Key * QuarterHour;
    const int64_t before = OffsetAt(start - 86400), after = OffsetAt(start + 86400);
    // The larger offset gives the earlier instant.
    const int64_t first = before > after ? before : after, second = before > after ? after : before;
    for (const int64_t offset : {first, second}) {
        if ((found.Count == 0 || found.Offsets[0] != offset) && Shows(start - offset, start))
            found.Offsets[found.Count++] = offset;
    }
    if (found.Count == 0)
        found.Offsets[found.Count++] = before;
    return found;
}

bool LocalInstants::Exists(const LocalTime& t) {
    return t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= DaysInMonth(t.Year, t.Month) && t.Hour >= 0 &&
           t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

std::optional<int64_t> LocalInstants::Next(const LocalTime& t) {
    if (!Exists(t))
        return std::nullopt;
    const int64_t local = DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
    if (local / QuarterHour != cached_.Key)
        cached_ = Find(local);
    int64_t instant = local - cached_.Offsets[0];
    if (cached_.Count == 2 && previous_ && instant < *previous_ && local - cached_.Offsets[1] >= *previous_)
        instant = local - cached_.Offsets[1];
    previous_ = instant;
    return instant;
}
