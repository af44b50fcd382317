#include "Kelvor/office/ZOLKMessages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Kelvor/office/OfficeLog.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "host/text/Utf.h"

namespace {

constexpr double kAbsent = 1e308;

bool IsSet(double value) { return value < kAbsent && value > -kAbsent; }

// Radians normalised to [0, 2pi), times 40, truncated.
uint8_t AngleByte(double radians) {
  const double full = 2 * std::numbers::pi;
  double a = std::fmod(radians, full);
  if (a < 0) a += full;
  return static_cast<uint8_t>(static_cast<int>(a * 40));
}

int32_t Centimetres(double metres) { return static_cast<int32_t>(metres * 100); }

// A wtext: byte count, then UTF-16 little-endian units, each turned into its UTF-8 form so that
// the operator sees the characters the office wrote.
std::string ReadWideText(CZOLKMessage& m) {
  const uint16_t bytes = m.ReadUShort();
  std::u16string units;
  for (unsigned i = 0; i + 2 <= bytes; i += 2) {
    const uint8_t low = m.ReadByte();
    const uint8_t high = m.ReadByte();
    units.push_back(static_cast<char16_t>(low | (high << 8)));
  }
  if (bytes % 2 != 0) m.ReadByte();
  // Surrogate pairs join into one character; a lone surrogate becomes U+FFFD.
  return host::Utf16ToUtf8(units);
}

}  // namespace

// ---- Position block -------------------------------------------------------------------------------

SZOLKPositionBlock MakePositionBlock(const SZOLKPositionFacts& facts, uint8_t flags) {
  SZOLKPositionBlock block;
  block.m_time = facts.m_now;
  const CMachinePosition* position = facts.m_pPosition;
  if (position == nullptr) return block;
  block.m_flags = flags;
  block.m_time = position->GetTimeStamp();
  const CMachinePositionStatus* status = position->GetStatus().get();
  if (status != nullptr) {
    // The status says how far the fix may be used: no position at all 0, laser-augmented 3,
    // high accuracy 4, otherwise 5 (2 while the fix may not be used).
    if (!status->AllowsPositionUse()) block.m_status = 2;
    switch (status->GetVerticalAccuracy()) {
      case CMachinePositionStatus::kNoPosition: block.m_status = 0; break;
      case 5: block.m_status = 4; break;
      case CMachinePositionStatus::kVerticalHighLaserAugmented: block.m_status = 3; break;
      default: break;
    }
  }
  const C3DCoord& centre = position->CentrePosition;
  const int slot1 = status != nullptr ? status->GetSensorStatus(1) : 0;
  if (IsSet(centre.x) && IsSet(centre.y) && IsSet(centre.z) && (slot1 == 1 || slot1 == 47 || slot1 == 48)) {
    block.m_northing = Centimetres(centre.y);
    block.m_easting = Centimetres(centre.x);
    block.m_elevation = Centimetres(centre.z);
    if (IsSet(position->MachOrientation) && status != nullptr && status->GetSensorStatus(6) <= 1)
      block.m_heading = AngleByte(std::numbers::pi / 2 - position->MachOrientation);
  }
  block.m_fixedByte = 9;
  block.m_controlState = facts.m_bAutoControl ? 32 : 16;
  if (IsSet(position->VelocityHorizontalSize))
    block.m_speed = static_cast<uint16_t>(static_cast<int>(position->VelocityHorizontalSize * 100));
  if (IsSet(position->MachinePitch) && status != nullptr && status->GetSensorStatus(4) == 1)
    block.m_pitch = AngleByte(position->MachinePitch);
  block.m_receiverByte = facts.m_receiverByte == 255 ? 0 : static_cast<uint8_t>(facts.m_receiverByte);
  return block;
}

void SZOLKPositionBlock::Write(CZOLKMessage& m) const {
  m.AppendByte(m_flags);
  if (m_flags & 0x01) m.AppendULong(m_time);
  if (m_flags & 0x02) m.AppendByte(m_status);
  if (m_flags & 0x04) {
    m.AppendULong(static_cast<uint32_t>(m_northing));
    m.AppendULong(static_cast<uint32_t>(m_easting));
    m.AppendULong(static_cast<uint32_t>(m_elevation));
  }
  if (m_flags & 0x20) m.AppendByte(m_heading);
  if (m_flags & 0x10) {
    m.AppendByte(m_fixedByte);
    m.AppendByte(m_controlState);
  }
}

// ---- Registration and ping --------------------------------------------------------------------------

