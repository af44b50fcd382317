/*
 * Checks page key names and their order, then the two storage kinds behind the openers. Flat
 * containers are built byte by byte in memory, OLE files are copied from the test data, and both
 * are written to a temporary root and opened through OpenStorageFile. The expected bytes come from
 * FixtureContent by page name and size, so the same page can be compared across both formats. A
 * trace capture has to exist before the open whose log lines it checks.
 */
#include "NavigationEngineLib/storage/StructuredStorage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/IStorage.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Fields that a kind does not use are passed as 0. The priority keeps its default; tests that need
// another one set it afterwards.
CPageKey Key(EPageKind kind, int16_t x, int16_t y, uint16_t id) {
  CPageKey key;
  key.kind = kind;
  key.x = x;
  key.y = y;
  key.id = id;
  return key;
}

// A failed read gives an empty vector, which cannot equal a non-empty expectation. Size 0 skips
// the read, as for the empty page 2X2.LWK.
std::vector<uint8_t> ReadAll(CSimpleStream& stream, size_t size) {
  std::vector<uint8_t> bytes(size);
  if (size > 0 && !stream.Read(bytes.data(), static_cast<UINT>(size))) bytes.clear();
  return bytes;
}

std::string FixturePath(const std::string& name) { return std::string(QUENRIX_TESTDATA_DIR) + "/storage/" + name; }

// A file that cannot be opened yields an empty string, so a missing fixture shows up later as a
// failed open.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pages of the OLE fixtures (testdata/storage/make-fixtures.py), in their index's order.
struct CFixturePage {
  const char* name;
  CPageKey key;
  size_t size;
};
// The sizes 4095 and 4096 lie on either side of the compound file format's 4096-byte cutoff:
// shorter streams are kept in the mini stream, the others in ordinary sectors. The sizes 1 and 0
// cover the smallest streams.
const CFixturePage kFixturePages[] = {
    {"1X2.LWK", Key(ePageLineworkTile, 1, 2, 0), 100},    {"BOUNDARY-7.LWK", Key(ePageBoundary, 0, 0, 7), 4095},
    {"-1X4.LWK", Key(ePageLineworkTile, -1, 4, 0), 4096}, {"3D-ALL.LWK", Key(ePage3DLinework, 0, 0, 0), 5000},
    {"1X2X3.ZRV", Key(ePageSurfaceTile, 1, 2, 3), 1},     {"2X2.LWK", Key(ePageLineworkTile, 2, 2, 0), 0},
};

