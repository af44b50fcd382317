#pragma once
// The base of the request/poll device handlers whose device speaks the maker's own protocol on
// raw 29-bit CAN frames. It adds to CDeviceHandlerDEPRECATED a raw frame stack on the handler's
// CAN port, whose frames reach the handler on the I/O manager thread; a connection monitor that
// finds the device by asking for its software versions, watches that its frames keep coming and
// declares it lost when it falls silent; and the slot of one CAN request handler (the firmware
// upgrade), which sees the device's frames first while it exists. The device protocol itself is
// the subclasses'.
//
// Connection steps: 0 idle, 1 first versions request outstanding, 2 re-check after silence
// outstanding, 3 device answering, 4 device lost. Tick differences are unsigned, so the tick's
// wrap does not disturb them.

#include <memory>

#include "devices/can/CANStack.h"
#include "devices/firmware/LindoveSWVersionRequester.h"
#include "devices/firmware/RefCountedSingleton.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"

class CCANDeviceHandler : public CDeviceHandlerDEPRECATED {
 public:
  enum EConnectionStep : int32_t { eStepIdle, eStepFirstRequest, eStepRecheck, eStepAnswering, eStepLost };
  static constexpr LONG kFirmwareUpgradeRequest = 11;
  static constexpr LONG kLongRequest = 6;  // like the upgrade, never ended by the generic time-out
  static constexpr DWORD kUpgradeStartTimeoutMs = 5000;

  CCANDeviceHandler(std::shared_ptr<CCANFrameRouter> port, DWORD noDataTimeoutMs,
                    const CDeviceHandlerConnectionInfo& info);
  ~CCANDeviceHandler() override;

  void OnFrameReceived(const CCANFrame& frame);
  void RestartCheck(DWORD tick);

  void CheckConnection(DWORD tick) override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsRequestComplete(DWORD tick) override;
  int ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void ClearCurrentRequest() override;
  void OnNoDataTimeout(DWORD tick) override;
  void OnManualRestart(DWORD tick) override;

  virtual bool HandleFrame(DWORD tick, const CCANFrame& frame);
  virtual bool HandleVersionsFrame(DWORD tick, const CCANFrame& frame);
  virtual void CheckForConflict() {}
  virtual void RequestVersions();
  virtual bool CanStartVersionRequest() { return true; }

  int32_t GetConnectionStep() const { return m_nConnectionStep; }
  bool HasRequestHandler() const { return m_pRequestHandler != nullptr; }
  // Set by a subclass while the program has silenced the devices; suspends the connection monitor.
  void SetMuted(bool muted) { m_bMuted = muted; }
  bool IsMuted() const { return m_bMuted; }

 protected:
  const std::shared_ptr<CCAN_Stack>& GetFrameStack() const { return m_pFrameStack; }

  int32_t m_nConnectionStep = eStepIdle;
  DWORD m_dwStepTick = 0;
  DWORD m_dwLastFrameTick = 0;
  std::unique_ptr<CCANRequestHandlerBase> m_pRequestHandler;
  bool m_bMuted = false;
  const DWORD m_dwRecheckIntervalMs = 10000;
  const DWORD m_dwAnswerTimeoutMs = 5000;
  const DWORD m_dwSilenceTimeoutMs = 3000;
  std::shared_ptr<CRefCountedSingleton<CLindoveSWVersionRequester>> m_pVersionRequester;

 private:
  std::shared_ptr<CCAN_Stack> m_pFrameStack;
};
