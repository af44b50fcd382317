/*
 * Reads a DXF file, ASCII or binary, as a stream of groups and turns its sections into callbacks,
 * one for each record. ReadHeader comes first: it settles the format and builds the keyword and
 * value-type tables, without which ReadGroup can accept no value; ReadSections then goes through
 * TABLES, BLOCKS and ENTITIES in that order. ReadGroup reads into the shared m_group, and the
 * section loops act on its code and token. A loop that meets a group belonging to its caller sets
 * m_bPushBack, so the next ReadGroup delivers the same group again. Errors travel as codes, 0
 * meaning success, and the loops stop at the first one.
 */
#include "NavigationEngineLib/dxf/DxfReader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "SharedLib/trace/Trace.h"
#include "host/text/AnsiCodePage.h"

namespace Plimvar {

namespace {

// The keywords in token order.
constexpr const char* kKeywords[eDxfNoKeyword] = {
    "HEADER",       "CLASSES", "TABLES",    "BLOCKS",   "ENTITIES", "EOF",        "SECTION", "ENDSEC",   "TABLE",
    "VPORT",        "APPID",   "DIMSTYLE",  "LTYPE",    "LAYER",    "STYLE",      "UCS",     "VIEW",     "DWGMGR",
    "BLOCK_RECORD", "ENDTAB",  "$EXTMIN",   "$EXTMAX",  "$LIMMIN",  "$LIMMAX",    "$PDMODE", "$PDSIZE",  "$ACADVER",
    "BLOCK",        "ENDBLK",  "ATTDEF",    "POINT",    "LINE",     "LWPOLYLINE", "ARC",     "CIRCLE",   "TRACE",
    "3DFACE",       "SOLID",   "HATCH",     "INSERT",   "SHAPE",    "TEXT",       "ATTRIB",  "POLYLINE", "VERTEX",
    "DIMENSION",    "3DSOLID", "BODY",      "ELLIPSE",  "LEADER",   "MLINE",      "MTEXT",   "OLEFRAME", "RAY",
    "REGION",       "SPLINE",  "TOLERANCE", "VIEWPORT", "XLINE",    "SEQEND",     "OBJECTS",
};

// Value types of a group code.
enum : uint8_t {
  eInvalid = 0,
  eString = 1,
  eDouble = 2,
  eInt16 = 3,
  eInt32 = 4,
  // ASCII only: the value's line is read and dropped, and the group gets the token
  // eDxfSkippedLine.
  eSkipLine = 5,
  // The types from here on are for binary files, where a dropped value must still be passed by its
  // exact size.
  eSkip1 = 6,
  eSkip2 = 7,
  eSkip4 = 8,
  eSkip8 = 9,
  eSkipString = 10,
  eSkipChunk = 11,
};

// These are positions in kKeywords. $EXTMAX, $LIMMIN and $LIMMAX follow $EXTMIN directly there, so
// ReadHeader reaches them as kHeaderExtMin + 1 to + 3; inserting a keyword before them shifts
// these numbers, the EDxfToken values and the table numbers in ReadTablesSection.
constexpr int32_t kHeaderExtMin = 20;
constexpr int32_t kHeaderPdMode = 24;
constexpr int32_t kHeaderPdSize = 25;

// Lines longer than this are read whole in pieces and cut.
constexpr uint32_t kLinePiece = 1024;

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";
// The first group code follows the 18 characters of the sentinel and four more bytes.
constexpr uint32_t kBinaryStart = 22;

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Leading blanks, then a number; what follows it on the line is ignored.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  // from_chars accepts neither leading blanks nor a plus sign, so both are passed by hand: "  +12"
  // gives 12.
  if (first < last && *first == '+') ++first;
  T parsed{};
  const std::from_chars_result result = std::from_chars(first, last, parsed);
  // A number too large for T reports an error here as well, and the caller's value stays untouched
  // on any failure.
  if (result.ec != std::errc() || result.ptr == first) return false;
  *value = parsed;
  return true;
}

bool ParseDouble(const std::string& text, double* value) {
  double parsed = 0;
  // from_chars reads "inf" and "nan" as valid doubles; they are refused here so that no coordinate
  // or size from an ASCII file is non-finite.
  if (!ParseNumber(text, &parsed) || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseInteger(const std::string& text, long minimum, long maximum, long* value) {
  long parsed = 0;
  // The range test comes before the caller narrows the value: with the INT16 limits "40000" fails
  // instead of wrapping to a negative number.
  if (!ParseNumber(text, &parsed) || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// The buffered file with one more read: a NUL-terminated string scanned in the read buffer.
class CDxfInputFile : public CFileCE {
 public:
  using CFileCE::CFileCE;

  // `size` bytes, from the buffer when it holds them.
  bool ReadExact(void* data, UINT size) {
    // Most groups are a few bytes long, so the copy from the buffer avoids a call to Read for each
    // of them.
    if (m_uFill - m_uIndex >= size) {
      std::memcpy(data, m_pBuffer.get() + m_uIndex, size);
      m_uIndex += size;
      return true;
    }
    // Fewer bytes than asked for, as at the end of the file, count as failure; a part of a value
    // is never accepted.
    return Read(data, size) == size;
  }
  // Moves on by `size` bytes, within the buffer when it holds them.
  bool Skip(UINT size) {
    if (m_uFill - m_uIndex >= size) {
      m_uIndex += size;
      return true;
    }
    return Seek(size, current) >= 0;
  }

  // The bytes up to and including the next NUL (or the end of the file), at most `limit` of
  // them kept in `value` (null: none kept); the number of bytes consumed, 0 at the end.
  uint64_t ReadCString(std::string* value, size_t limit) {
    // The terminator is counted too, so an empty string gives 1 and only the end of the file gives
    // 0. ReadBinaryString relies on this to tell the two apart.
    uint64_t consumed = 0;
    while (true) {
      if (m_uIndex == m_uFill) {
        char byte = 0;
        // Read refills the buffer; its one byte is taken as a scanned one.
        if (Read(&byte, 1) != 1) return consumed;
        ++consumed;
        if (byte == '\0') return consumed;
        if (value != nullptr && value->size() < limit) value->push_back(byte);
        continue;
      }
      const char* start = reinterpret_cast<const char*>(m_pBuffer.get()) + m_uIndex;
      const size_t available = m_uFill - m_uIndex;
      const void* nul = std::memchr(start, '\0', available);
      const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - start) : available;
      // Beyond the limit the bytes are still scanned and counted, just not stored; otherwise the
      // rest of a long string would be taken for the next group code.
      if (value != nullptr && value->size() < limit) value->append(start, std::min(length, limit - value->size()));
      // The NUL is consumed but not stored. Without one the whole buffer is taken, the index meets
      // the fill and the next round refills it.
      const size_t taken = nul != nullptr ? length + 1 : length;
      m_uIndex += static_cast<UINT>(taken);
      consumed += taken;
      if (nul != nullptr) return consumed;
    }
  }
};

// Text of the ANSI code page as UTF-8; plain ASCII is the same bytes.
void AssignAnsi(std::string& target, const std::string& ansi) {
  for (const char c : ansi) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      target = host::AnsiToUtf8(ansi);
      return;
    }
  }
  target.assign(ansi);
}

}  // namespace

// A null path, a failed open or a failed length query leaves the file closed instead of throwing;
// IsFileOpen tells, and DetectFormat then returns kDxfAborted. Both tables start without usable
// entries and are filled by ReadHeader.
CDxfReader::CDxfReader(const char* path, uint32_t bufferSize, int32_t twoDimensional, int32_t format)
    : m_nTwoDimensional(twoDimensional), m_nFormat(format), m_pFile(std::make_unique<CDxfInputFile>(bufferSize)) {
  std::fill(std::begin(m_nKeywordHash), std::end(m_nKeywordHash), eDxfNoKeyword);
  std::fill(std::begin(m_nValueTypes), std::end(m_nValueTypes), eInvalid);
  m_strLine.reserve(kLinePiece + 2);
  if (path == nullptr) return;
  if (!m_pFile->OpenFile(path, CFileCE::modeRead | CFileCE::shareDenyWrite)) return;
  const LONGLONG length = m_pFile->GetLength();
  if (length < 0 || m_pFile->Seek(0, CFileCE::begin) != 0) {
    m_pFile->Close();
    return;
  }
  m_nFileLength = static_cast<uint64_t>(length);
}

CDxfReader::~CDxfReader() { m_pFile->Close(); }

bool CDxfReader::IsFileOpen() const { return m_pFile->IsOpen(); }

// The callback receives the bytes consumed in both modes; percentMode only limits how often it is
// called. A return value other than 0 stops the read with kDxfAborted.
void CDxfReader::SetProgressCallback(ProgressCallback callback, void* user, bool percentMode) {
  m_pfnProgress = callback;
  m_pProgressUser = user;
  m_bPercentMode = percentMode;
}

uint32_t CDxfReader::ProgressPercent(uint64_t consumed, uint64_t length) {
  // An empty file counts as complete, which also avoids the division by zero.
  if (length == 0) return 100;
  // 64-bit: consumed * 100 passes 32 bits above 42.9 MB.
  return static_cast<uint32_t>(consumed * 100 / length);
}

// ---- Format and tables ----

uint32_t CDxfReader::DetectFormat() {
  // Settles m_nFormat, and for a file it had to examine leaves the position at the first group. A
  // format already known, given to the constructor or found before, is kept and the position is
  // not moved.
  if (!m_pFile->IsOpen()) return kDxfAborted;
  const LONGLONG position = m_pFile->GetPosition();
  if (position < 0 || static_cast<uint64_t>(position) > m_nFileLength) return kDxfAborted;
  if (m_nFormat != eDxfFormatUnknown) return 0;
  char start[sizeof(kBinarySentinel) - 1];
  // A file shorter than the 18 characters of the sentinel is refused, even if it were ASCII.
  if (m_pFile->Read(start, sizeof(start)) != sizeof(start)) return kDxfNotDxf;
  if (std::memcmp(start, kBinarySentinel, sizeof(start)) == 0) {
    uint8_t code[2];
    if (m_pFile->Seek(kBinaryStart, CFileCE::begin) != kBinaryStart || m_pFile->Read(code, 2) != 2) return kDxfNotDxf;
    // The first group of a file has code 0 and a text. With one-byte codes the second byte is the
    // first letter of that text, such as the S of SECTION; with two-byte codes it is the high byte
    // of the code, 0.
    m_bTwoByteCodes = code[0] == 0 && code[1] == 0;
    m_nFormat = eDxfFormatBinary;
    if (m_pFile->Seek(kBinaryStart, CFileCE::begin) != kBinaryStart) return kDxfNotDxf;
    // SkipBytes takes this count for the file position, so it must start at 22 and not at 0.
    m_nBytesConsumed = kBinaryStart;
    m_bPushBack = false;
    return 0;
  }
  const std::string lineEnd = m_pFile->DetectLineEnd();
  std::string first;
  // The first line of an ASCII file must be a group code. This keeps other text files out: a first
  // line of "  0" passes, a first line of words does not parse.
  if (!ReadLine(first) || first.empty()) return kDxfNotDxf;
  long code = 0;
  if (first.compare(0, 3, "999") == 0) {
    code = 999;
  } else if (!ParseInteger(first, 0, 1100, &code)) {
    return kDxfNotDxf;
  }
  if (lineEnd == "\r\n") {
    m_nFormat = eDxfFormatCRLF;
  } else if (lineEnd == "\r") {
    m_nFormat = eDxfFormatCR;
  } else if (lineEnd == "\n") {
    m_nFormat = eDxfFormatLF;
  } else {
    return kDxfNotDxf;
  }
  // The probing has moved the file and, through ReadLine, the byte count; both go back to the
  // start so that the first group is read again as a group.
  if (m_pFile->Seek(0, CFileCE::begin) != 0) return kDxfNotDxf;
  m_nBytesConsumed = 0;
  m_bPushBack = false;
  return 0;
}

// The first three letters are added, with the fourth weighted by 4. LINE gives 76 + 73 + 78 + 4 *
// (69 - 65) - 178 = 65, and ARC, having no fourth letter, 65 + 82 + 67 - 178 = 36. Short texts and
// negative sums go to 161.
int32_t CDxfReader::KeywordHash(const std::string& text) {
  const size_t n = text.size();
  if (n <= 2) return 161;
  const auto c = [&](size_t i) { return static_cast<int32_t>(static_cast<unsigned char>(text[i])); };
  const int32_t hash = c(0) + c(1) + c(2) + (n == 3 ? 0 : 4 * (c(3) - 65)) - 178;
  return hash < 0 ? 161 : hash;
}

// Only the words that matter inside ENTITIES are placed: tokens 29 to 59, ENDSEC and EOF. SECTION,
// TABLE or BLOCK are not in the table, so hash mode must be off wherever those are looked for.
void CDxfReader::BuildKeywordHash() {
  std::fill(std::begin(m_nKeywordHash), std::end(m_nKeywordHash), eDxfNoKeyword);
  const auto place = [this](int32_t token) {
    const int32_t hash = KeywordHash(kKeywords[token]);
    if (hash < kHashSlots) m_nKeywordHash[hash] = token;
  };
  for (int32_t token = eDxfAttributeDefinition; token <= eDxfSequenceEnd; ++token) place(token);
  place(eDxfEndSection);
  place(eDxfEof);
}

// Compares with the keyword list one by one until the first keyword found inside ENTITIES, then
// goes over to one hash probe for each text. The comparison is exact, including case; an unknown
// text is no error and gives eDxfNoKeyword.
int32_t CDxfReader::LookupKeyword(const std::string& text) {
  if (m_bHashMode) {
    const int32_t hash = KeywordHash(text);
    if (hash >= kHashSlots) return eDxfNoKeyword;
    const int32_t token = m_nKeywordHash[hash];
    // The hash places the keywords but not every other word: the text must match the slot's.
    if (token == eDxfNoKeyword || text != kKeywords[token]) return eDxfNoKeyword;
    return token;
  }
  for (int32_t token = 0; token < eDxfNoKeyword; ++token) {
    if (text == kKeywords[token]) {
      // FindSection sets m_nSection only after the name ENTITIES has been looked up, so the change
      // of mode comes with the first keyword after it.
      m_bHashMode = m_nSection == eDxfEntities;
      return token;
    }
  }
  return eDxfNoKeyword;
}

// Both ends belong to the range, and a later call overrides an earlier one; the order of the calls
// in the two methods below matters for that reason.
void CDxfReader::SetTypes(int first, int last, uint8_t type) {
  for (int code = first; code <= last; ++code) m_nValueTypes[code] = type;
}

// Codes named by no range, such as 80 to 89 or 150, stay eInvalid, and a group with one of them
// ends the read with kDxfBadValue.
void CDxfReader::BuildValueTypes() {
  std::fill(std::begin(m_nValueTypes), std::end(m_nValueTypes), eInvalid);
  SetTypes(0, 9, eString);
  SetTypes(10, 59, eDouble);
  SetTypes(60, 79, eInt16);
  SetTypes(90, 99, eInt32);
  SetTypes(100, 105, eString);
  SetTypes(110, 139, eSkipLine);
  SetTypes(140, 149, eDouble);
  SetTypes(170, 179, eInt16);
  SetTypes(210, 239, eDouble);
  SetTypes(270, 289, eInt16);
  SetTypes(290, 299, eSkipLine);
  SetTypes(300, 369, eString);
  SetTypes(370, 389, eInt16);
  SetTypes(390, 399, eSkipLine);
  // Codes of the later versions (64-bit integers, 16- and 32-bit integers, longs, doubles, strings
  // and handles, 160..169 and 400..481): no record takes them, so ASCII files drop their lines.
  SetTypes(160, 169, eSkipLine);
  SetTypes(400, 481, eSkipLine);
  SetTypes(999, 999, eString);
  SetTypes(1000, 1009, eString);
  SetTypes(1010, 1059, eDouble);
  SetTypes(1060, 1070, eInt16);
  SetTypes(1071, 1079, eInt32);
}

// Runs after BuildValueTypes, which would reset these entries, and after DetectFormat, whose
// result picks the branch.
void CDxfReader::AdjustValueTypes() {
  if (m_nFormat == eDxfFormatBinary) {
    // Z coordinates (30..39) reach the 3D records as from ASCII files: an entity whose extrusion
    // is tilted lies in the plan where its Z puts it. The 2D records have none.
    if (m_nTwoDimensional != 0) SetTypes(30, 39, eSkip8);
    // Binary files have no lines, so from here on each range that BuildValueTypes marked eSkipLine
    // gets the skip that matches its size in the file. A wrong size would make the next group code
    // be read from the middle of a value.
    SetTypes(110, 139, eSkip8);
    SetTypes(140, 149, eSkip8);
    SetTypes(1010, 1059, eSkip8);
    SetTypes(160, 169, eSkip8);
    SetTypes(460, 469, eSkip8);
    SetTypes(90, 99, eSkip4);
    SetTypes(420, 429, eSkip4);
    SetTypes(440, 459, eSkip4);
    SetTypes(400, 409, eSkip2);
    SetTypes(1071, 1079, eSkip4);
    SetTypes(170, 179, eSkip2);
    SetTypes(270, 289, eSkip2);
    SetTypes(370, 389, eSkip2);
    SetTypes(1060, 1070, eSkip2);
    SetTypes(290, 299, eSkip1);
    SetTypes(3, 5, eSkipString);
    SetTypes(100, 105, eSkipString);
    SetTypes(390, 399, eSkipString);
    SetTypes(410, 419, eSkipString);
    SetTypes(430, 439, eSkipString);
    SetTypes(470, 481, eSkipString);
    SetTypes(1004, 1004, eSkipChunk);
    return;
  }
  // The 2D records take none of these codes. Dropping the lines unparsed saves the conversion, and
  // a malformed number in one of them does not fail the read.
  if (m_nTwoDimensional != 0) {
    SetTypes(3, 5, eSkipLine);
    SetTypes(30, 39, eSkipLine);
    SetTypes(90, 99, eSkipLine);
    SetTypes(100, 105, eSkipLine);
    SetTypes(110, 149, eSkipLine);
    SetTypes(170, 179, eSkipLine);
    SetTypes(270, 299, eSkipLine);
    SetTypes(370, 399, eSkipLine);
    SetTypes(1004, 1004, eSkipLine);
    SetTypes(1010, 1079, eSkipLine);
  }
  // Comment lines (999) are dropped in 3D reads as well.
  SetTypes(999, 999, eSkipLine);
}

// ---- Groups ----

bool CDxfReader::ReadLine(std::string& line) {
  char piece[kLinePiece + 2];
  if (!m_pFile->ReadString(piece, sizeof(piece))) return false;
  size_t length = std::strlen(piece);
  uint64_t total = length;
  // Only the first piece can supply text; what the later pieces hold is counted and dropped.
  line.assign(piece, std::min(length, kMaxString));
  // A line longer than a piece comes in further pieces: read them all so that its rest never
  // becomes the next group.
  while (length > kLinePiece) {
    // A piece longer than 1024 characters has filled the 1026-byte buffer, NUL included, so the
    // line may go on. The end of the file during the continuation is no error, since the line's
    // start has been read.
    if (!m_pFile->ReadString(piece, sizeof(piece))) break;
    length = std::strlen(piece);
    total += length;
  }
  // One byte is added for the line end whatever its real length, so for ASCII files this count
  // serves the progress report; FindSection asks the file itself for the position it may return
  // to.
  m_nBytesConsumed += total + 1;
  return true;
}

bool CDxfReader::ReadBytes(void* data, uint32_t size) {
  // The constructor creates m_pFile as a CDxfInputFile, which is what makes this cast valid here
  // and in the two methods below.
  if (!static_cast<CDxfInputFile&>(*m_pFile).ReadExact(data, size)) return false;
  m_nBytesConsumed += size;
  return true;
}

bool CDxfReader::SkipBytes(uint32_t size) {
  // In binary files the bytes consumed are the file position (asking the file costs a system call).
  if (m_nBytesConsumed + size > m_nFileLength) return false;
  if (!static_cast<CDxfInputFile&>(*m_pFile).Skip(size)) return false;
  m_nBytesConsumed += size;
  return true;
}

bool CDxfReader::ReadBinaryString(std::string* value) {
  if (value != nullptr) value->clear();
  // Cut at the bound, but read on to the terminator.
  const uint64_t consumed = static_cast<CDxfInputFile&>(*m_pFile).ReadCString(value, kMaxString);
  m_nBytesConsumed += consumed;
  // An empty string is a valid value: its terminator alone counts as one byte consumed.
  return consumed > 0;
}

bool CDxfReader::ReadGroupCode(int32_t& code) {
  if (m_nFormat != eDxfFormatBinary) {
    long value = 0;
    // A negative code would index no value type: it fails as an unreadable code.
    if (!ReadLine(m_strLine) || !ParseInteger(m_strLine, 0, LONG_MAX, &value)) return false;
    // Where long has 64 bits the code may exceed an int32_t. It is held at INT32_MAX, which
    // ReadGroup then refuses as out of range, instead of wrapping to a code that looks valid.
    code = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    return true;
  }
  uint8_t bytes[2];
  if (m_bTwoByteCodes) {
    if (!ReadBytes(bytes, 2)) return false;
    // The low byte comes first.
    code = bytes[0] | (bytes[1] << 8);
    return true;
  }
  if (!ReadBytes(bytes, 1)) return false;
  // In files with one-byte codes 255 announces a two-byte code: the bytes FF 2F 04 give 0x2F +
  // 0x04 * 256 = 1071.
  if (bytes[0] != 255) {
    code = bytes[0];
    return true;
  }
  if (!ReadBytes(bytes, 2)) return false;
  code = bytes[0] | (bytes[1] << 8);
  return true;
}

// Called once for each group read from the file; a group delivered again after a push-back is not
// counted twice.
void CDxfReader::CountProgress(uint32_t& error) {
  ++m_nGroupCount;
  if (m_pfnProgress == nullptr) return;
  if (m_bPercentMode) {
    // The look-ahead for the first point is no progress of the read: reporting it would run the
    // percentages up once before the read and then again.
    if (m_bLookingAhead) return;
    const uint32_t percent = ProgressPercent(m_nBytesConsumed, m_nFileLength);
    // The callback is called when the whole percentage changes. In a file of 4000 bytes, 1000 to
    // 1039 bytes consumed all give 25, and the next call comes at 1040.
    if (percent == m_nLastPercent) return;
    m_nLastPercent = percent;
  }
  if (m_pfnProgress(m_pProgressUser, m_nBytesConsumed) != 0) error = kDxfAborted;
}

bool CDxfReader::ReadValue() {
  CDxfGroup& group = m_group;
  // ReadGroup has checked that the code is below kGroupCodes, and ReadGroupCode cannot deliver a
  // negative one, so the index is in range.
  const uint8_t type = m_nValueTypes[group.m_nCode];
  group.m_nValueType = type;
  const bool binary = m_nFormat == eDxfFormatBinary;
  switch (type) {
    case eString:
      if (binary) {
        if (!ReadBinaryString(&m_strLine)) return false;
      } else if (!ReadLine(m_strLine)) {
        return false;
      }
      AssignAnsi(group.m_strValue, m_strLine);
      // Only these codes carry keywords. Names do too: a block called LINE gives code 2 with the
      // token eDxfLine, so callers must test the code along with the token.
      if (group.m_nCode == 0 || group.m_nCode == 2 || group.m_nCode == 9) {
        group.m_nToken = LookupKeyword(group.m_strValue);
      }
      return true;
    case eDouble:
      if (binary) {
        uint8_t bytes[8];
        if (!ReadBytes(bytes, 8)) return false;
        uint64_t bits = 0;
        // The bytes are stored lowest first and are put together from the highest down, whatever
        // the byte order of the machine: 00 00 00 00 00 00 F0 3F becomes 0x3FF0000000000000, which
        // is 1.0.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        // Binary values are held to the same rule as those of ParseDouble.
        if (!std::isfinite(value)) return false;
        group.m_dValue = value;
        return true;
      }
      return ReadLine(m_strLine) && ParseDouble(m_strLine, &group.m_dValue);
    case eInt16: {
      if (binary) {
        uint8_t bytes[2];
        if (!ReadBytes(bytes, 2)) return false;
        group.m_sValue = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
        return true;
      }
      long value = 0;
      if (!ReadLine(m_strLine) || !ParseInteger(m_strLine, INT16_MIN, INT16_MAX, &value)) return false;
      group.m_sValue = static_cast<int16_t>(value);
      return true;
    }
    case eInt32: {
      if (binary) {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 4)) return false;
        group.m_nValue =
            static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
        return true;
      }
      long value = 0;
      if (!ReadLine(m_strLine) || !ParseInteger(m_strLine, INT32_MIN, INT32_MAX, &value)) return false;
      group.m_nValue = static_cast<int32_t>(value);
      return true;
    }
    case eSkipLine:
      if (!ReadLine(m_strLine)) return false;
      // ReadEntitiesSection uses this token to pass over a dropped line by itself.
      group.m_nToken = eDxfSkippedLine;
      return true;
    case eSkip1: return SkipBytes(1);
    case eSkip2: return SkipBytes(2);
    case eSkip4: return SkipBytes(4);
    case eSkip8: return SkipBytes(8);
    case eSkipString: return ReadBinaryString(nullptr);
    case eSkipChunk: {
      uint8_t length = 0;
      // Valid files hold chunks of at most 127 bytes; a longer one is a damaged file.
      if (!ReadBytes(&length, 1) || length >= 128) return false;
      // The length byte is not part of the chunk's length and has already been counted by
      // ReadBytes.
      return SkipBytes(length);
    }
    // The value of an unknown code has no known size, so a binary file could not be read on after
    // it; ASCII files fail in the same way.
    default: return false;
  }
}

