/*
 * Turns the latest position, receiver, compaction and sensor messages, together with settings,
 * into the label, value and units of text lines on the information screen. CreateTextInfoLine
 * picks the class for an item; afterwards ApplyUnits takes over changed units, OnEvent reacts to
 * event codes and Update recomputes the value. Most lines keep a raw pointer to the line set and
 * read their messages through it, so the set must outlive them. A missing number travels as
 * kInfoNoValue and has to be tested before any arithmetic, since it is an ordinary double. Slope
 * lines supply GetSlope and a unit kind to their generic base.
 */
#include "Kelvor/runscreen/InfoScreenTextLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/InfoItems.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/units/Utilities.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/CompactionMessages.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Null covers three cases at once: no message, no status, or a horizontal accuracy other than
// high. The raw pointer does not keep the message alive, so callers use it within one update and
// do not store it.
const CMachinePosition* UsablePosition(const CDisplayLineSet& lines) {
  const CMachinePosition* position = lines.GetLatestPosition().get();
  if (!position || !position->GetStatus()) return nullptr;
  return position->GetStatus()->GetHorizontalAccuracy() == CMachinePositionStatus::kHorizontalHigh ? position : nullptr;
}

// The format has to consume exactly one double, like the %g of the blade rotation trace.
void Log(LONG level, const char* format, double value) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, value);
}

// --- slopes ------------------------------------------------------------------------------------------

// The angle of the line from the left blade tip up to the right one: the blade's cross slope
// where no sensor measures its roll. Absent without both tips or with tips in one place.
double TipsCrossSlope(const CMachinePosition& p) {
  const C3DCoord& l = p.LeftPosition;
  const C3DCoord& r = p.RightPosition;
  // One absent coordinate out of six discards the angle; otherwise the mark would enter the
  // subtraction as a number.
  for (const double v : {l.x, l.y, l.z, r.x, r.y, r.z})
    if (v == kInfoNoValue) return kInfoNoValue;
  const double across = std::hypot(r.x - l.x, r.y - l.y);
  // Tips less than 0.01 apart in plan give no usable direction. With tips 4 apart and the right
  // one 0.08 higher, the result is atan2(0.08, 4), whose tangent is 0.02, a slope of 2 percent
  // rising to the right.
  return across < 0.01 ? kInfoNoValue : std::atan2(r.z - l.z, across);
}

