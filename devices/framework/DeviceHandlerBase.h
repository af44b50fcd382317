#pragma once
// The base of every device handler: a proxied subscriber of the I/O manager thread, named after
// its device (the prefix of its log lines and what GetName reports), holding the connection
// record that it publishes on every change, and doing its periodic work on each I/O manager
// heartbeat. Everything a handler does runs on the I/O manager thread; what it gives other
// threads is always a published copy of its record.

#include <memory>
#include <string>
#include <vector>

#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/j1939/J1939Message.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CDeviceHandlerBase : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  // Enters the I/O manager thread's wait set and subscribes to the heartbeat.
  explicit CDeviceHandlerBase(const CDeviceHandlerConnectionInfo& info);
  // Unsubscribes (queued heartbeats are purged) before the wait set is left.
  ~CDeviceHandlerBase() override;
  CDeviceHandlerBase(const CDeviceHandlerBase&) = delete;
  CDeviceHandlerBase& operator=(const CDeviceHandlerBase&) = delete;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  // Calls DoPeriodicProcessing with the program tick now.
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> heartbeat) override;
  // The system device name of the connection record.
  std::string GetName() const override;

  virtual void Stop() {}
  virtual const CDeviceHandlerConnectionInfo& GetConnectionInfo() const { return m_connectionInfo; }
  virtual void StartManualRestart() {}
  virtual void WriteDiagnosticFiles(const std::string& folder);
  // True when the message was the handler's; the base handles none.
  virtual bool ProcessJ1939Message(DWORD tick, const CJ1939Message& message);
  // The J1939 NAME of the device; 0 when the handler has none.
  virtual J1939_NAME GetDeviceNAME() const { return 0; }
  virtual std::vector<BYTE> GetDeviceBytes() const { return m_vecDeviceBytes; }
  // Stores the machine's feature state for the device as the record's expectation, and
  // publishes the record.
  virtual void SetExpectation(int level);
  virtual void SetTarget(int number);
  virtual void DoPeriodicProcessing(DWORD tick);
  // A tracked notification that the I/O manager passes on before it answers it (kind 2: the
  // storage card is about to go, so every file is closed); the base does nothing.
  virtual void OnFrameworkNotification(int /*kind*/) {}

  // Publishes a copy of the record; later changes do not reach that copy.
  void PublishDeviceHandlerConnectionInfo() const;

 protected:
  std::vector<BYTE> m_vecDeviceBytes;
  CDeviceHandlerConnectionInfo m_connectionInfo;
};