// After a push-back m_group still holds the earlier group, so nothing needs to be read. There is
// room for one group only: a second cannot be pushed back before the first has been taken.
void CDxfReader::ReadGroup(uint32_t& error) {
  if (m_bPushBack) {
    m_bPushBack = false;
    return;
  }
  // Both are reset because a failed read or a value without keyword would otherwise leave the
  // previous group's type and token standing.
  m_group.m_nValueType = 0;
  m_group.m_nToken = eDxfNoKeyword;
  int32_t code = 0;
  if (!ReadGroupCode(code)) {
    error = kDxfBadGroupCode;
    return;
  }
  CountProgress(error);
  // A stop requested by the callback comes between code and value, so the file then stands in the
  // middle of a group and the read cannot simply be resumed.
  if (error != 0) return;
  if (code >= kGroupCodes) {
    error = kDxfBadGroupCode;
    return;
  }
  m_group.m_nCode = code;
  if (!ReadValue()) {
    m_group.m_nValueType = 0;
    error = kDxfBadValue;
  }
}

// ---- Sections ----

void CDxfReader::FindSection(int32_t section, uint32_t& error) {
  const LONGLONG start = m_pFile->GetPosition();
  const uint64_t consumed = m_nBytesConsumed;
  ReadGroup(error);
  while (error == 0) {
    if (m_group.m_nCode == 0 && m_group.m_nToken == eDxfEof) return;
    if (m_group.m_nCode == 0 && m_group.m_nToken == eDxfSection) {
      ReadGroup(error);
      if (error != 0) return;
      if (m_group.m_nCode == 2 && m_group.m_nToken == section) {
        m_nSection = section;
        m_bPushBack = true;
        return;
      }
      // Section tokens rise in file order, so a higher one means the wanted section is absent: a
      // search for TABLES (2) that meets BLOCKS (3) ends here. An unknown name has token 61 and
      // ends it too. Going back to the start lets the next search find the section just met.
      if (m_group.m_nCode == 2 && m_group.m_nToken > section) {
        error = kDxfSectionMissing;
        m_pFile->Seek(start, CFileCE::begin);
        m_nBytesConsumed = consumed;
        m_bPushBack = false;
        return;
      }
      // The group just read has not been handled as a code 0, so it is tested by the loop again
      // before another one is read.
      continue;
    }
    ReadGroup(error);
  }
}

