#pragma once
// CVerticalGuidanceSettings: the view through which every part of the program reads and changes
// the vertical guidance settings (the method, the guidance source of each side, the guidance
// point insets, the target cross slope, the offsets and lifts, the working surface, benching and
// the 2D memories). The values live in the settings store under "Display.VGSettings.",
// "Operation.VGSettings." and "Temp.VGSettings." (VerticalGuidanceSettingsKeys.h); the view holds
// only the revision it reads at, is copied freely and owns nothing.
//
// A default view reads the newest committed values; a view made for a revision reads the values
// as of that revision (the store's null revision 0 reads the newest). Setters write into the
// change set they are given, or commit at once without one. The method and the sources are kept
// twice, for 2D and for 3D systems; every access picks the pair by the machine's system type.
// Machine facts come from CVerticalGuidanceMachine (VerticalGuidanceMachine.h).
//
// Units: metres, slopes as angles in radians; 1e308 is "not set".
//
// The getters the position calculation uses are virtual so that its tests can answer by hand.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NavigationEngineLib/vguidance/VerticalGuidanceCodes.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "host/win/WinTypes.h"

class CMachinePosition;
class CReferenceSurfaceList;
struct CReferenceSurfaceEntry;

namespace store {
class CChangeSet;
}

class CVerticalGuidanceSettings {
 public:
  static constexpr LONG kLatest = 2147483647;  // the store's "latest" revision

  CVerticalGuidanceSettings() = default;
  // Revision 0 (the store's null revision) reads the newest values.
  explicit CVerticalGuidanceSettings(LONG revision) : m_lRevision(revision == 0 ? kLatest : revision) {}
  CVerticalGuidanceSettings(const CVerticalGuidanceSettings& other) : m_lRevision(other.GetRevision()) {}
  CVerticalGuidanceSettings& operator=(const CVerticalGuidanceSettings& other) {
    m_lRevision.store(other.GetRevision(), std::memory_order_relaxed);
    return *this;
  }
  virtual ~CVerticalGuidanceSettings() = default;

  LONG GetRevision() const { return m_lRevision.load(std::memory_order_relaxed); }

  // ---- Read by the position calculation ----
  // 0 to 19 (EVerticalGuidanceMethod).
  virtual int GetVerticalGuidanceMethod() const;
  // EGuidanceSource.
  virtual int GetLeftSensorType() const;
  virtual int GetRightSensorType() const;
  // The machine has its guidance-source option in use and the method is a 3D method
  // (Is3DMethodWithGuidanceSource).
  virtual bool IsLaserAugmentationSelected() const { return Is3DMethodWithGuidanceSource(); }
  // The target cross slope in radians; 0 under method 11 (Lift).
  virtual double GetEffectiveTargetCrossSlope() const;
  // A view that keeps the values committed now.
  virtual std::shared_ptr<CVerticalGuidanceSettings> Snapshot() const;
  // Binds the view to the newest committed revision.
  virtual void Rebind();
  // A device connected: with method 8 a side without a source takes the sonic tracer whose
  // lift sensor connected (76 or 78 left, 77 or 79 right); committed at once.
  virtual void OnDeviceConnected(int deviceId) { AssignSonicTracerSide(deviceId, nullptr); }

  // ---- Method and sources ----
  void SetVerticalGuidanceMethod(int method, store::CChangeSet* changeSet) const;
  void SetLeftSensorType(int source, store::CChangeSet* changeSet) const;
  void SetRightSensorType(int source, store::CChangeSet* changeSet) const;

  // ---- Target cross slope ----
  double GetTargetCrossSlope() const;
  void SetTargetCrossSlope(double slope, store::CChangeSet* changeSet) const;
  double GetTargetCrossSlopeForMethod(int method) const;

  // ---- Flags ----
  bool IsOverCutProtectionEnabled() const;
  void SetOverCutProtection(bool on, store::CChangeSet* changeSet) const;
  bool IsAutoReverseCrossSlopeEnabled() const;
  void SetAutoReverseCrossSlope(bool on, store::CChangeSet* changeSet) const;

