#pragma once
// "Laser Transmitter": the set-up of the rotating laser transmitter whose plane augments GNSS
// elevation. The pages lead from the summary through the transmitter's position (typed, the
// blade tip "Here", or picked on the plan view), the plane's grade and cross slope, and its
// direction (typed or from two measured points) to the finish, which saves the Lasers settings
// and announces configuration change 28. Every typed or picked value is checked (a finite number
// inside its range) before it enters the record, so no bad value becomes the laser plane. The
// sheet works on a copy of the record and compares it with a reference copy to know whether Esc
// must ask before it discards. UI thread only.

#include <map>
#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CMachinePosition;
class CSharedWorldPoint;

namespace setup {

constexpr double kNoLaserValue = 1e308;
// Transmitter and point coordinates accepted, metres.
constexpr double kLowestCoordinate = -1000000.0;
constexpr double kHighestCoordinate = 15000000.0;
// Grade and cross slope accepted, as slopes (±9999.99 %).
constexpr double kSteepestSlope = 99.9999;

// The laser set-up as the pages edit it. Points and position are (easting, northing); a missing
// value is 1e308.
struct CLaserSetupRecord {
  double m_dStartE = kNoLaserValue, m_dStartN = kNoLaserValue;
  double m_dEndE = kNoLaserValue, m_dEndN = kNoLaserValue;
  double m_dDirection = 0;  // radians, 0..2π, clockwise from grid north
  double m_dGrade = 0;      // rise over run
  double m_dCrossSlope = 0;
  C3DCoord m_bench{kNoLaserValue, kNoLaserValue, kNoLaserValue};
  double m_dPositionE = kNoLaserValue, m_dPositionN = kNoLaserValue;
  double m_dExpectedOffset = 0;  // metres

  bool operator==(const CLaserSetupRecord& other) const;
  bool HasSlope() const { return m_dGrade != 0 || m_dCrossSlope != 0; }
  // From and to the Lasers settings: grade and cross slope are kept there as angles.
  static CLaserSetupRecord Load();
  void Save() const;
};

// The bearing from the start to the end point, in 0..2π; 1e308 when a coordinate is missing or
// the points are the same.
double ComputeTwoPointDirection(double startE, double startN, double endE, double endN);
// The unit normal of the laser plane from the stored angles (grade, cross slope) and direction;
// straight up when any of them is missing.
C3DCoord ComputeLaserPlaneNormal(double gradeAngle, double crossSlopeAngle, double direction);
// A coordinate the set-up accepts: finite and within the site's range.
bool IsAcceptedCoordinate(double metres);

class CLaserTransmitterDialog;

// One page of the sheet: what it shows, its soft keys, OK and Esc.
class CLaserTransmitterPage : public CQM_PropertyPage {
 public:
  CLaserTransmitterPage(UINT dialogId, CLaserTransmitterDialog& sheet) : CQM_PropertyPage(dialogId), m_sheet(sheet) {}
  // Fills the page from the working record and sets its soft keys.
  virtual void Fill() {}
  virtual void SoftkeyReleased(int) {}
  virtual void OnPageOK() {}
  virtual void OnPageCancel();
  virtual void OnTick() {}
  virtual void OnHighAccuracyChanged() {}
  virtual void OnUIEvent(unsigned int, unsigned int) {}

 protected:
  void SetKey(int index, const std::string& caption);
  // Reads a number shown as value x scale. False, after the invalid-value box, when the edit is
  // empty, not a finite number or outside the limits.
  bool ReadChecked(CQM_Edit& edit, double scale, const CQM_DoubleFormatter& formatter, double minimum, double maximum,
                   UINT fieldName, double* value);
  void ShowValue(CQM_Edit& edit, double value, double scale, const CQM_DoubleFormatter& formatter);
  // The blade focus key on F1 while the position is good.
  void ShowBladeKey();

  CLaserTransmitterDialog& m_sheet;
};

class CLaserTransmitterDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet> {
 public:
  enum EPage : int { eSummary = 0, ePosition, ePlanView, eGrade, eDirection, eTwoPoints, eFinish, ePageCount };
  static constexpr int kConfigurationChange = 28;
  static constexpr DWORD kTickMs = 500;
  static constexpr DWORD kPositionAgeMs = 1000;

  explicit CLaserTransmitterDialog(CWnd* parent);
  ~CLaserTransmitterDialog() override;

  void ShowPage(int page);
  int GetCurrentPageId() const { return m_nCurrentPage; }
  CLaserTransmitterPage* GetPageById(int page) const { return m_apPages[page].get(); }
  CLaserSetupRecord& Working() { return m_working; }
  CLaserSetupRecord& Reference() { return m_reference; }
  bool IsChanged() const { return !(m_working == m_reference); }
  bool IsHighAccuracy() const { return m_bHighAccuracy; }
  // The latest machine position when it is at most 1000 ms old and of high accuracy.
  std::shared_ptr<const CMachinePosition> GetGoodPosition() const;
  // Asks the abandon question; true to discard.
  static bool AskAbandon();
  const CDialogDistanceValueScalerFormatter& Distance() { return m_distance; }
  std::string DistanceUnit() const { return m_strDistanceUnit; }
  void Finish();

  void OnSheetInitialised() override;
  void OnSheetDestroyed() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* message) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

 private:
  void Unsubscribe();

  std::unique_ptr<CLaserTransmitterPage> m_apPages[ePageCount];
  int m_nCurrentPage = eSummary;
  CLaserSetupRecord m_working;
  CLaserSetupRecord m_reference;
  bool m_bHighAccuracy = false;
  bool m_bSubscribed = false;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  CDialogDistanceValueScalerFormatter m_distance;
  std::string m_strDistanceUnit;
};

// The plan-view page: the plan view draws into the page and writes the picked point into a point
// shared by token.
class CLaserTransmitterGraphicalSelection : public CLaserTransmitterPage {
 public:
  static constexpr UINT kDialogId = 1019;
  static constexpr int kViewControl = 660;
  static constexpr unsigned int kSelectionFinished = 46;
  // Without the plan view's answer the page goes back after this many ticks.
  static constexpr int kGiveUpTicks = 4;

  explicit CLaserTransmitterGraphicalSelection(CLaserTransmitterDialog& sheet);
  ~CLaserTransmitterGraphicalSelection() override;
  void Fill() override;
  void SoftkeyReleased(int index) override;
  void OnPageOK() override;
  void OnPageCancel() override;
  void OnTick() override;
  void OnUIEvent(unsigned int event, unsigned int parameter) override;
  BOOL PreTranslateMessage(MSG* message) override;
  uint32_t GetToken() const { return m_nToken; }
  bool IsWaiting() const { return m_bWaiting; }

 private:
  void EndSelection();
  void Back();

  CGraphicalScreenControl m_view{2, 10, 15};
  std::shared_ptr<CSharedWorldPoint> m_pPoint;
  uint32_t m_nToken = 0;
  double m_dKeptE = kNoLaserValue, m_dKeptN = kNoLaserValue;
  bool m_bSelected = false;
  bool m_bChanged = false;
  bool m_bWaiting = false;
  int m_nWaitTicks = 0;
};

}  // namespace setup