void CDxfReader::ReadPointGroups(double* point, uint32_t& error) {
  while (true) {
    ReadGroup(error);
    if (error != 0) return;
    if (m_group.m_nCode == 9 || IsEnd(m_group)) break;
    if (point != nullptr && (m_group.m_nCode == 10 || m_group.m_nCode == 20 || m_group.m_nCode == 30)) {
      // The code selects the coordinate: 10 gives index 0 and 20 index 1.
      point[(m_group.m_nCode - 10) / 10] = m_group.m_dValue;
    }
  }
  // The group that ended the loop is the next variable or the end of the section, and ReadHeader
  // has to see it.
  m_bPushBack = true;
}

// The default passes over the variable's values. A replacement must not consume the next group 9
// without pushing it back, or ReadHeader misses that variable.
uint32_t CDxfReader::ReadHeaderVariable(const std::string&) {
  uint32_t error = 0;
  ReadPointGroups(nullptr, error);
  return error;
}

uint32_t CDxfReader::ReadHeader() {
  uint32_t error = DetectFormat();
  if (error != 0) return error;
  // DetectFormat must have run by now, as AdjustValueTypes depends on the format, and FindSection
  // needs both tables for its first group.
  BuildKeywordHash();
  BuildValueTypes();
  AdjustValueTypes();
  FindSection(eDxfHeader, error);
  if (error != 0) {
    // A file without a HEADER section is accepted; a read stopped while looking for it is not.
    return error == kDxfAborted ? error : 0;
  }
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (IsEnd(m_group)) return 0;
    if (m_group.m_nCode != 9) continue;
    switch (m_group.m_nToken) {
      case kHeaderExtMin: ReadPointGroups(m_dExtMin, error); break;
      case kHeaderExtMin + 1: ReadPointGroups(m_dExtMax, error); break;
      case kHeaderExtMin + 2: ReadPointGroups(m_dLimMin, error); break;
      case kHeaderExtMin + 3: ReadPointGroups(m_dLimMax, error); break;
      case kHeaderPdMode:
        ReadGroup(error);
        if (error == 0 && m_group.m_nCode == 70) SetPointDisplayMode(m_group.m_sValue);
        break;
      case kHeaderPdSize:
        ReadGroup(error);
        if (error == 0 && m_group.m_nCode == 40) SetPointDisplaySize(m_group.m_dValue);
        break;
      default: {
        // A copy, because reading the variable's values overwrites m_group and with it the name.
        const std::string name = m_group.m_strValue;
        error = ReadHeaderVariable(name);
        break;
      }
    }
    if (error != 0) return error;
  }
}

