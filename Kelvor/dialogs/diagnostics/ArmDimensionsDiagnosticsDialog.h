#pragma once
// "Arm Lengths": the straight-line distances between the excavator's arm pins that the live
// position calculation gives, to check the measured-up arm geometry against: boom pin to bucket
// pin (A-G, with its height and reach), stick pin to bucket centre (B-J) and, on machines with a
// variable-angle boom, boom pin to stick pin (A-B). A distance whose pins are missing or whose
// arm sensors are in error shows "N/A". The screen only reads.

#include <memory>
#include <string>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace diagnostics {

// Metres, 1e308 where a value cannot be worked out.
struct SArmLengths {
  double m_dAGLength = 1e308;
  double m_dAGHeight = 1e308;
  double m_dAGReach = 1e308;
  double m_dBJLength = 1e308;
  double m_dABLength = 1e308;
};
// The distance between two points, 1e308 when either has a missing component.
double PinDistance(const C3DCoord& p, const C3DCoord& q);
// The arm's lengths in one position record; every value 1e308 for a record without arm data.
SArmLengths ComputeArmLengths(const CMachinePosition* position);

class CArmDimensionsDiagnosticsDialog
    : public UI::CSubscribingDialog<MaxRate<CMachinePosition>, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 1002;
  static constexpr UINT kNotAvailable = 20005;
  enum EControl : int {
    eAGLength = 616,
    eAGHeight = 620,
    eAGReach = 621,
    eBJLength = 619,
    eABLength = 575,
  };

  static constexpr int kPicture = 315;
  static constexpr UINT kPictureBitmap = 308;

  explicit CArmDimensionsDiagnosticsDialog(CWnd* parent = nullptr, UINT dialogId = kDialogId,
                                           UINT pictureBitmap = kPictureBitmap);

  void OnAfterInit() override;
  using UI::CStandaloneDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

 protected:
  virtual void Update(const SArmLengths& lengths);
  void ShowDistance(int control, double metres);
  virtual void ShowUnits(const std::string& label);

 private:
  CDialogDistanceValueScalerFormatter m_formatter;
  CBitmapFloatingPage m_picture;
  UINT m_nPictureBitmap;
};

class CVABoomArmDimensionsDiagnosticsDialog : public CArmDimensionsDiagnosticsDialog {
 public:
  static constexpr UINT kDialogId = 4344;
  static constexpr UINT kPictureBitmap = 4129;
  explicit CVABoomArmDimensionsDiagnosticsDialog(CWnd* parent = nullptr);

 protected:
  void Update(const SArmLengths& lengths) override;
  void ShowUnits(const std::string& label) override;
};

}  // namespace diagnostics
