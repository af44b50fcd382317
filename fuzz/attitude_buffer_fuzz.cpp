// The attitude estimators' stored buffers as the registry hands them back: the first byte is the
// maximum count, the rest the stored bytes. A buffer that is taken must hold finite points only.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Kelvor/position/AttitudeEstimator.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CAttitudeEstimatorSettings settings;
  settings.m_nMaximumCount = data[0];
  CPitchEstimator pitch(settings, false);
  const std::vector<uint8_t> bytes(data + 1, data + size);
  if (pitch.RestoreBuffer(bytes)) {
    if (pitch.GetBuffer().size() > data[0] || pitch.SaveBuffer() != bytes) std::abort();
    for (const C3DCoord& p : pitch.GetBuffer())
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    pitch.AddPosition({1, 2, 3}, 0, 1e308, 0);
    (void)pitch.GetDirection();
  } else if (!pitch.GetBuffer().empty()) {
    std::abort();
  }
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CAttitudeEstimatorSettings settings;
  CPitchEstimator pitch(settings, false);
  for (double y : {0.0, 2.0, 4.0}) pitch.AddPosition({0, y, 0}, 0, 1e308, 0);
  std::vector<uint8_t> input{10};
  const std::vector<uint8_t> stored = pitch.SaveBuffer();
  input.insert(input.end(), stored.begin(), stored.end());
  seeds.Add("three_points", input);
  input.resize(input.size() - 5);
  seeds.Add("partial_point", input);
  seeds.Add("empty", std::vector<uint8_t>{3});
}