// TABLES and BLOCKS may be absent, since FindSection then returns to where it started. The result
// of ENTITIES is passed on as it is, including kDxfSectionMissing.
uint32_t CDxfReader::ReadSections() {
  uint32_t error = ReadTablesSection();
  if (error != 0 && error != kDxfSectionMissing) return error;
  error = ReadBlocksSection();
  if (error != 0 && error != kDxfSectionMissing) return error;
  return ReadEntitiesSection();
}

uint32_t CDxfReader::ReadTablesSection() {
  uint32_t error = 0;
  FindSection(eDxfTables, error);
  if (error != 0) return error;
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (IsEnd(m_group)) return 0;
    if (m_group.m_nCode != 0 || m_group.m_nToken != eDxfTable) continue;
    ReadGroup(error);
    if (error != 0) return error;
    if (m_group.m_nCode != 2) continue;
    switch (m_group.m_nToken) {
      // The numbers are positions in kKeywords, from 9 (VPORT) to 18 (BLOCK_RECORD). Four tables
      // are read and six skipped; another name ends the whole read, as ReadSections tolerates only
      // a missing section.
      case 12: error = ReadLineTypeTable(); break;
      case 13: error = ReadLayerTable(); break;
      case 14: error = ReadStyleTable(); break;
      case 15: error = ReadUcsTable(); break;
      case 9:
      case 10:
      case 11:
      case 16:
      case 17:
      case 18: error = SkipTable(); break;
      default: return kDxfUnknownTable;
    }
    if (error != 0) return error;
  }
}