CZOLKRestartRequest::CZOLKRestartRequest(uint32_t address, uint16_t port, uint16_t notifyPeriod,
                                         uint32_t retryIntervalMs, const std::string& rootFolder) {
  Begin(kMacRequest, address, port, zolk::eRestartRequest, notifyPeriod, retryIntervalMs);
  AppendText(rootFolder, zolk::kTextLimit);
  Finish();
}

CZOLKPingMachine::CZOLKPingMachine(const MacReceivedPacket& record) : CZOLKMessage(record) {
  if (PayloadLength() >= 1) m_format = ReadByte();
  if (m_format == 1 && PayloadLength() >= 2) {
    m_flags = ReadByte();
    m_flag = m_flags & 1;
  }
}

CZOLKPingMachineResponse::CZOLKPingMachineResponse(const CZOLKPingMachine& ping, const SZOLKPingFacts& facts) {
  BeginResponse(ping.Record(), zolk::ePingMachineResponse);
  AppendByte(4);
  AppendByte(1);
  AppendByte(facts.m_unitClass);
  AppendByte(facts.m_controlBoxType == 1 ? 11 : 12);
  AppendByte(facts.m_controlBoxType == 1 ? 30 : 0);
  AppendByte(1);
  AppendText(facts.m_serial.empty() ? std::string("NoSerial") : facts.m_serial, 24);
  AppendText(kBuildNumber, 19);
  AppendText(facts.m_machineName, 20);
  AppendByte(facts.m_machineTypeCode);
  Finish();
}

// ---- Position reports -------------------------------------------------------------------------------

CZOLKPositionRequest::CZOLKPositionRequest(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_reserved = ReadULong();
  m_reportFlags = ReadUShort();
  m_reportInterval = ReadUShort();
  m_reserved2 = ReadUShort();
  m_reserved3 = ReadUShort();
  m_reserved4 = ReadByte();
  if (m_reportFlags & 1) {
    const uint16_t least = (m_reportFlags & 4) ? 10 : 5;
    m_reportInterval = std::max(m_reportInterval, least);
  }
}

void CZOLKPositionReportInfo::WriteReport(const CZOLKPositionRequest& request, uint32_t now) {
  m_time = now;
  AppendULong(now);
  const uint8_t reportFlags = (request.m_reportFlags & 0x2000) ? 0x40 : 0;
  AppendByte(reportFlags);
  m_block.Write(*this);
  AppendUShort(m_block.m_speed);
  if (reportFlags & 0x10) AppendByte(m_block.m_pitch);
  if (reportFlags & 0x20) AppendByte(m_block.m_receiverByte);
  if (reportFlags & 0x08) {
    AppendUShort(0);
    AppendUShort(0);
  }
  Finish();
}

CZOLKPositionReportInfo::CZOLKPositionReportInfo(const CZOLKPositionRequest& request, const SZOLKPositionBlock& block,
                                                 uint32_t now) {
  m_block = block;
  Begin(kMacInfo, request.GetPeerAddress(), request.GetPeerPort(), zolk::ePositionReport);
  WriteReport(request, now);
}

CZOLKPositionReportResponse::CZOLKPositionReportResponse(const CZOLKPositionRequest& request,
                                                         const SZOLKPositionBlock& block, uint32_t now) {
  m_block = block;
  BeginResponse(request.Record(), zolk::ePositionReport);
  WriteReport(request, now);
}

// ---- Operator messages ------------------------------------------------------------------------------

CZOLKOperMessage::CZOLKOperMessage(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_id = ReadULong();
  m_flags = ReadByte();
  m_firstOption = ReadByte();
  if ((m_flags & 1) == 0) m_secondOption = ReadByte();
  m_number = ReadUShort();
  if (m_flags & 2) m_extra = ReadULong();
  if (m_flags & 1) {
    m_textNumber = ReadUShort();
  } else {
    m_title = ReadWideText(*this);
    m_text = ReadWideText(*this);
  }
}

CZOLKMessageAck::CZOLKMessageAck(const CZOLKOperMessage& message, const SZOLKPositionBlock& block, uint32_t now) {
  BeginResponse(message.Record(), zolk::eMessageAck);
  AppendULong(now);
  block.Write(*this);
  for (int i = 0; i < 3; ++i) AppendUShort(0);
  Finish();
}

uint8_t CZOLKOperMessageResponse::AnswerCode(long button) {
  switch (button) {
    case 1: return 1;  // OK
    case 2: return 2;  // Cancel
    case 6: return 3;  // Yes
    case 7: return 4;  // No
    default: return 0;
  }
}

