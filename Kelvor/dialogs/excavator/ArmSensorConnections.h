#pragma once
// "Arm Sensor Connections": the arm angle sensors are alike and take their role from a device id
// stored in them. The technician connects one sensor at a time and presses the soft key of its
// role; the dialog asks the sensor's handler to store the id (request 4) and, when it did, asks
// every handler to restart so that the sensor is found under its new id. Only the answer to the
// pending request counts, and nothing is sent again by itself. UI thread only.

#include <array>
#include <memory>

#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CRequest;
class CResponse;

namespace excavator {

// The device id each of soft keys 1 to 5 sets (0: none) for the arm sensor type and whether the
// boom is two-piece.
std::array<int, 5> GetArmSensorKeyIds(int armSensorType, bool twoPieceBoom);

class CCableEncoderConnectionsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 74;
  static constexpr int kText = 538;
  static constexpr DWORD kRestartHoldOffMs = 3500;
  static constexpr int kSetUpScreenEvent = 78;

  explicit CCableEncoderConnectionsDialog(CWnd* parent);
  ~CCableEncoderConnectionsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  bool IsPending() const { return m_pPending != nullptr; }
  bool IsRestartHeld() const { return m_bRestartRequested; }
  std::string GetText() const;

 private:
  void Finish(bool ok);

  int m_nArmSensorType = 1;
  bool m_bTwoPieceBoom = false;
  std::array<int, 5> m_anKeyIds{};
  std::shared_ptr<const CRequest> m_pPending;
  bool m_bRestartRequested = false;
  std::shared_ptr<CThreadedTimer> m_pRestartTimer;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  CScopedSubscription<CResponse> m_responses;
};

}  // namespace excavator
