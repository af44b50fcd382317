#pragma once
// The serial machine radio (a Corvane 795 module on one of the display computer's serial ports):
// its frames, its commands and the worker thread that talks to it while the machine radio
// dialog is open.
//
// On start the worker identifies the radio (get ID at 38400 baud; without an answer up to three
// breaks at 9600 baud), takes the radio's serial settings from the identification, reads the
// current channel and the frequency of every channel and publishes them as a CRadioInfo. On a
// CSerialRadioSettingsRequest it identifies again or sets a channel and answers with a
// CResponse. Frames are data-collector frames (STX, status, type, length, data, checksum, ETX)
// cut by the shared packetizer; a frame that does not fit the command in progress is ignored.
//
// The protocol lives in CRadiolinkSession, which knows nothing of threads or ports: the worker
// feeds it the program tick, the bytes read and the requests, and it acts through a
// CRadiolinkLine. No step blocks: the break is held and the pause after the identification is
// waited through on the program tick, so a stop is never held up by the radio.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/buffer/Packetizer.h"
#include "SharedLib/comm/CommPort.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "devices/framework/Request.h"

class CRadioInfo;

// Kind 60: identify the serial radio (published as CRadioInfo) or set its channel (answered with
// a CResponse: 0 done, 1 failed).
class CSerialRadioSettingsRequest : public CRequest {
 public:
  static constexpr LONG kKind = 60;
  static constexpr DWORD kTimeoutMs = 10000;
  enum EOperation : int { eSetChannel = 0, eIdentify = 1 };

  CSerialRadioSettingsRequest(int operation, LONG channel)
      : CRequest(kKind, channel, kTimeoutMs), m_nOperation(operation) {}
  const int m_nOperation;
};

namespace radiolink {

// The command in progress.
enum EState : int {
  eIdle = 0,
  eBreakSent = 1,
  eGetChannelSent = 2,
  eFrequencySent = 3,
  eSetChannelSent = 4,
  eGetIdSent = 5,
  eFinished = 6,
};

// How one operation ended.
enum EResult : int {
  eFailedToOpenCOMPort = 1,
  eUnknownRadioType = 2,
  eUnableToConnect = 3,
  eUnableToSet = 4,
  eSuccess = 5,
};
const char* ResultName(int result);

// Line parities (the serial layer's codes).
constexpr BYTE kNoParity = 0;
constexpr BYTE kOddParity = 1;
constexpr BYTE kEvenParity = 2;

constexpr DWORD kIdentifyBaudRate = 38400;
constexpr DWORD kBreakBaudRate = 9600;
constexpr DWORD kBreakHoldMs = 500;
constexpr int kBreakAttempts = 3;
constexpr DWORD kPauseAfterIdReplyMs = 2000;
constexpr DWORD kPauseAfterBreakReplyMs = 5000;

constexpr BYTE kIdentificationType = 0x6E;
constexpr BYTE kRadioType = 0x77;

// The time-out of a state, 0 for a state that has none.
DWORD StateTimeoutMs(int state);

// The frames the worker sends, each whole on the line (for tests: the session builds the same
// packets and writes them itself).
std::vector<BYTE> GetIdFrame();
std::vector<BYTE> TurnOffFrame();
std::vector<BYTE> GetChannelFrame();
std::vector<BYTE> GetFrequencyFrame(BYTE channelIndex);
std::vector<BYTE> SetChannelFrame(BYTE channel);
std::vector<BYTE> ResetFrame();
// Any frame with status 0 (for tests and the fuzz target's seeds: the radio's replies).
std::vector<BYTE> Frame(BYTE type, const std::vector<BYTE>& data);

// The baud rate and parity that an identification's serial-settings field names, e.g.
// "38400,8,O,1": the field is split at its separators and only a whole baud rate of the radio's
// list and a parity letter N, O or E count; what the field does not name exactly stays as given.
// Returns false when either was missing or not one of the list.
bool ParseSerialSettings(const std::string& field, DWORD* baudRate, BYTE* parity);

}  // namespace radiolink

// What the session does to the line. The worker puts it on the serial port; a test records it.
class CRadiolinkLine {
 public:
  virtual ~CRadiolinkLine() = default;
  // Baud rate and parity for what follows (data and stop bits stay as opened).
  virtual void SetLine(DWORD baudRate, BYTE parity) = 0;
  // Drops what was received and not yet read.
  virtual void PurgeReceive() = 0;
  virtual void Write(const BYTE* frame, size_t size) = 0;
  virtual void SetBreak(bool on) = 0;
};