uint32_t CDxfReader::SkipTable() {
  uint32_t error = 0;
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (m_group.m_nCode == 0 && (m_group.m_nToken == eDxfEndTable || IsEnd(m_group))) return 0;
  }
}

// Feeds an entry up to the next code 0, which is pushed back so that the caller sees the next
// entry or the end of the table.
void CDxfReader::ReadTableEntry(CDxfTableEntry& entry, bool stopAtDash, uint32_t& error) {
  while (true) {
    ReadGroup(error);
    if (error != 0) return;
    if (m_group.m_nCode == 0 || (stopAtDash && m_group.m_nCode == 49)) break;
    if (!IsSkipped(m_group)) entry.SetGroup(m_group);
  }
  m_bPushBack = true;
}

uint32_t CDxfReader::ReadLineTypeTable() {
  uint32_t error = 0;
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (m_group.m_nCode == 0 && (m_group.m_nToken == eDxfEndTable || IsEnd(m_group))) return 0;
    if (m_group.m_nCode == 70) {
      OnLineTypeTableHead(m_group.m_sValue);
      continue;
    }
    if (m_group.m_nCode != 0 || m_group.m_nToken != 12) continue;
    CDxf_LTYPE entry;
    // Stops at the first dash as well, so OnLineType receives the line type before any of its
    // dashes are reported.
    ReadTableEntry(entry, true, error);
    if (error != 0) return error;
    OnLineType(entry);
    while (true) {
      ReadGroup(error);
      if (error != 0) return error;
      if (m_group.m_nCode == 0) break;
      // The sign tells dash from gap: 12.7 is reported as length 12.7 and true, -6.35 as 6.35 and
      // false, and a dot, written as 0, as 0 and false. Other groups between the dashes are
      // ignored.
      if (m_group.m_nCode == 49) OnLineTypeDash(entry, std::fabs(m_group.m_dValue), m_group.m_dValue > 0);
    }
    m_bPushBack = true;
  }
}

