/*
 * Turns a receiver configuration file into a list of records and back. Reading goes from the two
 * length bytes to the body, from there to checked pages in m_packets, and then to one joined
 * payload that is cut into records, so a record may cross a page boundary. Writing builds payload
 * and pages in memory and opens the file only once the body is known to fit. A reader serves one
 * body: m_packets is not cleared, so the pages of a second body would fail the index check in
 * JoinRecords.
 */
#include "Kelvor/position/AppFile.h"

#include <cstring>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/SafeFile.h"
#include "SharedLib/trace/Trace.h"
#include "host/win/WinError.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"

namespace {

using namespace appfile;

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kPayloadHeader[] = {0x03, 0x06, 0x01, 0x00};
constexpr size_t kMaxBodyLength = 0xFFFF;

// Sums in unsigned and keeps the low byte. With status 0, type 100 and 12 data bytes that add up
// to 34, the result is 0 + 100 + 12 + 34 = 146; a sum of 300 would give 44.
uint8_t Checksum(uint8_t status, uint8_t type, const uint8_t* data, size_t length) {
  unsigned sum = status + type + static_cast<unsigned>(length);
  for (size_t i = 0; i < length; ++i) sum += data[i];
  return static_cast<uint8_t>(sum);
}

bool ReadExactly(CFileCE& file, uint8_t* buffer, size_t count, const std::string& path) {
  if (file.Read(buffer, static_cast<UINT>(count)) == count) return true;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                     "AppFile %s: Insufficient bytes returned during read operation...aborting", path.c_str());
  return false;
}

}  // namespace

bool CAppFileReader::ParsePacket(const uint8_t* body, size_t bodyLength, size_t* position) {
  const size_t at = *position;
  const size_t remaining = at < bodyLength ? bodyLength - at : 0;
  // The first test must come first: it proves that body[at + 3] exists before the second reads it
  // as the data length. With 16 bytes left and a data length of 11, 11 + 6 = 17 are needed and the
  // page is refused.
  if (remaining < kPageFramingBytes || remaining < body[at + 3] + kPageFramingBytes) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Insufficient bytes remain in Appfile");
    return false;
  }
  const uint8_t status = body[at + 1];
  const uint8_t type = body[at + 2];
  const size_t length = body[at + 3];
  const uint8_t* data = body + at + 4;
  if (body[at] != kStx || body[at + 5 + length] != kEtx || type != kPacketType) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Unrecognised data found in Appfile");
    return false;
  }
  if (Checksum(status, type, data, length) != body[at + 4 + length]) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Appfile record packet checksum error detected");
    return false;
  }
  // A page shorter than its page header carries nothing the format knows.
  if (length < kPageHeaderBytes) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "Appfile page of %u bytes is shorter than its page header", static_cast<unsigned>(length));
    return false;
  }
  // JoinRecords reads data[0] to data[2] with no check of its own and relies on the length test
  // above. *position moves only after the page is stored, so a refused page leaves it unchanged.
  m_packets.push_back(CAppFilePacket{type, status, std::vector<uint8_t>(data, data + length)});
  *position = at + length + kPageFramingBytes;
  return true;
}

bool CAppFileReader::ParseBody(const uint8_t* body, size_t bodyLength) {
  size_t position = 0;
  // Each accepted page moves position by at least 9 bytes, so the loop ends; an empty body is
  // accepted with no pages.
  while (position < bodyLength)
    if (!ParsePacket(body, bodyLength, &position)) return false;
  return true;
}

bool CAppFileReader::LoadPackets(const std::string& path) {
  CFileCE file(4096);
  if (!file.OpenFile(path.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Error opening receiver AppFile %s", path.c_str());
    return false;
  }
  uint8_t lengthBytes[2];
  bool ok = ReadExactly(file, lengthBytes, sizeof lengthBytes, path);
  if (ok) {
    // Low byte first: 18 and 0 give 18, 0 and 1 give 256. Two bytes cap the body, and so the
    // allocation below, at 65535 bytes.
    const size_t bodyLength = lengthBytes[0] | (lengthBytes[1] << 8);
    std::vector<uint8_t> body(bodyLength);
    ok = ReadExactly(file, body.data(), bodyLength, path) && ParseBody(body.data(), bodyLength);
  }
  file.Close();
  return ok;
}

// Joins the pages' payload bytes and cuts the payload into records. The pages must run from 0 to
// the last index they all name, in order: a file with a page missing, repeated or out of place
// would otherwise hand the receivers records spliced from the wrong places.
bool CAppFileReader::JoinRecords(std::vector<CReceiverConfigurationRecord>* records) const {
  std::vector<uint8_t> payload;
  for (size_t i = 0; i < m_packets.size(); ++i) {
    const std::vector<uint8_t>& data = m_packets[i].m_data;
    // Each page must name its own place and a last index equal to the number of pages held less
    // one. A lone page that names last index 1 fails on data[2], which is how a missing tail is
    // noticed.
    if (data[0] != 0 || data[1] != i || data[2] != m_packets.size() - 1) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Appfile page %u of %u is out of order: file refused",
                         static_cast<unsigned>(data[1]), static_cast<unsigned>(data[2]) + 1);
      return false;
    }
    payload.insert(payload.end(), data.begin() + kPageHeaderBytes, data.end());
  }
  // Starts past the four header bytes; a payload with no more than these gives no records and
  // still returns true.
  size_t at = sizeof kPayloadHeader;
  // Type and length must both remain to start a record, so a lone last byte ends the loop without
  // an error.
  while (at + 2 <= payload.size()) {
    const uint8_t type = payload[at];
    const size_t length = payload[at + 1];
    // In a payload of 8 bytes, a record at 4 that claims 3 data bytes would need 4 + 2 + 3 = 9 and
    // is refused. Records before it are already in the caller's list by then.
    if (at + 2 + length > payload.size()) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Receiver Config file: incomplete record detected");
      return false;
    }
    records->emplace_back(type, std::vector<BYTE>(payload.begin() + at + 2, payload.begin() + at + 2 + length));
    at += length + 2;
  }
  return true;
}