// The radio protocol of one worker. One thread only (the worker's).
class CRadiolinkSession {
 public:
  explicit CRadiolinkSession(CRadiolinkLine& line) : m_line(line) {}

  // The start: the start-up identification is published like an identify request's. With the
  // port open it sends get ID; otherwise the operation ends with "FailedToOpenCOMPort".
  void Begin(bool portOpen, int portNumber, DWORD now);
  // A request of kind 60 becomes the current one (an earlier one, even in progress, gets no
  // answer) and is taken; other kinds are left alone.
  void OnRequest(const std::shared_ptr<const CRequest>& request, DWORD now);
  // The periodic step: ends a held break, sends get channel at the end of the pause after an
  // identification, ends a command that timed out. True when the port should be read now.
  bool Step(DWORD now);
  // Bytes read from the port: every complete valid frame is handled by the state.
  void OnBytes(const BYTE* bytes, size_t count, DWORD now);
  // Sent when the worker stops.
  void SendReset();

  int GetState() const { return m_nState; }
  DWORD GetBaudRate() const { return m_dwBaudRate; }
  BYTE GetParity() const { return m_bParity; }
  bool IsRadioUnknown() const { return m_bRadioUnknown; }

 private:
  // Frames the packet and writes it (purging what was received first).
  void Write(const CDataCollectorPacket& packet);
  void SendCommand(const CDataCollectorPacket& packet, int state, DWORD now);
  void SendGetId(DWORD now);
  void SendBreak(DWORD now);
  void SendGetChannel(DWORD now);
  void SendFrequencyQuery(DWORD now);
  void SendSetChannel(BYTE channel, DWORD now);
  void OnTimeout(DWORD now);
  void HandleFrame(const CDataCollectorPacket& packet, DWORD now);
  void Identify(const CDataCollectorPacket& packet, DWORD now);
  void End(int result);

  CRadiolinkLine& m_line;
  CPacketizer m_packetizer;
  int m_nState = radiolink::eIdle;
  bool m_bRadioUnknown = true;
  DWORD m_dwBaudRate = radiolink::kIdentifyBaudRate;
  BYTE m_bParity = radiolink::kOddParity;
  BYTE m_bCurrentChannel = 99;
  BYTE m_bChannelCount = 0;
  BYTE m_bChannelIndex = 0;
  int m_nBreakAttempts = 0;
  DWORD m_dwCommandTick = 0;
  bool m_bBreakHeld = false;
  DWORD m_dwBreakTick = 0;
  bool m_bGetChannelPending = false;  // the pause after an identification runs
  DWORD m_dwGetChannelDue = 0;
  // The frequency text of each channel read so far (channels below m_bChannelIndex), kept in
  // place so that a reply costs no allocation.
  char m_aacFrequencies[256][24] = {};
  std::shared_ptr<const CSerialRadioSettingsRequest> m_pRequest;
};

// The worker thread: created with the radio's port number, started by the machine radio dialog
// and stopped (its thread joined) before the dialog lets it go.
class CRadiolinkWorker : public CSubscribingObject<MaxRate<CRequest>, CThreadedModule>, private CRadiolinkLine {
 public:
  static constexpr DWORD kThreadNumber = 39;

  explicit CRadiolinkWorker(int portNumber);
  ~CRadiolinkWorker() override;

  std::string GetThreadName() const override { return "RadiolinkThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;

  // True once the worker's port would not open (set before the "no radio" information it then
  // publishes, so a handler of that information sees it).
  bool IsPortUnavailable() const { return m_bPortUnavailable.load(); }

 private:
  bool OpenPort();
  void SetLine(DWORD baudRate, BYTE parity) override;
  void PurgeReceive() override;
  void Write(const BYTE* frame, size_t size) override;
  void SetBreak(bool on) override;

  const int m_nPortNumber;
  std::atomic<bool> m_bPortUnavailable{false};
  CQM_CommPort m_port;
  CRadiolinkSession m_session{*this};
};

// Publishes the radio information (null: none, a failed identification) to its subscribers.
void PublishRadioInfo(std::shared_ptr<const CRadioInfo> info);
