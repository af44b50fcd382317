#pragma once
// The autotune requests of the blade control managers: a flags byte per key, process-wide. The
// entry under kRunKey asks for a run; its bits say which channel to tune (bit 0 channel 0, the
// lift or left elevation channel; bit 1 channel 1, the right). The managers set it before they
// build the engine with the autotune mode, and remove it when the run ends; the dozer definition
// and the autotuning controller read it while the engine builds its components.

#include <cstdint>

namespace GNC {

class CAutotuneRequests {
 public:
  static constexpr int kRunKey = 0;
  static constexpr uint8_t kTuneChannel0 = 0x01;
  static constexpr uint8_t kTuneChannel1 = 0x02;

  static void Set(int key, uint8_t flags);
  static void Remove(int key);
  // 0 when nothing is registered under the key.
  static uint8_t Get(int key);
};

}  // namespace GNC
