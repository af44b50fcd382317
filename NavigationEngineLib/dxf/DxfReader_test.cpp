/*
 * Writes small DXF files to a temporary root, runs the reader over them and compares the read
 * codes and the delivered records with what the file should give. Ascii and CBinaryDxf build the
 * bytes in the two forms, and LineDrawing is the base drawing that many cases alter at a known
 * position. Most tests go through the fixture's Read, which runs ReadHeader and then ReadSections
 * and collects the text lines of a recording reader. Tests that need more than codes and lines,
 * such as progress, extents or single callbacks, construct their own reader and keep the same call
 * order.
 */
#include "NavigationEngineLib/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/DxfExpectedLines.h"
#include "NavigationEngineLib/testing/DxfRecordingReader.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace Plimvar {
namespace {

using testing::CDxfRecordingReader;
using namespace std::string_literals;

// An ASCII file of the given lines, each ended by `end`.
std::string Ascii(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  // The last line gets its end too, so two results can be joined with +: a comment or a bad first
  // line is put before a complete drawing that way.
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The groups of a small drawing: one LINE in ENTITIES, after an optional header.
std::vector<std::string> LineDrawing() {
  // Tests edit this list by index, so its order must stay: index 7 is the layer name L1, index 8
  // is the code 10, and index 16 starts the end of the section. It has no Z groups, which is why
  // the expected line reads 1.5 2 0 for the start and 3 4 0 for the end.
  return {"0",  "SECTION", "2",  "ENTITIES", "0",  "LINE", "8", "L1",     "10", "1.5",
          "20", "2",       "11", "3",        "21", "4",    "0", "ENDSEC", "0",  "EOF"};
}

// A binary file: the sentinel, then groups with two-byte or one-byte codes.
class CBinaryDxf {
 public:
  // The length is passed because the sentinel ends in a NUL byte, which an assignment from a plain
  // C string would drop. The 22 bytes are 18 of text, the line end, 0x1a and that NUL.
  explicit CBinaryDxf(bool twoByte) : m_bTwoByte(twoByte) { m_strBytes.assign("AutoCAD Binary DXF\r\n\x1a\0", 22); }
  // Writes the group code low byte first, in the width chosen at construction. Code 1004 (0x3ec)
  // becomes ec 03 in the two-byte form. The one-byte form holds codes up to 254 in a single byte
  // and larger ones as ff followed by the two bytes, so 1000 becomes ff e8 03. Codes must not be
  // negative.
  CBinaryDxf& Code(int code) {
    if (m_bTwoByte) {
      Raw({static_cast<char>(code & 0xff), static_cast<char>(code >> 8)});
    } else if (code < 255) {
      // The brace list builds the string from characters, not from a C string, so code 0 gives one
      // real NUL byte instead of an empty string.
      Raw({static_cast<char>(code)});
    } else {
      Raw({'\xff', static_cast<char>(code & 0xff), static_cast<char>(code >> 8)});
    }
    return *this;
  }
  CBinaryDxf& Text(int code, const std::string& text) {
    Code(code);
    m_strBytes += text;
    // Binary strings have no length in front; this terminator is what separates the value from the
    // next group code.
    m_strBytes.push_back('\0');
    return *this;
  }
  // Copies the eight bytes as they lie in memory, without conversion, so they agree with the
  // low-byte-first order of Code on a little-endian host.
  CBinaryDxf& Double(int code, double value) {
    Code(code);
    m_strBytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    return *this;
  }
  // Adds bytes without a code or a terminator. Call Code first when the bytes are a value; this is
  // how tests set a value's exact size or a chunk's length byte themselves.
  CBinaryDxf& Raw(const std::string& bytes) {
    m_strBytes += bytes;
    return *this;
  }
  const std::string& Bytes() const { return m_strBytes; }

 private:
  bool m_bTwoByte;
  std::string m_strBytes;
};

// Fixture that turns file bytes into a result in one step and supplies the expected lines from the
// test data.
class DxfReaderTest : public host::testing::CTempRootTest {
 protected:
  // When header is not 0, sections stays 0 because ReadSections did not run, so a 0 there means
  // success only together with a header of 0.
  struct SResult {
    uint32_t header = 0;
    uint32_t sections = 0;
    int32_t format = 0;
    std::vector<std::string> lines;
  };

  // Writes the bytes, opens them with format 0 so that detection is part of what is tested, and
  // returns copies of the results because the reader ends with this call. A nonzero twoDimensional
  // reads the same file in 2D mode.
  SResult Read(const std::string& bytes, int32_t twoDimensional = 0) {
    WriteHost("drawing.dxf", bytes);
    CDxfRecordingReader reader("\\drawing.dxf", 4096, twoDimensional, 0);
    SResult result;
    result.header = reader.ReadHeader();
    // ReadSections depends on the format and tables that ReadHeader sets up, so it runs only after
    // a header code of 0.
    if (result.header == 0) result.sections = reader.ReadSections();
    result.format = reader.GetFormat();
    result.lines = reader.m_vecLines;
    return result;
  }

  static std::string Testdata(const std::string& name) { return testing::DxfTestdata(name); }
  static void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    testing::ExpectSameDxfLines(expected, actual);
  }

  // Drops the lines that start with WCS. Callers filter both the expected and the actual list, so
  // those comparisons say nothing about world coordinates.
  static std::vector<std::string> WithoutWorld(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
      // With a start position of 0, rfind can match only at the beginning of the line, so a WCS
      // inside a layer name or text does not remove the record.
      if (line.rfind("WCS", 0) != 0) kept.push_back(line);
    }
    return kept;
  }

