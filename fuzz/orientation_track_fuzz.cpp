// The stored heading track as the settings hand it back: byte 0 the low-accuracy index, byte 1
// the direction entry, the rest the track's text. Whatever is stored, the estimator starts with
// a track of finite positions no longer than its length, an index within it, and takes further
// positions without trouble.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gnc/Engine.h"
#include "gnc/OrientationEstimator.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/GNCEngineKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  store::CAppSettings keyStore;
  DeclareGNCEngineKeys(keyStore);
  {
    store::CKeyID<std::string> track;
    store::CKeyID<int> forwards, index;
    track.Find(keyStore, GNC::COrientationEstimator::kTrackKey);
    forwards.Find(keyStore, GNC::COrientationEstimator::kForwardsKey);
    index.Find(keyStore, GNC::COrientationEstimator::kLowAccuracyIndexKey);
    store::CChangeSet changes;
    index.SetValue(static_cast<int8_t>(data[0]), &changes);
    forwards.SetValue(data[1], &changes);
    track.SetValue(std::string(reinterpret_cast<const char*>(data + 2), size - 2), &changes);
    changes.Commit();
  }
  GNC::CEngine engine(0.1, 50.0, nullptr, nullptr);
  GNC::CApplicationParameters parameters;
  parameters.m_dOrientationIntervalLength = 1.0;
  parameters.m_dLowAccuracyOrientationIntervalLength = 2.0;
  parameters.m_bOrientationIntervalCount = 6;
  parameters.m_dMaxOrientationIntervalLength = 10.0;
  engine.SetApplicationParameters(parameters);
  GNC::COrientationEstimator estimator(&engine, false, keyStore);
  const auto& track = estimator.GetTrack();
  if (track.size() > 6 || estimator.GetLowAccuracyIndex() < 0 ||
      estimator.GetLowAccuracyIndex() > static_cast<int>(track.size()))
    std::abort();
  for (const C3DCoord& p : track)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  for (int i = 0; i < 4; ++i) estimator.Update({1.5 * i, 2.0 * i, 0.1 * i}, {}, i % 2 == 0);
  if (estimator.IsValid() &&
      std::fabs(std::hypot(estimator.GetHeadingVector().x, estimator.GetHeadingVector().y) - 1) > 1e-9)
    std::abort();
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string track =
      "hex:000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000F03F0000000000000000";
  std::vector<uint8_t> input{1, 1};
  input.insert(input.end(), track.begin(), track.end());
  seeds.Add("two_positions", input);
  seeds.Add("empty", std::vector<uint8_t>{0, 1});
}