// The loop shared by the layer, style and UCS tables. An entry's own groups are consumed by
// ReadTableEntry, so `head` is not called for a group 70 or 71 inside an entry. The head code must
// be one of the 16-bit codes, because m_sValue is what gets passed.
template <typename Entry, typename Head, typename Deliver>
uint32_t CDxfReader::ReadEntryTable(int32_t token, int32_t headCode, Head&& head, Deliver&& deliver) {
  uint32_t error = 0;
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (m_group.m_nCode == 0 && (m_group.m_nToken == eDxfEndTable || IsEnd(m_group))) return 0;
    if (m_group.m_nCode == headCode) {
      head(m_group.m_sValue);
    } else if (m_group.m_nCode == 0 && m_group.m_nToken == token) {
      Entry entry;
      ReadTableEntry(entry, false, error);
      if (error != 0) return error;
      deliver(entry);
    }
  }
}

uint32_t CDxfReader::ReadLayerTable() {
  return ReadEntryTable<CDxf_LAYER>(
      13, 70, [this](int16_t value) { OnLayerTableHead(value); }, [this](const CDxf_LAYER& r) { OnLayer(r); });
}

// The STYLE table reports its head's group 71, the others their group 70.
uint32_t CDxfReader::ReadStyleTable() {
  return ReadEntryTable<CDxf_STYLE>(
      14, 71, [this](int16_t value) { OnStyleTableHead(value); }, [this](const CDxf_STYLE& r) { OnStyle(r); });
}

uint32_t CDxfReader::ReadUcsTable() {
  return ReadEntryTable<CDxf_UCS>(
      15, 70, [this](int16_t value) { OnUcsTableHead(value); }, [this](const CDxf_UCS& r) { OnUcs(r); });
}

// The code 0 that ends a record is the start of the next one and is pushed back. When a read fails
// the record is left partly filled, and the budget is not checked.
void CDxfReader::ReadRecord(CDxfBaseEntity& record, uint32_t& error) {
  while (true) {
    ReadGroup(error);
    if (error != 0) return;
    if (m_group.m_nCode == 0) break;
    if (!IsSkipped(m_group)) record.SetGroup(m_group);
  }
  m_bPushBack = true;
  CheckRecord(record, error);
}

void CDxfReader::CheckRecord(const CDxfBaseEntity& record, uint32_t& error) {
  // An error already set is kept.
  if (!record.IsOverBudget() || error != 0) return;
  WriteTraceIfEnabled(Trace(eTraceError), "DXF reader: a record passes the design memory budget after %llu groups",
                      static_cast<unsigned long long>(m_nGroupCount));
  error = kDxfOutOfMemory;
}

// Leaves the reader in the same state as ReadRecord does, just before the next code 0, so the
// loops need not know whether an entity was read or skipped.
void CDxfReader::SkipRecord(uint32_t& error) {
  while (true) {
    ReadGroup(error);
    if (error != 0) return;
    if (m_group.m_nCode == 0) break;
  }
  m_bPushBack = true;
}

uint32_t CDxfReader::ReadBlocksSection() {
  uint32_t error = 0;
  FindSection(eDxfBlocks, error);
  if (error != 0) return error;
  while (true) {
    ReadGroup(error);
    if (error != 0) return error;
    if (IsEnd(m_group)) break;
    if (m_group.m_nCode == 0 && m_group.m_nToken == eDxfBlock) {
      error = ReadBlock();
      if (error != 0) return error;
    }
  }
  // FindSection for ENTITIES reads this group first and goes on from it.
  m_bPushBack = true;
  return 0;
}

uint32_t CDxfReader::ReadBlock() {
  uint32_t error = 0;
  if (IsTwoDimensional()) {
    CDxf2DBlockStart start;
    ReadRecord(start, error);
    if (error != 0) return error;
    OnBlockStart2D(start);
  } else {
    CDxfBlockStart start;
    ReadRecord(start, error);
    if (error != 0) return error;
    OnBlockStart(start);
  }
  while (true) {
    // The block callbacks have no error parameter, so what went wrong in one of them is asked for
    // here, after the block's start and again after each group or entity.
    if ((error = GetBlockError()) != 0) return error;
    ReadGroup(error);
    if (error != 0) return error;
    // Groups that belong to no entity are passed over.
    if (m_group.m_nCode != 0) continue;
    if (m_group.m_nToken == eDxfEndBlock || IsEnd(m_group)) {
      // ReadBlocksSection gets this group: ENDBLK and the groups after it are passed over there,
      // while the end of the section ends its loop.
      m_bPushBack = true;
      return 0;
    }
    ReadBlockEntity(m_group.m_nToken, error);
    if (error != 0) return error;
  }
}

namespace {

// Feeds a record and hands it to its callback.
template <typename Record, typename Callback>
void Deliver(CDxfReader& reader, Callback&& callback, uint32_t& error) {
  // The record lives only for this call; a callback that needs its data later has to copy it.
  Record record;
  reader.ReadRecord(record, error);
  callback(record);
}

}  // namespace

