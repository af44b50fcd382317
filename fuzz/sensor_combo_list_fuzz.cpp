// The stored "FavouriteVGMethodList" of the sensor combination list: any bytes decode to valid
// keys only (or to nothing), what is decoded encodes back to a value that decodes the same, and a
// list loaded from the value steps through its combinations without leaving them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Kelvor/runscreen/SensorComboList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> value(data, data + size);
  const std::map<uint32_t, bool> decoded = CSensorComboList::DecodeValue(value);
  for (const auto& [key, off] : decoded)
    if (!CSensorComboList::IsValidKey(key) || !off) std::abort();
  if (CSensorComboList::DecodeValue(CSensorComboList::EncodeValue(decoded)) != decoded) std::abort();

  // A machine offering every combination of methods 7 to 11.
  CSensorComboList list([] {
    SSensorComboMachine machine;
    machine.m_b2DSystem = true;
    machine.m_nMethod = 11;
    machine.m_nLeft = 3;
    machine.m_offered = [](int method, int left, int right) {
      return method >= 7 && method <= 11 &&
             CSensorComboList::IsValidKey(CSensorComboList::MakeKey(method, left, right));
    };
    return machine;
  });
  list.Load(true, value);
  int method = 11, left = 3, right = 0;
  for (int step = 0; step < 200; ++step) {
    int m = 0, l = 0, r = 0;
    if (!list.GetNext(method, left, right, &m, &l, &r)) break;
    if (!list.IsAllowed(m, l, r)) std::abort();
    method = m, left = l, right = r;
  }
  CSensorComboList::SwitchedOff().clear();
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("example", CSensorComboList::EncodeValue({{0x090303, true}}));
  seeds.Add("several", CSensorComboList::EncodeValue({{0x070001, true}, {0x080301, true}, {0x0B0400, true}}));
  seeds.Add("magic_alone", CSensorComboList::EncodeValue({}));
  std::vector<uint8_t> odd = CSensorComboList::EncodeValue({{0x0A0303, true}});
  odd.pop_back();
  seeds.Add("odd_length", odd);
  std::vector<uint8_t> unknown = CSensorComboList::EncodeValue({{0x0B0004, true}});
  for (uint8_t b : {0x00, 0x03, 0x14, 0x00}) unknown.push_back(b);  // method 20: unknown
  seeds.Add("unknown_method", unknown);
}