  // ---- Insets (metres) ----
  double GetCrossSlopeFocusInset() const;
  void SetCrossSlopeFocusInset(double inset, store::CChangeSet* changeSet) const;
  double GetCrossSlopeNonFocusInset() const;
  void SetCrossSlopeNonFocusInset(double inset, store::CChangeSet* changeSet) const;
  double Get3DLiftInsetDistance() const;
  void Set3DLiftInsetDistance(double inset, store::CChangeSet* changeSet) const;
  double Get3DCrossSlopeInsetDistance() const;
  void Set3DCrossSlopeInsetDistance(double inset, store::CChangeSet* changeSet) const;

  // ---- Reference offsets and lift vertical offsets (per side and sensor kind) ----
  double GetLeftLaserReferenceOffset() const;
  double GetRightLaserReferenceOffset() const;
  double GetLeftSonicReferenceOffset() const;
  double GetRightSonicReferenceOffset() const;
  void SetLeftLaserReferenceOffset(double offset, store::CChangeSet* changeSet) const;
  void SetRightLaserReferenceOffset(double offset, store::CChangeSet* changeSet) const;
  void SetLeftSonicReferenceOffset(double offset, store::CChangeSet* changeSet) const;
  void SetRightSonicReferenceOffset(double offset, store::CChangeSet* changeSet) const;
  double GetLeftLaserLiftVerticalOffset() const;
  double GetRightLaserLiftVerticalOffset() const;
  double GetLeftSonicLiftVerticalOffset() const;
  double GetRightSonicLiftVerticalOffset() const;
  void SetLeftLaserLiftVerticalOffset(double offset, store::CChangeSet* changeSet) const;
  void SetRightLaserLiftVerticalOffset(double offset, store::CChangeSet* changeSet) const;
  void SetLeftSonicLiftVerticalOffset(double offset, store::CChangeSet* changeSet) const;
  void SetRightSonicLiftVerticalOffset(double offset, store::CChangeSet* changeSet) const;
  void SetLeftSonicBenchSetpoint(double value, store::CChangeSet* changeSet) const;
  void SetRightSonicBenchSetpoint(double value, store::CChangeSet* changeSet) const;

  // ---- Working surface ----
  virtual double Get3DVerticalOffset() const;
  void Set3DVerticalOffset(double offset, store::CChangeSet* changeSet) const;
  virtual int GetVerticalOffsetAppliedTo() const;
  // Guidance runs to another surface than the design's own (the working surface is not 3), so the
  // run screen shows the vertical offset and the surface lift.
  virtual bool IsVerticalOffsetInUse() const { return GetVerticalOffsetAppliedTo() != eSurfaceDesign; }
  // The run screen's decimals follow the position accuracy: 3D methods.
  virtual bool UsesPositionAccuracy() const { return Is3DGuidanceMethod(); }
  void SetVerticalOffsetAppliedTo(int surface, store::CChangeSet* changeSet) const;
  double GetVerticalLift() const;
  void SetVerticalLift(double lift, store::CChangeSet* changeSet) const;
  double GetPerpendicularLift() const;
  void SetPerpendicularLift(double lift, store::CChangeSet* changeSet) const;
  double GetLayeredLiftValue() const;
  void SetLayeredLiftValue(double lift, store::CChangeSet* changeSet) const;
  // An index into the reference surface list (0 to 255); the list may be shorter.
  virtual int GetReferenceSurfaceID() const;
  void SetReferenceSurfaceID(int id, store::CChangeSet* changeSet) const;
  // The entry of the list that the reference surface id names; null when the id lies outside
  // the list (logged once per process), so that a caller never reads past it.
  const CReferenceSurfaceEntry* GetReferenceSurfaceEntry(const CReferenceSurfaceList& list) const;

  // ---- Benching ----
  double GetBenchHeightAdjustment() const;
  void SetBenchHeightAdjustment(double adjustment, store::CChangeSet* changeSet) const;
  double GetBenchHeight() const;
  void SetBenchHeight(double height, store::CChangeSet* changeSet) const;
  C3DCoord Get2DBenchPoint() const;
  void Set2DBenchPoint(const C3DCoord& point, store::CChangeSet* changeSet) const;
  C3DCoord Get2DReferencePoint() const;
  void Set2DReferencePoint(const C3DCoord& point, store::CChangeSet* changeSet) const;
  int Get2DBenchMode() const;
  void Set2DBenchMode(int mode, store::CChangeSet* changeSet) const;
  double Get2DHexRotationBenchOffset() const;
  void Set2DHexRotationBenchOffset(double offset, store::CChangeSet* changeSet) const;
  bool Is2DBenchPointSet() const;
  bool Is2DHexRotationBenchOffsetSet() const;
  bool Is2DBenched() const;
  bool UsesBenchableSensor() const;

