// The saved centre-of-rotation buffer as the settings hand it back: the first byte is the buffer
// limit, the rest the stored bytes. A buffer that is taken holds finite points only, no more
// than the limit, and a solver fits it without trouble.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kelvor/position/HexCORSolver.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t limit = data[0];
  const std::string blob(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<C3DCoord> points;
  std::string reason;
  if (ParsePositionBuffer(blob, limit, &points, &reason)) {
    if (points.size() > limit || points.size() * CHexCORSolver::kBytesPerPoint != blob.size()) std::abort();
    for (const C3DCoord& p : points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    CGPSHexCORSolver solver;
    solver.SetMeasuredRadius(2.0);
    solver.LoadPoints(points);
    solver.AddPosition({1, 2, 3}, false);
    (void)solver.BuildReport();
  } else if (!points.empty() || reason.empty()) {
    std::abort();
  }
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> input{20};
  for (int i = 0; i < 12; ++i) {
    const double a = i * 0.3;
    const double xyz[3] = {2 * std::cos(a), 2 * std::sin(a), 1};
    uint8_t bytes[24];
    std::memcpy(bytes, xyz, 24);
    input.insert(input.end(), bytes, bytes + 24);
  }
  seeds.Add("twelve_points", input);
  input.resize(input.size() - 5);
  seeds.Add("partial_point", input);
  seeds.Add("empty", std::vector<uint8_t>{3});
}
