#pragma once
// "Calibrate Electric Mast(s)" and "Linked UW755 Calibration": the electric masts are driven
// down to their retracted position, paused, and then calibrate themselves; in the linked mode
// the wizard then measures the elevation offset between the two masts under one laser plane
// and shows it on the finish page. The linked mode works on the linked laser method with laser
// receivers on both sides, set for the wizard's run and given back at its end; a linked run that
// does not finish puts the previous offset back.
//
// Masts move only after the connection checks, and every way out of a drive (Esc, a failure, a
// lost mast, the request's time-out, shutdown, destruction) stops it with a cancel update of the
// held request. The wait for answers counts the connected masts, since the handler of a mast the
// request does not name answers it at once. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/calibration/RequestEntries.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"

namespace calibration {

class CCalibrateElectricMastWizard
    : public UI::CSubscribingDialog<MaxRate<CResponse>, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1117;
  static constexpr int kTitle = 20587;
  static constexpr int kPicture = 20555;
  static constexpr int kText = 188;
  static constexpr int kPressForward = 194;
  static constexpr UINT kPictureBitmap = 493;
  static constexpr int kForwardKey = 5;
  static constexpr UINT kForwardBitmap = 20215;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  // Beyond the request's own time-out: a mast that has not answered by then is given up.
  static constexpr DWORD kGiveUpMarginMs = 1000;
  static constexpr DWORD kPauseMs = 1000;
  static constexpr int kLinkedMethod = 10;
  static constexpr int kLaserSource = 3;

  enum EStep { eIdle = 0, eLowering = 1, ePause = 2, eCalibrating = 3, eCancelling = 4 };

  CCalibrateElectricMastWizard(bool linked, CWnd* parent);
  ~CCalibrateElectricMastWizard() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  int GetStep() const { return m_nStep; }
  int GetExpected() const { return m_nExpected; }
  const std::shared_ptr<const CRequest>& GetHeldRequest() const { return m_pRequest; }
  bool IsLinked() const { return m_bLinked; }
  bool IsBusy() const { return m_message && m_message->IsShown(); }
  std::string GetCaption() const { return m_strCaption; }
  // Whether the pages after this one ended with Finish.
  bool IsFinished() const { return m_bFinished; }

 private:
  bool CheckConnections();
  void SendRequest(LONG kind, bool left, bool right);
  void StopHeldRequest();
  void ReleaseRequest();
  void MastFailure();
  void OnAllAnswered();
  void RunNextPage();
  void EndWizard(INT_PTR result);
  void RestoreAtEnd();

  const bool m_bLinked;
  std::string m_strCaption;
  int m_nStep = eIdle;
  int m_nExpected = 0;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pPause;
  std::shared_ptr<CThreadedTimer> m_pGiveUp;
  std::unique_ptr<CActionMessageWindow> m_message;
  CBitmapFloatingPage m_picture;
  CIconStatic m_pressForward;
  double m_dSavedOffset;
  int m_nSavedMethod;
  int m_nSavedLeft;
  int m_nSavedRight;
  bool m_bGuidanceChanged = false;
  bool m_bFinished = false;
  bool m_bRestored = false;
  bool m_bCancelled = false;
};

// The linked mode's elevation page: OK measures the masts' elevation offset (request 29, both
// masts answer).
class CLinkedElevationPage : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>, private UI::CProceedObject {
 public:
  static constexpr UINT kDialogId = 2123;
  static constexpr int kTitle = 20587;
  static constexpr int kPicture = 20555;
  static constexpr UINT kPictureBitmap = 571;
  static constexpr int kOffset = 4037;
  static constexpr int kUnit = 313;
  static constexpr LONG kLinkedCalibration = 29;

  explicit CLinkedElevationPage(CWnd* parent);
  ~CLinkedElevationPage() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  UI::CRequestEntry& GetEntry() { return *m_pEntry; }

 private:
  void Proceed() override;
  void Abort() override {}

  std::unique_ptr<UI::CRequestEntry> m_pEntry;
  std::unique_ptr<UI::CBitmapControl> m_pPicture;
  std::unique_ptr<UI::CRegDoubleAsStatic> m_pOffset;
};

// The finish page: the new offset in the linked mode.
class CElectricMastFinishPage : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 2122;
  static constexpr int kTitle = 20587;
  static constexpr int kLabel = 4038;
  static constexpr int kOffset = 4037;
  static constexpr int kUnit = 313;

  CElectricMastFinishPage(bool linked, CWnd* parent);
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  std::string GetOffsetText() const;

 private:
  const bool m_bLinked;
  std::unique_ptr<UI::CRegDoubleAsStatic> m_pOffset;
};

// The shown offset's text: 3 decimals in metres, 2 in other units, "N/A" for none.
std::unique_ptr<UI::CRegDoubleAsStatic> MakeLinkedOffsetDisplay(int controlId);
// Sets the captions of a page's Back and forward or Finish keys.
void SetWizardKeys(CQM_SoftkeyDialog& page, bool back, bool finish);

}  // namespace calibration
