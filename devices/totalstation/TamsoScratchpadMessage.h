#pragma once
// The scratchpad the robotic total station's handler received from the instrument.

#include <memory>
#include <utility>

#include "devices/totalstation/ScratchPad.h"

class CTamsoScratchpadMessage {
 public:
  explicit CTamsoScratchpadMessage(std::shared_ptr<const CScratchPad> scratchPad)
      : m_pScratchPad(std::move(scratchPad)) {}
  std::shared_ptr<const CScratchPad> m_pScratchPad;
};