TEST(PageKeyTest, NamesAndNearMisses) {
  struct Case {
    const char* name;
    bool parses;
    CPageKey key;
  } cases[] = {
      {"1x2x3.zrv", true, Key(ePageSurfaceTile, 1, 2, 3)},
      {"-1X4.LWK", true, Key(ePageLineworkTile, -1, 4, 0)},
      {"-32768X32767.LWK", true, Key(ePageLineworkTile, -32768, 32767, 0)},
      {"Boundary-65535.lwk", true, Key(ePageBoundary, 0, 0, 65535)},
      {"ALIGNMENT-2.LWK", true, Key(ePageAlignment, 0, 0, 2)},
      {"3d-all.lwk", true, Key(ePage3DLinework, 0, 0, 0)},
      {"AVOIDANCE.LWK", true, Key(ePageAvoidance, 0, 0, 0)},
      {"1X2.LWKX", false, {}},     // a suffix after the form
      {"70000X1.LWK", false, {}},  // beyond 16 bits
      {"32768X0.LWK", false, {}},  // one beyond the signed range
      {"1X2X-3.ZRV", false, {}},   // the surface number is unsigned
      {"BOUNDARY--1.LWK", false, {}},
      {"BOUNDARY-70000.LWK", false, {}},
      {"1X2X3.ZRV ", false, {}},
      {"X1.LWK", false, {}},
      {"1X.LWK", false, {}},
      {"1X2X3.LWK", false, {}},
      {"3D-ALL.LWK2", false, {}},
      {"VERSION", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // Starts with values that no case expects, so a field the parser leaves unset, such as x for
    // 3D-ALL.LWK, fails the comparison.
    CPageKey key = Key(ePageAlignment, 9, 9, 9);
    EXPECT_EQ(ParsePageKeyName(c.name, &key), c.parses) << c.name;
    if (c.parses) {
      EXPECT_EQ(key, c.key) << c.name;
      EXPECT_EQ(key.priority, 0) << c.name;
    }
  }
  for (const CFixturePage& page : kFixturePages) EXPECT_EQ(FormatPageKeyName(page.key), page.name);
  // 40000 is above the signed 16-bit range; formatted as signed, the id would come out as -25536.
  EXPECT_EQ(FormatPageKeyName(Key(ePageBoundary, 0, 0, 40000)), "BOUNDARY-40000.LWK");
  EXPECT_EQ(FormatPageKeyName(Key(ePageAlignment, 0, 0, 2)), "ALIGNMENT-2.LWK");
  EXPECT_EQ(FormatPageKeyName(Key(ePageAvoidance, 0, 0, 0)), "AVOIDANCE.LWK");
}

TEST(PageKeyTest, KeysOrderByKindAndIdFirstAndNegativeTilesAfterPositive) {
  // Taken as unsigned 16-bit numbers, -1 is 65535, which fits the order expected here: 5 before
  // -1.
  EXPECT_LT(Key(ePageLineworkTile, 5, 0, 0), Key(ePageLineworkTile, -1, 0, 0));
  EXPECT_LT(Key(ePageLineworkTile, -1, 0, 0), Key(ePageLineworkTile, 5, 5, 0));  // the row counts first
  EXPECT_LT(Key(ePageLineworkTile, 0, 1, 0), Key(ePageLineworkTile, 0, -1, 0));
  // The kind decides before the id, so id 9 still comes ahead of id 0.
  EXPECT_LT(Key(ePageBoundary, 0, 0, 9), Key(ePageSurfaceTile, 0, 0, 0));
  EXPECT_LT(Key(ePageSurfaceTile, 0, 0, 1), Key(ePageSurfaceTile, -5, 0, 2));
  CPageKey urgent = Key(ePageAvoidance, 0, 0, 0);
  urgent.priority = 1;
  EXPECT_LT(Key(ePage3DLinework, 0, 0, 0), urgent);
}

// Holds the helpers that the storage tests share. A test writes a file with WriteHost under a
// plain name and opens it under the same name behind a backslash.
class StructuredStorageTest : public host::testing::CTempRootTest {
 protected:
  // A flat container holding the given pages (name, bytes) in that order after the header
  // stream, with `extraEntries` appended to the index as they are.
  static CContainerBytes FlatContainer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pages,
                                       uint32_t count) {
    CContainerBytes file;
    file.U32(0);  // index offset, patched below
    // This is 4, just behind the index offset. The 12 bytes of text end at 16, where the first
    // page starts, or the index when there are no pages.
    const uint32_t headerOffset = static_cast<uint32_t>(file.Size());
    file.Text("header bytes");  // the header stream
    std::vector<uint32_t> offsets;
    for (const auto& page : pages) {
      offsets.push_back(static_cast<uint32_t>(file.Size()));
      file.Bytes(page.second);  // the page's stream
    }
    // The index comes behind the streams, so its offset is known only now.
    file.PatchU32(0, static_cast<uint32_t>(file.Size()));
    file.Text("VKQINDEX");                          // index tag
    file.U32(count);                                // entry count (a hint)
    file.Name("header").U32(headerOffset).U32(12);  // first entry: the header stream
    for (size_t i = 0; i < pages.size(); ++i)
      file.Name(pages[i].first).U32(offsets[i]).U32(static_cast<uint32_t>(pages[i].second.size()));  // a page
    // The index is the last part of the file, so a caller can append further entries to the
    // returned bytes.
    return file;
  }

  // Logging is on, so a successful open writes a line too; tests that expect an empty trace clear
  // it or start their capture after such an open.
  CStoragePtr Open(const std::string& name, int* code) { return CStoragePtr(OpenStorageFile("\\" + name, code, true)); }

  // The file fails to open (code 3) with log lines holding each text.
  void ExpectRefused(const std::string& name, const std::string& bytes, const std::vector<std::string>& lines) {
    WriteHost(name, bytes);
    CTraceCapture trace;
    // Starts at -1, which is no result code, so a code left unset is noticed.
    int code = -1;
    EXPECT_FALSE(Open(name, &code)) << name;
    EXPECT_EQ(code, eStorageFailed) << name;
    for (const std::string& line : lines) EXPECT_TRUE(trace.Contains(line)) << name << ": " << line;
  }

  std::vector<CPageKey> Enumerate(CSimpleStorage& storage) {
    // Listing runs from BeginIndex through NextIndexEntry to EndIndex. The list is capped at 100
    // keys, so an index that never ends fails the caller's comparison instead of hanging the test.
    std::vector<CPageKey> keys;
    EXPECT_TRUE(storage.BeginIndex());
    CPageKey key;
    while (storage.NextIndexEntry(&key) && keys.size() < 100) keys.push_back(key);
    storage.EndIndex();
    return keys;
  }

  // The result code is checked here because the bytes alone cannot tell an empty page from a
  // missing one: both come back as an empty vector.
  std::vector<uint8_t> PageBytes(CSimpleStorage& storage, const CPageKey& key, size_t size) {
    int code = -1;
    std::unique_ptr<CSimpleStream> stream(OpenStorageStream(key, &storage, &code));
    EXPECT_EQ(code, eStorageOpened) << FormatPageKeyName(key);
    return stream ? ReadAll(*stream, size) : std::vector<uint8_t>();
  }

  // Every page of the fixtures, with their contents, in a flat container.
  static CContainerBytes FlatFixture() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pages;
    // The six pages and the header entry make the 7 entries given as the count below.
    for (const CFixturePage& page : kFixturePages) pages.emplace_back(page.name, FixtureContent(page.name, page.size));
    return FlatContainer(pages, 7);
  }
};

