#pragma once
// "Laser": the run-screen dialog of a machine guided by laser receivers on masts. It shows the
// strikes of the left and right receivers as they arrive and, in linked lift, the linked
// correction offset; it offers the bench of a receiver and, for electric masts benched before,
// driving the masts back to their bench height. The mast keys and the handling of a running
// mast request (Esc stops the masts, an unanswered request is given up at its time-out,
// destruction and shutdown stop them first) are the electric mast dialog's. The masts move only
// on the operator's key and only while their readings say they can. The bench dialogs run
// nested over it. UI thread only.

#include <memory>

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "Kelvor/runscreen/LaserStrikeControl.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "devices/sensors/RawLaserStrike.h"

namespace sensors {

class CLaserDialog : public CElectricMastDialog {
 public:
  static constexpr UINT kDialogId = 1067;
  static constexpr UINT kQJ655DialogId = 2124;
  static constexpr int kLeftStrike = 787;
  static constexpr int kRightStrike = 790;
  static constexpr int kLeftLabel = 784;
  static constexpr int kRightLabel = 786;
  static constexpr int kLeftEdit = 788;
  static constexpr int kRightEdit = 791;
  static constexpr int kOffsetLabel = 3428;
  static constexpr int kOffsetValue = 3429;
  static constexpr int kOffsetUnit = 3430;
  static constexpr int kBenchKey = 4;
  static constexpr int kReturnKey = 5;
  static constexpr int kLinkedMethod = 10;
  static constexpr int kShowLinkedOffsetOption = 167;
  static constexpr int kMastNotReady = 13;
  // The receivers whose strikes are shown: the left and right blade receivers and the laser
  // system's mast receiver.
  static constexpr int kLeftReceiver = 51;
  static constexpr int kRightReceiver = 52;
  static constexpr int kMastReceiver = 48;

  explicit CLaserDialog(CWnd* parent);
  ~CLaserDialog() override;

  // The receiver the bench key benches; without one the key opens the choice of component.
  void SetBenchSensor(bool left, int sensorType);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void UpdateSoftkeys() override;
  void SoftkeyReleased(int index) override;
  void LoadPicture() override {}
  void OnOK() override;

  using CElectricMastDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRawLaserStrike> strike) override;

  // Whether the masts may be driven back to the extension stored at the last bench.
  bool CanReturnToBench() const;
  bool IsLinked() const { return m_bLinked; }
  CLaserStrikeControl& GetLeftStrikeControl() { return *m_pLeftStrike; }
  CLaserStrikeControl& GetRightStrikeControl() { return *m_pRightStrike; }

 private:
  void SetSideLabel(int label, int side);
  void HideControl(int id);

  std::unique_ptr<CLaserStrikeControl> m_pLeftStrike;
  std::unique_ptr<CLaserStrikeControl> m_pRightStrike;
  const bool m_bQJ655Template;
  const bool m_bLinked;
  bool m_bBenchSensorChosen = false;
  bool m_bBenchLeft = true;
  int m_nBenchSensorType = 0;
  CScopedSubscription<CRawLaserStrike> m_strikes;
};

}  // namespace sensors