// Common part of the grade and crossfall lines: it reads an angle in radians for its item and
// returns the tangent. The derived classes differ in the settings key that gives their units.
class CSlopeLine : public CGenericSlopeLine {
 public:
  CSlopeLine(CDisplayLineSet* lines, int item, bool inverted, bool excavator)
      : CGenericSlopeLine(GetInfoItemName(item), item == eSlopeInfo && excavator ? 20488 : 20001,
                          item == eSlopeInfo && excavator ? 20485 : 20000),
        m_pLines(lines),
        m_nItem(item),
        m_bInverted(inverted),
        m_bExcavator(excavator) {
    m_strLabel = SlopeLabel();
    // ApplySlopeUnits is pure virtual and cannot reach a derived class from this constructor, so
    // the crossfall key is read directly. Each derived constructor then calls its own
    // ApplySlopeUnits.
    SetSlopeUnits(ReadDisplayUnitsKey("Display.Units.Crossfall", 0));
  }
  void ApplyUnits() override { ApplySlopeUnits(); }
  void SetSlopeUnits(int kind) override {
    // The base call must come first because it sets m_strUnits, on which the label depends: a unit
    // text such as "%" shortens the label to "Design Mfall", and no unit text leaves room for the
    // long one.
    CGenericSlopeLine::SetSlopeUnits(kind);
    if (m_nItem == eDesignMainfall) m_strLabel = m_strUnits.empty() ? "Design Mainfall" : "Design Mfall";
  }
  void OnEvent(int code) override {
    // Code 16 makes the line read the cross-section direction again.
    if (code != 16) return;
    const bool crossSection = GetCrossSectionDirection();
    // Blade slope and design cross slope invert when the direction is false, machine roll when it
    // is true. CreateTextInfoLine passes the same starting values, so both places have to change
    // together.
    if (m_nItem == eSlopeInfo || m_nItem == eDesignCrossSlope) m_bInverted = !crossSection;
    if (m_nItem == eMachineRoll) m_bInverted = crossSection;
  }
  bool ShowsDirection() const override {
    return m_nItem == eSlopeInfo || m_nItem == eDesignCrossSlope || m_nItem == eMachineRoll;
  }
  double GetSlope() override {
    // Unlike the angle and speed lines, this takes the position without asking for high accuracy;
    // only the blade slope tests the status, below.
    const CMachinePosition* p = m_pLines->GetLatestPosition().get();
    if (!p) return kInfoNoValue;
    double angle = kInfoNoValue;
    switch (m_nItem) {
      case eMachinePitch: angle = p->MachinePitch; break;
      case eSlopeInfo:
        if (!p->GetStatus() || !p->GetStatus()->AllowsSlopeGuidance()) break;
        // Both readings must be present, though only the filtered one is shown. The test comes
        // before the sign change, because a negated mark would no longer equal kInfoNoValue.
        if (p->BladeRoll != kInfoNoValue && p->FilteredBladeRoll != kInfoNoValue)
          angle = -p->FilteredBladeRoll;
        else
          angle = TipsCrossSlope(*p);  // no roll of its own (no cross-slope sensor): the blade's tips
        break;
      case eMoldBoardRoll: angle = p->MoldBoardRoll; break;
      case eDesignCrossSlope: angle = p->DesignCrossSlope; break;
      case eDesignMainfall: angle = p->DesignMainfall; break;
      case eMachineRoll:
        // Held to a quarter turn either way, and tested for absence first, since clamping would
        // turn the mark into a plausible angle.
        if (p->MachineRoll != kInfoNoValue) angle = -std::clamp(p->MachineRoll, -kPi / 2, kPi / 2);
        break;
      default:  // the target cross slopes have no source
        break;
    }
    // Pitch, blade roll and the design slopes are copied above without a test, so their absence is
    // caught here before the tangent is taken.
    if (angle == kInfoNoValue) return kInfoNoValue;
    double slope = std::tan(angle);
    // Items that show no direction keep their sign, so m_bInverted has no effect on them even when
    // it is set.
    if (m_bInverted && ShowsDirection()) slope = -slope;
    return slope == 0 ? 0.0 : slope;  // a level blade shows no sign (no -0)
  }

 protected:
  virtual void ApplySlopeUnits() = 0;
  // Depends on m_nItem and m_bExcavator, which the initializer list has set by the time the
  // constructor calls it. The blade slope wording is looked up at each call, so a changed wording
  // needs another call.
  std::string SlopeLabel() const {
    switch (m_nItem) {
      case eMachinePitch: return m_bExcavator ? "Pitch" : "Mainfall";
      case eSlopeInfo: return !m_bExcavator && UsesCrossSlopeName() ? "Cross Slope" : "Blade Slope";
      case eMoldBoardRoll: return "Blade Roll";
      case eDesignCrossSlope: return "Design XSlope";
      case eDesignMainfall: return "Design Mainfall";
      case eMachineRoll: return "Roll";
      case eTargetXSlopeLeft: return "Target XSlope Left";
      case eTargetXSlopeRight: return "Target XSlope Right";
      default: return std::string();
    }
  }

  CDisplayLineSet* m_pLines;
  int m_nItem;
  bool m_bInverted;
  bool m_bExcavator;
};

class CGradeLine final : public CSlopeLine {
 public:
  CGradeLine(CDisplayLineSet* lines, int item, bool inverted, bool excavator)
      : CSlopeLine(lines, item, inverted, excavator) {
    // Replaces the crossfall units that the base constructor put in place.
    ApplySlopeUnits();
  }

 private:
  void ApplySlopeUnits() override {
    // Blade roll stays in kind 3, degrees, whatever the grade setting says.
    SetSlopeUnits(m_nItem == eMoldBoardRoll ? 3 : ReadDisplayUnitsKey("Display.Units.Grade", 0));
  }
};

class CCrossfallLine final : public CSlopeLine {
 public:
  CCrossfallLine(CDisplayLineSet* lines, int item, bool inverted, bool excavator)
      : CSlopeLine(lines, item, inverted, excavator) {
    ApplySlopeUnits();
  }
  void OnEvent(int code) override {
    // The base handles the direction event; code 33 concerns only the label, whose slope wording
    // may have changed.
    CSlopeLine::OnEvent(code);
    if (code == 33) m_strLabel = SlopeLabel();
  }

