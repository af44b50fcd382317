#pragma once
// The date-time values of the folder synchroniser: a point in time counted in whole seconds from
// 30 December 1899 00:00 (the epoch of OLE automation dates), with a validity status. Local times
// come from a file's last-write time in local time, remote times as the server gives them.
// Values are kept at whole seconds because the state file's text has whole seconds: a file time
// with nanoseconds would otherwise always look later than its recorded text.

#include <cstdint>
#include <string>

#include "host/win/WinTypes.h"

namespace FTP {

class CSyncTime {
 public:
  enum EStatus { eValid, eInvalid, eNull };

  CSyncTime() = default;
  // Invalid unless the fields form a real date and time (years 100 to 9999).
  static CSyncTime FromFields(int year, int month, int day, int hour, int minute, int second);
  static CSyncTime Zero() { return FromSeconds(0); }
  static CSyncTime FromSeconds(int64_t seconds);
  // A UTC file time, shown in the local time zone, cut to whole seconds.
  static CSyncTime FromFileTimeLocal(const FILETIME& utc);
  // Fourteen digits YYYYMMDDHHMMSS; anything after them is ignored.
  static CSyncTime FromFactText(const std::string& text);
  // The state file's form, one fixed locale whatever the regional settings: "M/D/YYYY h:mm:ss AM"
  // (only "M/D/YYYY" at exactly midnight). Also reads "YYYY-MM-DD HH:MM:SS". Invalid when neither.
  static CSyncTime FromText(const std::string& text);
  std::string ToText() const;

  bool IsValid() const { return m_eStatus == eValid; }
  int64_t Seconds() const { return m_nSeconds; }
  void Fields(int* year, int* month, int* day, int* hour, int* minute, int* second) const;

  bool operator==(const CSyncTime& other) const = default;

 private:
  int64_t m_nSeconds = 0;
  EStatus m_eStatus = eInvalid;
};

// True only when both are valid and a is strictly earlier than b.
inline bool IsEarlier(const CSyncTime& a, const CSyncTime& b) {
  return a.IsValid() && b.IsValid() && a.Seconds() < b.Seconds();
}

}  // namespace FTP
