#pragma once
// The machine's position sent out of serial ports for other equipment:
//
// - CNMEAInterfaceThread ("NMEAInterface"): three lines per output while the position is of high
//   accuracy: a local-grid position sentence of the excavator's boom pivot, a heading sentence for
//   the direction from the boom pivot to the bucket point, and a plain reach record (horizontal
//   distance and height difference between the two). It outputs on every new position and at the
//   latest once per reporting period, but never for a position older than two periods.
// - CSnowMobileInterfaceThread ("SnowmobileInterfaceThread"): a snow groomer's record once per
//   reporting interval: UTC time, the blade's centre point and its vertical distance from the
//   design facet (positive below it). Interval 0 writes one record for each new position.
//
// Both read their inputs fresh for every output through the sources the program gives them (the
// latest-value store), so no lock is held while the text is made. A port that cannot be opened,
// also because another part of the program holds it, is logged and leaves the module silent
// until it is made again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SharedLib/comm/CommPort.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/trace/TraceCategory.h"

namespace positionoutput {

// A UTC clock time split into its fields; milliseconds since 1970-01-01.
struct SUtcTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, centisecond = 0;
};
// The time rounded to hundredths of a second first, so that 59.999 s reads 00.00 of the next
// minute (with the date moving on at midnight).
SUtcTime SplitToCentiseconds(int64_t utcMilliseconds);
// Whole seconds, the fraction dropped.
SUtcTime SplitToSeconds(int64_t utcMilliseconds);
int64_t SystemUtcMilliseconds();

// "*%02X\r\n" after the text with the exclusive-or of every character after the first, or only
// "\r\n" without a checksum. Characters are the low bytes of the text.
std::string FrameSentence(const std::string& text, bool checksum);

// The quality field of the position sentence for the position's receiver solution type (0 when
// the position carries none).
int SolutionQuality(bool present, int solutionType);

// The GNSS figures the position sentence carries.
struct SGNSSFigures {
  int satellites = 0;  // in use
  int dopTenths = 0;   // dilution of precision in tenths
};

// The three framed lines for the boom pivot B and the bucket point A: position sentence, heading
// sentence, reach record. Empty when a point holds the "no value" marker.
std::vector<std::string> MakeNMEALines(const C3DCoord& bucketPoint, const C3DCoord& boomPivot, int quality,
                                       const std::optional<SGNSSFigures>& gnss, const SUtcTime& time);

// The design facet and vertical errors of the newest vertical guidance.
struct SGuidanceFacet {
  C3DCoord point{kNoValue, kNoValue, kNoValue};
  C3DCoord normal{kNoValue, kNoValue, kNoValue};
  double leftError = kNoValue, rightError = kNoValue;
};
// The centre point's distance from the facet plane, positive below it; the mean of the two
// vertical errors when the facet is incomplete; kNoValue when that cannot be had either.
double SnowGroomerVerticalOffset(const SGuidanceFacet& facet, const C3DCoord& centre);
// "%02d:%02d:%02d %.3f %.3f %.3f %.3f" (northing, easting, elevation, offset) without the line end.
std::string MakeSnowGroomerRecord(const C3DCoord& centre, double offset, const SUtcTime& time);

// What the modules read for each output; each returns the newest value without an age limit.
struct SSources {
  std::function<std::shared_ptr<const CMachinePosition>()> m_position;
  std::function<std::optional<SGNSSFigures>()> m_gnss;
  std::function<std::optional<SGuidanceFacet>()> m_guidance;
  std::function<int64_t()> m_utcMilliseconds = SystemUtcMilliseconds;
};

// The line settings of a port.
struct SPortSettings {
  unsigned port = 3;
  DWORD baudRate = 19200;
  BYTE parity = 0;
  BYTE stopBits = 0;
};

// Opens and configures a port for output: 8 data bits, the given speed, parity and stop bits, no
// flow control; both buffers purged. Logs the result with the thread's name; a port held by
// another part of the program is named as such. An optional output whose port is not on this
// machine says so once in the run, as a missing optional device, and not as an error.
bool OpenOutputPort(CQM_CommPort& port, const SPortSettings& settings, const std::string& threadName,
                    TraceCategory* category, bool optional);

}  // namespace positionoutput

class CNMEAInterfaceThread final : public CSubscribingObject<MaxRate<CMachinePosition>, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 62;

  // The reporting period is limited to 200 ... 5000 ms.
  CNMEAInterfaceThread(HANDLE startEvent, positionoutput::SSources sources, positionoutput::SPortSettings port,
                       DWORD reportingPeriodMs);
  ~CNMEAInterfaceThread() override;

  std::string GetThreadName() const override { return "NMEAInterface"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  // A new position only ends the wait: the output reads the newest position itself.
  void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { RequestEndWait(); }

  // One output: the three lines when the newest position is fresh, of high accuracy and complete;
  // what was written (empty when nothing).
  std::string SendOutput();
  DWORD GetReportingPeriod() const { return m_dwPeriod; }

 private:
  positionoutput::SSources m_sources;
  positionoutput::SPortSettings m_portSettings;
  DWORD m_dwPeriod;
  CQM_CommPort m_port;
};

class CSnowMobileInterfaceThread final : public CThreadedModule {
 public:
  static constexpr DWORD kThreadNumber = 63;
  // The wait between two looks for a new position when the interval is 0.
  static constexpr DWORD kNewPositionPollMs = 20;

  CSnowMobileInterfaceThread(HANDLE startEvent, positionoutput::SSources sources, positionoutput::SPortSettings port,
                             DWORD intervalMs);
  ~CSnowMobileInterfaceThread() override;

  std::string GetThreadName() const override { return "SnowmobileInterfaceThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  // One record; what was written (empty when nothing).
  std::string SendRecord();

 private:
  positionoutput::SSources m_sources;
  positionoutput::SPortSettings m_portSettings;
  DWORD m_dwInterval;
  CQM_CommPort m_port;
  // With interval 0: the position last reported, so that each position gives one record.
  std::shared_ptr<const CMachinePosition> m_pLastReported;
};

// The trace category "Snow Groomer Serial output".
TraceCategory* SnowGroomerTraceCategory();