TEST_F(StructuredStorageTest, FlatContainerOutOfOrderVersionAndNearMissesReadAsInOrder) {
  const std::vector<uint8_t> a = FixtureContent("a", 30), b = FixtureContent("b", 2000), c = FixtureContent("c", 5);
  // Pages listed out of key order, among VERSION entries and names of no page form.
  WriteHost("unordered.lwk", FlatContainer({{"5X5.LWK", a},
                                            {"Version", {1, 2}},
                                            {"-1X0.LWK", b},
                                            {"1X2.LWKX", {9}},
                                            {"70000X1.LWK", {9}},
                                            {"VERSION", {3}},
                                            {"BOUNDARY-3.LWK", c}},
                                           7)
                                 .AsString());
  // The same three pages already in key order, without the other names; both files must give the
  // same results in the loop.
  WriteHost("ordered.lwk", FlatContainer({{"BOUNDARY-3.LWK", c}, {"-1X0.LWK", b}, {"5X5.LWK", a}}, 3).AsString());
  for (const char* name : {"unordered.lwk", "ordered.lwk"}) {
    int code = -1;
    CStoragePtr storage = Open(name, &code);
    ASSERT_TRUE(storage) << name;
    EXPECT_EQ(code, eStorageOpened);
    EXPECT_TRUE(storage->KeepsOpen());
    const std::vector<CPageKey> keys = Enumerate(*storage);
    // The boundary page comes before the linework tiles, and of the tiles row 0 comes before row 5
    // although its column is negative. The version entries and the malformed names are not listed.
    EXPECT_EQ(keys, (std::vector<CPageKey>{Key(ePageBoundary, 0, 0, 3), Key(ePageLineworkTile, -1, 0, 0),
                                           Key(ePageLineworkTile, 5, 5, 0)}))
        << name;
    EXPECT_EQ(PageBytes(*storage, Key(ePageLineworkTile, 5, 5, 0), 30), a) << name;
    EXPECT_EQ(PageBytes(*storage, Key(ePageLineworkTile, -1, 0, 0), 2000), b) << name;
    EXPECT_EQ(PageBytes(*storage, Key(ePageBoundary, 0, 0, 3), 5), c) << name;
    // The header stream has no page key and does not appear in the listing, so it is opened
    // through its own call.
    HRESULT hr;
    std::unique_ptr<CSimpleStream> header(storage->OpenHeaderStream(&hr));
    ASSERT_TRUE(header);
    const std::string text = "header bytes";
    EXPECT_EQ(ReadAll(*header, 12), std::vector<uint8_t>(text.begin(), text.end()));
  }
}

