#include "devices/testing/EmulatedBootMonitor.h"

#include <algorithm>

#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"

namespace testing_firmware {

bool CEmulatedBootMonitor::Silent(EStep step) {
  if (m_eSilentAt == eNever || step < m_eSilentAt || m_uSilentCount == 0) return false;
  if (m_uSilentCount != ~0u) --m_uSilentCount;
  return true;
}

CCANFrame CEmulatedBootMonitor::Answer(uint32_t id, std::initializer_list<uint8_t> bytes) const {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 1;
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

std::vector<CCANFrame> CEmulatedBootMonitor::OnFrame(const CCANFrame& frame) {
  using namespace Lindove;
  std::vector<CCANFrame> answers;
  const uint8_t* d = frame.data;
  const uint8_t me = m_uAnswerAddress;
  switch (frame.id) {
    case kSbootId:
    case kSecondSbootId:
      if (frame.length == 1 && d[0] == kDownloadDone) {
        ++m_uDownloadDones;
        if (m_bInMonitor && m_bFailsafe && m_uRecords > 0) {
          answers.push_back(Answer(kFailsafeProgressId, {me, 0x00, 0, 50}));
          answers.push_back(Answer(kFailsafeProgressId, {me, 0x20, 0, 100}));
        }
        m_bInMonitor = false;
      } else if (frame.length == 2 && d[0] == kSboot && (d[1] == m_uAddress || d[1] == kBroadcastTarget)) {
        ++m_uSboots;
        if (Silent(eSboot)) break;
        m_bInMonitor = true;
        answers.push_back(Answer(kTargetReadyId, {me}));
        if (m_bV2) answers.push_back(Answer(kProtocolV2Id, {me, static_cast<uint8_t>(m_bFailsafe ? 1 : 0)}));
      }
      break;
    case kEraseFlashId:
      if (frame.length < 2 || d[0] != m_uAddress) break;
      ++m_uErases;
      if (Silent(eErase)) break;
      answers.push_back(Answer(kFlashErasedId, {me, m_uAnswerType ? m_uAnswerType : d[1]}));
      break;
    case kReadyToSendId:
      if (frame.length < 8 || d[0] != m_uAddress) break;
      ++m_uReadyToSends;
      if (Silent(eReadyToSend)) break;
      if (m_rejectReason) {
        answers.push_back(Answer(kRejectedId, {me, *m_rejectReason}));
        break;
      }
      m_dwPendingAddress = static_cast<uint32_t>(d[2]) << 24 | d[3] << 16 | d[4] << 8 | d[5];
      m_uPendingLength = d[7];
      m_pending.clear();
      answers.push_back(Answer(kClearToSendId, {me, m_uAnswerType ? m_uAnswerType : d[1]}));
      break;
    case kLoaderDataId:
    case kApplicationDataId: m_pending.insert(m_pending.end(), d, d + frame.length); break;
    case kEndOfRecordId:
      if (frame.length < 1 || d[0] != m_uAddress) break;
      if (Silent(eEndOfRecord)) break;
      if (m_uRecords == m_uRepeatAtRecord || m_pending.size() != m_uPendingLength) {
        answers.push_back(Answer(kRepeatId, {}));
        break;
      }
      for (size_t i = 0; i < m_pending.size(); ++i)
        m_flash[m_dwPendingAddress + static_cast<uint32_t>(i)] = m_pending[i];
      m_recordLengths.push_back(static_cast<unsigned>(m_pending.size()));
      ++m_uRecords;
      answers.push_back(Answer(kRecordWrittenId, {}));
      break;
    case kGetMonitorVersionId:
      if (frame.length < 1 || d[0] != m_uAddress) break;
      if (Silent(eMonitorVersion)) break;
      answers.push_back(Answer(kMonitorVersionId, {me, static_cast<uint8_t>(m_bMonitorUpdated ? 1 : 0)}));
      break;
    default: break;
  }
  return answers;
}

std::vector<uint8_t> CEmulatedBootMonitor::FlashFrom(uint32_t base) const {
  std::vector<uint8_t> image;
  for (const auto& [address, value] : m_flash) {
    if (address < base) continue;
    const size_t index = address - base;
    if (index >= image.size()) image.resize(index + 1, 0xFF);
    image[index] = value;
  }
  return image;
}

}  // namespace testing_firmware
