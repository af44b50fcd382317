#pragma once
// The dimension converters: the measured blade and mast dimensions turned into the vectors the
// position calculators use every epoch (the blade tips relative to the reference sensor, the
// direction between the two antennas in the blade frame) and whether the dimensions are usable.
//
// Blade frame of every output: origin at the reference sensor point (antenna phase centre,
// target centre or mast top), x across the blade towards the right tip, y forward, z up; metres.
// A component of 1e308 is absent. A converter is owned by its calculator or blade control
// manager and runs on that owner's thread; it keeps no history.

#include <array>
#include <functional>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Transform.h"
#include "settings/schema/MachineCodes.h"

// Everything one computation reads, gathered from the settings and the machine configuration at
// the start of each computation (ReadDimensionConverterInputs) or given by a test.
struct CDimensionConverterInputs {
  static constexpr int kBoltHoles = 7;
  enum EMastSide { eLeft = 0, eCentre = 1, eRight = 2 };
  // One mast's dimensions at one bolt hole.
  struct CMastTriple {
    double m_dHeight = 1e308;  // mast top above the bolts
    double m_dIn = 1e308;      // antenna in from the blade tip
    double m_dBack = 1e308;    // antenna back from the cutting-edge bolts
  };

  double m_dBladeWidth = 0;
  double m_dMinimumBladeToPitchAngle = 30;  // degrees
  double m_dCuttingEdgeDepth = 0;
  double m_dCuttingEdgeAngle = 0;  // degrees
  // [side][hole - 1]; the centre mast has hole 1 only.
  std::array<std::array<CMastTriple, kBoltHoles>, 3> m_aMasts{};
  std::array<bool, kBoltHoles> m_abBoltHoleDefined{};  // holes 1 to 7
  int m_nCurrentBoltHole = 1;
  int m_nReferenceBoltHole = 1;
  double m_dAFrameDistance = 1e308;
  double m_dValvePivotDistance = 0;

  int m_nMastSensorType = 0;       // 0 none, 1 two antennas, 2 one antenna, 3 target, 4 masts per side, 5 both masts
  int m_nMountingLocation = 0;     // CurrentMastMountingLocation, 0 to 7
  int m_nCurrentLeftMastType = 0;  // 0 none, 1 electric, 2 fixed, 3 with a laser receiver, 4 manual
  int m_nCurrentRightMastType = 0;
  int m_nMachineType = 0;
  double m_dTargetOffset = 0;     // mast top to the target centre (by the target type)
  double m_dAntenna1OffsetZ = 0;  // vertical mast top to phase centre, antennas 1 and 2
  double m_dAntenna2OffsetZ = 0;
  bool m_bAutoControlsPossible = false;
  int m_nVerticalGuidanceMethod = 0;

  bool Is3D() const { return Is3DMastSensorType(m_nMastSensorType); }
  bool IsDualGNSS() const { return m_nMastSensorType == eDualGNSS; }
  bool IsGNSS() const { return IsGNSSMastSensorType(m_nMastSensorType); }
  bool IsTarget() const { return m_nMastSensorType == eTotalStation; }
  bool HasBothMasts() const { return m_nMastSensorType == eDual2D; }
  bool HasMasts() const { return Is2DMastSensorType(m_nMastSensorType); }
  bool IsLeftMastFitted() const {
    return m_nMastSensorType == eDual2D || (m_nMastSensorType == eSingle2D && m_nCurrentLeftMastType != 0);
  }
  bool IsRightMastFitted() const {
    return m_nMastSensorType == eDual2D || (m_nMastSensorType == eSingle2D && m_nCurrentRightMastType != 0);
  }
  bool HasElectricMastsOnly() const {
    return HasMasts() && m_nCurrentLeftMastType != 3 && m_nCurrentRightMastType != 3;
  }
  // 1 left, 2 right, 3 centre, 4 cab, 0 none.
  int GetSensorMountSide() const;
  bool IsCuttingEdgeCorrectionAllowed() const { return Is3D() && m_nMountingLocation != 4; }
};

// The inputs as the settings and the machine configuration hold them now, with the owner's
// current vertical guidance method (-1 when it has none).
CDimensionConverterInputs ReadDimensionConverterInputs(int verticalGuidanceMethod);