TEST_F(StructuredStorageTest, FlatStreamsEndAtTheirEntryAndLookupsIgnoreThePriority) {
  WriteHost("pages.lwk", FlatFixture().AsString());
  CTraceCapture trace;
  CDrivenTickClock clock;  // the open's time is measured on the program tick, which stands still
  int code = -1;
  CStoragePtr storage = Open("pages.lwk", &code);
  ASSERT_TRUE(storage);
  EXPECT_TRUE(trace.Contains("IStorage: Storage object \"\\pages.lwk\" opened in 0ms"));

  CPageKey urgent = Key(ePageLineworkTile, 1, 2, 0);
  // The index entry was stored without this priority, yet the lookup still has to find the page.
  urgent.priority = 200;
  EXPECT_EQ(PageBytes(*storage, urgent, 100), FixtureContent("1X2.LWK", 100));

  // A stream stops at its entry's end: the bytes behind it belong to the next page.
  std::unique_ptr<CSimpleStream> stream(OpenStorageStream(urgent, storage.get(), &code));
  ASSERT_TRUE(stream);
  // One byte more than the page holds: the read reports failure but still delivers the 100 bytes
  // that exist, and GetBytesRead tells how many those are.
  std::vector<uint8_t> bytes(101);
  EXPECT_FALSE(stream->Read(bytes.data(), 101));
  EXPECT_EQ(stream->GetBytesRead(), 100u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), FixtureContent("1X2.LWK", 100));

  // A missing page: not found, and no log line.
  trace.Clear();
  EXPECT_EQ(OpenStorageStream(Key(ePageLineworkTile, 9, 9, 0), storage.get(), &code), nullptr);
  EXPECT_EQ(code, eStorageNotFound);
  // Preset to success, so the expected result can only come from the call.
  HRESULT hr = S_OK;
  EXPECT_EQ(storage->OpenStream(Key(ePageAlignment, 0, 0, 1), &hr), nullptr);
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  // A null storage is turned away before any lookup and also leaves no log line, which the empty
  // trace below confirms.
  EXPECT_EQ(OpenStorageStream(urgent, nullptr, &code), nullptr);
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(StructuredStorageTest, AStorageReleasedWhileItsStreamsReadOn) {
  WriteHost("pages.lwk", FlatFixture().AsString());
  WriteHost("pages.ole", ReadHostFile(FixturePath("pages.ole")));
  for (const char* name : {"pages.lwk", "pages.ole"}) {
    int code = -1;
    // Kept as a raw pointer because the test itself chooses the moment of release; the pointer
    // must not be used after that.
    CSimpleStorage* storage = OpenStorageFile(std::string("\\") + name, &code, false);
    ASSERT_TRUE(storage) << name;
    HRESULT hr;
    std::unique_ptr<CSimpleStream> stream(storage->OpenStream(Key(ePage3DLinework, 0, 0, 0), &hr));
    ASSERT_TRUE(stream) << name;
    std::vector<uint8_t> first(10);
    ASSERT_TRUE(stream->Read(first.data(), 10));
    storage->Release();  // the opener lets go; the stream reads on
    // 10 bytes before the release and 4990 after it make up the whole page of 5000. In the OLE
    // file the page is above the 4096-byte cutoff, so the second read has to go on through its
    // sectors after the opener has let go.
    std::vector<uint8_t> rest(4990);
    ASSERT_TRUE(stream->Read(rest.data(), 4990)) << name;
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, FixtureContent("3D-ALL.LWK", 5000)) << name;
  }
}