  // ---- Memories ----
  int GetCurrentDepthMemoryIndex() const;
  void SetCurrentDepthMemoryIndex(int index, store::CChangeSet* changeSet) const;
  int GetCurrentSlopeMemoryIndex() const;
  void SetCurrentSlopeMemoryIndex(int index, store::CChangeSet* changeSet) const;
  int GetCurrentDualSlopeMemoryIndex() const;
  void SetCurrentDualSlopeMemoryIndex(int index, store::CChangeSet* changeSet) const;
  double GetCurrentDepthMemoryValue() const;
  double GetCurrentSlopeMemoryValue() const;
  void GetDepthMemories(std::vector<double>* values) const;
  void GetSlopeMemories(std::vector<double>* values) const;
  void GetDualSlopeMemories(std::vector<std::pair<double, double>>* values) const;
  void SetDepthMemories(const std::vector<double>& values, store::CChangeSet* changeSet) const;
  void SetSlopeMemories(const std::vector<double>& values, store::CChangeSet* changeSet) const;
  void SetDualSlopeMemories(const std::vector<std::pair<double, double>>& values, store::CChangeSet* changeSet) const;
  // The pair at the current index; (0, 0) when the index lies outside the list (logged once).
  std::pair<double, double> GetCurrentDualSlopeMemory() const;
  void IncrementCurrentDepthMemoryIndex(store::CChangeSet* changeSet) const;
  void IncrementCurrentSlopeMemoryIndex(store::CChangeSet* changeSet) const;
  // The next dual slope entry, wrapping to the first; publishes configuration change 55.
  void SelectNextDualSlopeMemory(store::CChangeSet* changeSet) const;

  // ---- Sonic tracer types last seen (read at the newest revision) ----
  int GetLastSeenSonicTypeLeft() const;
  void SetLastSeenSonicTypeLeft(int type, store::CChangeSet* changeSet) const;
  int GetLastSeenSonicTypeRight() const;
  void SetLastSeenSonicTypeRight(int type, store::CChangeSet* changeSet) const;

  // ---- Fixed values and names ----
  static double GetOffsetLowerLimit() { return -300; }
  static double GetOffsetUpperLimit() { return 300; }
  // 0.2 m, or 0.6549 of the display distance unit's foot.
  static double GetDefaultInsetDistance();
  static const char* GetSourceName(int source);
  static const char* GetWorkingSurfaceName(int surface);

  // ---- Method predicates ----
  static bool Is3DMethodId(int method) { return method >= 0 && method <= 6; }
  bool Is3DGuidanceMethod() const { return Is3DMethodId(GetVerticalGuidanceMethod()); }
  bool IsBlade3DPointMethod() const;
  bool IsTwoPoint3DMethod() const;
  bool IsLiftMethod() const;
  bool UsesLiftGuidance() const;
  bool IsLiftLiftMethod() const;
  bool IsExcavatorMethod() const;
  bool Is3DLiteMethod() const;
  bool IsOverCutProtectionActive() const;

  // ---- Source predicates ----
  bool IsLeftLaser() const { return GetLeftSensorType() == eGuidanceSourceLaser; }
  bool IsRightLaser() const { return GetRightSensorType() == eGuidanceSourceLaser; }
  bool IsLeftSonic() const { return GetLeftSensorType() == eGuidanceSourceSonic; }
  bool IsRightSonic() const { return GetRightSensorType() == eGuidanceSourceSonic; }
  // side 0 left, 1 right; any other side false.
  bool IsSonicSensor(int side) const;
  bool UsesSonicTracer() const { return IsLeftSonic() || IsRightSonic(); }
  bool UsesLaser() const { return IsLeftLaser() || IsRightLaser(); }
  bool UsesCrossSlopeSensor() const {
    return GetLeftSensorType() == eGuidanceSourceCrossSlope || GetRightSensorType() == eGuidanceSourceCrossSlope;
  }
  // Always true on an excavator-style machine.
  bool HasLeftSensor() const;
  bool HasRightSensor() const;
  static bool IsExcavatorStyleMachine();

