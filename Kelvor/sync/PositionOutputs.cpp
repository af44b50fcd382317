/*
 * Sends the machine position as text over a serial port from two worker threads, one for NMEA
 * style sentences and one for snow groomer records. Each thread opens its port once, then loops:
 * fetch the current position from its sources, build the text with the plain functions in the
 * first half, write it and wait out the rest of the period. A round without a high accuracy
 * position sends nothing. kNoValue marks an absent number, so it has to be tested for before any
 * arithmetic.
 */
#include "Kelvor/sync/PositionOutputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/win/WinError.h"

namespace positionoutput {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool HasValue(const C3DCoord& point) { return point.x != kNoValue && point.y != kNoValue && point.z != kNoValue; }

std::string Format(const char* format, auto... args) {
  // snprintf returns the length the whole text would have had, so the clamp is needed: 300 becomes
  // 255, the characters that fit, and an error's negative value becomes an empty string.
  char text[256];
  const int length = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

// Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, SUtcTime& time) {
  // Counting from 1 March of year 0 puts the leap day at the end of a year. Day 0 becomes 719468:
  // era 4, day 135080 of it, year 369, day 306, month index 10, which gives 1 January 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on have 153 days together. Index 0 is March; 10 and 11 are January and
  // February, which belong to the next civil year.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
}

SUtcTime Split(int64_t centiseconds) {
  SUtcTime time;
  const int64_t perDay = 24 * 3600 * 100;
  int64_t days = centiseconds / perDay, rest = centiseconds % perDay;
  // Division truncates towards zero, so a time before 1970 borrows a day: -1 becomes day -1 with
  // 8639999 left, 31 December 1969 23:59:59.99.
  if (rest < 0) {
    rest += perDay;
    --days;
  }
  CivilFromDays(days, time);
  time.centisecond = static_cast<int>(rest % 100);
  rest /= 100;
  time.second = static_cast<int>(rest % 60);
  time.minute = static_cast<int>(rest / 60 % 60);
  time.hour = static_cast<int>(rest / 3600);
  return time;
}

// Rounds towards minus infinity for a positive divisor: -1 by 10 gives -1, where plain division
// gives 0.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

// Rounds to the nearest centisecond before splitting, so the carry reaches the minute: 59996 ms
// becomes 00:01:00.00 and not a second of 60.00.
SUtcTime SplitToCentiseconds(int64_t utcMilliseconds) { return Split(FloorDiv(utcMilliseconds + 5, 10)); }

// Cuts instead of rounding: 59999 ms stays at second 59.
SUtcTime SplitToSeconds(int64_t utcMilliseconds) {
  SUtcTime time = Split(FloorDiv(utcMilliseconds, 1000) * 100);
  time.centisecond = 0;
  return time;
}

int64_t SystemUtcMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The checksum is the XOR of the characters after the first, the "$", as two hex digits; the line
// end is not part of it. "$AB" becomes "$AB*03" and CR LF.
std::string FrameSentence(const std::string& text, bool checksum) {
  std::string framed = text;
  if (checksum) {
    unsigned char sum = 0;
    for (size_t i = 1; i < text.size(); ++i) sum ^= static_cast<unsigned char>(text[i]);
    framed += Format("*%02X", sum);
  }
  framed += "\r\n";
  return framed;
}

int SolutionQuality(bool present, int solutionType) {
  if (!present) return 0;
  switch (solutionType) {
    case 0:
    case 1:
    case 2: return 0;
    case 4: return 4;
    case 5: return 2;
    case 6: return 3;
    default: return solutionType < 0 ? 0 : 1;
  }
}

// Builds three lines, or none if either point lacks a value: the pivot's position, the azimuth
// from pivot to bucket, and their horizontal distance with the height of the pivot above the
// bucket. The last has no checksum.
std::vector<std::string> MakeNMEALines(const C3DCoord& bucketPoint, const C3DCoord& boomPivot, int quality,
                                       const std::optional<SGNSSFigures>& gnss, const SUtcTime& time) {
  if (!HasValue(bucketPoint) || !HasValue(boomPivot)) return {};
  const int satellites = gnss ? std::clamp(gnss->satellites, 0, 99) : 0;
  const double dop = gnss ? std::max(gnss->dopTenths, 0) / 10.0 : 0.0;
  const double seconds = time.second + time.centisecond / 100.0;
  std::vector<std::string> lines;
  lines.push_back(FrameSentence(Format("$PQZJ,QLG,%02d%02d%05.2f,%02d%02d%02d,%+.3f,N,%+.3f,E,%d,%02d,%.1f,%+.3f,M",
                                       time.hour, time.minute, seconds, time.month, time.day, time.year - 2000,
                                       boomPivot.y, boomPivot.x, quality, satellites, dop, boomPivot.z),
                                true));
  const double dx = bucketPoint.x - boomPivot.x, dy = bucketPoint.y - boomPivot.y;
  // With dx first the angle runs clockwise from the y axis, north: dx 1 and dy 0 give 90 degrees,
  // dx -1 gives -90 and then 270.
  double azimuth = std::atan2(dx, dy);
  if (azimuth < 0) azimuth += 2 * kPi;
  // A tiny negative angle plus a full turn can round to exactly 2 pi; this turns it into 0 instead
  // of 360.
  if (azimuth >= 2 * kPi) azimuth -= 2 * kPi;
  lines.push_back(FrameSentence(Format("$GPHDT,%.3f,T", azimuth * 180.0 / kPi), true));
  lines.push_back(
      FrameSentence(Format("%+.3f, ,%+.3f", std::sqrt(dx * dx + dy * dy), boomPivot.z - bucketPoint.z), false));
  return lines;
}

double SnowGroomerVerticalOffset(const SGuidanceFacet& facet, const C3DCoord& centre) {
  // Without a plane the mean of the two edge errors serves, provided both are known.
  if (!HasValue(facet.normal) || !HasValue(facet.point)) {
    if (facet.leftError == kNoValue || facet.rightError == kNoValue) return kNoValue;
    return (facet.leftError + facet.rightError) / 2;
  }
  C3DCoord normal = facet.normal;
  // The normal is made to point down, so a centre below the plane gives a positive offset: 0.5
  // under a level facet gives +0.5. It has to be of unit length for that to be a distance.
  if (normal.z > 0) normal = {-normal.x, -normal.y, -normal.z};
  return (centre.x - facet.point.x) * normal.x + (centre.y - facet.point.y) * normal.y +
         (centre.z - facet.point.z) * normal.z;
}

std::string MakeSnowGroomerRecord(const C3DCoord& centre, double offset, const SUtcTime& time) {
  return Format("%02d:%02d:%02d %.3f %.3f %.3f %.3f", time.hour, time.minute, time.second, centre.y, centre.x, centre.z,
                offset);
}

bool OpenOutputPort(CQM_CommPort& port, const SPortSettings& settings, const std::string& threadName,
                    TraceCategory* category, bool optional) {
  bool opened = port.Open(settings.port, 0);
  // Reads the error left by Open, so nothing that changes it may come in between. An optional port
  // that does not exist is traced as information, not as an error.
  if (!opened && optional && IsMissingPort(GetLastError())) {
    if (FirstReportOfMissingPort(threadName))
      WriteCategoryTrace(category, eTraceInfo, "%s - COM%u is not on this machine - no output", threadName.c_str(),
                         settings.port);
    return false;
  }
  if (!opened && GetLastError() == ERROR_ACCESS_DENIED)
    WriteCategoryTrace(category, eTraceError, "%s - COM%u is held by another part of the program", threadName.c_str(),
                       settings.port);
  DCB state{};
  if (opened && port.GetState(&state)) {
    state.BaudRate = settings.baudRate;
    state.ByteSize = 8;
    state.Parity = settings.parity;
    state.StopBits = settings.stopBits;
    // Binary mode, parity check and transmit-on-XOFF; no flow control, no line-signal handshake,
    // no character replacement and no abort on error.
    state.fBinary = 1;
    state.fParity = 1;
    state.fTXContinueOnXoff = 1;
    state.fOutxCtsFlow = state.fOutxDsrFlow = state.fDsrSensitivity = 0;
    state.fDtrControl = DTR_CONTROL_DISABLE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    state.fOutX = state.fInX = state.fErrorChar = state.fNull = state.fAbortOnError = 0;
    opened = port.SetState(state) && port.Purge(PURGE_RXCLEAR | PURGE_TXCLEAR);
  } else {
    opened = false;
  }
  if (opened) {
    WriteCategoryTrace(category, eTraceInfo, "%s - succesfully opened comm port", threadName.c_str());
  } else {
    port.Close();
    WriteCategoryTrace(category, eTraceError, "%s - failed to open comm port", threadName.c_str());
  }
  return opened;
}

}  // namespace positionoutput