TEST_F(StructuredStorageTest, HostileIndexCountsAndOutlyingEntries) {
  // Far less than a table for 0xFFFFFFFF entries would need, so the open succeeds only if memory
  // is not charged by the stated count.
  CScopedDesignMemoryLimit limit(64 * 1024);
  // The index really has 3 entries, the header and two pages. The counts are too low twice and
  // then the largest 32-bit value, and both pages must be listed each time.
  for (uint32_t count : {0u, 1u, 0xFFFFFFFFu}) {
    WriteHost("counted.lwk", FlatContainer({{"1X1.LWK", {1, 2, 3}}, {"2X1.LWK", {4}}}, count).AsString());
    int code = -1;
    CStoragePtr storage = Open("counted.lwk", &code);
    ASSERT_TRUE(storage) << count;
    EXPECT_EQ(Enumerate(*storage).size(), 2u) << count;
    EXPECT_EQ(PageBytes(*storage, Key(ePageLineworkTile, 2, 1, 0), 1), std::vector<uint8_t>{4}) << count;
  }
  EXPECT_EQ(CDesignMemoryBudget::GetUsed(), 0u);  // every charge given back with its storage

  // An entry whose stream reaches outside the file is skipped, with a log line.
  CContainerBytes outlying = FlatContainer({{"1X1.LWK", {1, 2, 3}}}, 2);
  // The offset itself lies inside the file; it is offset plus length, 1000004, that reaches past
  // the end.
  outlying.Name("2X2.LWK").U32(4).U32(1000000);  // stream offset 4, length beyond the file
  WriteHost("outlying.lwk", outlying.AsString());
  CTraceCapture trace;
  int code = -1;
  CStoragePtr storage = Open("outlying.lwk", &code);
  ASSERT_TRUE(storage);
  EXPECT_EQ(Enumerate(*storage), std::vector<CPageKey>{Key(ePageLineworkTile, 1, 1, 0)});
  EXPECT_TRUE(trace.Contains("stream 2X2.LWK lies outside the file"));
}

TEST_F(StructuredStorageTest, IndexLimitsOfTheFlatContainer) {
  // The header entry's name in capitals still makes a flat container.
  CContainerBytes capitals;
  // Layout: the index offset in bytes 0 to 3, "head" at 4, the two page bytes at 8, and the index
  // from 10 on.
  capitals.U32(0);
  capitals.Text("head");
  capitals.Bytes({7, 8});
  capitals.PatchU32(0, static_cast<uint32_t>(capitals.Size()));
  capitals.Text("VKQINDEX").U32(3);
  capitals.Name("HEADER").U32(4).U32(4);
  capitals.Name("1X1.LWK").U32(8).U32(2);
  // A name of 256 characters ends the index: the page behind it is not listed.
  capitals.Name(std::string(256, 'A')).U32(8).U32(2);
  // Offset and length are those of 1X1.LWK, which is listed, so they cannot be the reason why this
  // page is missing.
  capitals.Name("2X2.LWK").U32(8).U32(2);
  WriteHost("capitals.lwk", capitals.AsString());
  int code = -1;
  CStoragePtr storage = Open("capitals.lwk", &code);
  ASSERT_TRUE(storage);
  EXPECT_EQ(Enumerate(*storage), std::vector<CPageKey>{Key(ePageLineworkTile, 1, 1, 0)});
  HRESULT hr = S_OK;
  std::unique_ptr<CSimpleStream> header(storage->OpenHeaderStream(&hr));
  ASSERT_TRUE(header);
  std::vector<uint8_t> bytes(4);
  EXPECT_TRUE(header->Read(bytes.data(), 4));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "head");

  // An index offset at the very end of the file is not below its length.
  CContainerBytes atEnd = FlatContainer({}, 1);
  // The tag and the header entry stay intact, so the offset alone decides the refusal.
  atEnd.PatchU32(0, static_cast<uint32_t>(atEnd.Size()));
  ExpectRefused("atend.lwk", atEnd.AsString(), {"IStorage: Attempt to open \"\\atend.lwk\" failed"});
}

