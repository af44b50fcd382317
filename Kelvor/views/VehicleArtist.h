#pragma once
// CVehicleArtist: what every machine artist of the plan and section views keeps of the machine:
// the blade width and where vertical guidance is computed along it (the focus ratios), the blade
// focus in force, and the latest machine position and position status. The machine's
// configuration and settings come in a CVehicleArtistConfig that the factory reads
// (VehicleArtistFactory.h), so that the artists themselves never ask the settings store. All calls
// come from the owning window's drawing thread; positions and statuses are shared, immutable
// message objects that are only replaced.

#include <functional>
#include <memory>

#include "Kelvor/runscreen/MachineSymbolArtist.h"
#include "SharedLib/numeric/Coord.h"
#include "settings/schema/MachineCodes.h"

struct CVehicleArtistConfig {
  int m_nMachineClass = eDozer;  // the machine type setting
  bool m_bAngleBlade = false;
  bool m_bTwoPieceBoom = false;
  bool m_bSupportsTerrainPosition = false;
  // The blade is a bucket of the excavator bucket list: the symbol is scaled by the machine
  // width and the blade width is the bucket's.
  bool m_bBucketIsBlade = false;
  double m_dBladeWidth = kNoValue;    // metres, the machine dimension "BladeWidth"
  double m_dMachineWidth = kNoValue;  // metres, "Machine.Dimensions.Hex.MachineWidth"
  double m_dBucketWidth = kNoValue;   // metres, the current bucket's
  int m_nBladeFocus = 0;              // "BladeFocus": 0 left tip, 1 right tip, 2 centre
  bool m_bLAGuidance = false;
  bool m_bShowOtherAntenna = false;     // "PVMShowOtherAntenna"
  bool m_bShowTerrainPosition = false;  // "ShowTerrainPosition"
  bool m_bFillCompactorIcon = false;
  bool m_bConveyorAtFront = false;
  // The offsets (metres from the left tip) of the first and second vertical guidance points
  // along a blade of the given width; either may be 1e308. Null: both none.
  std::function<void(double bladeWidth, double* first, double* second)> m_focusOffsets;
  // Re-reads the settings and dimensions into the config (ReloadDimensions, ReadBladeFocus);
  // null keeps the values given.
  std::function<void(CVehicleArtistConfig&)> m_refresh;
};

class CVehicleArtist : public CMachineSymbolArtist {
 public:
  CVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  ~CVehicleArtist() override;

  bool ContributesToExtents() const override { return false; }
  bool TracksDirtyArea() const override { return true; }
  void OnViewChanged() override {}
  void AfterFrame() override {}

  // Keeps the position and takes its status. On a KWOBL TTT the blade width follows the tips.
  virtual void UpdateMachinePosition(const std::shared_ptr<const CMachinePosition>& position);
  void SetPositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status) override;
  void ReadBladeFocus();
  void UpdateFocusRatios();
  // The vertical guidance points on the blade; false unless the position's guidance method is a
  // 3-D method. The second is 1e308 when there is none.
  bool GetFocusPoints(C3DCoord* first, C3DCoord* second) const;

  // Whether a position of low accuracy still shows the symbol (the "LAGuidance" flag).
  void SetLowAccuracyShown(bool shown) { m_config.m_bLAGuidance = shown; }
  bool IsLowAccuracyShown() const { return m_config.m_bLAGuidance; }
  double GetBladeWidth() const { return m_dBladeWidth; }
  int GetBladeFocus() const { return m_nBladeFocus; }
  double GetFirstFocusRatio() const { return m_dFirstFocusRatio; }
  double GetSecondFocusRatio() const { return m_dSecondFocusRatio; }
  const std::shared_ptr<const CMachinePosition>& GetMachinePosition() const { return m_pPosition; }
  const std::shared_ptr<const CMachinePositionStatus>& GetPositionStatus() const { return m_pStatus; }

 protected:
  CVehicleArtistConfig m_config;
  double m_dFirstFocusRatio = 0.5;
  double m_dSecondFocusRatio = kNoValue;
  double m_dBladeWidth = kNoValue;
  int m_nBladeFocus = 0;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<const CMachinePositionStatus> m_pStatus;
  double m_dLeftTipX = kNoValue, m_dLeftTipY = kNoValue;
  double m_dRightTipX = kNoValue, m_dRightTipY = kNoValue;
};
