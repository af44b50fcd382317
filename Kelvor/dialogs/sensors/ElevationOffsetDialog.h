#pragma once
// "Elevation Offset": raises or lowers the target of 2D lift guidance (a laser receiver or a
// sonic tracer on either side of the blade) by an offset against the benched reference
// elevation of each side. Soft keys 1 and 2 change side (when both sides have one and the masts
// are not linked), 3 negates, 4 and 5 step, 6 sets 0; the machine's offset switches step too.
//
// Laser receivers on electric masts move with the offset: OK writes the new offsets, sends the
// masts one request and waits for each mast's answer under "Adjusting mast(s) ...". A mast that
// is not connected refuses the change before anything is written. A mast that refuses the offset
// or fails, no answer within the request's time-out, or Esc (which cancels the request and waits
// for the answers under "Canceling ...") writes the offsets at opening back, so that guidance
// never works to an offset the masts did not reach. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/runscreen/DiagramStatic.h"
#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"

class CActionMessageWindow;

namespace sensors {

using CElevationOffsetMessages =
    MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CResponse, MaxRate<CDeviceHandlerConnectionInfo>>>;

class CElevationOffsetDlg : public UI::CSubscribingDialog<CElevationOffsetMessages, CIncDecSoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 5641;
  static constexpr int kPicture = 728;
  static constexpr int kSideCaption = 729;
  static constexpr int kReference = 5522;
  static constexpr int kReferenceUnits = 5523;
  static constexpr int kOffset = 5524;
  static constexpr int kOffsetUnits = 5526;
  static constexpr int kLeftMast = 49;
  static constexpr int kRightMast = 50;
  static constexpr LONG kMastRequest = 32;
  static constexpr LONG kReceiverRequest = 62;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr int kLinkedLasers = 10;
  static constexpr unsigned kOffsetUp = 24;
  static constexpr unsigned kOffsetDown = 25;
  enum ESide { eLeft = 0, eRight = 1 };

  explicit CElevationOffsetDlg(CWnd* parent);
  ~CElevationOffsetDlg() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;

  int GetSide() const { return m_nSide; }
  double GetStep() const { return m_dStep; }
  bool IsRequestPending() const { return m_pRequest != nullptr; }
  int GetExpectedResponses() const { return m_nExpected; }
  bool IsMessageShown() const;
  CQM_Edit& GetOffsetEdit() { return m_offset; }

 private:
  struct SSide {
    double m_dOffset = 1e308;
    double m_dOpening = 1e308;
    double m_dReference = 1e308;
    VerticalApply m_setter = nullptr;
    int m_nSource = 0;
  };

  void LoadValues();
  void ShowSide();
  bool ReadEdit(bool quiet);
  void Step(double displayUnits);
  void SetValue(double metres);
  // Writes the changed offsets and moves the masts; false when nothing was written.
  void ApplyToMasts(bool* started);
  bool IsMastCase(bool* left, bool* right) const;
  void Revert();
  void CancelRequest();
  void FinishRequest();
  void ShowMessage(UINT text, UINT secondary);
  void DeleteMessage();

  CDiagramStatic m_picture;
  CQM_Edit m_reference;
  CQM_Edit m_offset;
  SSide m_sides[2];
  int m_nSide = eLeft;
  int m_nMethod = 0;
  int m_nDistanceUnits = 1;
  double m_dStep = 0;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pRequestTimer;
  int m_nExpected = 0;
  bool m_bCancelling = false;
  bool m_bInvalid = false;
  bool m_bFailed = false;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  HWND m_hFocusBefore = nullptr;
  bool m_bBenchMissing = false;
};

}  // namespace sensors
