#pragma once
// The 2D excavator's bench rotation and set direction: the operator turns the machine to face the
// direction of the work and OK records that direction with one request (73, or 79 on a 3D-lite
// machine in a plane method). "Bench Rotation" (caption 226) comes from the run screen's key and
// shows the grade and cross slope of the current memory; any other caption ("Set Direction",
// 252) shows the mainfall and cross slope and offers the direction method on its last key.
// A second OK while the request runs sends nothing; a failed answer leaves the request running
// with its message shown; Esc cancels a running request and, when its message is shown, closes
// once that message and "Canceling ..." have each been up for their minimum time. UI thread only.

#include <memory>

#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"

class CActionMessageWindow;

namespace bench {

class C2DHexBenchRotationDialog
    : public UI::CSubscribingDialog<MaxRate<CResponse>, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 5477;
  static constexpr int kPicture = 5487;
  static constexpr int kText = 5488;
  static constexpr int kHeading = 5489;
  static constexpr int kValue = 5490;
  static constexpr int kSecondValue = 5491;
  static constexpr int kPrompt = 5492;
  static constexpr UINT kBenchRotationCaption = 226;
  static constexpr UINT kSetDirectionCaption = 252;
  static constexpr LONG kBenchRotationRequest = 73;
  static constexpr LONG kSetDirectionRequest = 79;
  static constexpr LONG kRequestArgument = 2;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr int kMethodKey = 5;
  // The result when the operator went on to the direction method.
  static constexpr INT_PTR kMethodChosen = 8;

  C2DHexBenchRotationDialog(UINT captionId, CWnd* parent);
  ~C2DHexBenchRotationDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  int GetMode() const { return m_nMode; }
  bool IsRequestSent() const { return m_bRequestSent; }
  const std::shared_ptr<const CRequest>& GetCurrentRequest() const { return m_pRequest; }
  bool IsProgressShown() const;
  // The texts of the progress message; empty when it is not shown.
  std::string GetProgressText() const;

 private:
  void FillBenchRotationScreen();
  void FillSetDirectionScreen();
  void SetText(int id, const std::string& text);
  void CancelRequest();

  const UINT m_nCaptionId;
  const int m_nMode;
  CBitmapFloatingPage m_picture;
  CIconStatic m_value;
  CIconStatic m_secondValue;
  std::unique_ptr<CActionMessageWindow> m_pProgress;
  std::shared_ptr<const CRequest> m_pRequest;
  bool m_bRequestSent = false;
  bool m_bClosing = false;  // Esc waits for the progress and "Canceling ..." messages to go
};

// Runs the dialog of that caption modally (no parent); its result.
INT_PTR RunBenchRotationDialog(UINT captionId);

}  // namespace bench
