#include "Kavren/runscreen/InfoScreenLines.h"

#include <cmath>
#include <numbers>
#include <string>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/Paver2DControlSystemOffsets.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/format/StationFormatter.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/units/Utilities.h"
#include "devices/iomanager/TamsoInfo.h"

namespace kavren {

namespace {

constexpr double kFeetPerMetre = 3.28083989501;

template <class T>
std::shared_ptr<const T> Latest() {
  return SubscribeMessage::GetLatest<T>::Get(kInfoLineMaxAgeMs);
}

int MachineType() { return GetPavingKeys().MachineType.GetValue(); }

// The distance descriptor of Display.Units.Distance; precision gives the feet kinds three
// decimals instead of two.
CDistanceUnitsDescriptor DistanceUnits(bool precision) {
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(eMetres, precision, &descriptor);
  MakeDistanceUnitsDescriptor(GetPavingKeys().UnitsDistance.GetValue(), precision, &descriptor);
  return descriptor;
}

void ApplyDistance(const CDistanceUnitsDescriptor& descriptor, CInfoScreenDoubleFormatter* formatter, double* factor,
                   std::string* units) {
  *factor = descriptor.m_dFactor;
  *units = descriptor.m_strLabel;
  formatter->SetDecimals(descriptor.m_nDecimals);
}

// A frame axis's slope: its rise over its horizontal length; none for an absent or vertical axis.
double AxisSlope(const C3DCoord& axis) {
  if (axis.x == kNoValue || axis.y == kNoValue || axis.z == kNoValue) return kInfoNoValue;
  const double run = std::hypot(axis.x, axis.y);
  if (run == 0) return kInfoNoValue;
  return axis.z / run;
}

const CMachineFrame* MachineFrame(const C3DSolution& solution) {
  return solution.m_frames.empty() ? nullptr : &solution.m_frames[C3DSolution::kMachineFrame];
}

// --- lines from the newest message ---------------------------------------------------------------

// The newest T younger than a second gives the value (ValueFrom); distances in the units of
// Display.Units.Distance with three decimals for the feet kinds.
template <class T, class Base>
class CLineFromPublishedMessage : public Base {
 public:
  CLineFromPublishedMessage(const char* caption, const char* name) : Base(name) { this->m_strLabel = caption; }

  void Update() override {
    const std::shared_ptr<const T> message = Latest<T>();
    this->SetValue(message ? ValueFrom(*message) : kInfoNoValue);
  }
  void ApplyUnits() override {
    ApplyDistance(DistanceUnits(true), &this->m_formatter, &this->m_dUnitFactor, &this->m_strUnits);
  }

 protected:
  virtual double ValueFrom(const T& message) = 0;
};

// Northing, easting, elevation of the machine's position point: a paver's selected mast point
// (4 for mast 1, else 6), point 0 on any other machine.
class CPositionLine final : public CLineFromPublishedMessage<C3DSolution, CDoubleValueLine> {
 public:
  enum EComponent { eX, eY, eZ };
  CPositionLine(const char* caption, const char* name, EComponent component)
      : CLineFromPublishedMessage(caption, name), m_eComponent(component) {}

 protected:
  double ValueFrom(const C3DSolution& solution) override {
    size_t index = 0;
    if (MachineType() == ePaver) index = GetPavingKeys().PaverMastSelected.GetValue() == 1 ? 4 : 6;
    const C3DCoord& point = solution.m_points[index];
    return m_eComponent == eX ? point.x : m_eComponent == eY ? point.y : point.z;
  }

 private:
  EComponent m_eComponent;
};

class CStationLine final : public CLineFromPublishedMessage<CStationingAndOffset, CDoubleValueLine> {
 public:
  CStationLine() : CLineFromPublishedMessage("Station", "StationLine") {}