TEST_F(StructuredStorageTest, FilesThatAreNoFlatContainerAreOpenedAsOleAndFailThere) {
  // The index offset is right here: 4 bytes for the offset and 4 for "abcd" put the tag at 8. What
  // disqualifies the file is the name of its first entry.
  CContainerBytes noHeader;
  noHeader.U32(8);                         // index offset
  noHeader.Text("abcd");                   // a stream
  noHeader.Text("VKQINDEX");               // index tag
  noHeader.U32(1);                         // entry count
  noHeader.Name("1X1.LWK").U32(4).U32(4);  // first entry: not the header
  CContainerBytes badTag = FlatContainer({}, 1);
  // Without pages the index starts at 16, so the low byte is 16 and the next one 0.
  const size_t indexOffset = badTag.Get()[0] | badTag.Get()[1] << 8;  // (a small file: two bytes hold it)
  // The low byte is written first: 4B 51 58 58.
  badTag.PatchU32(indexOffset, 0x5858514B);                           // "KQXX" in place of "VKQI"
  CContainerBytes farIndex = FlatContainer({}, 1);
  farIndex.PatchU32(0, 5000);  // index offset beyond the file
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"noheader.lwk", noHeader.AsString()},
               {"badtag.lwk", badTag.AsString()},
               {"farindex.lwk", farIndex.AsString()},
               {"empty.lwk", ""},
               {"short.lwk", "ab"}};
  // The empty file and the one of two bytes cannot even hold the 4-byte index offset. In all five
  // cases the logged result is the one the OLE reader gave, since a failed probe reports no error
  // of its own.
  for (const Case& c : cases)
    ExpectRefused(c.name, c.bytes,
                  {"IStorage: Attempt to open \"\\" + std::string(c.name) + "\" failed with error code 0x800300FB"});
  // A fresh capture, so that the lines of the refused files above do not count against the missing
  // one.
  CTraceCapture trace;
  int code = -1;
  EXPECT_FALSE(Open("missing.lwk", &code));
  EXPECT_EQ(code, eStorageNotFound);
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(StructuredStorageTest, OleFixturesOfBothSectorSizesReadAsTheFlatContainerOfTheSamePages) {
  WriteHost("pages.lwk", FlatFixture().AsString());
  int code = -1;
  CStoragePtr flat = Open("pages.lwk", &code);
  ASSERT_TRUE(flat);
  // Each fixture is compared page by page with the expected content and with the flat container
  // opened above, which stays open for both rounds.
  for (const char* fixture : {"pages.ole", "pages4096.ole"}) {
    WriteHost(fixture, ReadHostFile(FixturePath(fixture)));
    CTraceCapture trace;
    CStoragePtr ole = Open(fixture, &code);
    ASSERT_TRUE(ole) << fixture;
    // The two kinds differ here: the flat container answers true.
    EXPECT_FALSE(ole->KeepsOpen());
    // The stored order, with the name of no page form skipped instead of ending the list.
    std::vector<CPageKey> stored;
    for (const CFixturePage& page : kFixturePages) stored.push_back(page.key);
    // An OLE storage lists its pages as stored, while the flat container sorts them by key, so the
    // table is compared without sorting.
    EXPECT_EQ(Enumerate(*ole), stored) << fixture;
    for (const CFixturePage& page : kFixturePages) {
      const std::vector<uint8_t> bytes = PageBytes(*ole, page.key, page.size);
      EXPECT_EQ(bytes, FixtureContent(page.name, page.size)) << fixture << " " << page.name;
      EXPECT_EQ(bytes, PageBytes(*flat, page.key, page.size)) << fixture << " " << page.name;
    }
    HRESULT hr;
    std::unique_ptr<CSimpleStream> header(ole->OpenHeaderStream(&hr));
    ASSERT_TRUE(header);
    std::unique_ptr<CSimpleStream> flatHeader(flat->OpenHeaderStream(&hr));
    EXPECT_EQ(ReadAll(*header, 12), ReadAll(*flatHeader, 12));
    // hr only serves as room for one byte; its value is not used afterwards.
    EXPECT_FALSE(header->Read(&hr, 1));  // the header stream ends there

    // The sub-storage, opened through the child call; it holds its parent.
    CStoragePtr sub(OpenChildStorage("SUB", ole.get(), &code));
    ASSERT_TRUE(sub) << fixture;
    EXPECT_EQ(code, eStorageOpened);
    // Drops the test's own hold on the parent before the page is read, so the read works only if
    // the sub-storage keeps what it needs alive.
    ole.reset();
    EXPECT_EQ(PageBytes(*sub, Key(ePageAvoidance, 0, 0, 0), 300), FixtureContent("AVOIDANCE.LWK", 300)) << fixture;
    EXPECT_FALSE(OpenChildStorage("none", sub.get(), &code));
    EXPECT_EQ(code, eStorageNotFound);
    // Neither the missing child nor the successful opens may have written a failure line.
    EXPECT_FALSE(trace.Contains("Attempt"));
  }
}

