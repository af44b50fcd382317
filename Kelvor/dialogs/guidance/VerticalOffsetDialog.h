#pragma once
// "Vertical Offset": raises or lowers what the blade is guided to while working. Line A holds the
// 3D vertical offset or a lift sensor's offset, line B the second lift sensor's, and the working
// surface line the value of a layered, perpendicular or vertical lift (or the reference surface
// in use); soft key 1 opens the working surface dialog. OK writes every shown line in one change
// set.
//
// Electric masts move only on OK: the dialog sends one vertical offset request and waits for
// every mast's answer under "Adjusting mast(s) ...". A refusal, an Esc (which stops the masts and
// waits for their answers under "Canceling ...") or a request not answered within its time-out
// writes the offsets at opening back in one change set, so that guidance never works to an offset
// the masts did not reach; only a full success keeps the new ones.
//
// A changed layered lift reloads the design with machine positions held back until its plan-view
// entities arrive, for at most kReloadTimeoutMs; Esc or that time-out gives positions back and
// closes the dialog with Cancel. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CActionMessageWindow;

namespace guidance {

using CVerticalOffsetMessages =
    MaxRate<CResponse, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>,
                               MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>>>;

class CVerticalOffsetDialog : public UI::CSubscribingDialog<CVerticalOffsetMessages, CIncDecSoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 35;
  enum ELine { eLineA = 0, eLineB = 1, eLineSurface = 2, eLineCount = 3 };
  static constexpr int kSurfaceGroup = 832;
  static constexpr int kSurfaceStatic = 837;
  static constexpr int kPicture = 20555;
  static constexpr UINT kNegateBitmap = 20610;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kReloadTimeoutMs = 10000;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr double kLimit = 300.0;

  CVerticalOffsetDialog();
  ~CVerticalOffsetDialog() override;

  // What the tests look at.
  bool IsLineShown(int line) const { return m_lines[line].m_bShown; }
  double GetLineValue(int line) const { return m_lines[line].m_dValue; }
  CQM_Edit& GetEdit(int line) { return m_lines[line].m_edit; }
  std::string GetLetter(int line) const;
  std::string GetLabel(int line) const;
  UINT GetPictureId() const { return m_nPicture; }
  double GetIncrement() const { return m_dIncrement; }
  bool IsRequestPending() const { return m_pRequest != nullptr; }
  const std::shared_ptr<const CRequest>& GetPendingRequest() const { return m_pRequest; }
  int GetOutstandingResponses() const { return m_nExpected; }
  bool IsReloadAwaited() const { return m_bReloadAwaited; }
  bool IsMessageShown() const;
  std::string GetMessageText() const;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> entities) override;

 private:
  struct SLine {
    CQM_Edit m_edit;
    bool m_bShown = false;
    double m_dValue = 1e308;
    double m_dInitial = 1e308;
    double m_dReference = 1e308;
    VerticalApply m_setter = nullptr;
    std::string m_strShown;  // the edit's text when the value was loaded
    void Reset() {
      m_bShown = false;
      m_dValue = m_dInitial = m_dReference = 1e308;
      m_setter = nullptr;
      m_strShown.clear();
    }
  };

  void LoadLines();
  void LoadSurfaceLine();
  void ShowLine(int line, bool shown);
  void SetLine(int line, UINT label, VerticalApply setter, double value, double reference);
  void LoadPicture();
  void SetSoftkeys();
  void OnFocusChanged();
  int FocusedLine();
  bool Validate(bool silent);
  void Apply(store::CChangeSet& changes);
  void StartMastRequest(double leftOffset, double rightOffset, int expected);
  void FinishMastRequest();
  void RestoreOpeningOffsets();
  void StopReload();
  void ShowMessage(UINT text, UINT secondary);
  void HideMessage();
  void RunWorkingSurfaceDialog();
  bool IsBusy() const { return IsMessageShown() || m_pRequest != nullptr; }

  SLine m_lines[eLineCount];
  CDialogDistanceValueScalerFormatter m_formatter;
  CBitmapFloatingPage m_picture;
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  bool m_b3D = false;
  int m_nKind = 3;
  BYTE m_nReferenceSurface = 0;
  int m_nKindAtOpen = 3;
  double m_dLayeredLiftAtOpen = 0;
  int m_nDistanceUnits = 1;
  double m_dIncrement = 0.01;
  UINT m_nPicture = 0;
  std::string m_strLetterB;
  std::string m_strLetterC;
  // What was stored when the dialog opened, written back when the masts do not reach the new
  // offsets.
  double m_adOpening[eLineCount] = {1e308, 1e308, 1e308};
  VerticalApply m_aOpeningSetters[eLineCount] = {nullptr, nullptr, nullptr};

  std::shared_ptr<const CRequest> m_pRequest;
  int m_nExpected = 0;
  bool m_bFailed = false;
  LONG m_lFailure = 0;
  bool m_bCancelling = false;
  HWND m_hFocusAtRequest = nullptr;
  std::shared_ptr<CThreadedTimer> m_pRequestTimer;

  bool m_bReloadAwaited = false;
  std::shared_ptr<CThreadedTimer> m_pReloadTimer;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
};

}  // namespace guidance
