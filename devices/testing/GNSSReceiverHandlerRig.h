#pragma once
// A GNSS receiver handler on a test J1939 bus with a scripted receiver behind it, for the tests
// that drive the real handler: the handler's own tests and the screens that talk to it. The
// display sits at 0xF6 and the receiver at 0x80; Pump hands the display's frames to the receiver
// and its answers back, Check advances virtual time through the receiver's chatter and steps the
// handler's configuration or its current request. What the handler publishes (its records, the
// responses, the answer texts) is kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/DessekGPSCANSensorHandler.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/GNSSEpochParts.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/ResponseLog.h"
#include "devices/testing/ScriptedGNSSReceiver.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "host/mfc/String.h"

namespace testing_can {

constexpr J1939_NAME kGNSSDisplayName = 0xB00082001160007BULL;
constexpr uint8_t kGNSSDisplay = 0xF6;
constexpr uint8_t kGNSSReceiver = 0x80;
constexpr BYTE kGNSSFamilyB = 49;
constexpr BYTE kGNSSFamilyA = 43;
constexpr BYTE kGNSSApplicationFileType = 100;
// The receiver's NAMEs: its own (industry group 3) and the alternative one (industry group 0).
inline J1939_NAME GNSSReceiverOwnName() { return MakeJ1939Name(139, 3, 0, 0, 160, 0, 0, 5); }
inline J1939_NAME GNSSReceiverAlternativeName() { return MakeJ1939Name(139, 0, 0, 0, 160, 0, 0, 5); }

// The receiver family names and mount suffixes as the program's strings, for tests that load no
// program resources.
class CGNSSReceiverTexts {
 public:
  CGNSSReceiverTexts();
  ~CGNSSReceiverTexts();
  CGNSSReceiverTexts(const CGNSSReceiverTexts&) = delete;
  CGNSSReceiverTexts& operator=(const CGNSSReceiverTexts&) = delete;
};

// The handler, master or slave as the test says, with its protected state open to the test.
class CTestGPSHandler : public CDessekGPSCANSensorHandler {
 public:
  CTestGPSHandler(CJ1939_ControlBoxHandlerStack& port, bool master, bool acceptAlternative, DataCallback callback,
                  unsigned functionInstanceBits = 1);
  bool IsMaster() const override { return m_bMaster; }
  void OnMeasureUpMode(const CGNSSMeasureUpRequest&) override {}
  void SetMount(int32_t mount) { m_nMount = mount; }
  using CDessekGPSCANSensorHandler::m_bConfigured;
  using CDessekGPSCANSensorHandler::m_bIdentified;
  using CDessekGPSCANSensorHandler::m_connectionInfo;
  using CDessekGPSCANSensorHandler::m_dwRequestTimeoutMs;
  using CDessekGPSCANSensorHandler::m_nState;
  const bool m_bMaster;
};

// The texts of the responses that carry one, and the "$GPGGA" sentences published.
class CGNSSTextLog : public CMessageTrigger {
 public:
  using CGGAMessage = CSimpleMessage<CString, unsigned int>;
  CGNSSTextLog();
  ~CGNSSTextLog() override;
  CGNSSTextLog(const CGNSSTextLog&) = delete;
  CGNSSTextLog& operator=(const CGNSSTextLog&) = delete;
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CGGAMessage> sentence) override;
  std::vector<std::string> m_vecTexts;
  std::vector<std::string> m_vecSentences;
};

class CGNSSReceiverHandlerRig {
 public:
  using Bytes = std::vector<uint8_t>;
  CGNSSReceiverHandlerRig();
  virtual ~CGNSSReceiverHandlerRig() = default;
  CGNSSReceiverHandlerRig(const CGNSSReceiverHandlerRig&) = delete;
  CGNSSReceiverHandlerRig& operator=(const CGNSSReceiverHandlerRig&) = delete;

  void Make(bool master = true, bool acceptAlternative = true);
  // Made, and the receiver claimed its address with that NAME and reported that type.
  void Connect(J1939_NAME name, BYTE type, bool master = true);
  // Connected and configured, so that its readings count.
  void ConnectReady(BYTE type = kGNSSFamilyA, J1939_NAME name = GNSSReceiverOwnName(), bool master = true);
  // Hands the display's frames to the receiver and its answers back; keeps the broadcasts on
  // the receiver's PGN.
  void Pump();
  void Deliver(const CCANFrame& frame);
  // One configuration step (or, with m_bStepRequests, one step of the request it holds) after
  // `ms` more of virtual time, through which the receiver keeps talking (a part the handler
  // ignores), as it does with its positions.
  void Check(DWORD ms = 10);
  // Hands the request to the handler as the bus would; true when it holds it afterwards.
  bool Take(const std::shared_ptr<const CRequest>& request);
  // The receiver takes and applies the transfer under way of packets of that type.
  void AnswerTransfer(BYTE type);
  // Starts a configuration of a one-receiver master and takes it to the offset or tracking state.
  void ConfigureToAcknowledgements();
  void DeliverEpoch(const CGNSSEpoch& epoch);
  // A message from the receiver with that PDU format and destination (PDU1), handed to the handler.
  bool Other(BYTE pf, const Bytes& data);
  template <class T>
  std::vector<const T*> Published() const {
    std::vector<const T*> found;
    for (const auto& record : m_vecRecords)
      if (const auto* typed = dynamic_cast<const T*>(record.get())) found.push_back(typed);
    return found;
  }
  // How often the display asked the receiver for its antenna offset.
  size_t OffsetRequests() const;

  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CGNSSReceiverTestBench m_gnss;
  CJ1939TestBench m_bench;
  CJ1939_ControlBoxHandlerStack m_controlBox{m_bench.m_pRouter, kGNSSDisplayName, kGNSSDisplay, "SW", {}};
  CScriptedGNSSReceiver m_receiver{kGNSSReceiver, kGNSSDisplay};
  std::vector<Bytes> m_vecParts;                           // the display's messages on the receiver PGN
  std::vector<std::shared_ptr<CSensorData>> m_vecRecords;  // what the handler published
  CResponseLog m_responses;
  CGNSSTextLog m_textLog;
  bool m_bStepRequests = false;          // Check steps the current request instead of the configuration
  unsigned m_uFunctionInstanceBits = 1;  // of the handler Make creates
  std::unique_ptr<CTestGPSHandler> m_pHandler;
};

}  // namespace testing_can
