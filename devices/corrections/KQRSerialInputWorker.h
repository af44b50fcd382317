#pragma once
// CKQRSerialInputWorker: brings GNSS corrections (or any byte stream the base radio delivers)
// from a radio on a serial port into the system, and sends the machine's GGA sentence back out
// through the same radio. Every block read is published as CSimpleMessage<std::vector<BYTE>,
// unsigned int> (parameter 0) for the GNSS receiver handler to forward; the bytes are neither
// parsed nor checked. A GGA sentence arrives as CSimpleMessage<CString, unsigned int> and is
// written as plain text or inside a QWZN data-collector packet (type 0xAB: 0x82, the length, the
// text), as the Radio section's ControlBoxGGAAsQWZN says.
//
// Settings (section Radio): CommPort (the port "COM<n>:"), ControlBoxBaudRate (2400 to 38400;
// any other value is 38400), ControlBoxParity, ControlBoxGGAAsQWZN. Configuration change 43
// reopens the port when its number changed and re-applies the settings otherwise.
//
// A QWZN packet's length byte holds at most 255, so a sentence longer than 253 characters cannot
// be wrapped: it is refused with a log line instead of going out with a wrong length. Sentences of
// 500 characters or more are dropped on arrival. A sentence that finds the port closed is
// dropped; a newer sentence replaces one still pending.
//
// Threads: the worker's own. The lock guards the pending sentence, which the message handler and
// the send step share.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "devices/corrections/CommPort.h"
#include "host/mfc/String.h"

class CKQRSerialInputWorker
    : public CSubscribingObject<
          MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>, MaxRate<CSimpleMessage<CString, unsigned int>>>,
          CThreadedModule> {
 public:
  static constexpr size_t kBufferSize = 500;
  static constexpr int kConfigurationChangeRadio = 43;
  // The longest sentence whose QWZN length byte (n + 2) still fits in a byte.
  static constexpr size_t kMaxQWZNSentence = 253;

  explicit CKQRSerialInputWorker(HANDLE startEvent);
  ~CKQRSerialInputWorker() override;

  std::string GetThreadName() const override { return "KQRSerialInputWorker"; }
  DWORD GetThreadNumber() const override { return 36; }
  void ThreadBody() override;

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<CString, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;

  // One cycle of the thread after its message dispatch: read what the port has (ending by the
  // port's time-outs), publish it, send the pending sentence.
  void RunCycle();
  void SendPendingSentence();

  // The send step of the GGA output: writes the sentence to the port as plain text or as a QWZN
  // packet; false when the write failed or the sentence is too long for a packet (logged). Other
  // senders of the GGA sentence over a radio use it too.
  static bool WriteSentence(CPort& port, const char* sentence, size_t length, bool asQWZN);
  // The QWZN packet of a sentence (n + 8 bytes); empty when the sentence is too long for one.
  static std::vector<BYTE> BuildQWZNPacket(const char* sentence, size_t length);
  // The port's baud rate for a ControlBoxBaudRate value.
  static DWORD ChooseBaudRate(DWORD setting);

  const std::shared_ptr<CCommPort>& GetPort() const { return m_pPort; }
  bool IsSendingAsQWZN() const { return m_bSendAsQWZN; }
  bool IsSentencePending() const;

 private:
  void CreatePort();
  void OpenRadioPort();

  std::shared_ptr<CCommPort> m_pPort;
  std::vector<BYTE> m_vecReadBuffer;
  mutable std::mutex m_lock;
  char m_acOutgoing[kBufferSize] = {};
  size_t m_uOutgoingLength = 0;
  bool m_bSentencePending = false;
  bool m_bSendAsQWZN = true;  // until the port is first set up
};

// The GNSS device set-up's step for the correction radio: with the Radio section's Radio setting
// 1 (a serial correction radio) one worker, its thread started; otherwise, or when the thread
// does not start ("Unable to start KQRSerialInputWorker thread", error level), null.
std::unique_ptr<CKQRSerialInputWorker> CreateKQRSerialInputWorker(HANDLE startEvent);