class CStandardDimensionConverter {
 public:
  using CInputSource = std::function<CDimensionConverterInputs()>;
  // The outputs of ConvertDimensionsToRecord, in order.
  static constexpr int kRecordSize = 17;

  // Without a source the converter reads the settings with no vertical guidance method. The
  // reference side is fixed here.
  explicit CStandardDimensionConverter(CInputSource source = {});
  virtual ~CStandardDimensionConverter() = default;

  // 1 when valid, else 10 (invalid machine dimensions).
  virtual int GetStatus() const { return m_bValid ? 1 : 10; }
  // The machine's computation from the inputs of this round; writes the five outputs.
  virtual void Compute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
                       C3DCoord* antennaVector) = 0;

  // Reads the inputs, computes, and derives the blade axis and the baseline's forward component.
  void ConvertDimensions(C3DCoord* leftTip, C3DCoord* rightTip, double* bladeWidth, double* leftIn, double* rightIn,
                         double* cosMinimumBladeToPitch, double* baselineForward, C3DCoord* bladeAxis,
                         C3DCoord* antennaVector);
  // The same outputs in one record: left tip, right tip, width, left in, right in, cosine,
  // forward component, blade axis, antenna-to-antenna vector.
  void ConvertDimensionsToRecord(std::array<double, kRecordSize>* record);

  bool IsReferenceOnLeft() const { return m_bReferenceOnLeft; }
  bool IsValid() const { return m_bValid; }
  const C3DCoord& GetBaselineDirection() const { return m_baseline; }
  // The valve pivot distance read with the last inputs (m).
  double GetValvePivotDistance() const { return m_inputs.m_dValvePivotDistance; }

 protected:
  const CDimensionConverterInputs& Inputs() const { return m_inputs; }
  // Sets the default tips, baseline and absent in-distances and antenna vector for a blade of
  // usable width; false (and not valid) when the blade is narrower than 1e-9, leaving the
  // caller's values alone.
  bool StartCompute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn, C3DCoord* antennaVector);
  // Shared steps; hL..bR as read (absent where not read).
  bool Validate(double w, double hL, double inL, double bL, double hR, double inR, double bR);
  void RaiseToSensorHeight(double* hL, double* hR) const;
  void ComputeTips(double w, double hL, double inL, double bL, double hR, double inR, double bR, C3DCoord* leftTip,
                   C3DCoord* rightTip) const;
  void CorrectCuttingEdge(int currentHole, int referenceHole, C3DCoord* leftTip, C3DCoord* rightTip) const;
  void ComputeBaseline(double w, double hL, double inL, double bL, double hR, double inR, double bR);
  // The antenna-to-antenna vector; a component is absent when any of its inputs is.
  static C3DCoord AntennaVector(double w, double hL, double inL, double bL, double hR, double inR, double bR);

  C3DCoord m_baseline{1, 0, 0};
  bool m_bValid = false;

 private:
  CInputSource m_source;
  CDimensionConverterInputs m_inputs;
  bool m_bReferenceOnLeft = true;
};

class CDozerStandardDimensionConverter : public CStandardDimensionConverter {
 public:
  using CStandardDimensionConverter::CStandardDimensionConverter;
  void Compute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
               C3DCoord* antennaVector) override;
};

class CGraderStandardDimensionConverter : public CStandardDimensionConverter {
 public:
  using CStandardDimensionConverter::CStandardDimensionConverter;
  // 11 (invalid bolt hole) in place of 10 when the current bolt hole is not usable.
  int GetStatus() const override;
  void Compute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
               C3DCoord* antennaVector) override;

 private:
  bool m_bBoltHoleUsable = true;
};

// v in the frame whose x axis is `axis`, with z = axis x up (normalised) and y = z x axis.
// Components fed by an absent vector are absent.
C3DCoord ExpressInFrame(const C3DCoord& v, const C3DCoord& axis, const C3DCoord& up);
// s a + t b + u c.
C3DCoord CombineBasis(const C3DCoord& a, const C3DCoord& b, const C3DCoord& c, double s, double t, double u);
// The rotation of the unit quaternion (cos(theta/2), axis sin(theta/2)), with no translation.
Transform4 MakeRotationFromAxisAngle(const C3DCoord& axis, double theta);
