// The radio ECU handler's tag records built from whatever the rest of the program hands it: the
// machine settings, the device-information list (kinds and roles), the 3D-training flag, beeper
// patterns and the capacity of the record's buffer, all read from the input. Every record must
// fit its buffer, and every message sent must be a J1939 message of PGN 65500 that the stack can
// carry.

#include <cstdlib>
#include <memory>
#include <vector>

#include "Kavren/devices/FerncrestLink.h"
#include "Kavren/settings/PavingKeys.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/ByteCursor.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using namespace kavren;

uint8_t Next(fuzz::CByteCursor& input) {
  const uint8_t* byte = input.Take(1);
  return byte ? *byte : 0;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // settings: type, model, interface, mast, training; capacity (2 bytes); then devices as
  // (kind, role) pairs up to a 0xFF kind; then beeper messages of 11 bytes.
  seeds.Add("paver-three-masts", std::vector<uint8_t>{1, 0,    1, 3, 0, 0x06, 0xF8, 8, 2, 67, 2, 86, 2, 87,
                                                      2, 0xFF, 3, 1, 0, 1,    0,    0, 0, 0,  0, 1,  0});
  seeds.Add("kerb-training-small",
            std::vector<uint8_t>{0, 2, 2, 1, 1, 20, 0, 1, 2, 89, 2, 99, 2, 0xFF, 8, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store::CAppSettings store;
  DeclareKeys(store);
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  {
    CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, fuzz::kDisplayName, fuzz::kDisplayAddress, "SW*", {});
    fuzz::CByteCursor input(data, size);
    CPavingKeys& keys = GetPavingKeys();
    store::CChangeSet set;
    keys.MachineType.SetValue(static_cast<EMachineType>(Next(input) % 3), &set);
    keys.KerbMachineModel.SetValue(static_cast<EKerbGutterMachineModel>(Next(input) % 5), &set);
    keys.PaverMachineControlInterface.SetValue(static_cast<E2DMachineControlInterface>(Next(input) % 4), &set);
    keys.PaverMastSelected.SetValue(Next(input) % 5, &set);
    set.Commit();
    const bool training = Next(input) & 1;
    const size_t capacity = (Next(input) | Next(input) << 8) % (ferncrest::kRecordCapacity + 1);

    auto handler = std::make_unique<CKavrenFerncrestDeviceHandler>(
        CDeviceHandlerConnectionInfo(52, {}, 0xFF, "RadioECU", 2, false, 0), box, fuzz::kDeviceName, 1u, nullptr,
        nullptr, training);
    std::vector<CDeviceHandlerConnectionInfo> devices;
    for (uint8_t kind = Next(input); kind != 0xFF && input.Left() > 0; kind = Next(input))
      devices.emplace_back(kind, CSoftwareVersionPair{}, 0xFF, "Device", Next(input) % 3, false, 0);

    std::vector<uint8_t> buffer(capacity + 1, 0xA5);  // one guard byte past the end
    const size_t written = handler->BuildMachineRecord(Next(input) & 3, devices, buffer.data(), capacity);
    if (written > capacity || buffer[capacity] != 0xA5) std::abort();

    while (input.Left() > 0) {
      BYTE pattern[8] = {};
      const BYTE count = Next(input);
      for (BYTE& bit : pattern) bit = Next(input);
      const BYTE repeat = Next(input);
      const BYTE kill = Next(input);
      handler->SendBeeperRecord(CBeeperMessage(count, pattern, repeat, kill));
      fuzz::BeatDeviceHandler(*handler);
      bench.Epoch();
      fuzz::TakeSentJ1939Frames(bench);
    }
    handler.reset();
    fuzz::TakeSentJ1939Frames(bench);
  }
  ReleasePavingKeys(store);
  return 0;
}
