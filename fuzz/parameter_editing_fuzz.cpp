// A J1939 device handler hosting a parameter-editing client, receiving any script of CAN frames
// (J1939Script.h) after the display holds 0xF6 and the device has claimed 0x80. Action A asks for
// an edit of parameter 0x0010, action B for the info range 0x0000-0x0040. Whatever arrives, the
// handler keeps exactly one state and the client only reports parameters of its table with
// values of their own size; every frame sent must be a J1939 frame.

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "devices/j1939handler/ParameterEditingHandler.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDeviceName;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;
using ParameterEditing::CHandler;
using ParameterEditing::CParameterValue;

class CHost : public CJ1939DeviceHandler {
 public:
  explicit CHost(CJ1939_ControlBoxHandlerStack& box)
      : CJ1939DeviceHandler(CDeviceHandlerConnectionInfo(20, {}, kDeviceAddress, "Fuzz", 2, false, 0), box, kDeviceName,
                            1u, new CJ1939ErrorHandler("Fuzz", CJ1939ErrorHandler::kErrorDetectedText, kDeviceAddress),
                            1000) {}
  void OnJ1939Message(const CJ1939Message& message) override {
    if (m_pEditing && m_pEditing->HandleJ1939Message(message)) return;
    CJ1939DeviceHandler::OnJ1939Message(message);
  }
  CHandler* m_pEditing = nullptr;
};

void CheckReported(const CParameterValue& parameter) {
  if (parameter.GetId() != 0x0010 && parameter.GetId() != 0x0011 && parameter.GetId() != 0x0020) std::abort();
  if (!parameter.IsBlock() && parameter.GetSize() != CParameterValue::InlineSizeOf(parameter.GetType())) std::abort();
  if (parameter.GetSize() > J1939::kMaxMessageLength) std::abort();
}

CCANFrame Frame(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame;
  frame.id = id;
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // priority 6, PGN 0xEF00 to the display from the device
  constexpr uint32_t kFromDevice = 0x18EFF680;
  const std::vector<std::vector<CCANFrame>> scripts = {
      {Frame(kFromDevice, {0xC1, 0x10, 0x00, 0x07, 0x34, 0x12}),
       Frame(kFromDevice, {0xC3, 0x05, 0x11, 0x00, 1, 2, 3, 4})},
      {Frame(kFromDevice, {0xC5, 0x10, 0x00, 0x20, 0x00, 0x00, 0x02, 0x00}),
       Frame(kFromDevice, {0xC3, 0x03, 0x10, 0x00, 1, 2})},
      {Frame(kFromDevice, {0xC0, 0x10, 0x00, 0x03, 0x34, 0x12}), Frame(kFromDevice, {0xC2, 0x11, 0x00, 0x05})},
      // a 12-byte block reply by transport protocol: request to send, two data packets
      {Frame(0x1CECF680, {0x10, 0x0C, 0x00, 0x02, 0xFF, 0x00, 0xEF, 0x00}),
       Frame(0x1CEBF680, {0x01, 0xC3, 0x07, 0x20, 0x00, 0xA0, 0xA1, 0xA2}),
       Frame(0x1CEBF680, {0x02, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xFF, 0xFF})},
      // a fault report, then a second device of the kind at the device's address (a conflict)
      {Frame(0x18FFCD80, {0x85, 0x80, 0x80}), Frame(0x18EEFF80, {0x06, 0x00, 0x60, 0x11, 0x00, 0x81, 0x00, 0x80})},
  };
  int index = 0;
  for (const auto& frames : scripts) {
    std::vector<uint8_t> script;
    fuzz::CJ1939Step ask;
    ask.count = 1, ask.actionA = true, ask.actionB = true;
    fuzz::WriteJ1939Step(script, ask);
    for (const CCANFrame& frame : frames) {
      fuzz::CJ1939Step step;
      step.count = 1, step.hasFrame = true, step.frame = frame;
      fuzz::WriteJ1939Step(script, step);
    }
    fuzz::CJ1939Step wait;
    wait.count = 20, wait.jump = true;
    fuzz::WriteJ1939Step(script, wait);
    seeds.Add("script-" + std::to_string(index++), script);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CIdleIOManagerThread* const thread = new CIdleIOManagerThread;  // the handlers' wait set
  (void)thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  CHost host(box);
  CHandler editing(
      box, &host, [](const CParameterValue& p, uint8_t) { CheckReported(p); },
      [](const CParameterValue& p) { CheckReported(p); }, [](uint16_t, uint16_t, uint8_t, uint16_t) {},
      [](const ParameterEditing::SFailureNotice&) {}, 2);
  editing.AddParameter(new CParameterValue(3, 0x0010));
  editing.AddParameter(new CParameterValue(5, 0x0011));
  editing.AddParameter(new CParameterValue(7, 0x0020));
  host.m_pEditing = &editing;
  fuzz::ClaimDisplayAndDevice(bench);
  host.DoPeriodicProcessing(GetCurrentTickCount());
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    host.DoPeriodicProcessing(GetCurrentTickCount());
    editing.DoPeriodicProcessing(GetCurrentTickCount());
    if (step.actionA) {
      CParameterValue value(3, 0x0010);
      value.SetValue(0x1234);
      editing.SendParameterEditRequest(value);
    }
    if (step.actionB) editing.SendParameterInfoRangeRequest(0x0000, 0x0040);
    fuzz::DeliverJ1939Step(bench, step);
    if (host.GetCurrentStateName() == "none") std::abort();
    fuzz::TakeSentJ1939Frames(bench);
  }
  host.Stop();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
