/*
 * Loads circle-fit thresholds from the settings store, filters the incoming positions and hands
 * the accepted ones to the base solver, then reports the result as trace text, a CR LF report,
 * broadcast fields and a stored point buffer. The derived LoadSettings methods set the accuracy
 * limit and the required rotation first and then call the shared one, which scales its tolerances
 * from that limit. A reset runs the same chain again, so changed settings take effect there. State
 * changes pass through SetState, where the total-station solver corrects its points before the
 * shared code saves and logs them.
 */
#include "Kelvor/position/HexCORSolver.h"

#include <cmath>
#include <cstring>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionCalculatorSettings.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/position/CircleFitProgress.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939Message.h"
#include "devices/sensors/QYJSensorData.h"
#include "settings/KeyID.h"

namespace {

constexpr double kGuidanceFilterRate = 10.0;  // Hz: the solver steps with the 10 Hz positions
constexpr uint32_t kTransportLimit = 1785;    // bytes of one J1939 transport message

// The function-local static registers the category on the first call and returns the same pointer
// afterwards.
TraceCategory* SolverCategory() {
  static TraceCategory* category = RegisterTraceCategory("HexCircleFit", 1);
  return category;
}

// An exact comparison is enough because kNoValue is a marker that is passed on unchanged. This is
// why Degrees hands it through unconverted: scaled by 180 / pi it would no longer compare equal,
// and the log would print a number where it should print NULL.
bool Has(double value) { return value != kNoValue; }
double Degrees(double radians) { return Has(radians) ? radians * 180.0 / kPi : kNoValue; }
double Radians(int degrees) { return degrees * kPi / 180.0; }

// The store value, or the schema's default while the key is not declared (a store without the
// circle-fit keys still gives the solver its documented thresholds).
double StoreDouble(const char* name, double fallback) {
  store::CKeyID<double> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : fallback;
}
int StoreInt(const char* name, int fallback) {
  store::CKeyID<int> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : fallback;
}

std::string Text(double value) {
  if (!Has(value)) return "NULL";
  std::string text;
  AssignFormattedString(&text, "%0.5lf", value);
  return text;
}
std::string Text(const C3DCoord& point) {
  return IsCoordInvalid(point) || !Has(point.x) || !Has(point.y) || !Has(point.z)
             ? "NULL"
             : CMachinePosition::FormatPoint(point);
}

// Shifting, rather than copying memory, makes the byte order independent of the host. The float
// 4.0 has the bits 0x40800000 and goes out as 00 00 80 40.
void PutLittleEndian(uint8_t* out, uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Appends one field whole, or skips it when it would take the message beyond the transport limit.
void AppendField(CJ1939Message& message, const uint8_t* bytes, uint32_t count) {
  if (message.GetLength() + count <= kTransportLimit) message.Append(bytes, count);
}
// An unknown, infinite or NaN value is sent as 0 and still takes its four bytes, so the offsets of
// the later fields do not move. A receiver cannot tell an unknown value from a true zero.
void AppendFloat(CJ1939Message& message, double value) {
  const float f = Has(value) && std::isfinite(value) ? static_cast<float>(value) : 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  uint8_t bytes[4];
  PutLittleEndian(bytes, bits, 4);
  AppendField(message, bytes, 4);
}
void AppendDouble(CJ1939Message& message, double value) {
  const double d = Has(value) && std::isfinite(value) ? value : 0.0;
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  uint8_t bytes[8];
  PutLittleEndian(bytes, bits, 8);
  AppendField(message, bytes, 8);
}

}  // namespace

// ---- CHexCORSolver ----

CHexCORSolver::CHexCORSolver() : CCORSolver(kNoValue) {}

CHexCORSolver::~CHexCORSolver() = default;

// LoadSettings is virtual, so a reset of a derived solver also reads its accuracy mode again. It
// runs before the base reset, so the emptied solver starts out with the new thresholds.
void CHexCORSolver::Reset() {
  LoadSettings();
  CCORSolver::Reset();
}

void CHexCORSolver::ReportProgress(double fraction) { PublishCircleFitProgress(fraction); }

// The old state has to be read before the base class changes it, otherwise the entry into Guidance
// could not be recognised. Setting Guidance again while already in it does not write the buffer a
// second time. The log line comes last and so shows the new state.
void CHexCORSolver::SetState(int state) {
  if (state == eGuidance && GetState() != eGuidance) SavePositionBuffer();
  CCORSolver::SetState(state);
  LogState();
}

void CHexCORSolver::AddPosition(const C3DCoord& position, bool) { CCORSolver::AddPosition(position); }

void CHexCORSolver::AddTrackingReading(const CQYJSensorData&, bool) {}

// Expects m_dRadiusAccuracyLimit to be up to date, since two tolerances are multiples of it; a
// derived class therefore sets the limit first and calls this last. With a limit of 0.04 and the
// default ratios, the converge tolerance is 10 x 0.04 = 0.4 and the guidance tolerance 1.625 x
// 0.04 = 0.065.
void CHexCORSolver::LoadSettings() {
  // A new filter is built on each load, so the radius errors of an earlier swing do not carry over
  // into the next one.
  m_pRadiusErrorFilter = std::make_unique<LowPassFilter>();
  InitialiseLowPassFilter(m_pRadiusErrorFilter.get(), StoreDouble("Machine.Hex.CircleFit.GuidanceFilterCutoff", 0.1),
                          kGuidanceFilterRate);
  m_dNoGuidanceSpacing = StoreDouble("Machine.Hex.CircleFit.NoGuidanceAddPointThreshold", 0.25);
  m_dConvergingSpacing = StoreDouble("Machine.Hex.CircleFit.ConvergeAddPointThreshold", 0.035);
  m_dGuidanceSpacing = StoreDouble("Machine.Hex.CircleFit.GuidanceAddPointThreshold", 0.035);
  m_nMinimumFitCount = StoreInt("Machine.Hex.CircleFit.ConvergeMinPointCount", 7);
  m_nMinimumGuidanceCount = StoreInt("Machine.Hex.CircleFit.SolutionMinPointCount", 18);
  m_nMaximumPoints = StoreInt("Machine.Hex.CircleFit.CORMaxPointCount", 512);
  m_dRadiusTolerance = StoreDouble("Machine.Hex.CircleFit.ConvergeToSolutionRadiusRatio", 10) * m_dRadiusAccuracyLimit;
  m_dFilteredErrorLimit =
      StoreDouble("Machine.Hex.CircleFit.GuidanceToSolutionRadiusRatio", 1.625) * m_dRadiusAccuracyLimit;
}

void CHexCORSolver::SavePositionBuffer() const {
  store::CKeyID<std::string> key;
  if (!key.Find(store::GetAppSettings(), kBufferKey)) return;
  // Quiet: a full buffer is 24 kB of text, too long for the change log.
  store::CChangeSet changes(true);
  // The points are taken as they stand at this moment; for the total-station solver that is after
  // the reflector correction, because its SetState moves them before calling the shared one.
  key.SetValue(EncodePositionBuffer(GetPoints()), &changes);
  store::GetAppSettings().Commit(changes, false);
}

void CHexCORSolver::LogState() const {
  const TraceHandle trace{SolverCategory(), eTraceInfo};
  // Leaving here avoids building all the strings below while the category is disabled.
  if (!trace.IsEnabled()) return;
  WriteTrace(trace,
             "HEX CircleFit - State = %s BufferSize = %d RMSError = %s CircleFit.Radius = %s CircleError = %s "
             "Rotation = %s COR = %s",
             GetStateName(), static_cast<int>(GetPoints().size()), Text(GetResidual()).c_str(),
             Text(GetFittedRadius()).c_str(), Text(GetRadiusError()).c_str(), Text(Degrees(GetCoverage())).c_str(),
             Text(GetCentre()).c_str());
}

std::string CHexCORSolver::BuildReport() const {
  std::string report;
  // Adds its own CR LF, so line("\r\n") further down leaves two empty lines. The labels are fixed
  // report text and differ from the member names here: m_AddPointThreshold, for instance, shows
  // m_dNoGuidanceSpacing.
  auto line = [&report](const std::string& text) { report += text + "\r\n"; };
  auto formatted = [&line](const char* format, const std::string& value) {
    std::string text;
    AssignFormattedString(&text, format, value.c_str());
    line(text);
  };
  auto counted = [&line](const char* format, int value) {
    std::string text;
    AssignFormattedString(&text, format, value);
    line(text);
  };
  const char* rule = "------------------------------------";
  line(rule);
  line("|  HEX Circle Fit Parameters       |");
  line(rule);
  line("\r\n");
  formatted("m_AddPointThreshold = %s", Text(m_dNoGuidanceSpacing));
  formatted("m_ConvergeRadiusTolerance = %s", Text(m_dRadiusTolerance));
  formatted("m_SolutionRadiusTolerance = %s", Text(m_dRadiusAccuracyLimit));
  formatted("m_GuidanceRadiusTolerance = %s", Text(m_dFilteredErrorLimit));
  counted("m_ConvergeMinPointCount = %d", m_nMinimumFitCount);
  counted("m_SolutionMinPointCount = %d", m_nMinimumGuidanceCount);
  formatted("m_SolutionMinRotation = %s", Text(Degrees(m_dRequiredCoverage)));
  formatted("m_MeasuredRadius = %s", Text(GetMeasuredRadius()));
  line("\r\n");
  line(rule);
  line("|  HEX Circle Fit Data             |");
  line(rule);
  line("\r\n");
  formatted("m_State = %s", GetStateName());
  counted("m_PositionBuffer.size() = %d", static_cast<int>(GetPoints().size()));
  formatted("m_RMSError = %s", Text(GetResidual()));
  formatted("m_CircleFit.m_Radius = %s", Text(GetFittedRadius()));
  formatted("m_CircleError = %s", Text(GetRadiusError()));
  formatted("m_Rotation = %s", Text(Degrees(GetCoverage())));
  formatted("m_COR = %s", Text(GetCentre()));
  line("\r\n");
  line("m_PositionBuffer content follows...");
  for (const C3DCoord& p : GetPoints()) line(CMachinePosition::FormatPoint(p));
  return report;
}

void CHexCORSolver::WriteReport(CFileCE& file) const {
  const std::string report = BuildReport();
  file.Write(report.data(), static_cast<UINT>(report.size()));
}

// The layout is positional: state (1 byte), point count (2), six floats (24) and three doubles
// (24), 51 bytes in all. Both branches below append two floats, so the offsets stay the same with
// or without a centre. A new field in the middle would shift all those behind it.
void CHexCORSolver::AppendStatus(CJ1939Message& message) const {
  const uint8_t state = static_cast<uint8_t>(GetState());
  AppendField(message, &state, 1);
  const size_t size = GetPoints().size();
  // Low byte first: 300 points give 44, 1.
  const uint8_t count[2] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
  AppendField(message, count, 2);
  AppendFloat(message, GetRadiusError());
  AppendFloat(message, GetFilteredRadiusError());
  const C3DCoord cor = GetCentre();
  const C3DCoord last = GetLastPosition();
  const bool hasCOR = !IsCoordInvalid(cor);
  if (hasCOR && !IsCoordInvalid(last)) {
    AppendFloat(message, std::fabs(cor.z - last.z));
    // How far the horizontal distance from the centre to the last position is off the measured
    // radius. The sign is dropped, so too near and too far look alike.
    AppendFloat(message, std::fabs(std::hypot(cor.x - last.x, cor.y - last.y) - GetMeasuredRadius()));
  } else {
    AppendFloat(message, 0);
    AppendFloat(message, 0);
  }
  AppendFloat(message, GetCoverage());
  AppendFloat(message, GetResidual());
  AppendDouble(message, hasCOR ? cor.x : 0);
  AppendDouble(message, hasCOR ? cor.y : 0);
  AppendDouble(message, hasCOR ? cor.z : 0);
}

// ---- CGPSHexCORSolver ----

CGPSHexCORSolver::CGPSHexCORSolver() : m_qualityGate(11) { LoadSettings(); }

CGPSHexCORSolver::~CGPSHexCORSolver() = default;

void CGPSHexCORSolver::LoadSettings() {
  const CGNSSSettings gnss = ReadGNSSSettings(false, false);
  const int mode = gnss.nAccuracyMode;
  double limit = 0;
  const char* rotationKey = nullptr;
  int rotationDefault = 0;
  switch (mode) {
    case 0:
      limit = gnss.dFineLimit;
      rotationKey = "Machine.Hex.CircleFit.GPSFineMinRotationDegrees";
      rotationDefault = 90;
      break;
    case 1:
      limit = gnss.dMediumLimit;
      rotationKey = "Machine.Hex.CircleFit.GPSMediumMinRotationDegrees";
      rotationDefault = 90;
      break;
    case 2:
      limit = gnss.dCoarseLimit;
      rotationKey = "Machine.Hex.CircleFit.GPSCoarseMinRotationDegrees";
      rotationDefault = 60;
      break;
    default: break;  // the tolerance becomes the absolute minimum; the rotation stays
  }
  // Must come before std::max, which would return a NaN first argument as it is and leave a
  // tolerance that no comparison can meet. With 0 the absolute minimum takes over.
  if (!Has(limit) || !std::isfinite(limit)) limit = 0;
  if (rotationKey) m_dRequiredCoverage = Radians(StoreInt(rotationKey, rotationDefault));
  const double minimum = StoreDouble("Machine.Hex.CircleFit.GPSAbsoluteMinRadiusTolerance", 0.04);
  m_dRadiusAccuracyLimit =
      std::max(limit * StoreDouble("Machine.Hex.CircleFit.GPSRadiusToAccuracyRatio", 0.8), minimum);
  const int length = StoreInt("Machine.Hex.CircleFit.ClearSolverFilterLength", 11);
  // The clamp comes before the cast because a negative setting would turn into a huge unsigned
  // length.
  m_qualityGate.SetLength(static_cast<unsigned>(std::clamp(length, 0, 100)));
  // Comes last, since it derives the converge and guidance tolerances from the limit set above.
  CHexCORSolver::LoadSettings();
}

void CGPSHexCORSolver::AddPosition(const C3DCoord& position, bool bad) {
  // Good and bad epochs both enter the gate, ahead of any return, so that its output reflects the
  // recent mix.
  m_qualityGate.Add(bad);
  if (m_qualityGate.Output() && GetState() != eGuidance) {
    // Without the check for points, each epoch of a long bad stretch would reload the settings and
    // publish progress 0 again. The return below also drops a good position for as long as the
    // gate reports bad.
    if (HasPoints()) Reset();
    return;
  }
  if (bad) return;
  CCORSolver::AddPosition(position);
}

// ---- CQYJHexCORSolver ----

CQYJHexCORSolver::CQYJHexCORSolver() { LoadSettings(); }

CQYJHexCORSolver::~CQYJHexCORSolver() = default;

void CQYJHexCORSolver::LoadSettings() {
  static const char* const kTolerance[] = {"Machine.Hex.CircleFit.ZWJFineRadiusTolerance",
                                           "Machine.Hex.CircleFit.ZWJMediumRadiusTolerance",
                                           "Machine.Hex.CircleFit.ZWJCoarseRadiusTolerance"};
  static const char* const kRotation[] = {"Machine.Hex.CircleFit.ZWJFineMinRotationDegrees",
                                          "Machine.Hex.CircleFit.ZWJMediumMinRotationDegrees",
                                          "Machine.Hex.CircleFit.ZWJCoarseMinRotationDegrees"};
  static const double kToleranceDefault[] = {0.04, 0.04, 0.1};
  static const int kRotationDefault[] = {90, 90, 60};
  const int mode = ReadByte(ESection::eQYJ, regid::QYJ::QYJAccuracyMode);
  // The mode is an index into the four tables, so the range check has to come first. Any other
  // value leaves the limit and the rotation as they were, and the shared load still runs.
  if (mode >= 0 && mode <= 2) {
    m_dRadiusAccuracyLimit = StoreDouble(kTolerance[mode], kToleranceDefault[mode]);
    m_dRequiredCoverage = Radians(StoreInt(kRotation[mode], kRotationDefault[mode]));
  }
  CHexCORSolver::LoadSettings();
}

// The station is recovered as the site point minus the relative vector. The comparisons are
// negated so that a NaN coordinate counts as a changed station. The reading that reveals a new
// station is used up by the reset, and fitting starts with the one after it.
void CQYJHexCORSolver::AddTrackingReading(const CQYJSensorData& reading, bool bad) {
  if (bad) return;
  SetHeightOffset(reading.m_sensor.z - reading.m_site.z);
  const C3DCoord station = reading.m_site - reading.m_relative;
  if (!(std::fabs(station.x - m_station.x) < 1e-9) || !(std::fabs(station.y - m_station.y) < 1e-9) ||
      !(std::fabs(station.z - m_station.z) < 1e-9)) {
    // The instrument was set up again: the points measured from the old station no longer
    // share one reflector geometry with the new ones.
    m_station = station;
    Reset();
    return;
  }
  CCORSolver::AddPosition(reading.m_site);
}

// Moves each point horizontally towards the station by the offset, then back by the same length
// along the swing plane. On a level plane the two moves cancel. On a plane that rises by 0.1 per
// unit towards the station, the point ends about 0.0002 nearer to it and 0.0041 lower.
void CQYJHexCORSolver::CorrectReflectorOffset() {
  const CirclePlane& plane = GetPlane();
  const bool hasPlane = Has(plane.m_dA) && Has(plane.m_dB) && Has(plane.m_dC);
  C3DCoord normal{plane.m_dA, plane.m_dB, -1};
  if (hasPlane) {
    const double norm = std::sqrt(plane.m_dA * plane.m_dA + plane.m_dB * plane.m_dB + 1);
    if (norm >= 1e-9) normal = normal * (1 / norm);
  }
  for (C3DCoord& q : GetMutablePoints()) {
    const double hx = m_station.x - q.x, hy = m_station.y - q.y;
    const double h = std::hypot(hx, hy);
    // Without a plane, or with the point straight above or below the station, there is no
    // direction to move in, and the point stays where it is.
    if (h < 1e-9 || !hasPlane) continue;
    const C3DCoord u{hx / h, hy / h, 0};
    C3DCoord w = u * -1.0;
    // Removes the part of w along the unit normal, which leaves the direction lying in the plane.
    // It is shorter than 1 on a slope towards the station, hence the division by its length below.
    w = w - normal * Dot(w, normal);
    const double length = Length(w);
    if (length < 1e-9) continue;
    q = q + u * kReflectorOffset + w * (kReflectorOffset / length);
  }
}

void CQYJHexCORSolver::SetState(int state) {
  // The state check makes the correction run once per entry; repeating it would shift points that
  // have already been moved.
  if (state == eGuidance && GetState() != eGuidance) {
    CorrectReflectorOffset();
    // The plane, centre and radius still describe the uncorrected points, so the fit is repeated
    // before the shared code saves and logs. If it yields no radius or rotation, the solver starts
    // over and Guidance is not entered.
    Fit(true);
    if (GetFittedRadius() == kNoValue || GetCoverage() == kNoValue) {
      Reset();
      return;
    }
  }
  CHexCORSolver::SetState(state);
}