 private:
  void ApplySlopeUnits() override { SetSlopeUnits(ReadDisplayUnitsKey("Display.Units.Crossfall", 0)); }
};

// Here GetSlope returns an angle in radians and not a tangent, which is why Update is overridden
// and does its own conversion to degrees.
class CCabRotationAngleDisplayLine final : public CGenericSlopeLine {
 public:
  explicit CCabRotationAngleDisplayLine(CDisplayLineSet* lines)
      : CGenericSlopeLine(GetInfoItemName(eCabRotation), 20671, 20673), m_pLines(lines) {
    m_strLabel = "Rotation";
    SetSlopeUnits(6);
  }
  // Keeps degrees whatever units the operator selects.
  void ApplyUnits() override { SetSlopeUnits(6); }
  bool ShowsDirection() const override { return true; }
  double GetSlope() override {
    // The cast gives null both without diagnostics and with diagnostics of another kind, and the
    // two cases are treated alike.
    const auto* diagnostics =
        dynamic_cast<const CExcavatorCANSensorDiagnostics*>(m_pLines->GetSensorDiagnostics().get());
    if (!diagnostics) {
      // Once per loss, not every paint.
      if (m_bHadDiagnostics)
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                           "Cab rotation (text item): Latest Hex sensor diagnostics not available");
      m_bHadDiagnostics = false;
      return kInfoNoValue;
    }
    m_bHadDiagnostics = true;
    const double angle = diagnostics->m_dCabRotationAngle;
    // Accepts up to one full turn either way, with a little slack for rounding; anything larger is
    // treated as no reading.
    if (angle == kInfoNoValue || std::fabs(angle) > 2 * kPi + 1e-9) return kInfoNoValue;
    // Brings the angle into the turn that starts at -pi: 3/2 pi becomes -1/2 pi, a quarter turn
    // the other way.
    return WrapAngle(angle, -kPi);
  }
  void Update() override {
    double angle = GetSlope();
    if (angle == kInfoNoValue) {
      m_strValue = "N/A";
      m_nIconIndex = 1;
      return;
    }
    // Angles under about 0.006 degrees count as zero, so that a cab at rest does not flicker
    // between the two direction icons.
    if (std::fabs(angle) < 0.00010001) angle = 0;
    const double degrees = angle * 180 / kPi;
    // The value is already in degrees, so the qualified call goes straight to the plain number
    // formatter. The sign appears only in the icon: -90 shows as 90 with icon 0, and zero takes
    // icon 1, as "N/A" does.
    m_strValue = m_slope.CQM_DoubleFormatter::Format(std::fabs(degrees));
    m_nIconIndex = degrees < 0 ? 0 : degrees == 0 ? 1 : 2;
  }

 private:
  CDisplayLineSet* m_pLines;
  // Starts true, so a line that never had diagnostics still traces their absence once.
  bool m_bHadDiagnostics = true;
};

// --- angles and speed -----------------------------------------------------------------------------------------

class CGenericAngleLine final : public CInfoScreenDisplayLine {
 public:
  CGenericAngleLine(CDisplayLineSet* lines, int item)
      : CInfoScreenDisplayLine(GetInfoItemName(item)), m_pLines(lines), m_nItem(item) {
    // The last label covers every other item, so the constructor relies on being given one of its
    // three items.
    m_strLabel = item == eOrientation ? "Orientation" : item == eHeading ? "Heading" : "Blade Rotation";
    m_strUnits = "\xC2\xB0";
    m_formatter.SetDecimals(0);
  }
  void ApplyUnits() override {}
  int GetDecimals() const override { return 0; }
  void Update() override {
    const double angle = ComputeAngle();
    if (angle == kInfoNoValue) {
      m_strValue.clear();
      return;
    }
    const double degrees = angle * 180 / kPi;
    // From 359.5 degrees the rounding to whole degrees would print 360, so the text wraps to 0;
    // 359.4 still prints 359.
    m_strValue = degrees >= 359.5 ? std::string("0") : m_formatter.Format(degrees);
  }

