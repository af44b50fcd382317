#pragma once
// "Machine Radio Configuration": whether the machine radio (device 53) is connected and, once it
// has said what it is, its channel or network numbers. A radio on the CAN bus is set through its
// device handler with a CRadioSettingsRequest; a serial radio module is driven by the radio-link
// worker, which this dialog creates when it sees one and stops (joining its thread) before it
// lets it go. OK writes the chosen values, sends them and waits for the answer: done closes the
// dialog, anything else says so and closes it. A serial radio whose port would not open while
// the office wireless communications run is told as held by them, and the dialog closes. UI
// thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/radio/RadiolinkWorker.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"

class CActionMessageWindow;
class CIvraInfo;
class CRadioInfo;

using CMachineRadioMessages = MaxRate<CRadioInfo, MaxRate<CResponse, MaxRate<CDeviceHandlerConnectionInfo>>>;

class CMachineRadioSettingsDialog
    : public UI::CSubscribingDialog<CMachineRadioMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1098;
  static constexpr int kMainLabel = 2362;
  static constexpr int kMainEdit = 857;
  static constexpr int kChannelEdit = 859;
  static constexpr int kQWKLabel = 2363;
  static constexpr int kQWKNetworkEdit = 3425;
  static constexpr int kStatusLabel = 976;
  static constexpr int kStatus = 743;
  static constexpr int kRadioDevice = 53;
  static constexpr DWORD kCheckingDelayMs = 500;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr DWORD kWorkerStopMs = 2000;

  // Radio types of the radio information.
  enum ERadioType : int {
    eNotConnectedYet = 0,
    e450MHz = 1,
    e900MHz = 2,
    e2400MHz = 3,
    eNotConnectedYet2 = 4,
    e2400MHzQWK = 5,
    eNotFound = 6,
  };

  explicit CMachineRadioSettingsDialog(CWnd* parent);
  ~CMachineRadioSettingsDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRadioInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> record) override;

  int GetRadioType() const { return m_nRadioType; }
  bool IsSerialRadio() const { return m_bSerialRadio; }
  bool IsConnected() const { return m_bConnected; }
  CRadiolinkWorker* GetWorker() const { return m_pWorker.get(); }
  const std::shared_ptr<const CRequest>& GetPendingRequest() const { return m_pPending; }
  CEnumEdit& GetMainEdit() { return m_main; }
  CCStringLabelledEnumEdit& GetChannelEdit() { return m_channel; }
  CEnumEdit& GetQWKNetworkEdit() { return m_qwkNetwork; }

 private:
  void InstantiateRadioCommsType(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& record,
                                 const std::shared_ptr<const CIvraInfo>& ivra);
  void OnRadioConnection(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& record);
  void ShowEdits(bool connected);
  void HideEverything();
  void EnableEdits(bool enable);
  void HideMessage();
  void StopRadioLinkWorker();
  // Shows an edit's value from the radio unless the operator changed it already.
  static void ShowFromRadio(CEnumEdit& edit, int value, int* shown);
  bool IsChangedByOperator(CEnumEdit& edit, int shown);
  void BeginUpdate();
  void Publish(std::shared_ptr<const CRequest> request);
  void SendChannel();
  void SendNetworkNumber();
  void SendQWKSettings(int channel, int network);
  std::shared_ptr<const CRequest> MakeCANRequest() const;

  int m_nRadioType = eNotFound;
  bool m_bShowMain = false;
  bool m_bShowLabelled = false;
  bool m_bShowQWK = false;
  bool m_bConnected = false;
  bool m_bSerialRadio = false;
  int m_nDeviceType = 255;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  std::unique_ptr<CRadiolinkWorker> m_pWorker;
  std::shared_ptr<const CRequest> m_pPending;
  std::shared_ptr<CThreadedTimer> m_pCheckTimer;
  bool m_bGNSS;
  BYTE m_b900MHzNetwork;
  BYTE m_b2400MHzNetwork;
  BYTE m_b450MHzChannel;
  BYTE m_bQWKChannel;
  BYTE m_bQWKNetwork;
  BYTE m_bRadioChannel = 0;  // the channel the radio last said it is on
  // The value each edit last showed from the radio; an edit whose value differs the operator
  // changed.
  int m_nMainShown = -1;
  int m_nChannelShown = -1;
  int m_nQWKShown = -1;
  CEnumEdit m_main{0, 255, 0};
  CCStringLabelledEnumEdit m_channel{0, 0, 0};
  CEnumEdit m_qwkNetwork{0, 255, 0};
};
