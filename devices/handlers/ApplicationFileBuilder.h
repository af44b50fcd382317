#pragma once
// Builds the application file that configures a GNSS receiver: the receiver configuration
// records for the receiver kind, its unit (master or slave) and measure-up state, read from the
// settings store and the machine facts in a fixed order, and pages them into multi-page
// data-collector packets of type 100 for the data-collector transfer.
//
// Receiver kinds: 10 and 11 are the two CAN receiver families, 37 the second family on its
// alternative receiver name; 6 (the default) is the set with receiver and radio port records.
// Multi-byte values inside records are big-endian.

#include <cstdint>
#include <vector>

#include "SharedLib/buffer/DataCollectorPacket.h"
#include "settings/RegistryValueTypes.h"

class CApplicationFileBuilder {
 public:
  static constexpr int32_t kUnitMaster = 1;
  static constexpr int32_t kUnitSlave = 2;
  // A page index is one byte: a longer file cannot be sent.
  static constexpr size_t kMaxPages = 256;

  CApplicationFileBuilder() = default;

  // Stores the arguments, enables the builder and returns BuildPackets().
  std::vector<CDataCollectorPacket> Build(int32_t receiverKind, int32_t unit, int32_t staticMeasureUp,
                                          BYTE elevationMask, bool glonass);
  // The pages of the whole file; none while not enabled, and none (with a log line) for a file
  // of more than kMaxPages pages.
  std::vector<CDataCollectorPacket> BuildPackets() const;
  // The records of the file in the order they are sent.
  std::vector<CReceiverConfigurationRecord> BuildRecords() const;
  // Cuts a file body into pages of at most 245 bytes; none when it needs more than kMaxPages.
  static std::vector<CDataCollectorPacket> PageBody(const std::vector<BYTE>& body);

 private:
  bool IsCANFamily() const { return m_nReceiverKind == 10 || m_nReceiverKind == 11 || m_nReceiverKind == 37; }
  bool IsMaster() const { return m_nUnit == kUnitMaster; }

  bool m_bEnabled = false;
  int32_t m_nReceiverKind = 6;
  int32_t m_nUnit = 0;
  int32_t m_nStaticMeasureUp = 0;
  BYTE m_bElevationMask = 13;
  bool m_bGlonass = false;
};