 private:
  double ComputeAngle() const {
    const CMachinePosition* p = UsablePosition(*m_pLines);
    if (!p) return kInfoNoValue;
    // Orientation and heading may themselves be kInfoNoValue; Update tests the result before
    // converting it.
    if (m_nItem == eOrientation) return p->MachOrientation;
    if (m_nItem == eHeading) return p->VelocityAzimuth;
    // The machine type is read at each update, so a change of machine takes effect without a new
    // line.
    const int type = ReadInfoLineMachine().m_nMachineType;
    if (!IsGraderFamilyType(type) && !IsDozerFamilyType(type)) return kInfoNoValue;
    // The rotation sensor record of methods 9 to 11 is not among the diagnostics of this build.
    const CVerticalGuidanceSettings* settings = m_pLines->GetSettings();
    if (settings && settings->GetVerticalGuidanceMethod() >= 9 && settings->GetVerticalGuidanceMethod() <= 11)
      return kInfoNoValue;
    if (p->BladeOrientation == kInfoNoValue || p->MachOrientation == kInfoNoValue) return kInfoNoValue;
    // Wraps the difference into the turn that starts at -90 degrees. A blade at 10 and a machine
    // at 350 degrees differ by -340, which becomes 20. Differences that end above 90 degrees are
    // refused below.
    const double a = WrapAngle(p->BladeOrientation - p->MachOrientation, -kPi / 2);
    if (a > kPi / 2) {
      Log(eTraceFatal, "Blade rotation (%g deg) out of range!", a * 180 / kPi);
      return kInfoNoValue;
    }
    return a;
  }

  CDisplayLineSet* m_pLines;
  int m_nItem;
  CInfoScreenDoubleFormatter m_formatter;
};

// A text line with a number formatted to a decimal point position it reports in its record.
class CFormattedNumberLine : public CInfoScreenDisplayLine {
 public:
  CFormattedNumberLine(int item, CDisplayLineSet* lines, int decimals)
      : CInfoScreenDisplayLine(GetInfoItemName(item)), m_pLines(lines) {
    m_formatter.SetDecimals(decimals);
  }
  int GetDecimals() const override { return m_formatter.m_nMaxDecimals; }
  void Describe(std::string* text) const override {
    // The decimal point position follows the base's fields, so a line showing 196.8 ends its
    // record with ",3".
    CInfoScreenDisplayLine::Describe(text);
    *text += "," + std::to_string(m_nDecimalPoint);
  }

 protected:
  // Sets text and decimal point position together, so that a cleared text goes with -1 and not
  // with the position of an earlier number.
  void Show(double value) {
    if (value == kInfoNoValue) {
      m_strValue.clear();
      m_nDecimalPoint = -1;
    } else {
      m_strValue = m_formatter.Format(value, &m_nDecimalPoint);
    }
  }

  CDisplayLineSet* m_pLines;
  CInfoScreenDoubleFormatter m_formatter;
  int32_t m_nDecimalPoint = -1;
};

class CSpeedLine final : public CFormattedNumberLine {
 public:
  explicit CSpeedLine(CDisplayLineSet* lines) : CFormattedNumberLine(eSpeed, lines, 1) {
    m_strLabel = "Speed";
    // The class is final, so this virtual call in the constructor reaches the override below.
    ApplyUnits();
  }
  void ApplyUnits() override {
    // Indexed by the unit setting; each factor converts from metres per second. The last two rows
    // are both feet per minute, with factors that differ in the fourth significant decimal place.
    static const struct {
      const char* m_pszUnits;
      double m_dFactor;
    } kUnits[5] = {{"mph", 2.2369362920522726},
                   {"km/h", 3.5999999999999996},
                   {"m/min", 60},
                   {"ft/min", 196.85039370060002},
                   {"FT/min", 196.8499999998}};
    const int kind = ReadDisplayUnitsKey("Display.Units.Speed", 1);
    // A kind outside the table leaves the unit text and factor as they were, and the table is not
    // read.
    if (kind < 0 || kind > 4) return;
    m_strUnits = kUnits[kind].m_pszUnits;
    m_dFactor = kUnits[kind].m_dFactor;
  }
  void Update() override {
    const CMachinePosition* p = UsablePosition(*m_pLines);
    if (!p || p->VelocityHorizontalSize == kInfoNoValue || p->VelocityVerticalSize == kInfoNoValue) {
      Show(kInfoNoValue);
      return;
    }
    // Combines the horizontal and vertical parts: 0.6 and 0.8 give 1 m/s, or 3.6 km/h.
    double v = std::sqrt(p->VelocityHorizontalSize * p->VelocityHorizontalSize +
                         p->VelocityVerticalSize * p->VelocityVerticalSize);
    // Cut off before the conversion, so the limit is the same speed in every unit: 0.13 m/s shows
    // 0.0 km/h and not 0.5.
    if (v < 0.1388888888888889) v = 0;  // below 0.5 km/h
    Show(v * m_dFactor);
  }