using namespace positionoutput;

TraceCategory* SnowGroomerTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("Snow Groomer Serial output", 1);
  return category;
}

// ---- NMEA output ---------------------------------------------------------------------------------

CNMEAInterfaceThread::CNMEAInterfaceThread(HANDLE startEvent, SSources sources, SPortSettings port,
                                           DWORD reportingPeriodMs)
    : CSubscribingObject(startEvent),
      m_sources(std::move(sources)),
      m_portSettings(port),
      m_dwPeriod(std::clamp<DWORD>(reportingPeriodMs, 200, 5000)) {}

CNMEAInterfaceThread::~CNMEAInterfaceThread() {
  // The thread uses the port and the sources, so it must have ended before the port is closed and
  // the members go.
  EndThreadBeforeDestruction();
  m_port.Close();
}

void CNMEAInterfaceThread::ThreadBody() {
  if (!OpenOutputPort(m_port, m_portSettings, GetThreadName(), GetDefaultTraceCategory(), false)) return;
  while (!IsStopRequested() && m_port.IsOpen()) {
    // The period runs from the output, not from the end of writing it.
    const DWORD start = GetCurrentTickCount();
    SendOutput();
    WaitAndProcessMessagesSince(start, m_dwPeriod);
  }
}

// Returns the text handed to the port, or an empty string when nothing was due. With a period of
// 1000 ms a position older than 2000 ms is dropped.
std::string CNMEAInterfaceThread::SendOutput() {
  const std::shared_ptr<const CMachinePosition> position = m_sources.m_position ? m_sources.m_position() : nullptr;
  if (!position || !position->GetStatus() || !position->GetStatus()->IsHighAccuracy()) return {};
  // A position the calculator no longer renews is not sent as if it were current.
  if (GetCurrentTickCount() - position->GetTimeStamp() > 2 * m_dwPeriod) return {};
  const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(position.get());
  if (excavator == nullptr) return {};
  const std::optional<SGNSSFigures> gnss = m_sources.m_gnss ? m_sources.m_gnss() : std::nullopt;
  const int quality = SolutionQuality(position->m_bGNSSDetailsPresent != 0, position->m_nLeftPositionType);
  const std::vector<std::string> lines = MakeNMEALines(position->CentrePosition, excavator->BoomPivotPosition, quality,
                                                       gnss, SplitToCentiseconds(m_sources.m_utcMilliseconds()));
  std::string sent;
  for (const std::string& line : lines) {
    // A failed write is left: the next output writes again.
    m_port.Write(line.data(), static_cast<DWORD>(line.size()), nullptr);
    sent += line;
  }
  return sent;
}