CZOLKOperMessageResponse::CZOLKOperMessageResponse(const CZOLKOperMessage& message, long button, uint16_t notifyPeriod,
                                                   uint32_t retryIntervalMs, const SZOLKPositionBlock& block,
                                                   uint32_t now) {
  Begin(kMacMessage, message.GetPeerAddress(), message.GetPeerPort(), zolk::eOperMessageResponse, notifyPeriod,
        retryIntervalMs);
  AppendULong(now);
  AppendByte(message.m_flags);
  AppendUShort(message.m_number);
  AppendByte(AnswerCode(button));
  if (message.m_flags & 2) AppendULong(message.m_extra);
  if (message.m_flags & 1) AppendULong(message.m_textNumber);
  block.Write(*this);
  Finish();
}

// ---- File status and office file requests -------------------------------------------------------------

void WriteFileStatus(CZOLKMessage& m, const SZOLKFileStatusDetails& d) {
  m.AppendText(d.m_name, zolk::kTextLimit);
  m.AppendByte(d.m_status);
  m.AppendByte(d.m_usage);
  m.AppendText(d.m_secondName, zolk::kTextLimit);
  m.AppendByte(d.m_reservedByte);
  m.AppendULong(d.m_reservedWord);
  m.AppendULong(d.m_transferValue);
  m.AppendByte(d.m_compressed);
  m.AppendULong(d.m_fileSize);
  m.Finish();
}

CZOLKFileStatusMessage::CZOLKFileStatusMessage(const SZOLKFileStatusDetails& details, uint16_t notifyPeriod,
                                               uint32_t retryIntervalMs) {
  Begin(kMacMessage, details.m_address, details.m_port, zolk::eFileStatus, notifyPeriod, retryIntervalMs);
  WriteFileStatus(*this, details);
}

CZOLKFileStatusResponse::CZOLKFileStatusResponse(const SZOLKFileStatusDetails& details) {
  MacReceivedPacket request{};
  request.m_category = kMacRequest;
  request.m_type = details.m_answeredType;
  request.m_sequence = details.m_answeredSequence;
  request.m_descriptor.m_address = details.m_address;
  request.m_descriptor.m_port = details.m_port;
  BeginResponse(request, zolk::eFileStatus);
  WriteFileStatus(*this, details);
}

CZOLKFileRequest::CZOLKFileRequest(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_name = ReadText();
  m_usage = ReadByte();
}

CZOLKFileRequest::CZOLKFileRequest(uint32_t address, uint16_t port, const std::string& name, uint8_t usage)
    : m_name(name), m_usage(usage) {
  Begin(kMacMessage, address, port, zolk::eFileRequest);
  AppendText(name, zolk::kTextLimit);
  AppendByte(usage);
  Finish();
}

CZOLKFileRename::CZOLKFileRename(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_oldName = ReadText();
  m_newName = ReadText();
}

CZOLKFileDelete::CZOLKFileDelete(const MacReceivedPacket& record) : CZOLKMessage(record) { m_name = ReadText(); }

CZOLKDirectoryAction::CZOLKDirectoryAction(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_action = ReadByte();
  m_folder = ReadText();
  m_newFolder = ReadText();
}

// ---- Transfer messages ------------------------------------------------------------------------------

CZOLKFileInfo::CZOLKFileInfo(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_flags = ReadByte();
  if (m_flags & kHasExtension) m_extensionFlags = ReadByte();
  m_transferCode = ReadUShort();
  if (m_flags & kHasOffset) m_offset = ReadULong();
  if (m_flags & kHasName) m_name = ReadText();
  if (m_flags & kHasSize) m_fileSize = ReadULong();
  if (m_flags & kHasUsage) m_usage = ReadByte();
  if (m_flags & kHasCrc) m_crc = ReadULong();
  const int rest = std::max(0, PayloadLength() - Cursor());
  int length = rest;
  if (m_flags & kHasLength) {
    const uint32_t declared = ReadULong();
    const int after = std::max(0, PayloadLength() - Cursor());
    if (declared > static_cast<uint32_t>(kPayloadLimit)) {
      OfficeLog(eTraceFatal, "Wireless message too large! Dropping %d bytes!",
                static_cast<int>(declared - kPayloadLimit));
    }
    // Never beyond what the payload holds.
    length = std::min<int>(static_cast<int>(std::min<uint32_t>(declared, kPayloadLimit)), after);
  }
  m_data.assign(Payload() + Cursor(), Payload() + Cursor() + length);
  SetCursor(static_cast<uint16_t>(Cursor() + length));
}

