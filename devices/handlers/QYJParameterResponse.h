#pragma once
// The instrument's word values: an answer of lines "<word>=<value>" up to its 0x04 end byte.
// Parse reads one answer into this record, keeping what earlier answers gave; the handler takes
// the values from it. Angles arrive in gon and are kept in radians; 1e308 is no value.
//
// Words 37 to 39 (Y, X, Z) belong to the station after word 2 and to the reference object after
// word 62. A numeric value that does not read as a number stores nothing: a garbled word is not
// taken for a 0.

#include <string>

#include "devices/handlers/QYJSearchWindow.h"
#include "host/win/WinTypes.h"

struct CQYJInstrumentVersion {
  static constexpr BYTE kUnknownMinor = 255;
  unsigned m_uPrefix = 0;
  unsigned m_uMajor = 0;
  BYTE m_bMinor = kUnknownMinor;
};

class CQYJParameterResponse {
 public:
  static constexpr size_t kIdLength = 17;

  // The number of word lines recognised and applied; 0 when a line is not a word number and
  // "=" (nothing after such a line is read). name: the handler's name for the log lines.
  int Parse(const std::string& answer, const char* name);

  // Whether the last Parse completed the instrument's search window (word 68).
  bool HasWindow() const { return m_bWindowComplete; }

  std::string m_strStationId;
  double m_dInstrumentHeight = 1e308;
  double m_dStationX = 1e308;
  double m_dStationY = 1e308;
  double m_dStationZ = 1e308;
  double m_dScale = 1e308;
  std::string m_strReferenceId;
  double m_dReferenceX = 1e308;
  double m_dReferenceY = 1e308;
  double m_dReferenceZ = 1e308;
  double m_dWord11 = 1e308;
  double m_adAngles[5] = {1e308, 1e308, 1e308, 1e308, 1e308};  // words 21 and 190 to 193, radians
  int m_nBatteryLevel = -1;
  bool m_bBatteryRead = false;
  CQYJSearchWindow m_window;  // words 65 to 68: top, bottom, left, right
  CQYJInstrumentVersion m_version;

 private:
  // Words 37 to 39 go to the reference object after word 62, to the station (logged) otherwise.
  void StoreCoordinate(double value, double* reference, double* station, const char* stationFormat);

  bool m_bReferenceWords = false;  // words 37 to 39 belong to the reference object
  bool m_bWindowComplete = false;
};

// The status lines of an answer: a number followed by ".6" is the radio's status, a number alone
// the instrument's. Lines that are neither are skipped.
struct CQYJStatusLine {
  bool m_bRadio = false;
  int m_nCode = 0;
};
int ParseQYJStatusLines(const std::string& answer, CQYJStatusLine* lines, int capacity);