  void ApplyUnits() override {
    m_station.m_eFormatType = static_cast<EStationFormatType>(GetPavingKeys().UnitsStation.GetValue());
    CLineFromPublishedMessage::ApplyUnits();
    m_station.m_nMaxDecimals = m_formatter.m_nMaxDecimals;
    m_station.m_nMinDecimals = m_formatter.m_nMinDecimals;
    m_station.UpdateRoundingOffset();
  }
  void Update() override {
    const std::shared_ptr<const CStationingAndOffset> record = Latest<CStationingAndOffset>();
    if (!record || record->m_dStation == kInfoNoValue) {
      m_strValue.clear();
      m_nDecimalPoint = -1;
      return;
    }
    m_strValue = m_station.Format(record->m_dStation * m_dUnitFactor, &m_nDecimalPoint);
  }

 protected:
  double ValueFrom(const CStationingAndOffset& record) override { return record.m_dStation; }

 private:
  Formatters::Station m_station{eStationHundredsPlus};
};

class CCenterlineOffsetLine final : public CLineFromPublishedMessage<CStationingAndOffset, CDoubleValueLine> {
 public:
  CCenterlineOffsetLine() : CLineFromPublishedMessage("MA Offset", "CenterlineOffsetLine") {}

 protected:
  double ValueFrom(const CStationingAndOffset& record) override { return record.m_dOffset; }
};

// The heading in whole degrees clockwise from north, [0, 360); what would round to 360.0 shows
// as 0.
class COrientationLine final : public CLineFromPublishedMessage<C3DSolution, CDoubleValueLine> {
 public:
  COrientationLine() : CLineFromPublishedMessage("Orientation", "COrientationLine") {}
  void ApplyUnits() override {
    m_strUnits = "\xC2\xB0";
    m_dUnitFactor = 1.0;
    m_formatter.SetDecimals(1);
  }

 protected:
  double ValueFrom(const C3DSolution& solution) override {
    if (solution.m_dHeading == kNoValue) return kInfoNoValue;
    const double degrees = WrapAngle(solution.m_dHeading, 0.0) * 180.0 / std::numbers::pi;
    return degrees >= 359.9 ? 0.0 : degrees;
  }
};

// Speed in metres or feet per minute (Display.Units.Speed 1 or 0; other values keep the units).
class CSpeedLine final : public CLineFromPublishedMessage<C3DSolution, CDoubleValueLine> {
 public:
  CSpeedLine() : CLineFromPublishedMessage("Speed", "SpeedLine") {}
  void ApplyUnits() override {
    const int units = GetPavingKeys().UnitsSpeed.GetValue();
    if (units == 0) {
      m_strUnits = "ft/min";
      m_dUnitFactor = kFeetPerMetre * 60;
    } else if (units == 1) {
      m_strUnits = "m/min";
      m_dUnitFactor = 60;
    }
    m_formatter.SetDecimals(1);
  }

 protected:
  double ValueFrom(const C3DSolution& solution) override { return solution.m_dSpeed; }
};

// The distance off the guidance line as a magnitude, with the arrow pointing the way to steer:
// a paver's off-line distance, a kerb-and-gutter machine's mould offset (its sense turned round
// when the machine travels against the line).
class COffLineLine final : public CLineFromPublishedMessage<CNavigationParameters, CLineWithIndicator> {
 public:
  COffLineLine() : CLineFromPublishedMessage("Offline", "OffLineLine") {}

  void ApplyUnits() override { ApplyDistance(DistanceUnits(false), &m_formatter, &m_dUnitFactor, &m_strUnits); }
  void Update() override {
    const std::shared_ptr<const CNavigationParameters> message = Latest<CNavigationParameters>();
    if (!message) {
      SetValue(kInfoNoValue);
      m_strIndicator.clear();
      return;
    }
    const int type = MachineType();
    if (type != ePaver && type != eKerbAndGutterMachine) return;
    const double v = type == ePaver ? message->m_dOffLineDistance : message->m_dMouldOffset;
    // Without guidance there is no way to steer: no value and no arrow.
    if (v == kNoValue) {
      SetValue(kInfoNoValue);
      m_strIndicator.clear();
      return;
    }
    const bool reversed = type == eKerbAndGutterMachine && message->m_bReversed;
    if (v == 0)
      m_strIndicator.clear();
    else
      m_strIndicator = (v > 0) != reversed ? kIndicatorLeft : kIndicatorRight;
    SetValue(std::fabs(v));
  }