void CDxfReader::ReadBlockEntity(int32_t token, uint32_t& error) {
  // In a 2D read some kinds use slimmer records with callbacks of their own. Points, LWPOLYLINE,
  // traces, solids and texts share one record type for both modes.
  const bool flat = IsTwoDimensional();
  // Block records reach their callback also when feeding them failed; the error then ends the block.
  switch (token) {
    case eDxfPoint:
      Deliver<CDxfPointEntity>(
          *this, [this](auto& r) { OnBlockPoint(r); }, error);
      return;
    case eDxfLine:
      if (flat) {
        Deliver<CDxf2DLineEntity>(
            *this, [this](auto& r) { OnBlockLine2D(r); }, error);
      } else {
        Deliver<CDxfLineEntity>(
            *this, [this](auto& r) { OnBlockLine(r); }, error);
      }
      return;
    case eDxfLwPolyline:
      Deliver<CDxfLWPolylineEntity>(
          *this, [this](auto& r) { OnBlockLwPolyline(r); }, error);
      return;
    case eDxfArc:
      if (flat) {
        Deliver<CDxf2DArcEntity>(
            *this, [this](auto& r) { OnBlockArc2D(r); }, error);
      } else {
        Deliver<CDxfArcEntity>(
            *this, [this](auto& r) { OnBlockArc(r); }, error);
      }
      return;
    case eDxfCircle:
      if (flat) {
        Deliver<CDxf2DCircleEntity>(
            *this, [this](auto& r) { OnBlockCircle2D(r); }, error);
      } else {
        Deliver<CDxfCircleEntity>(
            *this, [this](auto& r) { OnBlockCircle(r); }, error);
      }
      return;
    case eDxfTrace:
      Deliver<CDxfTraceEntity>(
          *this, [this](auto& r) { OnBlockTrace(r); }, error);
      return;
    case eDxf3DFace:
      if (!flat) {
        Deliver<CDxf3DFaceEntity>(
            *this, [this](auto& r) { OnBlock3DFace(r); }, error);
        return;
      }
      // 3DFACE, SHAPE and ATTDEF have no 2D form; in a 2D read they leave the switch and are
      // skipped.
      break;
    case eDxfSolid:
      Deliver<CDxfSolidEntity>(
          *this, [this](auto& r) { OnBlockSolid(r); }, error);
      return;
    case eDxfInsert:
      if (flat) {
        Deliver<CDxf2DInsertEntity>(
            *this, [this](auto& r) { OnBlockInsert2D(r); }, error);
      } else {
        Deliver<CDxfInsertEntity>(
            *this, [this](auto& r) { OnBlockInsert(r); }, error);
      }
      return;
    case eDxfShape:
      if (!flat) {
        Deliver<CDxfShapeEntity>(
            *this, [this](auto& r) { OnBlockShape(r); }, error);
        return;
      }
      break;
    case eDxfText:
      Deliver<CDxfSTextEntity>(
          *this, [this](auto& r) { OnBlockText(r); }, error);
      return;
    case eDxfMText:
      Deliver<CDxfMTextEntity>(
          *this, [this](auto& r) { OnBlockText(r); }, error);
      return;
    case eDxfAttributeDefinition:
      if (!flat) {
        Deliver<CDxfAttributeDefinitionEntity>(
            *this, [this](auto& r) { OnBlockAttributeDefinition(r); }, error);
        return;
      }
      break;
    // A polyline is not delivered as one record: its start, each VERTEX and the SEQEND arrive
    // separately, and it is up to the callbacks to connect them.
    case eDxfPolyline:
      if (flat) {
        Deliver<CDxf2DPolylineStart>(
            *this, [this](auto& r) { OnBlockPolyline2D(r); }, error);
      } else {
        Deliver<CDxfPolylineStart>(
            *this, [this](auto& r) { OnBlockPolyline(r); }, error);
      }
      return;
    case eDxfVertex:
      if (flat) {
        Deliver<CDxf2DPolylineVertex>(
            *this, [this](auto& r) { OnBlockVertex2D(r); }, error);
      } else {
        Deliver<CDxfPolylineVertex>(
            *this, [this](auto& r) { OnBlockVertex(r); }, error);
      }
      return;
    case eDxfSequenceEnd:
      if (flat) {
        Deliver<CDxf2DSequenceEnd>(
            *this, [this](auto& r) { OnBlockSequenceEnd2D(r); }, error);
      } else {
        Deliver<CDxfSequenceEnd>(
            *this, [this](auto& r) { OnBlockSequenceEnd(r); }, error);
      }
      return;
    default: break;
  }
  // Also reached by kinds without a case, such as HATCH. Their groups must be consumed up to the
  // next code 0, or they would be taken for loose groups of the block.
  SkipRecord(error);
}

namespace {

// Feeds a record and, when that succeeded, hands it to its callback, which may set the error.
template <typename Record, typename Callback>
void DeliverEntity(CDxfReader& reader, Callback&& callback, uint32_t& error) {
  Record record;
  reader.ReadRecord(record, error);
  // Unlike in a block, a partly read record is not delivered: these callbacks draw or store at
  // once and can report their own error.
  if (error == 0) callback(record, error);
}

}  // namespace

