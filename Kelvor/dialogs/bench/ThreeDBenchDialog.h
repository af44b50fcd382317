#pragma once
// "Bench" of a 3D machine (GNSS, total station or laser augmentation): the operator puts a blade
// tip on a point of known elevation, levels the blade, enters the point's elevation and benches
// the left, right (or, on an excavator, centre) tip; the dialog stores the elevation as the bench
// height, asks the 3D system to bench and reports the outcome. An empty elevation offers to clear
// the bench instead. While it is open and automatics are allowed the controls stay in benching
// mode on cross-slope guidance, so that the operator can level the blade with the auto switch;
// the guidance set-up it replaced is put back when it closes.
//
// A bench that does not succeed, is cancelled, or is left without a choice of strike leaves the
// bench height as it was at opening. A bench request that is not answered within its time-out is
// stopped. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CActionMessageWindow;
class CProgress;

namespace bench {

using C3DBenchDialogMessages =
    MaxRate<CResponse, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CCANSensorDiagnostics>>>;

class C3DBenchDialog
    : public UI::CSubscribingDialog<C3DBenchDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1090;
  static constexpr int kInstructions = 538;
  static constexpr int kEdit = 849;
  static constexpr int kUnit = 851;
  static constexpr int kSlopeRow[3] = {845, 846, 847};
  static constexpr int kPitchRow[3] = {848, 822, 823};
  static constexpr int kStrikeRow[3] = {541, 825, 826};
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kGiveUpMarginMs = 1000;
  static constexpr DWORD kProgressMinimumMs = 1000;
  static constexpr LONG kProgressStatus = 13;
  static constexpr LONG kMultipleStrikes = 25;
  static constexpr int kClearKey = 0;
  static constexpr int kCentreKey = 3;
  static constexpr int kLeftKey = 4;
  static constexpr int kRightKey = 5;
  enum ESide { eLeft = 0, eRight = 1, eCentre = 2 };

  explicit C3DBenchDialog(CWnd* parent);
  ~C3DBenchDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnBeforeInit() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // Sends the bench of that side; `strike` (metres) re-benches on a chosen laser strike.
  void Bench(ESide side, double strike = 1e308);
  void ClearBench();
  bool IsRequestPending() const { return m_pRequest != nullptr; }
  bool IsLaserSystem() const { return m_bLaserSystem; }
  bool IsInBenchingControlsMode() const { return m_bBenchingControlsMode; }
  std::string GetCaption() const { return m_strCaption; }
  CEdit& GetEdit() { return m_edit; }

 private:
  void SendRequest(std::shared_ptr<const CRequest> request);
  void StopBench(bool failed);
  void ReportFailure(LONG status);
  void SaveConfiguration();
  void RestoreConfiguration();
  void LeaveBenchingMode();
  bool ReadEdit(double* metres, bool* empty);
  std::string FormatDistance(double metres) const;
  void SetRowText(const int (&row)[3], const std::string& text);
  void ShowRow(const int (&row)[3], bool shown);
  void UpdateSoftkeys();

  std::unique_ptr<CActionMessageWindow> m_pProgress;
  std::shared_ptr<const CRequest> m_pRequest;
  CEdit m_edit;
  CDialogDistanceValueScalerFormatter m_distance;
  bool m_bBenchingControlsMode = false;
  bool m_bLaserSystem;
  bool m_bAutomaticsAllowed = false;
  bool m_bConfigurationSaved = false;
  CProgress* m_pGNSSProgress = nullptr;
  int m_nSavedMethod = 0;
  int m_nSavedLeft = 0;
  int m_nSavedRight = 0;
  bool m_bSavedReversal = false;
  double m_dSavedTargetCrossSlope = 0.0;
  double m_dBenchHeightAtOpening = 1e308;
  std::string m_strCaption;
  std::string m_strInitialEdit;
  std::shared_ptr<CThreadedTimer> m_pGiveUpTimer;
};

}  // namespace bench