  // ---- Machine-dependent predicates ----
  bool IsExcavatorLaserCatcherEnabled() const;
  bool Is3DMethodWithGuidanceSource() const;
  double GetCrossSlopeResolution() const;
  double GetVerticalOffsetIncrement() const;

  // ---- Guidance points ----
  // Insets of the guidance points: the first from the left tip, the second from the right tip;
  // a width of 1e308 takes the machine's blade width. Returns the point count (0, 1 or 2).
  int GetGuidancePointInsets(double bladeWidth, double* first, double* second) const;
  double GetGuidanceCentreOffset(double bladeWidth) const;
  // The guidance points between the two tips; 0 leaves the outputs untouched.
  int GetGuidancePointPositions(const C3DCoord& leftTip, const C3DCoord& rightTip, C3DCoord* first,
                                C3DCoord* second) const;
  // One of the two side values for the lift reference (side 0 left, 1 right).
  double SelectLiftReferenceValue(int side, double first, double second) const;

  // ---- Availability (decided by the method table) ----
  bool IsVerticalGuidanceMethodOffered(int method) const;
  bool IsVerticalGuidanceMethodAvailable(int method, int left, int right) const;
  bool AreSourcesAvailable(int left, int right) const;
  bool AreCurrentSourcesAvailable() const { return AreSourcesAvailable(GetLeftSensorType(), GetRightSensorType()); }
  bool AreSourcesUsable() const;
  bool IsSourceSetupComplete() const;
  // Keeps an available method (and both insets), else writes the machine's default method and
  // sources; returns the method written or kept.
  int ResetVerticalGuidanceMethod(store::CChangeSet* changeSet) const;

  // ---- Sonic benching (position codes 76/78 left, 77/79 right) ----
  double GetSonicBenchElevation(int position, bool withOffsets) const;
  // In the program the sonic handlers write the setpoint keys themselves, by name; tests use this.
  void SetSonicBenchSetpoint(int position, double value, store::CChangeSet* changeSet) const;
  bool AssignSonicTracerSide(int position, store::CChangeSet* changeSet) const;

  // ---- Adjustments (direction 24 up, else down; sides bit 0 right, bit 2 left) ----
  void AdjustVerticalOffsets(int direction, int sides, store::CChangeSet* changeSet) const;
  void AdjustTargetCrossSlope(int direction, int sides, store::CChangeSet* changeSet) const;
  void AutoReverseTargetCrossSlope(const CMachinePosition* position, store::CChangeSet* changeSet) const;
  void CycleGuidanceSources(store::CChangeSet* changeSet) const;
  // The guidance point across the blade or bucket moved (focus 0 left tip, 1 right tip, 2
  // centre): a method that guides one side to elevation and the other to cross slope gets its
  // elevation source on the focus side when the machine can use the pair that way round. Writes
  // into the change set (committed at once without one).
  void ApplyFocusChange(int focus, store::CChangeSet* changeSet) const;
  bool SwapGuidanceSources(store::CChangeSet* changeSet) const;

  // ---- Resets ----
  static void ResetDisplaySettingsToDefaults(bool skipRevalidation);
  static void ResetWorkingSurfaceToDefaults();
  // What belongs to the design given up: the three lifts 0, the working surface the design's own
  // (3) and no reference surface chosen. The registry's design-related reset.
  static void ResetVerticalGuidanceSettings();
  bool ResetMethodIfInsetsTooWide(double bladeWidth, store::CChangeSet* changeSet) const;

  // ---- Report ----
  void DescribeVerticalGuidanceSettings(std::vector<std::string>* lines) const;

 private:
  // The revision reads use: a change set's pending values when one is given and bound.
  LONG ReadRevision(const store::CChangeSet* changeSet) const;

  // Atomic: a view handed out with the positions it was made for is re-bound by its owner while
  // other threads read through it.
  std::atomic<LONG> m_lRevision{kLatest};
};
