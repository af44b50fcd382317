#pragma once
// "Electric Masts": the operator drives the machine's electric masts up and down from the run
// screen, and the base of the run-screen sensor dialogs, which all offer the two mast keys on F1
// and F2 when an electric mast can be moved. A mast key publishes a raise or lower request to the
// mast handlers and shows "please wait" over the dialog until every connected mast has answered;
// Esc stops the masts (a cancel update for the request) and keeps the dialog open. Failures and
// time-outs are reported in a box, one at a time.
//
// Masts move only on the operator's key: nothing is sent again by itself, Enter is ignored while a
// request runs, and a request that is not fully answered within its time-out is cancelled and
// reported. Destruction and shutdown cancel a running request first, so the masts never drive on
// with the dialog gone. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/dimensions/ElectricMastMoves.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

class CActionMessageWindow;

namespace sensors {

using CMastDialogMessages = MaxRate<CResponse, MaxRate<CDeviceHandlerConnectionInfo, MaxRate<CCANSensorDiagnostics>>>;

class CElectricMastDialog
    : public UI::CSubscribingDialog<CMastDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 5412;
  static constexpr int kPictureControl = 5574;
  static constexpr UINT kPictureBitmap = 5573;
  static constexpr int kLeftMast = 49;
  static constexpr int kRightMast = 50;
  static constexpr LONG kRaise = 25;
  static constexpr LONG kLower = 26;
  static constexpr LONG kReturnToBench = 27;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  // The wait beyond the request's own time-out before the dialog gives the request up: the
  // handlers' time-out answers come first when they are alive.
  static constexpr DWORD kGiveUpMarginMs = 1000;
  static constexpr DWORD kWaitMessageMinimumMs = 1000;
  static constexpr int kNoSensorData = kMastNoSensorData;

  CElectricMastDialog(UINT dialogId, CWnd* parent);
  ~CElectricMastDialog() override;

  // Every response that answers the pending request, before the dialog's own handling.
  virtual void OnResponse(const std::shared_ptr<const CResponse>&) {}
  // The mast keys' captions; derived dialogs set theirs and call this one last.
  virtual void UpdateSoftkeys();
  virtual void LoadPicture();
  // Whether Esc may close the dialog; while a request runs it cancels it instead.
  virtual bool CanClose();

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  bool IsRequestPending() const { return m_pPendingRequest != nullptr; }
  const std::shared_ptr<const CRequest>& GetPendingRequest() const { return m_pPendingRequest; }
  int GetOutstandingResponses() const { return m_nOutstandingResponses; }
  bool IsLeftMastUsable() const { return m_bLeftMastUsable; }
  bool IsRightMastUsable() const { return m_bRightMastUsable; }
  bool IsWaitMessageShown() const;
  // The texts of the "please wait" message; empty when it is not shown.
  std::string GetWaitText() const;

 protected:
  // Publishes the request as the pending one with the wait message over the dialog, awaiting
  // `expectedResponses` mast answers (the first answer ends the wait when 0); an empty text shows
  // no message. False, and nothing
  // published, while another request is pending or when there is none.
  bool StartRequest(std::shared_ptr<const CRequest> request, int expectedResponses, const std::string& text,
                    const std::string& secondary);
  // Stops the pending request's handlers and forgets it.
  void CancelPendingRequest();
  CActionMessageWindow* GetWaitMessage() const { return m_pWaitMessage.get(); }
  // The masts' newest reading states (no sensor data until one arrives).
  int GetLeftMastState() const { return m_nLeftMastState; }
  int GetRightMastState() const { return m_nRightMastState; }
  CBitmapFloatingPage& GetPicture() { return m_picture; }

 private:
  void EndWait();
  void ReportFailure(LONG kind, LONG result);
  void OnGiveUp();

  std::unique_ptr<CActionMessageWindow> m_pWaitMessage;
  std::shared_ptr<const CRequest> m_pPendingRequest;
  bool m_bLeftMastUsable = false;
  bool m_bRightMastUsable = false;
  int m_nLeftMastState = kNoSensorData;
  int m_nRightMastState = kNoSensorData;
  int m_nOutstandingResponses = 0;
  bool m_bFailureBoxShown = false;
  CBitmapFloatingPage m_picture;
  std::shared_ptr<CThreadedTimer> m_pGiveUpTimer;
};

}  // namespace sensors