 protected:
  double ValueFrom(const CNavigationParameters& message) override { return message.m_dOffLineDistance; }
};

// The elevation error of one point as "Raise" or "Lower" with a vertical arrow, coloured by the
// lightbar threshold: within it green, above it blue, below it red. Kerb-and-gutter values may be
// shown in inches when the imperial distance is set to offsets in inches.
class CRaiseLowerLine final : public CLineFromPublishedMessage<CNavigationParameters, CLineWithIndicator> {
 public:
  using Field = double CNavigationParameters::*;
  CRaiseLowerLine(const char* name, const char* raise, const char* lower, Field field)
      : CLineFromPublishedMessage(raise, name), m_szRaise(raise), m_szLower(lower), m_field(field) {
    m_bColoured = true;
  }

  void ApplyUnits() override {
    CDistanceUnitsDescriptor descriptor = DistanceUnits(true);
    if (descriptor.m_bImperial && GetPavingKeys().UnitsDistanceImperialOffsetInches.GetValue())
      MakeDistanceUnitsDescriptor(eInches, true, &descriptor);
    ApplyDistance(descriptor, &m_formatter, &m_dUnitFactor, &m_strUnits);
  }
  void Update() override {
    CLineFromPublishedMessage::Update();
    if (m_strValue.empty()) {
      m_strIndicator.clear();
      m_nIndicatorColour = eIndicatorNone;
    }
  }

 protected:
  double ValueFrom(const CNavigationParameters& message) override {
    const double r = message.*m_field;
    if (r == kNoValue) {
      m_strIndicator.clear();
      m_nIndicatorColour = eIndicatorNone;
      return kInfoNoValue;
    }
    if ((r > 0) != m_bPositive) {
      m_bPositive = r > 0;
      m_strLabel = m_bPositive ? m_szLower : m_szRaise;
    }
    m_strIndicator = m_bPositive ? kIndicatorDown : kIndicatorUp;
    const double t = GetPavingKeys().LightbarVerticalThreshold.GetValue();
    m_nIndicatorColour = r >= t ? eIndicatorHigh : std::fabs(r) >= t ? eIndicatorLow : eIndicatorWithin;
    return std::fabs(r);
  }

 private:
  const char* m_szRaise;
  const char* m_szLower;
  Field m_field;
  bool m_bPositive = false;
};

// The design elevation under the machine: a paver's, or a kerb-and-gutter machine's at the mould
// exit.
class CDesignElevationLine final : public CLineFromPublishedMessage<CNavigationParameters, CDoubleValueLine> {
 public:
  CDesignElevationLine() : CLineFromPublishedMessage("Design Elev.", "DesignElevationLine") {}
  void Update() override {
    const std::shared_ptr<const CNavigationParameters> message = Latest<CNavigationParameters>();
    if (!message) {
      SetValue(kInfoNoValue);
      return;
    }
    const int type = MachineType();
    if (type == ePaver)
      SetValue(message->m_dDesignElevation);
    else if (type == eKerbAndGutterMachine)
      SetValue(message->m_dMouldExitDesignElevation);
  }

 protected:
  double ValueFrom(const CNavigationParameters& message) override { return message.m_dDesignElevation; }
};

class CFrontSteeringOfflineValue final : public CLineFromPublishedMessage<CNavigationParameters, CDoubleValueLine> {
 public:
  CFrontSteeringOfflineValue() : CLineFromPublishedMessage("Front Steering", "FrontSteeringOfflineValue") {}

 protected:
  double ValueFrom(const CNavigationParameters& message) override { return message.m_dControlPointOffset; }
};

class CZWJDistanceLine final : public CLineFromPublishedMessage<CTamsoInfo, CDoubleValueLine> {
 public:
  CZWJDistanceLine() : CLineFromPublishedMessage("ZWJ Distance", "ZWJDistance") {}
  void ApplyUnits() override {
    CLineFromPublishedMessage::ApplyUnits();
    m_formatter.SetDecimals(0);
  }

