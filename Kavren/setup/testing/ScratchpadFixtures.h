#pragma once
// Test support: scratchpads as the total station sends them for the paving measure-ups.

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/totalstation/ScratchPad.h"

namespace kavren::setup::testing {

using CObservation = CScratchPad::CKavrenMeasureup::CObservation;

inline std::shared_ptr<CScratchPad::CKavrenMeasureup> Measureup(CScratchPad::CKavrenMeasureup::EKind kind,
                                                                std::vector<CObservation> observations) {
  auto record = std::make_shared<CScratchPad::CKavrenMeasureup>(kind);
  record->m_observations = std::move(observations);
  return record;
}

inline std::shared_ptr<CScratchPad::CEnvironmental> Environmental(double ppm, double scale) {
  auto record = std::make_shared<CScratchPad::CEnvironmental>();
  record->m_dPpm = ppm;
  record->m_dHorizontalScale = scale;
  return record;
}

// A scratchpad of the given records.
inline std::shared_ptr<CScratchPad> MakeScratchpad(
    std::vector<std::shared_ptr<const CScratchPad::CRecordBase>> records) {
  SYSTEMTIME time{};
  auto pad = std::make_shared<CScratchPad>("Dravin", 1, 0, 0, time);
  for (auto& record : records) pad->Append(std::move(record));
  return pad;
}

// n observations: observation i straight ahead (horizontal angle 0), level (zenith a quarter
// turn), at (i + 1) metres.
inline std::vector<CObservation> Ahead(size_t n) {
  std::vector<CObservation> observations;
  for (size_t i = 0; i < n; ++i) observations.push_back({0, 1000000, static_cast<uint32_t>((i + 1) * 100000)});
  return observations;
}

}  // namespace kavren::setup::testing
