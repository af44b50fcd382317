#pragma once
// Receiver configuration files (".cfg", the AppFile of the program's messages): a list of typed
// receiver configuration records, carried as the payload of data-collector pages with a checksum.
//
//   file:    body length L (16 bits, little-endian), then L bytes of pages back to back
//   page:    0x02, status, type 100, data length d, d data bytes, checksum, 0x03
//            (checksum: status + type + d + the data bytes, modulo 256)
//   data:    0, page index, last page index, then at most 245 payload bytes
//   payload: 0x03 0x06 0x01 0x00, then records: type, length n, n data bytes
//
// The reader checks every page, and that the pages run from 0 to one last index in order, before
// it hands out a record; the writer replaces a file only once it is written whole.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/RegistryValueTypes.h"

class CKelvorRegKey;

namespace appfile {
constexpr uint8_t kPacketType = 100;
constexpr size_t kPayloadBytesPerPage = 245;
constexpr size_t kPageHeaderBytes = 3;
constexpr size_t kPageFramingBytes = 6;
}  // namespace appfile

// One page of the file as the reader took it.
struct CAppFilePacket {
  uint8_t m_bType = 0;
  uint8_t m_bStatus = 0;
  std::vector<uint8_t> m_data;
};

class CAppFileReader {
 public:
  virtual ~CAppFileReader() = default;

  // Reads and checks the whole file and appends its records to the list. True when every page
  // and every record was complete (an empty body, or a payload of no more than its header, gives
  // true and no records). On false the caller discards the list.
  bool ReadRecords(const std::string& path, std::vector<CReceiverConfigurationRecord>* records);
  // Reads the body and takes its pages into the reader's queue.
  bool LoadPackets(const std::string& path);
  // Checks and takes the page at *position of the body, and moves *position past it.
  bool ParsePacket(const uint8_t* body, size_t bodyLength, size_t* position);
  // The records of a body already in memory (the file's bytes after the body length).
  bool ReadRecordsFromBody(const uint8_t* body, size_t bodyLength, std::vector<CReceiverConfigurationRecord>* records);

  const std::vector<CAppFilePacket>& GetPackets() const { return m_packets; }

 private:
  bool ParseBody(const uint8_t* body, size_t bodyLength);
  bool JoinRecords(std::vector<CReceiverConfigurationRecord>* records) const;

  std::vector<CAppFilePacket> m_packets;
};

class CAppFileWriter {
 public:
  // The key whose "CSIBConfigurationRecords" entry holds the records to write (the Navigation
  // section's key in the program).
  explicit CAppFileWriter(const CKelvorRegKey* navigationKey) : m_pKey(navigationKey) {}
  virtual ~CAppFileWriter() = default;

  // Writes the file from the stored records; true also when there is nothing to write (no file is
  // made then). The path must contain ".cfg".
  bool WriteAppFile(const std::string& path);

  // The payload of a record list, and the body (pages back to back) that carries it; an empty
  // body when the payload does not fit a 16-bit body length.
  static std::vector<uint8_t> BuildPayload(const std::vector<CReceiverConfigurationRecord>& records);
  static std::vector<uint8_t> BuildPages(const std::vector<uint8_t>& payload);

 private:
  const CKelvorRegKey* m_pKey;
};
