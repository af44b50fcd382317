#pragma once
// A device's boot monitor as the firmware upgrade meets it on the bus: it answers SBOOT with
// target ready (and, as a V2 device, its protocol announcement), erases, takes each record
// announced with ready-to-send into its flash image and acknowledges it, leaves the monitor on
// download done (reporting its fail-safe copy when it has one) and tells its monitor version.
// The test hands it every frame the upgrade sent and puts its answers on the bus. Faults are set
// by the test: silence at a step, a rejection, a repeat, answers from another address.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "devices/can/CANFrame.h"

namespace testing_firmware {

class CEmulatedBootMonitor {
 public:
  enum EStep { eNever, eSboot, eErase, eReadyToSend, eEndOfRecord, eMonitorVersion };

  explicit CEmulatedBootMonitor(uint8_t address) : m_uAddress(address), m_uAnswerAddress(address) {}

  // The answers to one frame the upgrade sent.
  std::vector<CCANFrame> OnFrame(const CCANFrame& frame);

  // The flash from its lowest written address, gaps filled with 0xFF.
  std::vector<uint8_t> FlashFrom(uint32_t base) const;

  uint8_t m_uAddress;
  uint8_t m_uAnswerAddress;  // the address its answers carry in data byte 0
  bool m_bV2 = false;
  bool m_bFailsafe = false;
  EStep m_eSilentAt = eNever;             // it stops answering from this step on
  unsigned m_uSilentCount = ~0u;          // ... only this many times, then answers again
  std::optional<uint8_t> m_rejectReason;  // a V2 rejection instead of the answer to the first ready-to-send
  unsigned m_uRepeatAtRecord = ~0u;       // record (0-based) answered with repeat
  bool m_bMonitorUpdated = true;
  uint8_t m_uAnswerType = 0;  // the program type its erased and clear-to-send answers name (0: the one asked for)

  // What it saw.
  unsigned m_uSboots = 0;
  unsigned m_uDownloadDones = 0;
  unsigned m_uErases = 0;
  unsigned m_uReadyToSends = 0;
  unsigned m_uRecords = 0;
  std::vector<unsigned> m_recordLengths;  // data bytes of each record written
  bool m_bInMonitor = false;
  std::map<uint32_t, uint8_t> m_flash;

 private:
  bool Silent(EStep step);
  CCANFrame Answer(uint32_t id, std::initializer_list<uint8_t> bytes) const;

  uint32_t m_dwPendingAddress = 0;
  unsigned m_uPendingLength = 0;
  std::vector<uint8_t> m_pending;
};

}  // namespace testing_firmware