 protected:
  // The record's second length is the instrument-to-target distance.
  double ValueFrom(const CTamsoInfo& info) override { return info.m_dValue2; }
};

// The operator's elevation offset of the paver's 2D control system on the side being adjusted;
// a message of any age counts, as the offsets change only when the operator changes them.
class C2DManualElevationAdjustmentLine final
    : public CLineFromPublishedMessage<CPaver2DControlSystemOffsets, CDoubleValueLine> {
 public:
  C2DManualElevationAdjustmentLine() : CLineFromPublishedMessage("2D Offset", "2DManualElevationAdjustmentLine") {}
  void Update() override {
    const auto message = SubscribeMessage::GetLatest<CPaver2DControlSystemOffsets>::Get(0);
    SetValue(message ? ValueFrom(*message) : kInfoNoValue);
  }

 protected:
  double ValueFrom(const CPaver2DControlSystemOffsets& message) override {
    const int32_t side = message.m_nSelectedSide;
    return side == 0 || side == 1 ? message.m_aSides[static_cast<size_t>(side)].m_dOffset : kInfoNoValue;
  }
};

// The virtual elevation control's offset from its setting.
class CVECOffsetLine final : public CDoubleValueLine {
 public:
  CVECOffsetLine() : CDoubleValueLine("VECOffsetLine") { m_strLabel = "AutoAdjust"; }
  void ApplyUnits() override { ApplyDistance(DistanceUnits(true), &m_formatter, &m_dUnitFactor, &m_strUnits); }
  void Update() override { SetValue(GetPavingKeys().VECOffset.GetValue()); }
};

// --- slope lines -----------------------------------------------------------------------------------

enum ESlopeSetting { eGradeUnits, eCrossfallUnits };

int ReadSlopeUnits(ESlopeSetting setting) {
  return setting == eGradeUnits ? GetPavingKeys().UnitsGrade.GetValue() : GetPavingKeys().UnitsCrossfall.GetValue();
}

// A slope from the newest T, in the units of its setting, with its falling/level/rising picture.
template <class T>
class CCrossSlopeFromPublishedMessage : public CGenericSlopeLine {
 public:
  CCrossSlopeFromPublishedMessage(const char* caption, const char* name, ESlopeSetting setting, UINT smallStrip,
                                  UINT largeStrip)
      : CGenericSlopeLine(name, smallStrip, largeStrip), m_eSetting(setting) {
    m_strLabel = caption;
  }
  void ApplyUnits() override { SetSlopeUnits(ReadSlopeUnits(m_eSetting)); }
  // No slope leaves the value empty, as every other line does, and the picture level.
  void Update() override {
    CGenericSlopeLine::Update();
    if (GetSlope() == kInfoNoValue) {
      m_strValue.clear();
      m_nIconIndex = 1;
    }
  }
  double GetSlope() override {
    const std::shared_ptr<const T> message = Latest<T>();
    return message ? ValueFrom(*message) : kInfoNoValue;
  }
  bool ShowsDirection() const override { return true; }

 protected:
  virtual double ValueFrom(const T& message) = 0;
  ESlopeSetting m_eSetting;
};

class CMainfallLine final : public CCrossSlopeFromPublishedMessage<C3DSolution> {
 public:
  CMainfallLine() : CCrossSlopeFromPublishedMessage("Mainfall", "MainfallLine", eGradeUnits, 365, 367) {}

 protected:
  double ValueFrom(const C3DSolution& solution) override {
    const CMachineFrame* frame = MachineFrame(solution);
    return frame ? AxisSlope(frame->m_yAxis) : kInfoNoValue;
  }
};

class CCrossSlopeLine final : public CCrossSlopeFromPublishedMessage<C3DSolution> {
 public:
  CCrossSlopeLine() : CCrossSlopeFromPublishedMessage("Cross Slope", "CrossSlopeLine", eCrossfallUnits, 20001, 20000) {}

