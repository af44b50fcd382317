#pragma once
// The request/poll family of device handlers: takes CRequests one at a time, watches the
// device's data for silence, and walks the device through identification (its software
// versions), version acceptance, configuration and its result, with a manual restart that starts
// the walk again. The protocol steps are the virtual operations that the concrete handlers
// replace; the defaults here make a device that identifies itself configured at once.
//
// Connection states as the walk sets them: 0 not found (until the versions come, and after a
// loss), 1 configuring (acceptable versions), 4 versions not acceptable, then 3 connected or 2
// configuration failed. A device assumed present skips the walk: its first heartbeat makes it
// connected, unless the machine only has it available (expectation 1).
//
// A request that the handler holds is always answered: by the subclass when it completes it,
// with 3 when it outlives the request time-out (counted from the request's creation), and with 1
// when a manual restart abandons it or another request displaces it.

#include <memory>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/Request.h"

class CDeviceHandlerDEPRECATED : public CDeviceHandlerBase {
 public:
  static constexpr DWORD kDefaultRequestTimeoutMs = 5000;

  // A no-data time-out of 0 never reports a silence.
  CDeviceHandlerDEPRECATED(DWORD noDataTimeoutMs, const CDeviceHandlerConnectionInfo& info);
  ~CDeviceHandlerDEPRECATED() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;
  void StartManualRestart() override;
  void DoPeriodicProcessing(DWORD tick) override;

  // The steps a concrete handler replaces.
  virtual void CheckConnection(DWORD tick);
  // 0 not taken, 1 taken (to be completed later), 2 dealt with at once.
  virtual int OnHandleRequest(const std::shared_ptr<const CRequest>& request);
  virtual bool IsRequestComplete(DWORD tick);
  // 2 means the request is done with.
  virtual int ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind);
  virtual bool IsRequestTimeoutEnabled(DWORD tick);
  virtual void ClearCurrentRequest();
  virtual void OnNoDataTimeout(DWORD tick);
  virtual bool IsManualRestartAllowed();
  // True when a configuration was started; its end comes through OnConfigurationResult.
  virtual bool OnInitiateDeviceConfiguration(DWORD tick, bool restart);
  virtual void CheckConfiguration(DWORD tick);
  virtual void OnConfigurationResult(bool success);
  virtual void OnManualRestart(DWORD tick);
  // The device is gone: back to not found.
  virtual void OnPollTimeout();
  virtual void SetConflict(bool conflicting);
  // Sets the state with its text and publishes the record.
  virtual void SetState(int32_t state);
  // The framework is about to answer the current request itself (time-out, a request taking its
  // place, a manual restart): a handler that holds a partial result can give it out first.
  virtual void OnRequestAnsweredByFramework() {}

  bool CheckPendingRequest(DWORD tick);
  void CheckNoDataTimeout(DWORD tick);
  void NoteDataReceived(DWORD tick);
  void OnSoftwareVersionsReceived(const CSoftwareVersionPair& versions, DWORD tick, bool announce);
  bool BeginConfiguration(DWORD tick, bool restart);
  void RestartConfiguration(DWORD tick);
  bool IsSoftwareVersionAcceptable() const { return m_connectionInfo.IsSoftwareVersionAcceptable(); }
  bool IsDeviceReady() const;

  const std::shared_ptr<const CRequest>& GetCurrentRequest() const { return m_pCurrentRequest; }

 protected:
  std::shared_ptr<const CRequest> m_pCurrentRequest;
  DWORD m_dwRequestTimeoutMs = kDefaultRequestTimeoutMs;  // a subclass may change it as it takes a request
  DWORD m_dwRequestStart = 0;                             // the creation tick of the current request
  bool m_bIdentified = false;                             // the versions came since the last restart or loss
  bool m_bStarting = true;  // from construction or a manual restart until identified or lost
  bool m_bConfigured = false;
  bool m_bConfigurationPending = false;
  DWORD m_dwLastDataTick;
  const DWORD m_dwNoDataTimeoutMs;
  bool m_bNoDataReported = false;
  bool m_bAwaitingFirstData = true;  // no silence is reported before the first data
};
