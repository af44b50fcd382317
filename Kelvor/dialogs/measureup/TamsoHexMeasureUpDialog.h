#pragma once
// The excavator measure-up done on the robotic total station: the instrument's own measure-up
// program leaves a scratchpad with the body and arm records, and this dialog brings it in. It
// puts the machine into the transfer measure-up mode, waits for the instrument's radio and then
// the instrument, asks the handler for the scratchpad, checks that what arrived after that
// request holds one complete excavator measure-up, and announces the configuration change that
// makes the position calculation use it. The operator enters nothing: each step shows its name
// while it waits; a step that gets no answer in its request's time ends with a box that offers
// another try. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"

class CActionMessageWindow;
class CDeviceHandlerConnectionInfo;
class CRequest;
class CResponse;
class CScratchPad;

namespace measureup {

// One handler subscribed to both responses and connection records, or to nothing.
class CResponseAndConnectionSubscription {
 public:
  ~CResponseAndConnectionSubscription() { Unsubscribe(); }
  void Subscribe(CMessageInterface* handler);
  void Unsubscribe();

 private:
  CMessageInterface* m_pHandler = nullptr;
};

// A waiting step: its name shown over the owner while it waits, and a completion callback.
class CWaitForMessage : public CNonThreadedWindowMessageQueue {
 public:
  static constexpr DWORD kMessageShownMs = 5000;
  static constexpr DWORD kRequestTimeoutMs = 10000;

  CWaitForMessage(CWnd* owner, std::string name, std::function<void(bool success)> completed);
  ~CWaitForMessage() override;

  void Begin();
  // Ends the wait: the name stays up at least its time, the focus goes back to the owner.
  void Complete(bool success);
  // A step whose request has had its time without an answer fails.
  void CheckTimeout(DWORD now);
  bool IsWaiting() const { return m_bWaiting; }
  const std::string& GetStepName() const { return m_strName; }

 protected:
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Publishes a request of the kind for target 0 and keeps it.
  void PublishStepRequest(LONG kind);
  bool Answers(const CResponse& response) const;
  DWORD GetRequestTick() const { return m_dwRequestTick; }
  void DropRequest() { m_pRequest.reset(); }

 private:
  CWnd* m_pOwner;
  std::string m_strName;
  std::function<void(bool)> m_completed;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  std::shared_ptr<const CRequest> m_pRequest;
  DWORD m_dwRequestTick = 0;
  bool m_bWaiting = false;
};

// Waits until a device is connected: its connection record in one of the states, or the
// handler list (request 67) that says so.
class CWaitForConnection : public CWaitForMessage {
 public:
  CWaitForConnection(CWnd* owner, std::string name, int device, int state1, int state2,
                     std::function<void(bool)> completed);
  using CNonThreadedWindowMessageQueue::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;

 protected:
  void Start() override;
  void Stop() override;

 private:
  bool IsConnected(const CDeviceHandlerConnectionInfo& info) const;
  const int m_nDevice, m_nState1, m_nState2;
  CResponseAndConnectionSubscription m_subscription;
};

// The instrument's radio (device 53) connected.
class CWaitForRadio : public CWaitForConnection {
 public:
  CWaitForRadio(CWnd* owner, std::function<void(bool)> completed);
};
// The instrument (device 8) connected or ready to start.
class CWaitForTamso : public CWaitForConnection {
 public:
  CWaitForTamso(CWnd* owner, std::function<void(bool)> completed);
};

// Asks the handler for the instrument's scratchpad (request 22).
class CTransferScratchpad : public CWaitForMessage {
 public:
  static constexpr LONG kStillTransferring = 13;
  CTransferScratchpad(CWnd* owner, std::function<void(bool)> completed);
  ~CTransferScratchpad() override;
  using CNonThreadedWindowMessageQueue::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  // When this transfer's request went out (program tick).
  DWORD GetTransferTick() const { return GetRequestTick(); }

 protected:
  void Start() override;
  void Stop() override;

 private:
  bool m_bSubscribed = false;
};

// Whether a scratchpad holds one complete excavator measure-up: exactly one kind of body
// measure-up, environmental data and an arm measure-up, with finite environmental values. Other
// records (stored points, earlier measure-ups) may stand beside them, as many as there are.
bool IsMeasureUpScratchPadValid(const CScratchPad* scratchPad);

class CTamsoHexHeasureUpDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 4115;

  explicit CTamsoHexHeasureUpDialog(CWnd* parent);
  ~CTamsoHexHeasureUpDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The newest scratchpad that arrived since this transfer's request, and whether it is valid.
  bool IsTransferredMeasureUpValid() const;
  CWaitForMessage* GetActiveStep() const;
  CTransferScratchpad& GetTransferStep() { return m_transfer; }

 private:
  void OnRadio(bool success);
  void OnTamso(bool success);
  void OnTransfer(bool success);
  // The step failed: another try from `retry`, or the dialog ends with Cancel.
  void OfferRetry(const char* text, CWaitForMessage& retry);
  void Finish(INT_PTR result);

  CWaitForRadio m_radio;
  CWaitForTamso m_tamso;
  CTransferScratchpad m_transfer;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  bool m_bOpenEvent = false;
};

// Constructs the dialog, runs it modally and destroys it.
INT_PTR RunTamsoHexMeasureUp(CWnd* parent);

}  // namespace measureup
