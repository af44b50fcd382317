// The CAN bus listener on the display's control-box stack receiving any script of CAN frames
// (J1939Script.h), with an I/O manager heartbeat after every step. Action A asks for a tracer mode,
// action B disconnects and connects the stack again. Every present-device entry it builds must
// carry an identity, and a plain-CAN device no address.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/CanBusListener.h"
#include "devices/j1939/ControlBoxStack.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

class CModeRequest : public CRequest {
 public:
  CModeRequest() : CRequest(54, 0, 5000) {}
};

void Check(const CCanBusListener& listener) {
  for (const CDeviceEntry& entry : listener.BuildPresentDevices()) {
    if (entry.m_nIdentity < 0) std::abort();
    if ((entry.m_nModelCode == 26 || entry.m_nModelCode == 9) && entry.m_anIdentityWords[2] != -1) std::abort();
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  fuzz::CJ1939SeedBus bus;
  CJ1939_ControlBoxHandlerStack box(bus.Display().router, kDisplayName, kDisplayAddress, "", {});
  bus.Run(300);
  bus.Start();
  // A J1939 device claims, is polled for its version and answers.
  fuzz::CJ1939SeedNode device(bus, fuzz::kDeviceName, fuzz::kDeviceAddress, kDisplayName);
  bus.Run(1600);
  seeds.Add("device-claims", bus.Script());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  auto stack = std::make_shared<CJ1939_ControlBoxHandlerStack>(bench.m_pRouter, kDisplayName, kDisplayAddress, "",
                                                               CSoftwareVersionRecord{});
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  // No registry: the set is built but stored nowhere.
  CCanBusListener listener([] { return CPresentDeviceFacts{}; });
  listener.Connect(stack);

  bool busOff = false, connected = true;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) listener.ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CModeRequest>()));
    if (step.actionB) {
      connected = !connected;
      listener.Connect(connected ? stack : nullptr);
    }
    fuzz::DeliverJ1939Step(bench, step);
    listener.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(GetCurrentTickCount()));
    Check(listener);
    bench.TakeSent();
  }
  listener.Connect(nullptr);
  return 0;
}