 private:
  double m_dFactor = 3.5999999999999996;
};

// The receiver the satellite and dilution lines read: 0 the first, 1 the second, -1 none.
int ChooseReceiver(const CDisplayLineSet& lines) {
  // With a single receiver the blade focus does not matter.
  if (ReadInfoLineMachine().m_nMastSensorType == eSingleGNSS) return 0;
  const int focus = lines.GetBladeFocus();
  // Focus 0 and 2 read the first receiver and 1 the second. Any other focus gives -1, which
  // callers must test before choosing a field.
  return focus == 0 || focus == 2 ? 0 : focus == 1 ? 1 : -1;
}

class CSatellitesLine final : public CInfoScreenDisplayLine {
 public:
  explicit CSatellitesLine(CDisplayLineSet* lines)
      : CInfoScreenDisplayLine(GetInfoItemName(eSatellites)), m_pLines(lines) {
    m_strLabel = "Satellites";
  }
  void ApplyUnits() override {}
  int GetDecimals() const override { return 0; }
  void Update() override {
    // Cleared first, so each early return below leaves an empty text and not an old count.
    m_strValue.clear();
    const CGPSInfo* info = m_pLines->GetGPSInfo().get();
    const int receiver = ChooseReceiver(*m_pLines);
    if (!info || receiver < 0) return;
    const BYTE count = receiver == 0 ? info->m_bFirstDiagnosticsByte : info->m_bSecondDiagnosticsByte;
    // 255 means no count. 15 is the top of the scale and reads ">14", while 14 is printed as it
    // is.
    if (count == 255) return;
    m_strValue = count == 15 ? std::string(">14") : std::to_string(count);
  }

 private:
  CDisplayLineSet* m_pLines;
};

class CPDOPLine final : public CFormattedNumberLine {
 public:
  explicit CPDOPLine(CDisplayLineSet* lines) : CFormattedNumberLine(ePDOP, lines, 1) { m_strLabel = "PDOP"; }
  void ApplyUnits() override {}
  void Update() override {
    const CGPSInfo* info = m_pLines->GetGPSInfo().get();
    const int receiver = ChooseReceiver(*m_pLines);
    if (!info || receiver < 0) {
      Show(kInfoNoValue);
      return;
    }
    // The cast to 16 unsigned bits lets the comparison with 0xFFFF hold for a signed field as
    // well. The raw value counts tenths: 18 shows as 1.8.
    const uint16_t raw =
        static_cast<uint16_t>(receiver == 0 ? info->m_nFirstDiagnosticsValue : info->m_nSecondDiagnosticsValue);
    Show(raw == 0xFFFF ? kInfoNoValue : raw / 10.0);
  }
};

// --- texts ----------------------------------------------------------------------------------------------------------