void CDxfReader::ReadEntity(int32_t token, uint32_t& error) {
  const bool flat = IsTwoDimensional();
  uint32_t& e = error;
  switch (token) {
    case eDxfPoint:
      DeliverEntity<CDxfPointEntity>(
          *this, [this](auto& r, uint32_t& x) { OnPoint(r, x); }, e);
      return;
    case eDxfLine:
      if (flat) {
        DeliverEntity<CDxf2DLineEntity>(
            *this, [this](auto& r, uint32_t& x) { OnLine2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfLineEntity>(
            *this, [this](auto& r, uint32_t& x) { OnLine(r, x); }, e);
      }
      return;
    case eDxfLwPolyline:
      DeliverEntity<CDxfLWPolylineEntity>(
          *this, [this](auto& r, uint32_t& x) { OnLwPolyline(r, x); }, e);
      return;
    case eDxfArc:
      if (flat) {
        DeliverEntity<CDxf2DArcEntity>(
            *this, [this](auto& r, uint32_t& x) { OnArc2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfArcEntity>(
            *this, [this](auto& r, uint32_t& x) { OnArc(r, x); }, e);
      }
      return;
    case eDxfCircle:
      if (flat) {
        DeliverEntity<CDxf2DCircleEntity>(
            *this, [this](auto& r, uint32_t& x) { OnCircle2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfCircleEntity>(
            *this, [this](auto& r, uint32_t& x) { OnCircle(r, x); }, e);
      }
      return;
    case eDxfTrace:
      DeliverEntity<CDxfTraceEntity>(
          *this, [this](auto& r, uint32_t& x) { OnTrace(r, x); }, e);
      return;
    case eDxf3DFace:
      if (!flat) {
        DeliverEntity<CDxf3DFaceEntity>(
            *this, [this](auto& r, uint32_t& x) { On3DFace(r, x); }, e);
        return;
      }
      break;
    case eDxfSolid:
      DeliverEntity<CDxfSolidEntity>(
          *this, [this](auto& r, uint32_t& x) { OnSolid(r, x); }, e);
      return;
    case eDxfInsert:
      if (flat) {
        DeliverEntity<CDxf2DInsertEntity>(
            *this, [this](auto& r, uint32_t& x) { OnInsert2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfInsertEntity>(
            *this, [this](auto& r, uint32_t& x) { OnInsert(r, x); }, e);
      }
      return;
    case eDxfShape:
      if (!flat) {
        DeliverEntity<CDxfShapeEntity>(
            *this, [this](auto& r, uint32_t& x) { OnShape(r, x); }, e);
        return;
      }
      // As in blocks, the kinds without a 2D form are skipped in a 2D read; here these are 3DFACE,
      // SHAPE and ATTRIB.
      break;
    case eDxfText:
      DeliverEntity<CDxfSTextEntity>(
          *this, [this](auto& r, uint32_t& x) { OnText(r, x); }, e);
      return;
    case eDxfMText:
      DeliverEntity<CDxfMTextEntity>(
          *this, [this](auto& r, uint32_t& x) { OnText(r, x); }, e);
      return;
    case eDxfAttribute:
      if (!flat) {
        DeliverEntity<CDxfAttributeEntity>(
            *this, [this](auto& r, uint32_t& x) { OnAttribute(r, x); }, e);
        return;
      }
      break;
    case eDxfPolyline:
      if (flat) {
        DeliverEntity<CDxf2DPolylineStart>(
            *this, [this](auto& r, uint32_t& x) { OnPolyline2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfPolylineStart>(
            *this, [this](auto& r, uint32_t& x) { OnPolyline(r, x); }, e);
      }
      return;
    case eDxfVertex:
      if (flat) {
        DeliverEntity<CDxf2DPolylineVertex>(
            *this, [this](auto& r, uint32_t& x) { OnVertex2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfPolylineVertex>(
            *this, [this](auto& r, uint32_t& x) { OnVertex(r, x); }, e);
      }
      return;
    // SEQEND closes a polyline and also the attributes that follow an INSERT, so its callback
    // cannot assume an open polyline.
    case eDxfSequenceEnd:
      if (flat) {
        DeliverEntity<CDxf2DSequenceEnd>(
            *this, [this](auto& r, uint32_t& x) { OnSequenceEnd2D(r, x); }, e);
      } else {
        DeliverEntity<CDxfSequenceEnd>(
            *this, [this](auto& r, uint32_t& x) { OnSequenceEnd(r, x); }, e);
      }
      return;
    default: break;
  }
  SkipRecord(error);
}

uint32_t CDxfReader::ReadEntitiesSection() {
  uint32_t error = 0;
  FindSection(eDxfEntities, error);
  if (error != 0) return error;
  ReadGroup(error);
  while (error == 0 && !IsEnd(m_group)) {
    if (m_group.m_nCode == 0) {
      ReadEntity(m_group.m_nToken, error);
    } else if (m_group.m_nToken != eDxfSkippedLine) {
      // The first group is the pushed-back section name with code 2; this passes over it up to the
      // first entity.
      SkipRecord(error);
    }
    if (error != 0) break;
    // ReadEntity and SkipRecord end with a push-back, so this delivers the code 0 of the next
    // entity without reading the file.
    ReadGroup(error);
  }
  return error;
}

// ---- Extents and the first point ----

CDxfPoint CDxfReader::GetExtentsMin() const {
  // Three zeros count as not given, and the drawing limits stand in for them. Minimum and maximum
  // are decided separately, so one may come from the extents and the other from the limits.
  const double* p = (m_dExtMin[0] != 0 || m_dExtMin[1] != 0 || m_dExtMin[2] != 0) ? m_dExtMin : m_dLimMin;
  return CDxfPoint(p[0], p[1], p[2]);
}

CDxfPoint CDxfReader::GetExtentsMax() const {
  const double* p = (m_dExtMax[0] != 0 || m_dExtMax[1] != 0 || m_dExtMax[2] != 0) ? m_dExtMax : m_dLimMax;
  return CDxfPoint(p[0], p[1], p[2]);
}

// Looks ahead for a point of the first entity that has one and then puts the reader back, so the
// real read can follow as if nothing had happened. No entity callbacks are called. Errors are not
// reported: without a usable entity the result is the transformed default point.
CDxfPoint CDxfReader::GetFirstEntityPoint() {
  const LONGLONG position = m_pFile->GetPosition();
  const int32_t section = m_nSection;
  const uint64_t groups = m_nGroupCount;
  const uint64_t consumed = m_nBytesConsumed;
  const bool pushBack = m_bPushBack;
  const CDxfGroup group = m_group;
  CDxfPoint point;
  uint32_t error = 0;
  // The pushed-back group belongs to the interrupted read; it is kept in `group` and returned to
  // m_group at the end, as the search overwrites it.
  m_bPushBack = false;
  m_bLookingAhead = true;
  FindSection(eDxfEntities, error);
  if (error == 0) ReadGroup(error);
  while (error == 0 && !IsEnd(m_group)) {
    if (m_group.m_nCode != 0) {
      SkipRecord(error);
    } else {
      const auto take = [&](auto record, auto first) {
        ReadRecord(record, error);
        // The pointer leads into `record`, which is this lambda's own copy, so the values are
        // taken before it ends. It must point to an x with the y directly behind it.
        const double* xy = first(record);
        point = CDxfPoint(xy[0], xy[1], 0);
        return true;
      };
      bool found = false;
      switch (m_group.m_nToken) {
        case eDxfPoint: found = take(CDxfPointEntity(), [](auto& r) { return &r.m_position.x; }); break;
        // The 2D records serve in 3D reads too, since only x and y are wanted.
        case eDxfLine: found = take(CDxf2DLineEntity(), [](auto& r) { return r.m_dStart; }); break;
        case eDxfArc: found = take(CDxf2DArcEntity(), [](auto& r) { return r.m_dCentre; }); break;
        case eDxfCircle: found = take(CDxf2DCircleEntity(), [](auto& r) { return r.m_dCentre; }); break;
        case eDxfTrace: found = take(CDxfTraceEntity(), [](auto& r) { return &r.m_corners[0].x; }); break;
        case eDxfSolid: found = take(CDxfSolidEntity(), [](auto& r) { return &r.m_corners[0].x; }); break;
        case eDxfInsert: found = take(CDxf2DInsertEntity(), [](auto& r) { return r.m_dInsertion; }); break;
        case eDxfText: found = take(CDxfSTextEntity(), [](auto& r) { return &r.m_firstPoint.x; }); break;
        // A POLYLINE start is skipped by the default case; its first VERTEX supplies the point.
        case eDxfVertex: found = take(CDxf2DPolylineVertex(), [](auto& r) { return &r.m_dX; }); break;
        default: SkipRecord(error); break;
      }
      if (found) break;
    }
    if (error == 0) ReadGroup(error);
  }
  // Position, byte count, push-back and group must all go back together: the push-back flag alone
  // would deliver the look-ahead's last group to the interrupted read.
  m_pFile->Seek(position, CFileCE::begin);
  m_nSection = section;
  m_nGroupCount = groups;
  m_nBytesConsumed = consumed;
  m_bLookingAhead = false;
  m_bPushBack = pushBack;
  m_group = group;
  // The search may have turned hash mode on inside ENTITIES. Left on, the following FindSection
  // would not recognise SECTION or TABLES, which the hash table does not hold.
  m_bHashMode = false;
  return TransformPoint(point);
}

}  // namespace Plimvar