void CZOLKFileInfo::Build(uint32_t address, uint16_t port) {
  Begin(kMacInfo, address, port, zolk::eFilePortion);
  AppendByte(m_flags);
  if (m_flags & kHasExtension) AppendByte(m_extensionFlags);
  AppendUShort(m_transferCode);
  if (m_flags & kHasOffset) AppendULong(m_offset);
  if (m_flags & kHasName) AppendText(m_name, zolk::kTextLimit);
  if (m_flags & kHasSize) AppendULong(m_fileSize);
  if (m_flags & kHasUsage) AppendByte(m_usage);
  if (m_flags & kHasCrc) AppendULong(m_crc);
  if (m_flags & kHasLength) AppendULong(static_cast<uint32_t>(m_data.size()));
  AppendBytes(m_data.data(), static_cast<int>(m_data.size()));
  Finish();
}

CZOLKRelFileStartRequest::CZOLKRelFileStartRequest(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_flags = ReadByte();
  m_second = ReadByte();
  m_transferCode = ReadUShort();
  if (m_flags & 1) m_name = ReadText();
  if (m_flags & 2) {
    m_bytesToSend = ReadULong();
    m_uncompressedSize = ReadULong();
  }
}

void CZOLKRelFileStartRequest::Build(uint32_t address, uint16_t port) {
  Begin(kMacRequest, address, port, zolk::eFileStartRequest);
  AppendByte(m_flags);
  AppendByte(m_second);
  AppendUShort(m_transferCode);
  if (m_flags & 1) AppendText(m_name, zolk::kTextLimit);
  if (m_flags & 2) {
    AppendULong(m_bytesToSend);
    AppendULong(m_uncompressedSize);
  }
  Finish();
}

CZOLKRelFileStartResponse::CZOLKRelFileStartResponse(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_result = ReadByte();
  m_transferCode = ReadUShort();
}

CZOLKRelFileStartResponse::CZOLKRelFileStartResponse(const MacReceivedPacket& request, uint8_t result,
                                                     uint16_t transferCode)
    : m_result(result), m_transferCode(transferCode) {
  BeginResponse(request, zolk::eFileStartResponse);
  AppendByte(result);
  AppendUShort(transferCode);
  Finish();
}

CZOLKRelFileSentRequest::CZOLKRelFileSentRequest(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_state = ReadByte();
  m_bytesSent = ReadULong();
  m_transferCode = ReadUShort();
  m_reserved = ReadULong();
}

CZOLKRelFileSentRequest::CZOLKRelFileSentRequest(uint32_t address, uint16_t port, uint8_t state, uint32_t bytesSent,
                                                 uint16_t transferCode)
    : m_state(state), m_bytesSent(bytesSent), m_transferCode(transferCode) {
  Begin(kMacRequest, address, port, zolk::eFileSentRequest);
  AppendByte(state);
  AppendULong(bytesSent);
  AppendUShort(transferCode);
  AppendULong(0);
  Finish();
  SetDeclaredLength(static_cast<uint16_t>(Cursor() + 100));
}

CZOLKRelFileSentResponse::CZOLKRelFileSentResponse(const MacReceivedPacket& record) : CZOLKMessage(record) {
  m_flags = ReadByte();
  m_transferCode = ReadUShort();
  m_bytesReceived = ReadULong();
  m_count = ReadULong();
  for (uint32_t i = 0; i < m_count && Cursor() + 8 <= PayloadLength(); ++i) {
    const uint32_t offset = ReadULong();
    m_ranges.push_back({offset, ReadULong()});
  }
}

void CZOLKRelFileSentResponse::Build(uint8_t flags, uint32_t bytesSent, const std::vector<SRange>& missing) {
  uint64_t missingTotal = 0;
  for (const SRange& r : missing) missingTotal += r.m_length;
  if (!missing.empty()) flags = static_cast<uint8_t>(flags & ~0x02);
  m_flags = flags;
  if (missingTotal > bytesSent) {
    OfficeLog(eTraceInfo, "CZOLKRelFileSentResponse sent %d needed %d", static_cast<int>(bytesSent),
              static_cast<int>(missingTotal));
    m_bytesReceived = 0;
  } else {
    m_bytesReceived = static_cast<uint32_t>(bytesSent - missingTotal);
  }
  m_ranges.assign(missing.begin(), missing.begin() + static_cast<std::ptrdiff_t>(std::min(missing.size(), kMaxRanges)));
  m_count = static_cast<uint32_t>(m_ranges.size());
  SetCursor(0);
  AppendByte(m_flags);
  AppendUShort(m_transferCode);
  AppendULong(m_bytesReceived);
  AppendULong(m_count);
  for (const SRange& r : m_ranges) {
    AppendULong(r.m_offset);
    AppendULong(r.m_length);
  }
  Finish();
}