bool CAppFileReader::ReadRecordsFromBody(const uint8_t* body, size_t bodyLength,
                                         std::vector<CReceiverConfigurationRecord>* records) {
  return ParseBody(body, bodyLength) && JoinRecords(records);
}

bool CAppFileReader::ReadRecords(const std::string& path, std::vector<CReceiverConfigurationRecord>* records) {
  return LoadPackets(path) && JoinRecords(records);
}

std::vector<uint8_t> CAppFileWriter::BuildPayload(const std::vector<CReceiverConfigurationRecord>& records) {
  std::vector<uint8_t> payload(std::begin(kPayloadHeader), std::end(kPayloadHeader));
  for (const CReceiverConfigurationRecord& record : records) {
    payload.push_back(record.m_bType);
    payload.push_back(record.m_bLength);
    // Copies m_bLength bytes, so m_abData must hold at least that many.
    payload.insert(payload.end(), record.m_abData.begin(), record.m_abData.begin() + record.m_bLength);
  }
  return payload;
}

std::vector<uint8_t> CAppFileWriter::BuildPages(const std::vector<uint8_t>& payload) {
  const size_t pages = (payload.size() + kPayloadBytesPerPage - 1) / kPayloadBytesPerPage;
  // The page count is the limit met first: 256 full pages make a body of 256 x 254 = 65024 bytes,
  // still under 65535.
  const size_t bodyLength = payload.size() + (kPageFramingBytes + kPageHeaderBytes) * pages;
  // The page index is one byte and the body length 16 bits: a longer list cannot be written.
  if (bodyLength > kMaxBodyLength || pages > 256) return {};
  std::vector<uint8_t> body;
  body.reserve(bodyLength);
  for (size_t i = 0; i < pages; ++i) {
    const size_t offset = kPayloadBytesPerPage * i;
    const size_t chunk = std::min(kPayloadBytesPerPage, payload.size() - offset);
    std::vector<uint8_t> data{0, static_cast<uint8_t>(i), static_cast<uint8_t>(pages - 1)};
    data.insert(data.end(), payload.begin() + offset, payload.begin() + offset + chunk);
    body.push_back(kStx);
    body.push_back(0);
    body.push_back(kPacketType);
    body.push_back(static_cast<uint8_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    body.push_back(Checksum(0, kPacketType, data.data(), data.size()));
    body.push_back(kEtx);
  }
  return body;
}

bool CAppFileWriter::WriteAppFile(const std::string& path) {
  if (path.find(".cfg") == std::string::npos) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "AppFileWriter: AppFile location %s is incorrect.",
                       path.c_str());
    return false;
  }
  const std::vector<CReceiverConfigurationRecord> records =
      m_pKey ? m_pKey->GetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords)
             : std::vector<CReceiverConfigurationRecord>();
  // Returns before the file is opened, so an existing file stays as it is when there are no
  // records or no key.
  if (records.empty()) return true;
  const std::vector<uint8_t> body = BuildPages(BuildPayload(records));
  if (body.empty()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "AppFileWriter: %u records are too long for an AppFile: %s not written",
                       static_cast<unsigned>(records.size()), path.c_str());
    return false;
  }
  CSafeFile file(4096);
  if (!file.OpenSafely(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Error creating receiver AppFile %s", path.c_str());
    return false;
  }
  const uint8_t lengthBytes[2] = {static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
  const bool written = file.Write(lengthBytes, sizeof lengthBytes) && file.Write(body.data(), body.size());
  // Close stands first in the test so that it also runs after a failed write, and a failed close
  // makes the call fail too.
  if (!file.Close() || !written) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "File Exception caught writing GPS Receiver app file, cause = %d",
                       static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}
