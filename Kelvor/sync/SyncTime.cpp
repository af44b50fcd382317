#include "Kelvor/sync/SyncTime.h"

#include <cstdio>

#include "host/kernel/Tick.h"

namespace FTP {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date.
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

constexpr int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

CSyncTime CSyncTime::FromSeconds(int64_t seconds) {
  CSyncTime time;
  time.m_nSeconds = seconds;
  time.m_eStatus = eValid;
  return time;
}

CSyncTime CSyncTime::FromFields(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return CSyncTime();
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
  return FromSeconds(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

CSyncTime CSyncTime::FromFileTimeLocal(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields)) return CSyncTime();
  return FromFields(fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond);
}

void CSyncTime::Fields(int* year, int* month, int* day, int* hour, int* minute, int* second) const {
  int64_t days = m_nSeconds / kSecondsPerDay;
  int64_t rest = m_nSeconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  CivilFromDays(days + kEpochDays, year, month, day);
  *hour = static_cast<int>(rest / 3600);
  *minute = static_cast<int>(rest / 60 % 60);
  *second = static_cast<int>(rest % 60);
}

CSyncTime CSyncTime::FromFactText(const std::string& text) {
  if (text.size() < 14) return CSyncTime();
  int digits[14];
  for (int i = 0; i < 14; ++i) {
    if (text[i] < '0' || text[i] > '9') return CSyncTime();
    digits[i] = text[i] - '0';
  }
  auto two = [&](int at) { return digits[at] * 10 + digits[at + 1]; };
  return FromFields(two(0) * 100 + two(2), two(4), two(6), two(8), two(10), two(12));
}

CSyncTime CSyncTime::FromText(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0, used = 0;
  char meridiem[3] = {};
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
      used == static_cast<int>(text.size()))
    return FromFields(y, mo, d, h, mi, s);
  used = 0;
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d%n", &mo, &d, &y, &used) != 3) return CSyncTime();
  if (used == static_cast<int>(text.size())) return FromFields(y, mo, d, 0, 0, 0);
  int more = 0;
  if (std::sscanf(text.c_str() + used, " %2d:%2d:%2d %2[AMP]%n", &h, &mi, &s, meridiem, &more) != 4 ||
      used + more != static_cast<int>(text.size()) || h < 1 || h > 12)
    return CSyncTime();
  const std::string half(meridiem);
  if (half != "AM" && half != "PM") return CSyncTime();
  h = h % 12 + (half == "PM" ? 12 : 0);
  return FromFields(y, mo, d, h, mi, s);
}

std::string CSyncTime::ToText() const {
  if (!IsValid()) return std::string();
  int y, mo, d, h, mi, s;
  Fields(&y, &mo, &d, &h, &mi, &s);
  char text[48];
  if (h == 0 && mi == 0 && s == 0) {
    std::snprintf(text, sizeof text, "%d/%d/%d", mo, d, y);
  } else {
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", mo, d, y, h % 12 == 0 ? 12 : h % 12, mi, s,
                  h < 12 ? "AM" : "PM");
  }
  return text;
}

}  // namespace FTP
