#pragma once
// CK7W3Identification: learns the software identification of the K7W3 machine controller that a
// machine-interface handler talks to. It follows the controller by its J1939 NAME (manufacturer
// code 8 and the controller's function), asks the controller for its software identification once
// its address is known and again every second until the controller answers, and publishes each
// answer as a CK7W3SoftwareID. Only the followed controller's own answer is taken: an
// identification from any other node is not the controller's. A controller that is lost or
// changes address is asked again. I/O manager thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/j1939/RemoteDeviceStack.h"
#include "host/win/WinTypes.h"

class CK7W3Identification final : public CJ1939CallbackImplementorBase {
 public:
  static constexpr uint32_t kManufacturerCode = 8;
  static constexpr uint8_t kFunctionK7W3 = 129;
  static constexpr uint8_t kFunctionSTTTK7W3 = 3;
  static constexpr DWORD kRequestIntervalMs = 1000;
  static constexpr uint32_t kLivenessTimeoutMs = 5000;

  // required: the machine expects the controller (its address is then asked for at start).
  CK7W3Identification(CJ1939_ControlBoxHandlerStack& stack, const std::string& name, uint8_t function, bool required);
  ~CK7W3Identification();
  CK7W3Identification(const CK7W3Identification&) = delete;
  CK7W3Identification& operator=(const CK7W3Identification&) = delete;

  // Asks again when the controller has not answered for kRequestIntervalMs.
  void DoPeriodicProcessing(DWORD tick);
  void SetRequired(bool required) { m_pStack->SetRequired(required); }
  bool IsIdentified() const { return m_bIdentified; }
  uint8_t GetControllerAddress() const;
  // The stack that follows the controller, for others that talk to it over the same connection.
  CJ1939_RemoteDeviceHandlerStack& GetStack() { return *m_pStack; }
  // Sees every message of the controller before the identification does; empty for none.
  using MessageObserver = std::function<void(const CJ1939Message&)>;
  void SetMessageObserver(MessageObserver observer) { m_observer = std::move(observer); }

  // CJ1939CallbackImplementorBase
  bool IsOwnDevice(const J1939_NAME& name) override;
  void OnAddressChanged(bool addressValid) override;
  void OnDeviceLost() override;
  void OnMessageReceived(const CJ1939Message& message) override;

 private:
  bool RequestIdentification();

  std::string m_strName;
  uint8_t m_byFunction;
  std::unique_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
  MessageObserver m_observer;
  bool m_bIdentified = false;
  bool m_bRequested = false;
  DWORD m_dwLastRequest = 0;
};
