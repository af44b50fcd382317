#include "devices/testing/GNSSReceiverHandlerRig.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/testing/TestFrames.h"

namespace testing_can {

using H = CDessekGPSCANSensorHandler;

CGNSSReceiverTexts::CGNSSReceiverTexts() {
  host::SetCurrentResourceModule(ui::testing::MakeStringModule({
      {118, " - Left"},
      {119, " - Right"},
      {120, " - Cab"},
      {4139, "QWK09x"},
      {4148, " - Center"},
      {20380, "KJ205"},
      {20382, "KJ225"},
  }));
}

CGNSSReceiverTexts::~CGNSSReceiverTexts() { host::SetCurrentResourceModule(nullptr); }

CTestGPSHandler::CTestGPSHandler(CJ1939_ControlBoxHandlerStack& port, bool master, bool acceptAlternative,
                                 DataCallback callback, unsigned functionInstanceBits)
    : CDessekGPSCANSensorHandler(port, functionInstanceBits, 1000, std::move(callback), acceptAlternative,
                                 CDeviceHandlerConnectionInfo(master ? 1 : 2, CSoftwareVersionPair::UnknownTwoPart(),
                                                              255, "GNSS", 2, false, 0)),
      m_bMaster(master) {}

CGNSSTextLog::CGNSSTextLog() {
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CGGAMessage>(this);
}

CGNSSTextLog::~CGNSSTextLog() {
  UnsubscribeFromMessage<CGGAMessage>(this);
  UnsubscribeFromMessage<CResponse>(this);
}

void CGNSSTextLog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (const auto* text = dynamic_cast<const CStringDiagnosticResponse*>(response.get()))
    m_vecTexts.push_back(text->m_strText);
}

void CGNSSTextLog::ProcessMessage(std::shared_ptr<const CGGAMessage> sentence) {
  m_vecSentences.push_back(sentence->m_Event.str());
}

CGNSSReceiverHandlerRig::CGNSSReceiverHandlerRig() {
  m_bench.Epoch();
  m_bench.Run(260);  // the display holds 0xF6
}

void CGNSSReceiverHandlerRig::Make(bool master, bool acceptAlternative) {
  m_pHandler = std::make_unique<CTestGPSHandler>(
      m_controlBox, master, acceptAlternative,
      [this](const CSensorData& record) { m_vecRecords.push_back(record.Clone()); }, m_uFunctionInstanceBits);
}

void CGNSSReceiverHandlerRig::Connect(J1939_NAME name, BYTE type, bool master) {
  Make(master);
  m_bench.Receive(MakeAddressClaimFrame(kGNSSReceiver, name));
  m_bench.Run(260);
  Pump();
  m_pHandler->ChangePreferredId(type);
}

void CGNSSReceiverHandlerRig::ConnectReady(BYTE type, J1939_NAME name, bool master) {
  Connect(name, type, master);
  m_pHandler->m_bIdentified = true;
  m_pHandler->m_bConfigured = true;
  m_pHandler->m_connectionInfo.SetSoftwareVersion(m_pHandler->m_connectionInfo.m_requiredVersions);
  m_vecRecords.clear();
}

void CGNSSReceiverHandlerRig::Pump() {
  for (int round = 0; round < 100; ++round) {
    const std::vector<CCANFrame> sent = m_bench.TakeSent();
    if (sent.empty()) return;
    for (const CCANFrame& frame : sent) {
      if (J1939::PgnOf(frame.id) == H::kReceiverPgn) m_vecParts.emplace_back(frame.data, frame.data + frame.length);
      for (const CCANFrame& reply : m_receiver.OnFrame(frame)) m_bench.Receive(reply);
    }
  }
}

void CGNSSReceiverHandlerRig::Deliver(const CCANFrame& frame) {
  m_bench.Receive(frame);
  Pump();
}

void CGNSSReceiverHandlerRig::Check(DWORD ms) {
  for (DWORD done = 0; done < ms;) {
    const DWORD step = ms - done < 200 ? ms - done : 200;
    m_bench.Run(step);
    done += step;
    Deliver(m_receiver.Part(10, {0, 0, 0, 0, 0, 0}));
  }
  Pump();
  if (m_bStepRequests) {
    // As the handler's own cycle does: only a request it holds is stepped.
    if (m_pHandler->GetCurrentRequest()) m_pHandler->CheckPendingRequest(GetCurrentTickCount());
  } else {
    m_pHandler->CheckConfiguration(GetCurrentTickCount());
  }
  Pump();
}

bool CGNSSReceiverHandlerRig::Take(const std::shared_ptr<const CRequest>& request) {
  m_pHandler->ProcessMessage(request);
  Pump();
  return m_pHandler->GetCurrentRequest() == request;
}

void CGNSSReceiverHandlerRig::AnswerTransfer(BYTE type) {
  Deliver(m_receiver.Response(0, type, 0x01));  // clear to send
  for (int i = 0;
       i < 20 && m_pHandler->GetTransferHelper().GetTransferState() != CDCOnCANHelper::eWaitingForAMATransferStatus;
       ++i)
    Check();
  ASSERT_EQ(m_pHandler->GetTransferHelper().GetTransferState(), CDCOnCANHelper::eWaitingForAMATransferStatus);
  Deliver(m_receiver.Response(0, type, 3 << 1));  // took the data
  Deliver(m_receiver.Response(1, type, 0));       // applied
}

void CGNSSReceiverHandlerRig::ConfigureToAcknowledgements() {
  ASSERT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false));
  Pump();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApplicationFile);
  AnswerTransfer(kGNSSApplicationFileType);
  Check();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApply);
  AnswerTransfer(H::kApplyType);
  Check();
}

void CGNSSReceiverHandlerRig::DeliverEpoch(const CGNSSEpoch& epoch) {
  for (int index = 0; index < 3; ++index) {
    const Bytes data = epoch.Part(index);
    Deliver(m_receiver.Part(static_cast<uint8_t>(epoch.PartNumber(index)), Bytes(data.begin() + 2, data.end())));
  }
}

bool CGNSSReceiverHandlerRig::Other(BYTE pf, const Bytes& data) {
  CJ1939Message message;
  message.SetHeader(6, static_cast<uint32_t>(pf) << 8, kGNSSDisplay, kGNSSReceiver);
  message.Append(data.data(), static_cast<uint32_t>(data.size()));
  const bool taken = m_pHandler->ProcessOtherMessage(GetCurrentTickCount(), message);
  Pump();
  return taken;
}

size_t CGNSSReceiverHandlerRig::OffsetRequests() const {
  size_t count = 0;
  for (const Bytes& part : m_vecParts) count += part == Bytes{0xD2, 0x81, kGNSSFamilyB};
  return count;
}

}  // namespace testing_can