  // Reads one expected record from each non-empty line; blank lines in the data file carry no
  // meaning.
  static std::vector<std::string> ExpectedLines(const std::string& name) {
    std::istringstream in(Testdata(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
};

// What ezdxf wrote and read back, as every format delivers it.
TEST_F(DxfReaderTest, FixturesDeliverTheRecordsEzdxfReads) {
  struct Case {
    const char* file;
    const char* expected;
    int32_t format;
  };
  // The CRLF and LF files share one expected list, so the line end may change nothing but the
  // reported format. ASCII and binary forms have lists of their own here.
  const Case cases[] = {
      {"drawing-crlf.dxf", "expected-ascii.txt", eDxfFormatCRLF},
      {"drawing-lf.dxf", "expected-ascii.txt", eDxfFormatLF},
      {"drawing-bin.dxf", "expected-binary.txt", eDxfFormatBinary},
      {"r12-lf.dxf", "expected-r12-ascii.txt", eDxfFormatLF},
      {"r12-bin.dxf", "expected-r12-binary.txt", eDxfFormatBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const SResult result = Read(Testdata(c.file));
    EXPECT_EQ(0u, result.header);
    EXPECT_EQ(0u, result.sections);
    EXPECT_EQ(c.format, result.format);
    ExpectSameLines(WithoutWorld(ExpectedLines(c.expected)), WithoutWorld(result.lines));
  }
}

// One drawing saved by ezdxf in each version a current CAD program writes, ASCII and binary: each
// reads whole, and its records (counts, coordinates, heights) are what ezdxf reads from it. The
// binary files deliver the same Z values as the ASCII ones.
TEST_F(DxfReaderTest, EveryVersionReadsAsEzdxfReadsIt) {
  for (const char* version : {"R12", "R2000", "R2010", "R2013", "R2018"}) {
    // Loaded once for both forms: the ASCII and the binary file of a version must each match this
    // same list.
    const std::vector<std::string> expected = WithoutWorld(ExpectedLines(std::string("version-") + version + ".txt"));
    for (const char* form : {"lf", "bin"}) {
      const std::string file = std::string("version-") + version + "-" + form + ".dxf";
      SCOPED_TRACE(file);
      const SResult result = Read(Testdata(file));
      EXPECT_EQ(0u, result.header);
      EXPECT_EQ(0u, result.sections);
      EXPECT_EQ(std::string(form) == "bin" ? eDxfFormatBinary : eDxfFormatLF, result.format);
      ExpectSameLines(expected, WithoutWorld(result.lines));
    }
  }
}

// Every group code of the later versions is passed over by its size, in ASCII and binary files
// alike, and the entity around it keeps its values.
TEST_F(DxfReaderTest, GroupCodesOfTheLaterVersionsArePassedOver) {
  struct Code {
    int code;
    std::string ascii;
    std::string binary;  // the value's bytes
  };
  // Values of fixed size are filler bytes, since the test checks only how many bytes are passed
  // over. A wrong size would put the next group code at the wrong offset and spoil the rest of the
  // LINE.
  const std::string eight(8, '\x01'), four(4, '\x02'), two(2, '\x03');
  // Mostly the first and last code of each span of ten, to catch a span that ends one too early or
  // too late. The s suffix keeps the NUL inside the literals, so the empty string of 439 is still
  // one byte in the binary file.
  const std::vector<Code> codes = {
      {160, "1234567890123", eight},
      {169, "-5", eight},
      {400, "7", two},
      {409, "7", two},
      {410, "Model", "Model\0"s},
      {419, "x", "x\0"s},
      {420, "2138352", four},
      {429, "1", four},
      {430, "name", "name\0"s},
      {439, "", "\0"s},
      {440, "33554687", four},
      {449, "1", four},
      {450, "4000000000", four},
      {459, "1", four},
      {460, "1.5", eight},
      {469, "2", eight},
      {470, "s", "s\0"s},
      {479, "t", "t\0"s},
      {480, "1F", "1F\0"s},
      {481, "2A", "2A\0"s},
  };
  for (const Code& c : codes) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> lines = LineDrawing();
    // Index 8 lies between the layer and the start point, so all four coordinates must still be
    // read correctly after the extra group.
    lines.insert(lines.begin() + 8, {std::to_string(c.code), c.ascii});
    const SResult ascii = Read(Ascii(lines));
    EXPECT_EQ(0u, ascii.sections);
    EXPECT_EQ(std::vector<std::string>{"LINE L1 256 1.5 2 0 3 4 0"}, ascii.lines);
    // The same lines in 2D mode, where some groups are skipped by type; only the read code is
    // checked here.
    EXPECT_EQ(0u, Read(Ascii(lines), 1).sections);
    CBinaryDxf file(true);
    file.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LINE").Text(8, "L1").Double(10, 1.5).Double(20, 2);
    // In the binary file the extra group comes between the start and end points, so a wrong size
    // shows up in 3 and 4 or ends the read with an error.
    file.Code(c.code).Raw(c.binary).Double(11, 3).Double(21, 4).Text(0, "ENDSEC").Text(0, "EOF");
    const SResult binary = Read(file.Bytes());
    EXPECT_EQ(0u, binary.sections);
    EXPECT_EQ(std::vector<std::string>{"LINE L1 256 1.5 2 0 3 4 0"}, binary.lines);
  }
}

// Reads the same groups in both code widths and expects the same record. The width is already
// settled after ReadHeader, before a section is read. As the reader's width flag starts out as
// two-byte, the one-byte case is the one that shows it being detected.
TEST_F(DxfReaderTest, BinaryGroupCodeWidthFollowsTheFile) {
  struct Case {
    const char* name;
    bool twoByte;
  };
  for (const Case& c : {Case{"two-byte", true}, Case{"one-byte", false}}) {
    SCOPED_TRACE(c.name);
    CBinaryDxf file(c.twoByte);
    file.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LINE").Text(8, "L1").Double(10, 1.5).Double(20, 2);
    file.Double(30, 7).Double(11, 3).Double(21, 4).Text(1000, "extended").Text(0, "ENDSEC").Text(0, "EOF");
    WriteHost("drawing.dxf", file.Bytes());
    CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
    ASSERT_EQ(0u, reader.ReadHeader());
    EXPECT_EQ(c.twoByte, reader.HasTwoByteGroupCodes());
    ASSERT_EQ(0u, reader.ReadSections());
    // Z arrives as from an ASCII file (the end's Z is missing here); the one-byte form reaches
    // code 1000 through 255.
    ASSERT_EQ(1u, reader.m_vecLines.size());
    EXPECT_EQ("LINE L1 256 1.5 2 7 3 4 0", reader.m_vecLines[0]);
  }
  // In 2D mode Z groups are skipped; a skipped group never reaches a record with the value of the
  // group before it (the elevation stays 0, not the vertex's y).
  CBinaryDxf file(true);
  file.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LWPOLYLINE").Text(8, "L1").Double(10, 1.5).Double(20, 2);
  file.Double(38, 5).Text(0, "ENDSEC").Text(0, "EOF");
  WriteHost("drawing.dxf", file.Bytes());
  CDxfRecordingReader flat("\\drawing.dxf", 4096, 1, 0);
  ASSERT_EQ(0u, flat.ReadHeader());
  ASSERT_EQ(0u, flat.ReadSections());
  ASSERT_EQ(2u, flat.m_vecLines.size());  // the record and its world coordinates
  // Compares only the beginning of the line, up to the values that matter here; the rest of the
  // record is left open.
  EXPECT_EQ(0u, flat.m_vecLines[0].find("LWPOLYLINE L1 0 0 1 ")) << flat.m_vecLines[0];
}

// The edge cases of the reader, each a small file and the codes and records it gives.
TEST_F(DxfReaderTest, EdgeCases) {
  const std::string line = "LINE L1 256 1.5 2 0 3 4 0";
  std::vector<std::string> longName = LineDrawing();
  // Index 7 is the layer name. At 300 characters it is over the limit of 255, so the record must
  // carry the first 255 and the other 45 must not be taken for the next group.
  longName[7] = std::string(300, 'n');
  std::vector<std::string> veryLongName = LineDrawing();
  veryLongName[7] = std::string(3000, 'n');
  std::vector<std::string> comment = LineDrawing();
  comment.insert(comment.begin() + 8, {"999", "a comment between groups"});
  // IMAGE reuses codes 10 and 11 with other values than the LINE before it, so groups leaking into
  // a record would change the expected line or add a second one. DIMENSIONX begins with a known
  // keyword and has no groups at all.
  std::vector<std::string> image = {"0",  "SECTION", "2",  "ENTITIES", "0",  "LINE",       "8", "L1",     "10", "1.5",
                                    "20", "2",       "11", "3",        "21", "4",          "0", "IMAGE",  "10", "1",
                                    "11", "2",       "12", "3",        "0",  "DIMENSIONX", "0", "ENDSEC", "0",  "EOF"};
  std::vector<std::string> highestCode = LineDrawing();
  highestCode.insert(highestCode.begin() + 8, {"1079", "5"});
  std::vector<std::string> negative = LineDrawing();
  // Replaces the code 10 itself, so the read stops inside the LINE and no record is delivered for
  // it.
  negative[8] = "-10";
  // Goes from an empty HEADER straight to BLOCKS. The block holds the same LINE as LineDrawing,
  // which is appended below, so the expected list has that line twice: once from the block and
  // once from ENTITIES.
  std::vector<std::string> noTables = {"0", "SECTION", "2",  "HEADER", "0",  "ENDSEC", "0",  "SECTION", "2",  "BLOCKS",
                                       "0", "BLOCK",   "2",  "B",      "10", "1",      "20", "2",       "0",  "LINE",
                                       "8", "L1",      "10", "1.5",    "20", "2",      "11", "3",       "21", "4",
                                       "0", "ENDBLK",  "0",  "ENDSEC"};
  const std::vector<std::string> entities = LineDrawing();
  noTables.insert(noTables.end(), entities.begin(), entities.end());
  const std::vector<std::string> unknownTable = {"0",      "SECTION", "2",      "TABLES", "0",      "TABLE", "2",
                                                 "WIDGET", "0",       "ENDTAB", "0",      "ENDSEC", "0",     "EOF"};
  CBinaryDxf longChunk(true);
  // The length byte 0x80 announces 128 bytes, one over the limit of 127.
  longChunk.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LINE").Code(1004).Raw(std::string(1, '\x80'));
  // All 128 announced bytes are present, so the expected error comes from the length and not from
  // a file that ends too soon.
  longChunk.Raw(std::string(128, 'x')).Text(0, "ENDSEC").Text(0, "EOF");
  CBinaryDxf shortChunk(true);
  shortChunk.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LINE").Text(8, "L1").Double(10, 1.5).Double(20, 2);
  // The largest chunk allowed, 0x7f or 127 bytes. The end point follows it, so the full LINE
  // proves that exactly 127 bytes were consumed.
  shortChunk.Code(1004).Raw(std::string(1, '\x7f')).Raw(std::string(127, '\0'));
  shortChunk.Double(11, 3).Double(21, 4).Text(0, "ENDSEC").Text(0, "EOF");
  CBinaryDxf longString(true);
  longString.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "LINE").Text(8, std::string(300, 'n'));
  longString.Double(10, 1.5).Double(20, 2).Double(11, 3).Double(21, 4).Text(0, "ENDSEC").Text(0, "EOF");
  // The record expected from each of the three overlong layer names, of 300 or 3000 characters:
  // the name is cut and the coordinates after it are intact.
  const std::string cut = "LINE " + std::string(255, 'n') + " 256 1.5 2 0 3 4 0";

  // One row gives the file and the results in call order. Where header is not 0 the remaining
  // expectations are placeholders, because the loop stops before comparing them.
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t header;
    uint32_t sections;
    int32_t format;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"\\n ends", Ascii(LineDrawing()), 0, 0, eDxfFormatLF, {line}},
      {"\\r\\n ends", Ascii(LineDrawing(), "\r\n"), 0, 0, eDxfFormatCRLF, {line}},
      {"\\r ends", Ascii(LineDrawing(), "\r"), 0, 0, eDxfFormatCR, {line}},
      {"a comment first line", Ascii({"999", "made by hand"}) + Ascii(LineDrawing()), 0, 0, eDxfFormatLF, {line}},
      {"a first line above 1100", Ascii({"1200"}) + Ascii(LineDrawing()), kDxfNotDxf, 0, 0, {}},
      {"a first line that is no number", Ascii({"SECTION", "0"}) + Ascii(LineDrawing()), kDxfNotDxf, 0, 0, {}},
      {"shorter than the binary sentinel", "0\n", kDxfNotDxf, 0, 0, {}},
      {"a comment inside an entity", Ascii(comment), 0, 0, eDxfFormatLF, {line}},
      // IMAGE hashes onto TRACE's slot; the words are compared, so it is skipped like DIMENSIONX.
      {"unknown words in ENTITIES", Ascii(image), 0, 0, eDxfFormatLF, {line}},
      {"a negative group code", Ascii(negative), 0, kDxfBadGroupCode, eDxfFormatLF, {}},
      {"a group code above 1079",
       Ascii({"0", "SECTION", "2", "ENTITIES", "1080", "x"}),
       0,
       kDxfBadGroupCode,
       eDxfFormatLF,
       {}},
      {"a group code without a value type",
       Ascii({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "85", "1"}),
       0,
       kDxfBadValue,
       eDxfFormatLF,
       {}},
      {"a double that is no number",
       Ascii({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "east"}),
       0,
       kDxfBadValue,
       eDxfFormatLF,
       {}},
      {"a file cut inside a group",
       Ascii({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10"}),
       0,
       kDxfBadValue,
       eDxfFormatLF,
       {}},
      {"an ASCII string over 255 bytes", Ascii(longName), 0, 0, eDxfFormatLF, {cut}},
      {"an ASCII string over 1024 bytes", Ascii(veryLongName, "\r\n"), 0, 0, eDxfFormatCRLF, {cut}},
      {"a binary string over 255 bytes", longString.Bytes(), 0, 0, eDxfFormatBinary, {cut}},
      {"a binary chunk of 127 bytes", shortChunk.Bytes(), 0, 0, eDxfFormatBinary, {line}},
      {"a binary chunk of 128 bytes", longChunk.Bytes(), 0, kDxfBadValue, eDxfFormatBinary, {}},
      {"no TABLES section", Ascii(noTables), 0, 0, eDxfFormatLF, {"BLOCK B 1 2 0", line, line}},
      {"an unknown table", Ascii(unknownTable), 0, kDxfUnknownTable, eDxfFormatLF, {}},
      // Detection takes a first code up to 1100; the group read still refuses codes above 1079.
      {"a first line of 1100", Ascii({"1100", "x"}) + Ascii(LineDrawing()), 0, kDxfBadGroupCode, eDxfFormatLF, {}},
      {"an empty first line", Ascii({""}) + Ascii(LineDrawing()), kDxfNotDxf, 0, 0, {}},
      {"the highest group code", Ascii(highestCode), 0, 0, eDxfFormatLF, {line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SResult result = Read(c.bytes);
    EXPECT_EQ(c.header, result.header);
    if (c.header != 0) continue;
    EXPECT_EQ(c.sections, result.sections);
    EXPECT_EQ(c.format, result.format);
    // Compared even when sections holds an error. Those rows expect an empty list, so a record
    // that was begun but not completed must not reach its callback.
    EXPECT_EQ(c.lines, result.lines);
  }
}

// The hash picks a slot in the keyword table, so two known words with the same hash would collide.
// The test asks for distinct values below 154, which also fit the table of 160 slots.
TEST_F(DxfReaderTest, KeywordHashPlacesTheEntityKeywordsApart) {
  std::vector<int32_t> seen;
  for (const char* word :
       {"ATTDEF",    "POINT",    "LINE",   "LWPOLYLINE", "ARC",    "CIRCLE",   "TRACE",  "3DFACE",    "SOLID",
        "HATCH",     "INSERT",   "SHAPE",  "TEXT",       "ATTRIB", "POLYLINE", "VERTEX", "DIMENSION", "3DSOLID",
        "BODY",      "ELLIPSE",  "LEADER", "MLINE",      "MTEXT",  "OLEFRAME", "RAY",    "REGION",    "SPLINE",
        "TOLERANCE", "VIEWPORT", "XLINE",  "SEQEND",     "ENDSEC", "EOF"}) {
    const int32_t hash = CDxfReader::KeywordHash(word);
    EXPECT_LT(hash, 154) << word;
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), hash)) << word;
    seen.push_back(hash);
  }
  // The hash that misled: IMAGE falls on TRACE's slot.
  EXPECT_EQ(CDxfReader::KeywordHash("TRACE"), CDxfReader::KeywordHash("IMAGE"));
  // The answer for a text that is not placed, 161, lies beyond the 160 slots and cannot be
  // mistaken for one.
  EXPECT_EQ(161, CDxfReader::KeywordHash("AB"));
}

// The fallback works per corner. $EXTMIN is all zero, so the minimum comes from $LIMMIN as 10, 20.
// $EXTMAX has values of its own and the maximum x stays 5, with no $LIMMAX in the file.
TEST_F(DxfReaderTest, HeaderExtentsFallBackToTheLimits) {
  const std::vector<std::string> header = {
      "0",  "SECTION", "2", "HEADER",  "9",  "$ACADVER", "1",  "AC1009",  "9",  "$EXTMIN", "10", "0",       "20", "0",
      "30", "0",       "9", "$EXTMAX", "10", "5",        "20", "6",       "30", "0",       "9",  "$LIMMIN", "10", "10",
      "20", "20",      "9", "$PDMODE", "70", "3",        "9",  "$PDSIZE", "40", "0.5",     "0",  "ENDSEC"};
  std::vector<std::string> lines = header;
  const std::vector<std::string> entities = LineDrawing();
  lines.insert(lines.end(), entities.begin(), entities.end());
  WriteHost("drawing.dxf", Ascii(lines));
  CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
  ASSERT_EQ(0u, reader.ReadHeader());
  EXPECT_EQ(10, reader.GetExtentsMin().x);
  EXPECT_EQ(20, reader.GetExtentsMin().y);
  EXPECT_EQ(5, reader.GetExtentsMax().x);
  EXPECT_EQ(3, reader.GetPointDisplayMode());
  EXPECT_EQ(0.5, reader.GetPointDisplaySize());
  // The first point is found ahead and the read goes on where it was.
  EXPECT_EQ(1.5, reader.GetFirstEntityPoint().x);
  // Reading the sections after the look-ahead must still deliver the LINE that the look-ahead has
  // already passed through.
  ASSERT_EQ(0u, reader.ReadSections());
  EXPECT_EQ(std::vector<std::string>{"LINE L1 256 1.5 2 0 3 4 0"}, reader.m_vecLines);
}

// The file has a little under 10,000 bytes, so one percent is about 99 bytes, far more than a
// single group. The read therefore crosses the percentages one at a time and can report nearly all
// of them.
TEST_F(DxfReaderTest, ProgressInPercentReportsEachPercentOnce) {
  std::vector<std::string> lines = {"0", "SECTION", "2", "ENTITIES"};
  for (int i = 0; i < 500; ++i) lines.insert(lines.end(), {"0", "POINT", "10", std::to_string(i), "20", "1"});
  lines.insert(lines.end(), {"0", "ENDSEC", "0", "EOF"});
  WriteHost("drawing.dxf", Ascii(lines));
  CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
  std::vector<uint64_t> reports;
  // A function pointer cannot hold captures, so the vector travels through the user argument. The
  // value reported is the byte count, also in percent mode.
  reader.SetProgressCallback(
      [](void* user, uint64_t consumed) {
        static_cast<std::vector<uint64_t>*>(user)->push_back(consumed);
        return 0;
      },
      &reports, true);
  ASSERT_EQ(0u, reader.ReadHeader());
  ASSERT_EQ(0u, reader.ReadSections());
  EXPECT_LE(reports.size(), 100u);
  // The lower bound rules out a callback that is hardly called, without fixing the exact number of
  // reports.
  EXPECT_GT(reports.size(), 90u);
  // Strictly rising counts show that no position is reported twice.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1], reports[i]);

  // A callback that answers nonzero stops the read.
  CDxfRecordingReader stopped("\\drawing.dxf", 4096, 0, 0);
  // Without percent mode the callback can stop the read at a byte position. The limit of 1000 lies
  // beyond what ReadHeader consumes here and well inside ENTITIES, so the header succeeds and
  // ReadSections returns the abort code.
  stopped.SetProgressCallback([](void*, uint64_t consumed) { return consumed > 1000 ? 1 : 0; }, nullptr, false);
  ASSERT_EQ(0u, stopped.ReadHeader());
  EXPECT_EQ(kDxfAborted, stopped.ReadSections());
}

TEST_F(DxfReaderTest, LookingAheadForTheFirstPointLeavesTheProgressWhereItWas) {
  // The first point-like entity comes last, so the look-ahead reads nearly the whole file.
  std::vector<std::string> lines = {"0", "SECTION", "2", "ENTITIES"};
  for (int i = 0; i < 500; ++i) lines.insert(lines.end(), {"0", "LWPOLYLINE", "90", "1", "10", "1", "20", "1"});
  lines.insert(lines.end(), {"0", "POINT", "10", "7", "20", "8", "0", "ENDSEC", "0", "EOF"});
  const std::string text = Ascii(lines);
  WriteHost("drawing.dxf", text);
  CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
  std::vector<uint64_t> reports;
  reader.SetProgressCallback(
      [](void* user, uint64_t consumed) {
        static_cast<std::vector<uint64_t>*>(user)->push_back(consumed);
        return 0;
      },
      &reports, true);
  ASSERT_EQ(0u, reader.ReadHeader());
  const uint64_t before = reader.GetBytesRead();
  EXPECT_EQ(7, reader.GetFirstEntityPoint().x);
  // The look-ahead has passed over 500 polylines by now, yet the byte count must be back at its
  // earlier value.
  EXPECT_EQ(before, reader.GetBytesRead());
  ASSERT_EQ(0u, reader.ReadSections());
  EXPECT_LE(reports.size(), 100u);
  // If the bytes of the look-ahead were counted as well, the total would come close to twice the
  // file size.
  EXPECT_LE(reader.GetBytesRead(), text.size());
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1], reports[i]);
}