// The fixtures read through Debian's olefile, an independent reader: every stream's bytes.
TEST_F(StructuredStorageTest, OleFixturesMatchAnIndependentReader) {
  // Prints one line per stream: the path with its parts joined by slashes, a space, then the
  // content in hex. An empty stream leaves nothing behind the space.
  const char* script =
      "import sys, olefile\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "for p in o.listdir():\n"
      "    print('/'.join(p) + ' ' + o.openstream(p).read().hex())\n";
  std::string python;
  // The fixed path is tried first, then whatever python3 the search path finds; a candidate counts
  // only if it can import olefile.
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (std::system((std::string(candidate) + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "python3-olefile is not installed: no independent reader to compare with";
  WriteHost("script.py", script);
  for (const char* fixture : {"pages.ole", "pages4096.ole"}) {
    WriteHost(fixture, ReadHostFile(FixturePath(fixture)));
    // The script reads the fixture in the test data directly, while Open below reads the copy in
    // the temporary root.
    FILE* pipe = popen((python + " " + Host("script.py") + " " + FixturePath(fixture)).c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // A script that stopped with an error fails here, before its partial output is compared.
    ASSERT_EQ(pclose(pipe), 0);

    int code = -1;
    CStoragePtr root = Open(fixture, &code);
    ASSERT_TRUE(root);
    size_t streams = 0, start = 0;
    // Relies on every line ending in a newline, which print writes. The path ends at the first
    // space, so stream names must not contain one.
    while (start < output.size()) {
      const size_t end = output.find('\n', start);
      const std::string line = output.substr(start, end - start);
      start = end + 1;
      const std::string path = line.substr(0, line.find(' ')), hex = line.substr(line.find(' ') + 1);
      CStoragePtr holder;
      // The cast is valid because an OLE file fails the flat probe and is opened as CIStorage.
      // That type is needed for OpenNamedStream, which also reaches streams whose names are no
      // page keys.
      CIStorage* storage = static_cast<CIStorage*>(root.get());
      std::string name = path;
      if (path.find('/') != std::string::npos) {
        HRESULT hr;
        // Splits at the first slash, which covers one level of sub-storage. The holder keeps the
        // child open until the stream has been compared.
        holder.reset(root->OpenSubStorage(path.substr(0, path.find('/')), &hr));
        ASSERT_TRUE(holder) << path;
        storage = static_cast<CIStorage*>(holder.get());
        name = path.substr(path.find('/') + 1);
      }
      HRESULT hr;
      std::unique_ptr<CSimpleStream> stream(storage->OpenNamedStream(name, &hr));
      ASSERT_TRUE(stream) << fixture << " " << path;
      // Two hex digits stand for one byte.
      std::vector<uint8_t> bytes = ReadAll(*stream, hex.size() / 2);
      std::string ours;
      for (uint8_t b : bytes) {
        // Two digits and the terminating zero.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        ours += two;
      }
      EXPECT_EQ(ours, hex) << fixture << " " << path;
      uint8_t more;
      // The comparison covers only as many bytes as the other reader found; this shows that the
      // stream does not go on behind them.
      EXPECT_FALSE(stream->Read(&more, 1)) << fixture << " " << path;
      ++streams;
    }
    // Six pages, the header stream, one name of no page form and the page in SUB. The count also
    // catches empty output, with which the loop would compare nothing.
    EXPECT_EQ(streams, 9u) << fixture;
  }
}

// Each damaged file is the good fixture with one field overwritten or its end cut off, so the log
// line can be tied to one cause. The offsets are those of the compound file format with 512-byte
// sectors.
TEST_F(StructuredStorageTest, DamagedOleFilesAreRefusedWithALogLine) {
  const std::string good = ReadHostFile(FixturePath("pages.ole"));
  // Reads a little-endian value. The casts to uint8_t matter because a plain char of 0x80 or more
  // may be negative and would spread its sign into the higher bytes.
  auto u32 = [](const std::string& bytes, size_t offset) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[offset + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 3])) << 24);
  };
  auto put = [](std::string* bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
  };
  const uint32_t firstDirectory = u32(good, 0x30);
  // The file header takes the first 512 bytes, so sector n starts at (n + 1) * 512 and sector 0 at
  // 512.
  const size_t fat = (size_t{u32(good, 0x4C)} + 1) * 512;  // the first allocation-table sector
  const size_t directory = (size_t{firstDirectory} + 1) * 512;
  std::string loopingChain = good;
  // The allocation table has 4 bytes per sector, holding the number of the next sector in the
  // chain.
  put(&loopingChain, fat + 4 * firstDirectory, firstDirectory);  // the directory's chain points at itself
  std::string outlyingChain = good;
  // Sector 16777215 would start at 8 GiB.
  put(&outlyingChain, fat + 4 * firstDirectory, 0x00FFFFFF);  // ... at a sector far beyond the file
  std::string loopingTree = good;
  const uint32_t child = u32(good, directory + 0x4C);        // the root's child
  // Directory entries are 128 bytes long, four to a sector. A child index of 4 or more is
  // therefore found this way only if the directory's sectors follow one another in the file.
  put(&loopingTree, directory + 128 * child + 0x44, child);  // its left sibling is itself
  std::string manyFatSectors = good;
  put(&manyFatSectors, 0x2C, 0x7FFFFFFF);  // a table count the file cannot hold
  // Leaves the file header and the first three sectors.
  std::string truncated = good.substr(0, 2048);
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"loopingchain.ole", loopingChain, "a sector chain that loops"},
      {"outlyingchain.ole", outlyingChain, "a sector chain that leaves the file"},
      {"loopingtree.ole", loopingTree, "a directory tree that loops"},
      {"manyfat.ole", manyFatSectors, "table sizes beyond the file"},
      {"truncated.ole", truncated, "refused"},
  };
  // Two lines are expected per file: the reason, and the failed open with its result, which CodeOf
  // maps to eStorageFailed.
  for (const Case& c : cases) ExpectRefused(c.name, c.bytes, {c.line, "failed with error code 0x80030109"});

  // A budget too small for the tables: out of memory, and nothing kept charged.
  WriteHost("pages.ole", good);
  {
    // Less than a single 512-byte sector of the allocation table.
    CScopedDesignMemoryLimit limit(256);
    int code = -1;
    EXPECT_FALSE(Open("pages.ole", &code));
    EXPECT_EQ(code, eStorageOutOfMemory);
  }
  // Checked outside the block, after the failed open has cleaned up and the limit has ended.
  EXPECT_EQ(CDesignMemoryBudget::GetUsed(), 0u);
}

}  // namespace
