// The machine dimensions fetch over any scratchpad record list: each record is a kind byte
// (0 environmental, 1 platform, 2 mould, 3 daily, anything else skipped), then for the
// environmental record two doubles (correction, scale) as raw bits, for a measure-up a count byte
// and that many observations of three raw 32-bit words. Both fetches must either refuse with a
// message or hand over exactly the observations they need, every point finite.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Kavren/setup/ScratchpadRetrieval.h"
#include "fuzz/ByteCursor.h"
#include "fuzz/FuzzSupport.h"

namespace {

using kavren::setup::CScratchpadOutcome;
using K = CScratchPad::CKavrenMeasureup;

double TakeDouble(fuzz::CByteCursor& cursor) {
  const uint8_t* bytes = cursor.Take(8);
  double value = 0;
  if (bytes) std::memcpy(&value, bytes, sizeof value);
  return value;
}

void Check(const CScratchpadOutcome& outcome, size_t needed) {
  if (!outcome.m_bWrite) {
    if (outcome.m_nMessage == 0) std::abort();
    return;
  }
  if (outcome.m_points.size() != needed) std::abort();
  for (const C3DCoord& p : outcome.m_points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
}

void Word(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

void Double(std::vector<uint8_t>& bytes, double value) {
  uint8_t raw[8];
  std::memcpy(raw, &value, sizeof raw);
  for (const uint8_t byte : raw) bytes.push_back(byte);
}

// An environmental record and a measure-up of the kind with n observations.
std::vector<uint8_t> Scratchpad(uint8_t kind, unsigned n, double ppm) {
  std::vector<uint8_t> bytes;
  bytes.push_back(0);
  Double(bytes, ppm);
  Double(bytes, 1.0);
  bytes.push_back(kind);
  bytes.push_back(static_cast<uint8_t>(n));
  for (unsigned i = 0; i < n; ++i) {
    Word(bytes, 1000000 * (i % 4));
    Word(bytes, 1000000);
    Word(bytes, 100000 * (i + 1));
  }
  return bytes;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("platform", Scratchpad(1, 9, 10));
  seeds.Add("mould", Scratchpad(2, 5, 0));
  seeds.Add("short-platform", Scratchpad(1, 8, 0));
  seeds.Add("daily-only", Scratchpad(3, 3, 0));
  seeds.Add("infinite-correction", Scratchpad(2, 5, 1e308 * 10));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CByteCursor cursor(data, size);
  SYSTEMTIME time{};
  auto pad = std::make_shared<CScratchPad>("Dravin", 1, 0, 0, time);
  while (const uint8_t* kind = cursor.Take(1)) {
    if (*kind == 0) {
      auto record = std::make_shared<CScratchPad::CEnvironmental>();
      record->m_dPpm = TakeDouble(cursor);
      record->m_dHorizontalScale = TakeDouble(cursor);
      pad->Append(record);
    } else if (*kind <= 3) {
      auto record = std::make_shared<K>(*kind == 1 ? K::eInstallation : *kind == 2 ? K::eMold : K::eDaily);
      const uint8_t* count = cursor.Take(1);
      for (unsigned i = 0; count && i < *count; ++i) {
        const uint8_t* words = cursor.Take(12);
        if (!words) break;
        record->m_observations.push_back(
            {fuzz::LittleEndian32(words), fuzz::LittleEndian32(words + 4), fuzz::LittleEndian32(words + 8)});
      }
      pad->Append(record);
    }
  }
  Check(kavren::setup::EvaluatePlatform(pad.get(), data && size > 0 && (data[0] & 1)),
        kavren::setup::kInstallationObservations);
  Check(kavren::setup::EvaluateMold(pad.get()), kavren::setup::kMoldObservations);
  return 0;
}