// For the first pair the product is 5,000,000,000. Cut to 32 bits it would be 705,032,704 and give
// 7 percent instead of 50.
TEST_F(DxfReaderTest, ProgressPercentHoldsAboveFortyThreeMegabytes) {
  // consumed * 100 passes 32 bits at 42.9 MB.
  EXPECT_EQ(50u, CDxfReader::ProgressPercent(50'000'000, 100'000'000));
  // One byte short of the end must still be 99: the division truncates, so 100 is reported only
  // when everything is consumed.
  EXPECT_EQ(99u, CDxfReader::ProgressPercent(uint64_t{4'000'000'000} - 1, 4'000'000'000));
  EXPECT_EQ(100u, CDxfReader::ProgressPercent(64 << 20, 64 << 20));
}

// Construction does not report the failure; it surfaces as the code of ReadHeader. That is the
// same code as for a callback that stops the read, and IsFileOpen tells the two apart.
TEST_F(DxfReaderTest, AMissingFileFailsAtTheFirstRead) {
  CDxfRecordingReader reader("\\absent.dxf", 4096, 0, 0);
  EXPECT_EQ(kDxfAborted, reader.ReadHeader());
}

// The polyline states no vertex count, so its storage has to grow while the vertices arrive. As
// plain doubles, 2000 pairs would take 32,000 bytes, about twice the limit of 16,384, so the
// budget refuses before the record is complete.
TEST_F(DxfReaderTest, VertexArraysBeyondTheBudgetEndTheReadWithALogLine) {
  std::vector<std::string> lines = {"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE"};
  for (int i = 0; i < 2000; ++i) lines.insert(lines.end(), {"10", std::to_string(i), "20", "0"});
  lines.insert(lines.end(), {"0", "ENDSEC", "0", "EOF"});
  // The limit and the trace capture must be in place before Read, since the refusal and its log
  // line both happen inside that call.
  CScopedDesignMemoryLimit limit(16 * 1024);
  CTraceCapture capture;
  const SResult result = Read(Ascii(lines));
  EXPECT_EQ(kDxfOutOfMemory, result.sections);
  EXPECT_TRUE(result.lines.empty());
  EXPECT_TRUE(capture.Contains("design memory budget"));
  // Reader and record are gone once Read returns, so whatever was charged before the refusal must
  // have been given back.
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(DxfReaderTest, LineTypeDashesReportTheirLengthAndWhetherItIsPositive) {
  struct CDashReader : CDxfReader {
    using CDxfReader::CDxfReader;
    void OnLineType(const CDxf_LTYPE& r) override { m_vecNames.push_back(r.m_strName); }
    void OnLineTypeDash(const CDxf_LTYPE&, double length, bool dash) override {
      m_vecLengths.push_back(length);
      m_vecDashes.push_back(dash);
    }
    std::vector<std::string> m_vecNames;
    std::vector<double> m_vecLengths;
    std::vector<bool> m_vecDashes;
  };
  // The first code 70 belongs to the table head and the second to the DASHED entry. The three 49
  // groups come last in the entry, one for each dash.
  const std::vector<std::string> lines = {
      "0",  "SECTION", "2", "TABLES", "0",  "TABLE",  "2",  "LTYPE",   "70", "1",        "0",  "LTYPE",  "2",  "DASHED",
      "70", "0",       "3", "__ __",  "72", "65",     "73", "3",       "40", "1.75",     "49", "1.25",   "49", "-0.5",
      "49", "0",       "0", "ENDTAB", "0",  "ENDSEC", "0",  "SECTION", "2",  "ENTITIES", "0",  "ENDSEC", "0",  "EOF"};
  WriteHost("drawing.dxf", Ascii(lines));
  CDashReader reader("\\drawing.dxf", 4096, 0, 0);
  ASSERT_EQ(0u, reader.ReadHeader());
  ASSERT_EQ(0u, reader.ReadSections());
  // The entry is reported once, although its dashes lead to three further callbacks.
  EXPECT_EQ(std::vector<std::string>{"DASHED"}, reader.m_vecNames);
  EXPECT_EQ((std::vector<double>{1.25, 0.5, 0}), reader.m_vecLengths);
  EXPECT_EQ((std::vector<bool>{true, false, false}), reader.m_vecDashes);
}

// The polyline at 9, 9 comes first but does not count as a first point. The circle after it gives
// 7, 8, and its Z of 3 is returned as 0.
TEST_F(DxfReaderTest, FirstEntityPointPassesOverOtherEntitiesAndDropsZ) {
  const std::vector<std::string> lines = {"0",  "SECTION", "2",  "ENTITIES", "0",  "LWPOLYLINE", "90", "1",   "10", "9",
                                          "20", "9",       "0",  "CIRCLE",   "10", "7",          "20", "8",   "30", "3",
                                          "40", "1",       "0",  "LINE",     "8",  "L1",         "10", "1.5", "20", "2",
                                          "11", "3",       "21", "4",        "0",  "ENDSEC",     "0",  "EOF"};
  WriteHost("drawing.dxf", Ascii(lines));
  CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
  ASSERT_EQ(0u, reader.ReadHeader());
  const CDxfPoint first = reader.GetFirstEntityPoint();
  EXPECT_EQ(7, first.x);
  EXPECT_EQ(8, first.y);
  EXPECT_EQ(0, first.z);
  ASSERT_EQ(0u, reader.ReadSections());
  // LWPOLYLINE and CIRCLE with their WCS lines, then LINE: the read starts where it was.
  ASSERT_EQ(5u, reader.m_vecLines.size());
  EXPECT_EQ("LINE L1 256 1.5 2 0 3 4 0", reader.m_vecLines.back());
}

TEST_F(DxfReaderTest, TwoDimensionalModeBuildsTheFlatRecords) {
  // Records one number per callback. The values -1 and -2 mark the 3D line and face callbacks, so
  // either of them in the list means that 2D mode called the wrong one.
  struct CFlatReader : CDxfReader {
    using CDxfReader::CDxfReader;
    void OnLine2D(const CDxf2DLineEntity& r, uint32_t&) override { m_vecLines.push_back(r.m_dEnd[1]); }
    void OnLine(const CDxfLineEntity&, uint32_t&) override { m_vecLines.push_back(-1); }
    void OnArc2D(const CDxf2DArcEntity& r, uint32_t&) override { m_vecLines.push_back(r.m_dRadius); }
    void On3DFace(const CDxf3DFaceEntity&, uint32_t&) override { m_vecLines.push_back(-2); }
    std::vector<double> m_vecLines;
  };
  const std::vector<std::string> lines = {"0",  "SECTION", "2",   "ENTITIES", "0",  "LINE",   "10", "1",
                                          "20", "2",       "30",  "3",        "11", "4",      "21", "5",
                                          "31", "6",       "0",   "3DFACE",   "10", "0",      "0",  "ARC",
                                          "40", "2.5",     "100", "AcDbArc",  "0",  "ENDSEC", "0",  "EOF"};
  WriteHost("drawing.dxf", Ascii(lines));
  CFlatReader reader("\\drawing.dxf", 4096, 1, 0);
  ASSERT_EQ(0u, reader.ReadHeader());
  ASSERT_EQ(0u, reader.ReadSections());
  // The 5 is the y of the line's end, delivered through the flat record. The 3DFACE leaves no
  // entry, and 2.5 is the radius of the arc, which is read correctly in spite of the missing
  // center and the extra string group 100.
  EXPECT_EQ((std::vector<double>{5, 2.5}), reader.m_vecLines);
}

}  // namespace
}  // namespace Plimvar
