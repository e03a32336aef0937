/*
 * Converts between seconds since 1970 and ISO-8601 text without the C library's calendar or time
 * zones. Writing clamps the time, splits it into days and second of day, and turns the days into a
 * civil date. Reading takes each field from its fixed position, checks the day against its month,
 * and goes the way back. Both directions rest on a pair of day-count functions that undo each
 * other and start their years in March.
 */
#include "Platform/Foundation/Date.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// The written form has four year digits: 0000-01-01T00:00:00Z ... 9999-12-31T23:59:59Z.
constexpr int64_t kEarliestWritable = -62167219200;
constexpr int64_t kLatestWritable = 253402300799;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
constexpr int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // January and February count as months 10 and 11 of the year before, so a leap day is the last
  // day of its year and shifts no month start. 1970-01-01 becomes year 1969 with dayOfYear 306 and
  // comes out as 0.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are moved down first: year -1 gives era -1
  // and yearOfEra 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

constexpr CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days passed so far before dividing by 365: dayOfEra 1460, a 29 February,
  // gives 1459 / 365 = 3 and not 4.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The month must already be 1 to 12, since it indexes the table.
constexpr int daysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(0, 1, 1) * kSecondsPerDay == kEarliestWritable);
static_assert(daysFromCivil(9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1 == kLatestWritable);

// A fixed number of ASCII digits at the position, or -1.
int digitsAt(std::string_view text, std::size_t position, std::size_t count) {
  if (position + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = position; i < position + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

Date Date::now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Date(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
}

std::string Date::iso8601() const {
  // Times outside the four-digit years are written as the nearest writable one; NaN as the epoch.
  double whole = std::isnan(seconds_) ? 0.0 : std::floor(seconds_);
  // Clamping comes before the cast: an infinite or huge double has no int64_t value, and
  // converting it would be undefined.
  whole = std::clamp(whole, static_cast<double>(kEarliestWritable), static_cast<double>(kLatestWritable));
  const auto total = static_cast<int64_t>(whole);
  int64_t days = total / kSecondsPerDay;
  int64_t secondOfDay = total % kSecondsPerDay;
  // The remainder of a negative total is negative: -1 gives day 0 and second -1, which becomes day
  // -1 and second 86399, or 1969-12-31T23:59:59Z.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, secondOfDay / 3600,
                     secondOfDay / 60 % 60, secondOfDay % 60);
}

std::optional<Date> Date::parseISO8601(std::string_view text) {
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2);
  const int minute = digitsAt(text, 14, 2);
  const int second = digitsAt(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  // The seconds were read, so the text has at least 19 characters and these positions exist.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (day > daysInMonth(year, month)) return std::nullopt;

  std::size_t position = 19;
  double fraction = 0;
  if (position < text.size() && text[position] == '.') {
    ++position;
    const std::size_t first = position;
    double scale = 0.1;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      // Digits beyond a double's precision still have to be digits, but add nothing.
      if (position - first < 17) {
        fraction += (text[position] - '0') * scale;
        scale /= 10;
      }
      ++position;
    }
    if (position == first) return std::nullopt;
  }

  int64_t offsetSeconds = 0;
  if (position < text.size() && text[position] == 'Z') {
    ++position;
  } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    const int offsetHours = digitsAt(text, position + 1, 2);
    const int offsetMinutes = digitsAt(text, position + 4, 2);
    // Two minute digits were found at position + 4, so the colon's position exists; it is tested
    // last for that reason.
    if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59 || text[position + 3] != ':') {
      return std::nullopt;
    }
    // An offset says how far local time is ahead of UTC, so it is subtracted below: 12:00+02:00
    // gives 7200 and 10:00 UTC.
    offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[position] == '-' ? -1 : 1);
    position += 6;
  } else {
    return std::nullopt;
  }
  if (position != text.size()) return std::nullopt;

  const int64_t local = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return Date(static_cast<double>(local - offsetSeconds) + fraction);
}

}  // namespace platform