class CTextLine final : public CGenericStringLine {
 public:
  CTextLine(CDisplayLineSet* lines, int item)
      : CGenericStringLine(GetInfoItemName(item)), m_pLines(lines), m_nItem(item) {
    static const struct {
      int m_nItem;
      const char* m_pszLabel;
    } kLabels[] = {{eMachinePositionStatus, "Position Status"},
                   {eGPSAccuracyMode, "GPS Acc. Mode"},
                   {eHorizontalAlignmentItem, "Alignment"},
                   {eReferenceSurfaceItem, "Ref. Surface"},
                   {eBucketNameItem, "Bucket Name"},
                   {eDesignName, "Design"},
                   {eControlsLimit, "Controls Limit"},
                   {eOnGroundLine, "On Ground"}};
    for (const auto& row : kLabels)
      if (row.m_nItem == item) m_strLabel = row.m_pszLabel;
    // The bucket name is kept in the line and read again only on event 33, not at each update.
    if (item == eBucketNameItem) ReadBucketName();
  }
  void ApplyUnits() override {
    if (m_nItem != eControlsLimit) return;
    // m_distance is filled only here, and ControlsLimitText takes its factor and decimals from it,
    // so ApplyUnits has to run before the limit is shown.
    ReadDistanceUnits(&m_distance);
    m_strUnits = m_distance.m_strLabel;
  }
  void OnEvent(int code) override {
    if (code == 33 && m_nItem == eBucketNameItem) ReadBucketName();
  }
  void Update() override {
    switch (m_nItem) {
      case eMachinePositionStatus: m_strValue = PositionStatusText(); break;
      case eGPSAccuracyMode: {
        static const char* const kModes[3] = {"Fine", "Medium", "Coarse"};
        const BYTE mode = ReadByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode);
        // The range test guards the table; a mode of 3 or more gives an empty text.
        m_strValue = mode < 3 ? kModes[mode] : "";
        break;
      }
      case eHorizontalAlignmentItem:  // the road alignment's name comes with the road engine
        m_strValue.clear();
        break;
      case eReferenceSurfaceItem: m_strValue = m_pLines->GetReferenceSurfaceName(); break;
      case eBucketNameItem: m_strValue = m_strBucket; break;
      case eDesignName: m_strValue = GetDesignFolderName(false); break;
      case eControlsLimit: m_strValue = ControlsLimitText(); break;
      // Writes m_strValue itself, because without a position it keeps the previous text, which a
      // returned string could not express.
      case eOnGroundLine: OnGroundText(); break;
      default: break;
    }
  }

 private:
  std::string PositionStatusText() const {
    const CMachinePositionStatus* status = m_pLines->GetPositionStatus().get();
    if (!status) return std::string();
    bool healthy = true;
    // Only sensors in use count, and one with a status above 2 is enough. With none in use the
    // text is "High Accuracy"; the accuracy levels are consulted only after a sensor has failed
    // this test.
    for (int i = 0; i < ePosSensorCount; ++i)
      if (status->IsSensorInUse(i) && status->GetSensorStatus(i) > 2) healthy = false;
    if (healthy) return "High Accuracy";
    return status->IsAtLeastLowAccuracy() ? "Low Accuracy" : "No Position";
  }
  std::string ControlsLimitText() const {
    // No limit is shown while no valves are controlled.
    if (ReadByte(ESection::eControls, regid::Controls::ControlledValves) == 0) return std::string();
    const double limit = ReadDouble(ESection::eControls, regid::Controls::MaximumControlsDeviationA_12May2006);
    // The decimals come from the descriptor: held to 0 to 9 so the format stays a plain one.
    const int decimals = std::clamp(m_distance.m_nDecimals, 0, 9);
    char format[16];
    // Builds the format for the second call: the doubled percent sign comes out as one, so 3
    // decimals give "%.3f".
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    char text[64];
    std::snprintf(text, sizeof text, format, limit * m_distance.m_dFactor);
    return text;
  }
  void OnGroundText() {
    // Reads the latest message directly, not the copy held by the line set.
    const auto position = SubscribeMessage::GetLatest<CMachinePosition>::Get(0);
    if (!position) return;
    const double detection = position->BOGDetectionValue;
    // Values other than 0, 3 and 6 all read as a plain "Yes".
    m_strValue = detection == 0 ? "No" : detection == 3 ? "Yes(HW)" : detection == 6 ? "??" : "Yes";
  }
  void ReadBucketName() {
    store::CKeyID<std::string> key;
    // Cleared before the lookup, so an undeclared key gives an empty name and not the last
    // bucket's.
    m_strBucket.clear();
    if (key.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.ExcavatorBucketName"))
      m_strBucket = key.GetValue(store::LATEST_REVISION);
  }

  CDisplayLineSet* m_pLines;
  int m_nItem;
  std::string m_strBucket;
  CDistanceUnitsDescriptor m_distance;
};

// --- compaction and card time ------------------------------------------------------------------------------------