 protected:
  double ValueFrom(const C3DSolution& solution) override {
    const CMachineFrame* frame = MachineFrame(solution);
    return frame ? AxisSlope(frame->m_xAxis) : kInfoNoValue;
  }
};

// The design cross slope; a kerb-and-gutter machine adds the operator's slope offset.
class CDesignCrossSlopeLine final : public CCrossSlopeFromPublishedMessage<CNavigationParameters> {
 public:
  CDesignCrossSlopeLine()
      : CCrossSlopeFromPublishedMessage("Design Slope", "DesignCrossSlopeLine", eCrossfallUnits, 20001, 20000) {}

 protected:
  double ValueFrom(const CNavigationParameters& message) override {
    double slope = message.m_dDesignCrossSlope;
    if (slope != kNoValue && MachineType() == eKerbAndGutterMachine)
      slope += std::tan(GetPavingKeys().SlopeOffset.GetValue());
    return slope;
  }
};

// The design grade; the short caption where the grade shows as a percentage.
class CDesignMainfallLine final : public CCrossSlopeFromPublishedMessage<CNavigationParameters> {
 public:
  CDesignMainfallLine()
      : CCrossSlopeFromPublishedMessage("Design Mainfall", "DesignMainfallLine", eGradeUnits, 365, 367) {
    SetCaption();
  }
  void ApplyUnits() override {
    CCrossSlopeFromPublishedMessage::ApplyUnits();
    SetCaption();
  }

 protected:
  double ValueFrom(const CNavigationParameters& message) override { return message.m_dDesignGrade; }

 private:
  void SetCaption() {
    const int units = ReadSlopeUnits(eGradeUnits);
    m_strLabel = units == 1 || units == 2 || units == 4 ? "Design Mfall" : "Design Mainfall";
  }
};

}  // namespace

std::shared_ptr<CInfoScreenDisplayLine> CreateInfoScreenLine(int lineType) {
  using P = CPositionLine;
  using N = CNavigationParameters;
  switch (lineType) {
    case eNorthingLine: return std::make_shared<P>("Northing", "CNorthingLine", P::eY);
    case eEastingLine: return std::make_shared<P>("Easting", "CEastingLine", P::eX);
    case eElevationLine: return std::make_shared<P>("Elevation", "CElevationLine", P::eZ);
    case eStationLine: return std::make_shared<CStationLine>();
    case eCenterlineOffsetLine: return std::make_shared<CCenterlineOffsetLine>();
    case eOrientationLine: return std::make_shared<COrientationLine>();
    case eMainfallLine: return std::make_shared<CMainfallLine>();
    case eOffLineLine: return std::make_shared<COffLineLine>();
    case eCrossSlopeLine: return std::make_shared<CCrossSlopeLine>();
    case eSpeedLine: return std::make_shared<CSpeedLine>();
    case eFrontRaiseLowerLine:
      return std::make_shared<CRaiseLowerLine>("FrontRaiseLowerLine", "Raise Front", "Lower Front",
                                               &N::m_dMouldBackElevationError);
    case eRearRaiseLowerLine:
      return std::make_shared<CRaiseLowerLine>("RearRaiseLowerLine", "Raise Rear", "Lower Rear",
                                               &N::m_dMouldExitElevationError);
    case eLeftRaiseLowerLine:
      return std::make_shared<CRaiseLowerLine>("LeftRaiseLowerLine", "Raise Left", "Lower Left", &N::m_dLeftEdgeHeight);
    case eRightRaiseLowerLine:
      return std::make_shared<CRaiseLowerLine>("RightRaiseLowerLine", "Raise Right", "Lower Right",
                                               &N::m_dRightEdgeHeight);
    case eDesignElevationLine: return std::make_shared<CDesignElevationLine>();
    case eDesignCrossSlopeLine: return std::make_shared<CDesignCrossSlopeLine>();
    case eDesignMainfallLine: return std::make_shared<CDesignMainfallLine>();
    case eFrontSteeringOfflineValue: return std::make_shared<CFrontSteeringOfflineValue>();
    case eZWJDistanceLine: return std::make_shared<CZWJDistanceLine>();
    case eVECOffsetLine: return std::make_shared<CVECOffsetLine>();
    case e2DManualElevationAdjustmentLine: return std::make_shared<C2DManualElevationAdjustmentLine>();
    default: return nullptr;
  }
}

}  // namespace kavren
