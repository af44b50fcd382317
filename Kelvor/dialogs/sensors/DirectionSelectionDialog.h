#pragma once
// "Direction": the operator tells the position calculation in which direction the machine
// travels (forward on the second key, reverse on the fifth) and, with the direction lock option,
// locks or unlocks that direction. Opened by the run screen's direction key and by the program
// when it asks for the direction; only one is open at a time, a second one closes at once. A
// simple UI event 20 closes it from outside. UI thread only.

#include <memory>

#include "Kelvor/runscreen/MachineIconStatic.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

namespace sensors {

class CDirectionSelectionDialog : public UI::CSubscribingDialog<MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>,
                                                                CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1104;
  static constexpr int kHeading = 869;
  static constexpr int kForwardPicture = 870;
  static constexpr int kReversePicture = 871;
  static constexpr int kForwardKey = 1;
  static constexpr int kReverseKey = 4;
  static constexpr int kLockKey = 5;
  static constexpr UINT kForwardBitmap = 551;
  static constexpr UINT kReverseBitmap = 550;
  static constexpr int kLockOption = 110;
  static constexpr int kForwardEvent = 22;
  static constexpr int kReverseEvent = 23;
  static constexpr unsigned int kCloseEvent = 20;
  static constexpr int kDirectionLockChanged = 44;

  explicit CDirectionSelectionDialog(CWnd* parent);
  ~CDirectionSelectionDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  bool IsLocked() const { return m_bLocked; }
  // Whether a direction dialog is open anywhere in the program.
  static bool IsOpen();

 private:
  void UpdateLockKey();

  CMachineIconStatic m_forward{true};
  CMachineIconStatic m_reverse{false};
  bool m_bLocked;
  // This dialog set the program-wide open flag (a second one closed at once did not).
  bool m_bOwnsOpenFlag = false;
};

}  // namespace sensors
