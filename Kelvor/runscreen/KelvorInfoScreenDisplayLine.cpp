/*
 * Builds the numeric lines of the run screen's information panel and refreshes their value, label,
 * arrow and colour from the records that a shared CDisplayLineSet holds. CreateInfoLine picks a
 * class by item number, leaves the remaining items to CreateTextInfoLine, and applies the units
 * before it returns the line. From then on Update reads the current records and ends in SetValue
 * or in a ready-made string, with kInfoNoValue standing for a missing value. In the plain distance
 * and cut/fill lines, a change of accuracy seen in Update runs ApplyUnits again, because accuracy
 * helps to decide the resolution. The lines keep a plain pointer to the set, so the set has to
 * outlive them.
 */
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/InfoScreenTextLines.h"
#include "NavigationEngineLib/avoidance/NearestAvoidZoneDistance.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/format/StationFormatter.h"
#include "SharedLib/numeric/SharedFunctions.h"
#include "SharedLib/position/CompactorPosition.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/LiftSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace {

bool IsOneOf(int item, std::initializer_list<int> items) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The machine position when its own status reports high horizontal accuracy.
const CMachinePosition* UsablePosition(const CDisplayLineSet& lines) {
  // The result is a plain pointer that owns nothing, so use it within the current update and do
  // not store it.
  const CMachinePosition* position = lines.GetLatestPosition().get();
  if (!position || !position->GetStatus()) return nullptr;
  // This is the status carried by the position itself. IsVerticalAbove4 and ComputeHighAccuracy
  // ask the line set's separate position status instead, so the two kinds of check can disagree.
  return position->GetStatus()->GetHorizontalAccuracy() == CMachinePositionStatus::kHorizontalHigh ? position : nullptr;
}

// A vertical offset or lift is applied to the surface guidance follows.
bool IsVerticalOffsetInUse(const CVerticalGuidanceSettings& settings) {
  return settings.GetVerticalOffsetAppliedTo() != eSurfaceDesign;
}

// The comparison is strict, so a vertical accuracy of exactly 4 fails, as does a missing status.
bool IsVerticalAbove4(const CDisplayLineSet& lines) {
  return lines.GetPositionStatus() && lines.GetPositionStatus()->GetVerticalAccuracy() > 4;
}

// What every distance line shares: the units, the item's resolution and the high-accuracy flag.
class CDistanceLineBase {
 public:
  // The machine description stays at its defaults until Apply runs, so a line needs its ApplyUnits
  // before the first Update.
  CDistanceLineBase(CDisplayLineSet* lines, int item) : m_pLines(lines), m_nItem(item) {}

  // The flag as the status and the guidance settings give it now.
  bool ComputeHighAccuracy() const {
    // Without a status or settings the answer is false, which leads to the coarser resolution
    // rather than to decimals the position cannot support.
    const CMachinePositionStatus* status = m_pLines->GetPositionStatus().get();
    const CVerticalGuidanceSettings* settings = m_pLines->GetSettings();
    // The decimals follow the position accuracy under the 3D methods, which guide by the position.
    if (!status || !settings || !settings->Is3DGuidanceMethod()) return false;
    // The machine flag comes from the last Apply, while the laser setting is read on each call.
    // Testing the flag first spares machines without laser augmentation that read.
    if (m_machine.m_bLaserAugmented && ReadBool(ESection::eLasers, regid::Lasers::UsedForGuidance))
      return status->IsHighAccuracyLaserAugmented();
    return status->IsHighAccuracyHorizontalAndVertical();
  }
  // Rereads the machine and the units, hands the unit factor and label to the owning line, and
  // sets the resolution from the item, the units and the stored accuracy flag. Update
  // m_bHighAccuracy before calling this, or the formatter keeps the resolution of the old
  // accuracy.
  void Apply(CInfoScreenDoubleFormatter* formatter, double* factor, std::string* units) {
    m_machine = ReadInfoLineMachine();
    CDistanceUnitsDescriptor descriptor;
    ReadDistanceUnits(&descriptor);
    *factor = descriptor.m_dFactor;
    *units = descriptor.m_strLabel;
    formatter->SetResolution(GetDistanceResolution(m_nItem, descriptor.m_nKind, m_bHighAccuracy, m_pLines->Is3DMethod(),
                                                   m_machine.m_bPrecision, m_machine.m_nMastSensorType));
  }
  // As Apply, with the value rounded to steps of 0.01 m or 0.05 ft.
  void ApplyInSteps(CInfoScreenDoubleFormatter* formatter, double* factor, std::string* units) {
    // Apply has to come first: it sets a resolution of its own, which the fixed step below then
    // replaces.
    Apply(formatter, factor, units);
    CDistanceUnitsDescriptor descriptor;
    ReadDistanceUnits(&descriptor);
    formatter->SetResolution(descriptor.m_nKind == eMetres ? 0.01 : 0.05);
  }

  // Not owned and not checked for null here; CreateInfoLine turns a null set away before a line is
  // built.
  CDisplayLineSet* m_pLines;
  int m_nItem;
  // Starts false, so the first update with high accuracy counts as a change and applies the units
  // again.
  bool m_bHighAccuracy = false;
  // A snapshot taken by Apply. A changed machine configuration reaches the resolution only when
  // the units are applied again.
  SInfoLineMachine m_machine;
};

