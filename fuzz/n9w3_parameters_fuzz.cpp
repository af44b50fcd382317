// The arm-sensor controller's parameter reads as the parameter manager takes them: the input is a
// script of received parameters (id low, id high, length, that many bytes) that ends a read with
// the handler's state, and what the read wrote is then sent back as a configured controller's
// revision. Whatever arrives, the bucket names in the settings must be ones that can be key
// components, and a refused read must leave the settings as they were.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/IntegratedHexManager.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedN9W3Handler.h"
#include "fuzz/ByteCursor.h"
#include "fuzz/FuzzSupport.h"
#include "settings/KeySet.h"

namespace {

struct CBench {
  CMachineTestRegistry m_registry{25};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  CScriptedN9W3Handler m_handler{m_bench.m_controlBox};
  CIntegratedHexManager m_manager{&m_handler};
};

CBench& Bench() {
  static CBench* bench = new CBench;
  return *bench;
}

using Bytes = std::vector<uint8_t>;

void Put(std::vector<uint8_t>& script, uint16_t id, const Bytes& value) {
  script.push_back(static_cast<uint8_t>(id));
  script.push_back(static_cast<uint8_t>(id >> 8));
  script.push_back(static_cast<uint8_t>(value.size()));
  script.insert(script.end(), value.begin(), value.end());
}

Bytes Encoded(int kind, double value) { return EncodeN9W3Double(kind, value).value_or(Bytes{}); }

// A read the manager accepts: the dimensions, the observation counts, the body sensor and the
// buckets given, the last one in use.
std::vector<uint8_t> CompleteRead(const std::vector<std::string>& buckets, int observations) {
  std::vector<uint8_t> script;
  Put(script, 16, {3});
  for (uint16_t id : {32, 33, 34, 35, 37, 38, 39, 40, 45, 46, 56, 58, 59, 60, 61}) Put(script, id, Encoded(0, 2.5));
  for (uint16_t id : {41, 42, 43, 44, 57}) Put(script, id, Encoded(1, -0.25));
  Put(script, 95, {static_cast<uint8_t>(observations)});
  for (int n = 0; n < observations; ++n)
    for (uint16_t id : {97, 98, 99}) Put(script, static_cast<uint16_t>(id + 8 * n), Encoded(1, 0.1 * n));
  Put(script, 175, {0});
  Put(script, 255, {0});
  Put(script, 320, {1});
  Put(script, 321, Encoded(3, 0.01));
  Put(script, 322, Encoded(3, -0.01));
  Put(script, 352, {static_cast<uint8_t>(buckets.size())});
  for (size_t i = 0; i < buckets.size(); ++i) {
    const uint16_t slot = static_cast<uint16_t>(32 * i);
    Put(script, 384 + slot, {1});
    Put(script, 385 + slot, Bytes(buckets[i].begin(), buckets[i].end()));
    for (uint16_t id : {387, 389, 390}) Put(script, id + slot, Encoded(0, 0.5));
    Put(script, 388 + slot, Encoded(1, 0.1));
    Put(script, 395 + slot, {2});
  }
  script.push_back(1);  // configuring
  return script;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("empty.bin", std::vector<uint8_t>{1});
  seeds.Add("complete.bin", CompleteRead({}, 0));
  seeds.Add("observations.bin", CompleteRead({}, 3));
  seeds.Add("buckets.bin", CompleteRead({"Alpha", "Beta", "Ditch 600"}, 1));
  std::vector<uint8_t> configured = CompleteRead({"Gamma"}, 0);
  configured.back() = 3;
  seeds.Add("configured.bin", configured);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBench& bench = Bench();
  store::CAppSettings& settings = store::GetAppSettings();
  fuzz::CByteCursor cursor(data, size);
  while (cursor.Left() > 1) {
    const uint8_t* head = cursor.Take(3);
    if (!head) break;
    const uint8_t* value = cursor.Take(head[2]);
    if (!value) break;
    bench.m_handler.ReceiveParameter(static_cast<uint16_t>(head[0] | head[1] << 8), Bytes(value, value + head[2]));
  }
  const uint8_t* last = cursor.Take(1);
  const int state = last ? last[0] % 6 : 1;
  const LONG before = settings.GetRevision();
  const bool accepted =
      bench.m_handler.m_onConfigurationComplete(last != nullptr, static_cast<ESensorConfigurationStatus>(state));
  if (!accepted && settings.GetRevision() != before) std::abort();
  for (const std::string& name : store::ListChildKeyNames(settings, CExcavatorBucket::kBucketsPath))
    if (!IsAcceptableBucketName(name)) std::abort();
  // Back to the controller: the read's own revision sends nothing, any other goes through.
  bench.m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  bench.m_handler.ClearWrites();
  bench.m_manager.OnRevision(bench.m_manager.GetOwnRevision());
  if (accepted && !bench.m_handler.GetWrites().empty()) std::abort();
  if (accepted) {
    // The operator edits every bucket and picks the first: its slots, or none, hear of it.
    store::CChangeSet changes;
    const std::vector<std::string> names = store::ListChildKeyNames(settings, CExcavatorBucket::kBucketsPath);
    for (const std::string& name : names)
      CExcavatorBucket(std::string(CExcavatorBucket::kBucketsPath) + "." + name, name).m_Width.SetValue(0.8, &changes);
    store::CKeyID<std::string> current;
    if (!names.empty() && current.Find(settings, "Machine.Dimensions.Hex.ExcavatorBucketName"))
      current.SetValue(names.front(), &changes);
    changes.Commit();
    bench.m_manager.OnRevision(settings.GetRevision());
  }
  bench.m_handler.SetState(CDeviceHandlerConnectionInfo::eConfiguring);
  bench.m_handler.ClearWrites();
  bench.m_registry.Log().Clear();
  return 0;
}
