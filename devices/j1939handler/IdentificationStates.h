#pragma once
// The configuring states J1939 handlers chain after the device has claimed its address, to learn
// who it is before it is declared connected. Each returns 2 (go on) or 1 (failed); the subclass
// chooses what follows.
//
//   PC friend             friend request at 0, 2000 and 4000 ms, 1 at 6000 ms; a reply from the
//                         bound address with a good checksum gives 2, a bad checksum 1 at once
//   software id           request at 0, 500, 1000, 1500 and 2000 ms; 2 with the text, or 2 at
//                         2500 ms without one (a device without it is not held up)
//   software version      holds a handle on the channel's version requester (its broadcast runs
//                         while someone holds one); 2 for an acceptable version, 1 for an old
//                         one ("App. x required"), an ECU the handler does not serve, or no reply
//                         within 4000 ms

#include <memory>
#include <string>

#include "devices/firmware/CrelvaneSWVersionRequester.h"
#include "devices/firmware/RefCountedSingleton.h"
#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939DeviceHandler.h"

class CGetPCFriendState : public CConfiguringState {
 public:
  static constexpr DWORD kRetryMs = 2000;
  static constexpr unsigned kSends = 3;

  explicit CGetPCFriendState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  virtual void SendRequest();
  virtual int OnTimeout();

 private:
  CPolledTimer m_retry;
  unsigned m_uSendCount = 0;
};

class CGetSoftwareIdState : public CConfiguringState {
 public:
  static constexpr DWORD kRetryMs = 500;
  static constexpr unsigned kSends = 5;

  explicit CGetSoftwareIdState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  virtual void SendRequest();
  virtual int OnTimeout();
  virtual int OnFinalTimeout();
  // For subclasses; the text is already without its angle brackets.
  virtual void OnSoftwareId(const std::string& text) { (void)text; }

  // Printable bytes as they are, others as "."; leading "<" and trailing ">" removed.
  static std::string BuildText(const uint8_t* bytes, uint32_t length);

 private:
  CPolledTimer m_retry;
  unsigned m_uSendCount = 0;
};

class CGetSoftwareVersionState : public CConfiguringState {
 public:
  static constexpr DWORD kReplyTimeoutMs = 4000;
  using Requester = CRefCountedSingleton<CCrelvaneSWVersionRequester>;

  explicit CGetSoftwareVersionState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  virtual int OnTimeout();

 private:
  std::shared_ptr<Requester> m_pRequester;  // empty once released
  CPolledTimer m_reply;
};