// --- plain distances -----------------------------------------------------------------------------------

class CGenericDistanceLine : public CDoubleValueLine {
 public:
  CGenericDistanceLine(CDisplayLineSet* lines, int item)
      : CDoubleValueLine(GetInfoItemName(item)), m_base(lines, item) {
    m_strLabel = DefaultLabel(item);
  }
  void ApplyUnits() override { m_base.Apply(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  // The accuracy check runs before the value is set, so that the value is formatted with the
  // resolution that belongs to it.
  void Update() override {
    UpdateHighAccuracy();
    SetValue(ComputeValue());
  }

 protected:
  void UpdateHighAccuracy() {
    const bool high = m_base.ComputeHighAccuracy();
    // Stopping when nothing changed keeps the settings reads in ApplyUnits out of ordinary
    // updates.
    if (high == m_base.m_bHighAccuracy) return;
    // Store the flag before ApplyUnits, which reads it through Apply. ApplyUnits is virtual, so a
    // derived line also refreshes its own unit state here.
    m_base.m_bHighAccuracy = high;
    ApplyUnits();  // the decimals follow at once, before this paint draws
  }
  // Returns the value before the unit factor is applied, or kInfoNoValue. Derived lines override
  // this and keep the shared Update, so an override must not convert units itself.
  virtual double ComputeValue() {
    const CDisplayLineSet& lines = *m_base.m_pLines;
    // Only the northing, the easting and the centre line offset depend on this accuracy check; the
    // other items have conditions of their own.
    const CMachinePosition* usable = UsablePosition(lines);
    const CVerticalGuidanceSettings* settings = lines.GetSettings();
    switch (m_base.m_nItem) {
      // In these coordinates y is the northing and x the easting. The point is the one the blade
      // focus selects, so the value jumps when the operator's focus moves to another tip.
      case eNorthing: return usable ? usable->GetFocusPoint(usable->m_nBladeFocus).y : kInfoNoValue;
      case eEasting: return usable ? usable->GetFocusPoint(usable->m_nBladeFocus).x : kInfoNoValue;
      case eDesignElevation: {
        const CVerticalGuidanceParameters* g = lines.GetVerticalGuidance().get();
        // The blade focus is taken from the position stored in the guidance record, not from the
        // latest one, so that the index and the elevations belong to the same computation.
        if (!g || g->m_nDesignMode != 1 || !g->m_pPosition) return kInfoNoValue;
        // The blade focus is 0 the left tip, 1 the right tip, 2 the centre; the record keeps the
        // elevations of the centre, the left and the right point.
        switch (g->m_pPosition->m_nBladeFocus) {
          case 0: return g->m_adDesignElevation[1];
          case 1: return g->m_adDesignElevation[2];
          case 2: return g->m_adDesignElevation[0];
          default: return kInfoNoValue;
        }
      }
      case eVerticalOffsetItem:
        return settings && IsVerticalOffsetInUse(*settings) && settings->Is3DGuidanceMethod()
                   ? settings->Get3DVerticalOffset()
                   : kInfoNoValue;
      case eWorkingSurfaceLiftItem: {
        // Reset the label before the checks, so that an early return does not leave the name of a
        // lift kind that no longer applies.
        m_strLabel = "Surface Lift";
        if (!settings || !IsVerticalOffsetInUse(*settings) || !settings->Is3DGuidanceMethod()) return kInfoNoValue;
        switch (settings->GetVerticalOffsetAppliedTo()) {
          case eSurfacePerpendicularOffset: m_strLabel = "Perp. Lift"; return settings->GetPerpendicularLift();
          case eSurfaceVerticalOffset: m_strLabel = "Vertical Lift"; return settings->GetVerticalLift();
          case eSurfaceLayeredLift: m_strLabel = "Layered Lift"; return settings->GetLayeredLiftValue();
          default: return kInfoNoValue;
        }
      }
      case eEStickExtension: {
        const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(lines.GetLatestPosition().get());
        // The cast also yields null when there is no position or the machine is not an excavator.
        // Bits 17 to 19 of the first state word must all be clear; one set bit is enough to blank
        // the value.
        if (!excavator || (excavator->m_anExcavatorState[0] & 0xE0000) != 0) return kInfoNoValue;
        return excavator->EStick;
      }
      case eCentreLineOffset: {
        const CStationingAndOffset* record = lines.GetStationingAndOffset().get();
        // The record alone is not enough: the offset also disappears while the horizontal accuracy
        // is not high.
        return usable && record ? record->m_dOffset : kInfoNoValue;
      }
      case eSonicDistanceLeft: return lines.GetSonicDistanceLeft();
      case eSonicDistanceRight: return lines.GetSonicDistanceRight();
      default: return kInfoNoValue;
    }
  }
  // Static, because the constructor calls it. It also names the items of the derived classes, and
  // an unknown item gets an empty label.
  static std::string DefaultLabel(int item) {
    switch (item) {
      case eNorthing: return "Northing";
      case eEasting: return "Easting";
      case eCentreLineOffset: return "MA Offset";
      case eDesignElevation: return "Design Elev.";
      case eVerticalOffsetItem: return "V. Offset";
      case eSonicDistanceLeft: return "Sonic Dist. Left";
      case eSonicDistanceRight: return "Sonic Dist. Right";
      case eWorkingSurfaceLiftItem: return "Surface Lift";
      case eEStickExtension: return "E-Stick Ext.";
      case eElevation: return "Elevation";
      case eGPSAccuracyHorz: return "H. GPS Err.";
      case eGPSAccuracyVert: return "V. GPS Err.";
      case eTrackEasting: return "Easting - Track";
      case eTrackNorthing: return "Northing - Track";
      case eTrackElevation: return "Elevation - Track";
      case eOvercutProtection: return "Cut Adjust";
      case eStation: return "Station";
      default: return std::string();
    }
  }

  CDistanceLineBase m_base;
};

// Shows the height of the focus point and names its source on laser-augmented machines. The laser
// setting is cached in m_bLaserForGuidance, which is refreshed when units are applied and on
// events 18 and 28, so a change of setting announced in another way would not reach the label.
class CElevationLine final : public CGenericDistanceLine {
 public:
  CElevationLine(CDisplayLineSet* lines) : CGenericDistanceLine(lines, eElevation) {}
  void OnEvent(int code) override {
    if (code == 18 || code == 28) ReadLaserForGuidance();
  }
  void ApplyUnits() override {
    CGenericDistanceLine::ApplyUnits();
    ReadLaserForGuidance();
  }

 private:
  void ReadLaserForGuidance() {
    // The laser counts only under a 3D method, and the method is sampled here together with the
    // setting, not at each update.
    m_bLaserForGuidance = ReadBool(ESection::eLasers, regid::Lasers::UsedForGuidance) && m_base.m_pLines->Is3DMethod();
  }
  double ComputeValue() override {
    const CDisplayLineSet& lines = *m_base.m_pLines;
    m_strLabel = "Elevation";
    // The label is chosen before the value is checked, so it names the source even while no
    // elevation can be shown. Both the cached setting and a laser-augmented vertical status are
    // needed for "Elev (Laser)"; otherwise it says GPS.
    if (m_base.m_machine.m_bLaserAugmented) {
      const auto& status = lines.GetPositionStatus();
      const bool laser = m_bLaserForGuidance && status &&
                         status->GetVerticalAccuracy() == CMachinePositionStatus::kVerticalHighLaserAugmented;
      m_strLabel = laser ? "Elev (Laser)" : "Elev (GPS)";
    }
    const CMachinePosition* usable = UsablePosition(lines);
    // Height needs both checks: high horizontal accuracy from the position and vertical accuracy
    // above 4 from the line set's status.
    return usable && IsVerticalAbove4(lines) ? usable->GetFocusPoint(usable->m_nBladeFocus).z : kInfoNoValue;
  }
  bool m_bLaserForGuidance = false;
};

// The receiver's accuracy estimates; its record carries the colour of the value (black).
class CGPSAccuracyLine final : public CGenericDistanceLine {
 public:
  using CGenericDistanceLine::CGenericDistanceLine;
  void Describe(std::string* text) const override {
    CGenericDistanceLine::Describe(text);
    *text += ",000000";
  }
  void Parse(std::string* text) override {
    CInfoScreenDisplayLine::Parse(text);
    // Removes one colour field, from its comma up to the next comma or line end, and discards it.
    // The search starts at 1 to pass over the leading comma: from ",000000" followed by a newline,
    // seven characters go and the newline stays for the next reader. With no later separator the
    // rest of the text goes.
    if (!text->empty() && (*text)[0] == ',') {
      const size_t end = text->find_first_of(",\n", 1);
      text->erase(0, end == std::string::npos ? text->size() : end);
    }
  }

 private:
  double ComputeValue() override {
    const CDisplayLineSet& lines = *m_base.m_pLines;
    const CMachinePosition* position = lines.GetLatestPosition().get();
    const CMachinePositionStatus* status = lines.GetPositionStatus().get();
    // This skips UsablePosition on purpose of the value shown: an error estimate matters while
    // accuracy is low, so the line needs only receiver details and a status that reports a
    // position.
    if (!position || !position->m_bGNSSDetailsPresent || !status || status->IsNoPosition()) return kInfoNoValue;
    return m_base.m_nItem == eGPSAccuracyHorz ? position->m_dHorizontalQuality : position->m_dVerticalQuality;
  }
};

// Shows one coordinate of the terrain position instead of the blade's focus point. All three items
// need vertical accuracy above 4, even the easting and northing.
class CTrackDisplayLine final : public CGenericDistanceLine {
 public:
  using CGenericDistanceLine::CGenericDistanceLine;

 private:
  double ComputeValue() override {
    const CDisplayLineSet& lines = *m_base.m_pLines;
    const CMachinePosition* usable = UsablePosition(lines);
    if (!usable || !IsVerticalAbove4(lines)) return kInfoNoValue;
    const C3DCoord& point = usable->TerrainPosition;
    return m_base.m_nItem == eTrackEasting ? point.x : m_base.m_nItem == eTrackNorthing ? point.y : point.z;
  }
};

// Shows the larger of the left and right overcut values, and writes "N/A" where the base update
// leaves the text empty.
class COvercutProtectionLine final : public CGenericDistanceLine {
 public:
  COvercutProtectionLine(CDisplayLineSet* lines) : CGenericDistanceLine(lines, eOvercutProtection) {}
  void Update() override {
    CGenericDistanceLine::Update();
    // Must follow the base Update, which rewrites the text and would otherwise replace this one.
    if (m_strValue.empty()) m_strValue = "N/A";
  }

 private:
  double ComputeValue() override {
    const CVerticalGuidanceParameters* g = m_base.m_pLines->GetVerticalGuidance().get();
    if (!g) return kInfoNoValue;
    // If the left is missing the right is returned as it is, so two missing sides still give
    // kInfoNoValue. With 0.02 on the left and 0.05 on the right the result is 0.05.
    if (g->m_dLeftOvercut == kInfoNoValue) return g->m_dRightOvercut;
    if (g->m_dRightOvercut == kInfoNoValue) return g->m_dLeftOvercut;
    return std::max(g->m_dLeftOvercut, g->m_dRightOvercut);
  }
};

// The station of the stationing record in the operator's station format.
class CStationingLine final : public CGenericDistanceLine {
 public:
  CStationingLine(CDisplayLineSet* lines) : CGenericDistanceLine(lines, eStation) {}
  void ApplyUnits() override {
    m_station.m_eFormatType = static_cast<EStationFormatType>(ReadDisplayUnitsKey("Display.Units.Station", 0));
    CDistanceUnitsDescriptor descriptor;
    ReadDistanceUnits(&descriptor);
    // The station format rounds by itself, so its step is set here; the resolution chosen by the
    // base call goes to m_formatter, which does not format stations.
    m_station.SetRoundingResolution(descriptor.m_nKind == eMetres ? 0.01 : 0.05);
    // Still needed for the unit factor, which Update multiplies into the station, and for the unit
    // label.
    CGenericDistanceLine::ApplyUnits();
  }
  void Update() override {
    UpdateHighAccuracy();
    const CStationingAndOffset* record = m_base.m_pLines->GetStationingAndOffset().get();
    if (!record || record->m_dStation == kInfoNoValue) {
      SetValue(kInfoNoValue);
      return;
    }
    // The text is written directly, without SetValue, so the unit factor has to be applied here.
    // Format also reports where the decimal point lies, which the line keeps beside the text.
    m_strValue = m_station.Format(record->m_dStation * m_dUnitFactor, &m_nDecimalPoint);
  }

 private:
  Formatters::Station m_station{eStationHundredsPlus};
};

// --- cut/fill -------------------------------------------------------------------------------------------

class CCutFillLine final : public CLineWithIndicator {
 public:
  CCutFillLine(CDisplayLineSet* lines, int item) : CLineWithIndicator(GetInfoItemName(item)), m_base(lines, item) {
    m_bColoured = true;
    // Load the labels before the next line copies the neutral one; until then it is empty.
    LoadLabels();
    m_strLabel = m_strNeutral;
    m_dTolerance = GetVerticalOnGradeThreshold();
  }
  void ApplyUnits() override { m_base.Apply(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void OnEvent(int code) override {
    // Any event rereads the on-grade threshold, while the labels are rebuilt only on event 18.
    m_dTolerance = GetVerticalOnGradeThreshold();
    if (code == 18) LoadLabels();
  }
  // Turns the signed guidance value into an arrow, a label and a magnitude. Positive means fill
  // with an up arrow, negative means cut with a down arrow, and the sign itself is not shown:
  // -0.12 becomes "Cut" with 0.12.
  void Update() override {
    const bool high = m_base.ComputeHighAccuracy();
    if (high != m_base.m_bHighAccuracy) {
      m_base.m_bHighAccuracy = high;
      ApplyUnits();
    }
    // Cleared first, so that the branches without an arrow cannot show the one from the last
    // update.
    m_strIndicator.clear();
    const CDisplayLineSet& lines = *m_base.m_pLines;
    const CVerticalGuidanceParameters* g = lines.GetVerticalGuidance().get();
    if (!g) {
      SetValue(kInfoNoValue);
      m_strLabel = m_strNeutral;
      m_nIndicatorColour = eBlack;
      return;
    }
    const CVerticalGuidanceSettings* settings = lines.GetSettings();
    double v = kInfoNoValue;
    // A side item shows its value only if the settings report a sensor on that side. The combined
    // item below does not ask for sensors and falls back on whichever side has a value.
    if (m_base.m_nItem == eCutFillLeft) {
      if (settings && settings->HasLeftSensor()) v = g->m_dLeftCutFill;
    } else if (m_base.m_nItem == eCutFillRight) {
      if (settings && settings->HasRightSensor()) v = g->m_dRightCutFill;
    } else if (g->m_dLeftCutFill == kInfoNoValue) {
      v = g->m_dRightCutFill;
    } else if (g->m_dRightCutFill == kInfoNoValue) {
      v = g->m_dLeftCutFill;
    } else {
      // The larger signed value wins, not the larger magnitude: -0.10 on the left and -0.04 on the
      // right give -0.04, the shallower cut.
      v = std::max(g->m_dLeftCutFill, g->m_dRightCutFill);
    }
    if (v == kInfoNoValue) {
      m_strLabel = m_strNeutral;
      SetValue(kInfoNoValue);
      return;
    }
    // The colour compares the unconverted value with the tolerance, while the arrow and label
    // below use display units and the formatter's zero threshold. The two can differ: with a
    // tolerance of 0.03 and a smaller zero threshold, 0.02 is green but still reads "Fill" with an
    // up arrow.
    m_nIndicatorColour = v >= m_dTolerance ? eBlue : v <= -m_dTolerance ? eRed : eGreen;
    const double d = v * m_dUnitFactor;
    const double zero = m_formatter.GetZeroThreshold();
    if (d >= zero) {
      m_strIndicator = kIndicatorUp;
      m_strLabel = m_strPositive;
      SetValue(v);
    } else if (d <= -zero) {
      m_strIndicator = kIndicatorDown;
      m_strLabel = m_strNegative;
      // Negated because the label and arrow already carry the sense.
      SetValue(-v);
    } else {
      m_strLabel = m_strNeutral;
      SetValue(std::fabs(v));
    }
  }

 private:
  void LoadLabels() {
    const char* suffix = "";
    switch (m_base.m_nItem) {
      case eCutFillLeft: suffix = " Left"; break;
      case eCutFillRight: suffix = " Right"; break;
      // The machine is read afresh because the constructor calls this before Apply has filled
      // m_base.m_machine.
      default: suffix = ReadInfoLineMachine().m_bMastAtLocation4 ? "" : " Center"; break;
    }
    m_strNeutral = std::string("Cut/Fill") + suffix;
    m_strPositive = std::string("Fill") + suffix;
    m_strNegative = std::string("Cut") + suffix;
  }

  CDistanceLineBase m_base;
  std::string m_strNegative, m_strPositive, m_strNeutral;
  double m_dTolerance = 0;
};

// --- offline and corrections ---------------------------------------------------------------------------------

class COfflineLine final : public CLineWithIndicator {
 public:
  COfflineLine(CDisplayLineSet* lines, int item, bool inverted)
      : CLineWithIndicator(GetInfoItemName(item)), m_base(lines, item), m_bInverted(inverted) {
    static const char* const kLabels[4] = {"Offline L", "Offline R", "Offline DL", "Offline DR"};
    // The index relies on the four correction items having consecutive numbers in the order of the
    // labels. The clamp only keeps the index inside the array; it would not correct a changed
    // order.
    m_strLabel = item == eDistanceOffline ? "Offline" : kLabels[std::clamp(item - eLeftCorrection, 0, 3)];
  }
  void ApplyUnits() override { m_base.Apply(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void OnEvent(int code) override {
    // Only the offline distance follows the viewing direction. The correction lines are created
    // with false and stay that way.
    if (code == 16 && m_base.m_nItem == eDistanceOffline) m_bInverted = !GetCrossSectionDirection();
  }
  void Update() override {
    const CHorizontalGuidanceParameters* h = m_base.m_pLines->GetHorizontalGuidance().get();
    const double zero = m_formatter.GetZeroThreshold();
    if (m_base.m_nItem == eDistanceOffline) {
      // The record's own valid flag: a sideshift status other than 64000 (rotated too far, beyond
      // the sideshift limit, turned round) still has its offline distance.
      if (!h || !h->m_bValid || h->m_dHorizontalOffset == kInfoNoValue) {
        SetValue(kInfoNoValue);
        m_strIndicator.clear();
        return;
      }
      const double distance = std::fabs(h->m_dHorizontalOffset);
      int side = h->m_nOfflineSide;
      // Sides 2 and 3 are left and right, and 5 - side swaps them: 2 becomes 3 and 3 becomes 2. Up
      // and down, 0 and 1, do not depend on the viewing direction.
      if (m_bInverted && (side == 2 || side == 3)) side = 5 - side;
      static const char* const kSides[4] = {kIndicatorUp, kIndicatorDown, kIndicatorLeft, kIndicatorRight};
      if (side >= 0 && side <= 3) m_strIndicator = kSides[side];
      // This comes after the arrow is chosen, so a distance below the zero threshold shows no
      // side. The test uses display units, as the threshold does.
      if (distance * m_dUnitFactor < zero) m_strIndicator.clear();
      SetValue(distance);
      return;
    }
    double value = kInfoNoValue;
    if (h) {
      switch (m_base.m_nItem) {
        case eLeftCorrection: value = h->m_dLeftCorrection; break;
        case eRightCorrection: value = h->m_dRightCorrection; break;
        case eLeftMostCorrection:  // with lift style from road, the dynamic lift offsets (not published yet)
          value = m_base.m_pLines->IsLiftStyleFromRoad() ? kInfoNoValue : h->m_dLeftMostCorrection;
          break;
        default: value = m_base.m_pLines->IsLiftStyleFromRoad() ? kInfoNoValue : h->m_dRightMostCorrection; break;
      }
    }
    m_strIndicator.clear();
    if (value == kInfoNoValue) {
      SetValue(kInfoNoValue);
      return;
    }
    const double d = value * m_dUnitFactor;
    // Here the sign gives the direction, unlike the offline distance with its separate side field:
    // -0.12 shows a left arrow and 0.12.
    if (std::fabs(d) >= zero) m_strIndicator = d < 0 ? kIndicatorLeft : kIndicatorRight;
    SetValue(std::fabs(value));
  }

 private:
  CDistanceLineBase m_base;
  bool m_bInverted;
};

// --- avoidance zones, reach and temperature ---------------------------------------------------------

// The distance to the nearest avoidance zone, with an arrow to the side it lies on.
class CAvoidDistanceLine final : public CLineWithIndicator {
 public:
  CAvoidDistanceLine(CDisplayLineSet* lines, bool inverted)
      : CLineWithIndicator(GetInfoItemName(eAvoidZoneDistance)),
        m_base(lines, eAvoidZoneDistance),
        m_bInverted(inverted) {
    m_strLabel = "Avoid. Dist.";
  }
  void ApplyUnits() override { m_base.Apply(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void OnEvent(int code) override {
    if (code == 16) m_bInverted = !GetCrossSectionDirection();
  }
  void Update() override {
    m_strIndicator.clear();
    const CNearestAvoidZoneDistance* zone = m_base.m_pLines->GetNearestAvoidZone().get();
    if (!zone || zone->m_dDistance == kInfoNoValue) {
      SetValue(kInfoNoValue);
      return;
    }
    // Inside a zone (state 3 or 4) the side means nothing; the distance still shows.
    if (zone->m_dDistance * m_dUnitFactor > m_formatter.GetZeroThreshold() && zone->m_nState != 3 &&
        zone->m_nState != 4 && zone->m_dDirection != kInfoNoValue) {
      // A direction below pi lies to the right, and comparing with m_bInverted flips the result
      // when the view is reversed. A direction of 1.0 gives right normally and left when inverted;
      // 4.0 gives the opposite.
      const bool right = (zone->m_dDirection < kPi) != m_bInverted;
      m_strIndicator = right ? kIndicatorRight : kIndicatorLeft;
    }
    SetValue(zone->m_dDistance);
  }

 private:
  static constexpr double kPi = 3.14159265358979323846;
  CDistanceLineBase m_base;
  bool m_bInverted;
};

// How far the bucket must reach to meet the design: an arrow for the sense, the magnitude, and a
// fixed text from 99.99 display units on, which the value field cannot hold.
class CReachToSurfaceLine final : public CLineWithIndicator {
 public:
  explicit CReachToSurfaceLine(CDisplayLineSet* lines)
      : CLineWithIndicator(GetInfoItemName(eReachToSurface)), m_base(lines, eReachToSurface) {
    m_strLabel = "Reach to Surf.";
  }
  void ApplyUnits() override { m_base.ApplyInSteps(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void Update() override {
    m_strIndicator.clear();
    const CReachGuidanceParameters* reach = m_base.m_pLines->GetReachGuidance().get();
    if (!reach || reach->m_dReach == kInfoNoValue) {
      SetValue(kInfoNoValue);
      return;
    }
    const double magnitude = std::fabs(reach->m_dReach);
    // The fixed floor of 1e-9 keeps a zero reach without an arrow even if the formatter's
    // threshold is zero.
    if (magnitude * m_dUnitFactor >= m_formatter.GetZeroThreshold() && magnitude >= 1e-9)
      m_strIndicator = reach->m_dReach > 0 ? kIndicatorRight : kIndicatorLeft;
    // The limit applies after conversion, so it depends on the chosen units: 31 m is shown as a
    // number in metres, but in feet it is about 101.7 and gets the fixed text. The arrow set above
    // stays.
    if (magnitude * m_dUnitFactor >= 99.99) {
      m_strValue = "> 99.99";
      // The index of the point in "> 99.99", counted from 0. It must change with the text, since
      // SetValue is not called on this path.
      m_nDecimalPoint = 4;
      return;
    }
    SetValue(magnitude);
  }

 private:
  CDistanceLineBase m_base;
};

// The compactor's surface temperature, kept in its position in tenths of a degree Celsius.
class CTemperatureLine final : public CDoubleValueLine {
 public:
  explicit CTemperatureLine(CDisplayLineSet* lines)
      : CDoubleValueLine(GetInfoItemName(eSurfaceTemperature)), m_pLines(lines) {
    m_strLabel = "Temperature";
  }
  void ApplyUnits() override {
    const bool fahrenheit = ReadDisplayUnitsKey("Display.Units.Temperature", 0) == 1;
    // The literals are split because a hex escape swallows all hex digits after it, and both F and
    // C are hex digits. The two bytes are the degree sign in UTF-8.
    m_strUnits = fahrenheit ? "\xC2\xB0"
                              "F"
                            : "\xC2\xB0"
                              "C";
    m_dFactor = fahrenheit ? 1.8 : 1;
    m_dOffset = fahrenheit ? 32 : 0;
    m_dUnitFactor = 1;  // the offset cannot be a factor: SetValue gets the shown value
    m_formatter.SetDecimals(1);
  }
  void Update() override {
    // The machine type is read on each update, so the line goes blank or comes back without the
    // units being applied again.
    const int machineType = ReadInfoLineMachine().m_nMachineType;
    const auto compactor = GetCompactorPosition(m_pLines->GetLatestPosition());
    // The cast gives the raw value as 16 unsigned bits. Without a compactor position 0xFFFF takes
    // its place, and the line stays blank only as long as the validity test below rejects that
    // number.
    const uint16_t raw = compactor ? static_cast<uint16_t>(compactor->m_anCompaction[kTemperatureIndex]) : 0xFFFF;
    if (!IsCompactorFamilyType(machineType) || !IsRawCompactionValueValid(raw)) {
      SetValue(kInfoNoValue);
      return;
    }
    // A raw 1234 is 123.4 degrees Celsius, or 123.4 * 1.8 + 32 = 254.12 in Fahrenheit, shown with
    // one decimal.
    SetValue(raw / 10.0 * m_dFactor + m_dOffset);
  }

 private:
  // Where the compactor's manager stamps the surface temperature in the position.
  static constexpr int kTemperatureIndex = 3;
  CDisplayLineSet* m_pLines;
  double m_dFactor = 1;
  double m_dOffset = 0;
};

// The 2D excavator's distance from its bench point to the focus point, in the plane across the
// machine (y and z).
class CHexSlopeDistanceLine final : public CDoubleValueLine {
 public:
  explicit CHexSlopeDistanceLine(CDisplayLineSet* lines)
      : CDoubleValueLine(GetInfoItemName(eSlopeDistance)), m_base(lines, eSlopeDistance) {
    m_strLabel = "Slope Dist.";
  }
  void ApplyUnits() override { m_base.ApplyInSteps(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void Update() override {
    const CVerticalGuidanceSettings* settings = m_base.m_pLines->GetSettings();
    const CMachinePosition* position = m_base.m_pLines->GetLatestPosition().get();
    // The distance needs an active bench mode, a bench point that has been set and a position.
    // There is no accuracy check, unlike in the 3D lines.
    if (!settings || settings->Get2DBenchMode() == 0 || !settings->Is2DBenchPointSet() || !position) {
      SetValue(kInfoNoValue);
      return;
    }
    const C3DCoord bench = settings->Get2DBenchPoint();
    const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
    if (focus.y == kInfoNoValue || focus.z == kInfoNoValue) {
      SetValue(kInfoNoValue);
      return;
    }
    // The x difference is ignored: 3 across and 4 in height give 5. The result has no sign, so it
    // does not tell on which side of the bench point the focus lies.
    SetValue(std::hypot(focus.y - bench.y, focus.z - bench.z));
  }

 private:
  CDistanceLineBase m_base;
};

// Where the laser strikes the receiver's window (its absolute strike height). A reading in state
// 15 leaves the line as it was and one in state 17 shows no height. The receivers' readings carry
// no up/down direction, so the line shows no arrow and the height takes its place.
class CLaserStrikeLine final : public CLineWithIndicator {
 public:
  explicit CLaserStrikeLine(CDisplayLineSet* lines)
      : CLineWithIndicator(GetInfoItemName(eLaserStrikeHeight)), m_pLines(lines) {
    m_strLabel = "Laser Strike";
  }
  void ApplyUnits() override {
    CDistanceUnitsDescriptor descriptor;
    ReadDistanceUnits(&descriptor);
    m_dUnitFactor = descriptor.m_dFactor;
    m_strUnits = descriptor.m_strLabel;
    // Uses the decimals of the unit descriptor and not GetDistanceResolution, so neither the
    // accuracy nor the machine changes this line's format.
    m_formatter.SetDecimals(descriptor.m_nDecimals);
  }
  void Update() override {
    const std::shared_ptr<const CLiftSensorData> reading = m_pLines->GetLaserSensorData();
    // Return before anything is cleared; otherwise the held line would lose part of what it shows.
    if (reading && reading->GetStatus() == kHoldState) return;
    m_strIndicator.clear();
    const double height = reading ? reading->m_dSecondValue : kInfoNoValue;
    // The finite test is separate because a NaN compares unequal to kInfoNoValue and would pass
    // the comparison before it.
    if (!reading || reading->GetStatus() == kNoHeightState || height == kInfoNoValue || !std::isfinite(height)) {
      SetValue(kInfoNoValue);
      return;
    }
    SetValue(height);
  }

 private:
  static constexpr int kHoldState = 15;
  static constexpr int kNoHeightState = 17;
  CDisplayLineSet* m_pLines;
};

// Lines whose values nothing in this build computes: the excavator's position carries no reach
// points, and the guidance settings hold the laser plane's slopes but no height of it. They show
// their label and units, and "N/A".
class CUncomputedLine final : public CLineWithIndicator {
 public:
  CUncomputedLine(CDisplayLineSet* lines, int item, const char* label)
      : CLineWithIndicator(GetInfoItemName(item)), m_base(lines, item) {
    m_strLabel = label;
  }
  void ApplyUnits() override { m_base.Apply(&m_formatter, &m_dUnitFactor, &m_strUnits); }
  void Update() override { SetValue(kInfoNoValue); }

 private:
  CDistanceLineBase m_base;
};

}  // namespace

double GetDistanceResolution(int item, int unitKind, bool highAccuracy, bool is3DMethod, bool precision,
                             int mastSensorType) {
  // For item 12 in metres, high accuracy without the precision flag starts at 2 and ends at 3, a
  // step of 0.001. With the flag it drops to 1 and ends at 2, a step of 0.01. Low accuracy with
  // the flag goes from 0 to 1, a step of 0.1.
  int level = highAccuracy && IsOneOf(item, {12, 13, 18, 36, 70}) ? 2 : 1;
  if (precision && IsOneOf(item, {3, 12, 13, 14, 18})) --level;
  if (is3DMethod && highAccuracy && IsOneOf(item, {3, 14, 24, 64, 65, 66})) ++level;
  // The groups from here on replace the level computed above, so accuracy has no effect on them.
  // Only the final else keeps it and raises it by one.
  if (IsOneOf(item, {5, 11, 19, 48, 49, 50, 51}))
    level = mastSensorType == eTotalStation ? 3 : 2;
  else if (IsOneOf(item, {21, 26, 52, 61}))
    level = 3;
  else if (item == 22)
    level = precision ? 2 : 3;
  else
    ++level;
  const bool metres = unitKind == eMetres;
  if (level == 2) return metres ? 0.01 : 0.05;
  if (level == 3) return metres ? 0.001 : 0.01;
  return 0.1;
}

namespace {

std::shared_ptr<CInfoScreenDisplayLine> MakeInfoLine(CDisplayLineSet* lines, int item) {
  // Read once at creation. The offline and avoidance lines take the inverse as their starting
  // state and follow event 16 later.
  const bool crossSection = GetCrossSectionDirection();
  switch (item) {
    case eNorthing:
    case eEasting:
    case eCentreLineOffset:
    case eDesignElevation:
    case eVerticalOffsetItem:
    case eSonicDistanceLeft:
    case eWorkingSurfaceLiftItem:
    case eEStickExtension:
    case eSonicDistanceRight: return std::make_shared<CGenericDistanceLine>(lines, item);
    case eElevation: return std::make_shared<CElevationLine>(lines);
    case eStation: return std::make_shared<CStationingLine>(lines);
    case eGPSAccuracyHorz:
    case eGPSAccuracyVert: return std::make_shared<CGPSAccuracyLine>(lines, item);
    case eTrackEasting:
    case eTrackNorthing:
    case eTrackElevation: return std::make_shared<CTrackDisplayLine>(lines, item);
    case eOvercutProtection: return std::make_shared<COvercutProtectionLine>(lines);
    case eCutFillLeft:
    case eCutFillRight:
    case eCutFill: return std::make_shared<CCutFillLine>(lines, item);
    case eDistanceOffline: return std::make_shared<COfflineLine>(lines, item, !crossSection);
    case eLeftCorrection:
    case eRightCorrection:
    case eLeftMostCorrection:
    case eRightMostCorrection: return std::make_shared<COfflineLine>(lines, item, false);
    case eAvoidZoneDistance: return std::make_shared<CAvoidDistanceLine>(lines, !crossSection);
    case eLaserStrikeHeight: return std::make_shared<CLaserStrikeLine>(lines);
    case eLaserHeight: return std::make_shared<CUncomputedLine>(lines, item, "Laser Height");
    case eReachToSurface: return std::make_shared<CReachToSurfaceLine>(lines);
    case eReachLeft: return std::make_shared<CUncomputedLine>(lines, item, "Reach Left");
    case eReachCentre: return std::make_shared<CUncomputedLine>(lines, item, "Reach Center");
    case eReachRight: return std::make_shared<CUncomputedLine>(lines, item, "Reach Right");
    case eSlopeDistance: return std::make_shared<CHexSlopeDistanceLine>(lines);
    case eSurfaceTemperature: return std::make_shared<CTemperatureLine>(lines);
    // The items not listed above are left to the text lines, and the result may be null, which the
    // caller checks for.
    default: return CreateTextInfoLine(lines, item, crossSection);
  }
}

}  // namespace

std::shared_ptr<CInfoScreenDisplayLine> CreateInfoLine(CDisplayLineSet* lines, int item) {
  // The line classes use the pointer without testing it, so a null set has to stop here.
  if (!lines) return nullptr;
  std::shared_ptr<CInfoScreenDisplayLine> line = MakeInfoLine(lines, item);
  // Done after construction so that the finished object's own override runs; a virtual call from a
  // base constructor would not reach it. It also gives the formatter its resolution and the line
  // its unit factor before the first Update.
  if (line) line->ApplyUnits();
  return line;
}
