#pragma once
// "Measure Mode": the blade or bucket as a measuring tool. "Origin" takes the current point as
// the start (none before the first position); while the machine moves the dialog shows the
// slope, the horizontal and slope distances and the height from the origin to the current point,
// draws both points with the bucket and a scale bar, and "Save Slope" keeps the measured slope as
// a new slope memory. A lost position shows "N/A" and puts the main window into its position-lost
// state until a good one comes back. Only the machine's working plane (y horizontal, z up) is
// used. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "host/mfc/Ctrls.h"

class CActionMessageWindow;

namespace MeasureModeDialog {

struct SMeasuredPoints {
  C3DCoord origin = CMachinePosition::kInvalidPoint;
  C3DCoord current{0, 0, 0};
  C3DCoord second{0, 0, 0};
};

// The drawing: the bucket between the second and the current point, the line from the origin,
// both points and a scale bar, double-buffered.
class CMeasurementControl : public CStatic {
 public:
  // Redraws only when a number moved by 1e-9 or more.
  void SetPoints(const SMeasuredPoints& points);
  // Pixels per display distance unit and the unit's label, for the scale bar.
  void SetUnits(double factor, const std::string& label);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(CDC& dc, const CRect& area) const;
  SMeasuredPoints m_points;
  bool m_bHasPoints = false;
  double m_dFactor = 1;
  std::string m_strUnit = "m";
};

class CMeasureModeDialog : public UI::CSubscribingDialog<MaxRate<CMachinePosition>, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 4137;
  static constexpr int kSlope = 142, kSlopeUnits = 4350;
  static constexpr int kHorizontal = 5500, kHorizontalUnits = 5501;
  static constexpr int kSlopeDistance = 4346, kSlopeDistanceUnits = 4354;
  static constexpr int kHeight = 4347, kHeightUnits = 4356;
  static constexpr int kTilt = 4348, kTiltUnits = 4358, kTiltLabel = 4357;
  static constexpr int kDrawing = 4361;
  static constexpr int kSaveSlopeKey = 5;
  static constexpr double kMoveThreshold = 0.01;

  // positionLost: the main window's position-lost display state on (true) or off.
  explicit CMeasureModeDialog(std::function<void(bool)> positionLost = nullptr);
  ~CMeasureModeDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnAfterDestroy() override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

  void StepFocus();
  void TakeOrigin();
  void SaveSlope();

  bool HasSaveSlopeKey() const { return m_bSaveKey; }
  double GetSlopeAngle() const { return m_dSlope; }
  const SMeasuredPoints& GetPoints() const { return m_points; }

 private:
  void Recompute();
  void ShowDistance(int id, double metres);
  void ShowAngle(int id, int unitsId, double angle, int units, bool pitch);
  void SetSaveKey(bool present);
  std::string FocusCaption() const;

  std::function<void(bool)> m_positionLost;
  SMeasuredPoints m_points;
  double m_dSlope = 1e308;
  double m_dTilt = 1e308;
  bool m_bLost = false;
  bool m_bPositionSeen = false;  // a good position has given the current point
  bool m_bSaveKey = false;
  bool m_bTiltShown = false;
  int m_nGradeUnits = 1;
  int m_nCrossUnits = 1;
  CMeasurementControl m_drawing;
  CIconStatic m_slopeUnits;
  CIconStatic m_tiltUnits;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
};

}  // namespace MeasureModeDialog