class CCompactionStatusLine final : public CGenericStringLine {
 public:
  CCompactionStatusLine(CDisplayLineSet* lines, int item)
      : CGenericStringLine(GetInfoItemName(item)), m_pLines(lines), m_nItem(item) {
    static const char* const kLabels[9] = {"Pass Count", "KZQ",       "RMV",  "Frequency", "Amplitude",
                                           "Moisture",   "Vibration", "Mode", "Gear"};
    // Relies on the nine items being numbered without gaps in the order of the labels:
    // eCompactionGear is 45, and 45 - 37 gives the last index, 8. Another item would read outside
    // the table.
    m_strLabel = kLabels[item - eLastPassCount];
    if (item == eCompactionFrequency) m_strUnits = "Hz";
    if (item == eCompactionAmplitude) m_strUnits = "mm";
    if (item == eCompactionMoisture) m_strUnits = "%";
  }
  void Update() override {
    m_strValue.clear();
    const CCompactionData* data = m_pLines->GetCompactionData().get();
    // The compactor record as this build lays it out: raw frequency, amplitude, moisture and
    // surface temperature, then the compaction state word and the compactor flags.
    const auto* compactor = dynamic_cast<const CCompactorMachinePosition*>(m_pLines->GetLatestPosition().get());
    const DWORD state = compactor ? static_cast<DWORD>(compactor->m_anCompactionState[0]) : 0;
    const DWORD flags = compactor ? static_cast<DWORD>(compactor->m_anCompactionState[1]) : 0;
    auto raw = [compactor](int index) -> int {
      if (!compactor) return -1;
      // The unsigned cast keeps readings above 32767 positive, so -1 can stand for absence without
      // meeting a real value. 0xFFFF and 0xFFFE both count as absent.
      const uint16_t value = static_cast<uint16_t>(compactor->m_anCompaction[index]);
      return value == 0xFFFF || value == 0xFFFE ? -1 : value;
    };
    const int setting = IntelligentCompactionSetting();
    char text[64] = "";
    switch (m_nItem) {
      case eCompactionKZQ:
        // With setting 2 the reading also needs its flag bit: 1 here, 4 for frequency and 8 for
        // amplitude. Other settings ignore the flags. The value counts tenths, so 123 shows as
        // 12.3.
        if (data && data->m_wFirstValue != CCompactionData::kNotAvailable && !(setting == 2 && !(flags & 1)))
          std::snprintf(text, sizeof text, "%.1f", data->m_wFirstValue / 10.0);
        break;
      case eCompactionRMV:
        if (data && data->m_wSecondValue != CCompactionData::kNotAvailable)
          std::snprintf(text, sizeof text, "%.1f", data->m_wSecondValue / 10.0);
        break;
      case eCompactionFrequency:
        if (raw(0) >= 0 && !(setting == 2 && !(flags & 4))) std::snprintf(text, sizeof text, "%.1f Hz", raw(0) / 10.0);
        break;
      case eCompactionAmplitude:
        // Amplitude counts hundredths: 185 shows as 1.85 mm.
        if (raw(1) >= 0 && !(setting == 2 && !(flags & 8))) std::snprintf(text, sizeof text, "%.2f mm", raw(1) / 100.0);
        break;
      case eCompactionMoisture:
        if (raw(2) >= 0) std::snprintf(text, sizeof text, "%.2f%%", raw(2) / 100.0);
        break;
      case eCompactionVibe:
        // The source depends on the setting: 2 looks at flag bit 4, 1 looks at state bit 16, and
        // any other setting reads "OFF".
        std::snprintf(text, sizeof text, "%s",
                      (setting == 2 && (flags & 4)) || (setting == 1 && (state & 16)) ? "ON" : "OFF");
        break;
      case eCompactionMode:
        std::snprintf(text, sizeof text, "%s", state & 1 ? "Auto" : state & 2 ? "Manual" : "Off");
        break;
      case eCompactionGear:
        // Bit 8 is tested first, so neutral wins when the forward bit is set as well.
        std::snprintf(text, sizeof text, "%s", state & 8 ? "Neutral" : state & 4 ? "Forward" : "Reverse");
        break;
      default:  // the pass count comes with the coverage grid
        break;
    }
    m_strValue = text;
    // A case that printed nothing leaves the buffer empty and ends here, so each absent reading
    // shows the same text.
    if (m_strValue.empty()) m_strValue = "N/A";
  }