// ---- Snow groomer record -------------------------------------------------------------------------

CSnowMobileInterfaceThread::CSnowMobileInterfaceThread(HANDLE startEvent, SSources sources, SPortSettings port,
                                                       DWORD intervalMs)
    : CThreadedModule(startEvent),
      m_sources(std::move(sources)),
      m_portSettings(port),
      m_dwInterval(std::min<DWORD>(intervalMs, 0x7FFFFFFF)) {
  // Zero is the Windows code for no parity and for one stop bit, so the caller's choice of either
  // is overridden.
  m_portSettings.parity = 0;
  m_portSettings.stopBits = 0;
}

CSnowMobileInterfaceThread::~CSnowMobileInterfaceThread() {
  EndThreadBeforeDestruction();
  m_port.Close();
}

void CSnowMobileInterfaceThread::ThreadBody() {
  // The report runs on every machine; one without the port has no snow groomer equipment.
  if (!OpenOutputPort(m_port, m_portSettings, GetThreadName(), SnowGroomerTraceCategory(), true)) return;
  while (!IsStopRequested() && m_port.IsOpen()) {
    // Interval 0 means one record per new position: the loop polls, and SendRecord drops the
    // repeats.
    const DWORD start = GetCurrentTickCount();
    SendRecord();
    WaitAndProcessMessagesSince(start, m_dwInterval == 0 ? kNewPositionPollMs : m_dwInterval);
  }
}

std::string CSnowMobileInterfaceThread::SendRecord() {
  const std::shared_ptr<const CMachinePosition> position = m_sources.m_position ? m_sources.m_position() : nullptr;
  if (!position || !position->GetStatus() || !position->GetStatus()->IsHighAccuracy()) return {};
  if (!HasValue(position->CentrePosition)) return {};
  const std::optional<SGuidanceFacet> guidance = m_sources.m_guidance ? m_sources.m_guidance() : std::nullopt;
  // Returning before the position is noted as reported lets a later poll send it once guidance is
  // there.
  if (!guidance) return {};
  // Without an interval each position is reported once, however fast the loop comes round.
  if (m_dwInterval == 0) {
    // Compares the objects, not the coordinates. Holding the pointer keeps the old object alive,
    // so a new position cannot turn up at the same address.
    if (position == m_pLastReported) return {};
    m_pLastReported = position;
  }
  const double offset = SnowGroomerVerticalOffset(*guidance, position->CentrePosition);
  std::string text;
  if (offset != kNoValue)
    text = MakeSnowGroomerRecord(position->CentrePosition, offset, SplitToSeconds(m_sources.m_utcMilliseconds()));
  WriteCategoryTrace(SnowGroomerTraceCategory(), eTraceDebug, "%s", text.c_str());
  // With no offset the text is empty: an empty line is traced and nothing is sent.
  if (text.empty()) return {};
  text += "\r\n";
  m_port.Write(text.data(), static_cast<DWORD>(text.size()), nullptr);
  return text;
}