 private:
  static int IntelligentCompactionSetting() {
    const SInfoLineMachine machine = ReadInfoLineMachine();
    // Outside the compactor family the stored byte is not consulted, so neither the flag
    // conditions nor the vibration sources apply.
    if (!IsCompactorFamilyType(machine.m_nMachineType)) return 0;
    return ReadByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting);
  }

  CDisplayLineSet* m_pLines;
  int m_nItem;
};

class CRemainingRecordingTimeLine final : public CGenericStringLine {
 public:
  CRemainingRecordingTimeLine() : CGenericStringLine(GetInfoItemName(eProductionReportingRemainingTime)) {
    m_strLabel = "Card Time (Hours)";
  }
  void Update() override {
    ULONGLONG available = 0, total = 0;
    // A failed query shows the same "Full" as a card without room.
    m_strValue = GetStorageSpace(&available, &total) ? FormatRemainingRecordingTime(available) : std::string("Full");
  }
};

}  // namespace

std::string FormatRemainingRecordingTime(unsigned long long freeBytes) {
  constexpr unsigned long long kReserve = 409600;
  // Also protects the unsigned subtraction below, which would wrap to a huge number for less space
  // than the reserve.
  if (freeBytes <= kReserve) return "Full";
  // The integer division drops a started minute before the change to hours: 4999 bytes above the
  // reserve still count as 0 minutes.
  const double hours = static_cast<double>((freeBytes - kReserve) / 5000) / 60;
  if (hours < 0.5) return "< 0.5";
  // From half an hour up to one hour the text is a plain "1", so 45 minutes read as "1" and 60
  // minutes as "1.0".
  if (hours < 1) return "1";
  // Also keeps the conversion to int below within range.
  if (hours > 99999) return "> 99999";
  const int whole = static_cast<int>(hours);
  char text[32];
  // Cuts down to the half hour: 3 h 29 min is 3.48 and prints 3.0, and 3 h 45 min prints 3.5.
  std::snprintf(text, sizeof text, "%d.%d", whole, hours - whole >= 0.5 ? 5 : 0);
  return text;
}

std::shared_ptr<CInfoScreenDisplayLine> CreateTextInfoLine(CDisplayLineSet* lines, int item, bool crossSection) {
  // Read once and stored in the slope lines, which do not refresh it, so a change of machine kind
  // needs new lines.
  const bool excavator = ReadInfoLineMachine().IsExcavatorKind();
  switch (item) {
    case eOrientation:
    case eHeading:
    case eBladeRotation: return std::make_shared<CGenericAngleLine>(lines, item);
    case eMachinePitch:
    case eMoldBoardRoll:
    case eDesignMainfall: return std::make_shared<CGradeLine>(lines, item, !crossSection, excavator);
    case eSlopeInfo:
    case eDesignCrossSlope: return std::make_shared<CCrossfallLine>(lines, item, !crossSection, excavator);
    // Roll gets the opposite inversion from the two slopes above, as in CSlopeLine::OnEvent.
    case eMachineRoll: return std::make_shared<CCrossfallLine>(lines, item, crossSection, excavator);
    case eTargetXSlopeLeft:
    case eTargetXSlopeRight: return std::make_shared<CGradeLine>(lines, item, false, excavator);
    case eSpeed: return std::make_shared<CSpeedLine>(lines);
    case eSatellites: return std::make_shared<CSatellitesLine>(lines);
    case ePDOP: return std::make_shared<CPDOPLine>(lines);
    case eMachinePositionStatus:
    case eGPSAccuracyMode:
    case eHorizontalAlignmentItem:
    case eReferenceSurfaceItem:
    case eBucketNameItem:
    case eDesignName:
    case eControlsLimit:
    case eOnGroundLine: return std::make_shared<CTextLine>(lines, item);
    case eLastPassCount:
    case eCompactionKZQ:
    case eCompactionRMV:
    case eCompactionFrequency:
    case eCompactionAmplitude:
    case eCompactionMoisture:
    case eCompactionVibe:
    case eCompactionMode:
    case eCompactionGear: return std::make_shared<CCompactionStatusLine>(lines, item);
    case eProductionReportingRemainingTime: return std::make_shared<CRemainingRecordingTimeLine>();
    case eCabRotation: return std::make_shared<CCabRotationAngleDisplayLine>(lines);
    // Null tells the caller that the item is not one of these text lines, so the result must be
    // tested before use.
    default: return nullptr;
  }
}
