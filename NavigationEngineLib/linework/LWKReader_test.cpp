/*
 * Checks the reading of linework against byte streams built in memory. The reader tests go through
 * Read, which gives a fresh store and reader the bytes, then inspect the status and the entities
 * left in the store. The header tests call the free functions directly and take the header and
 * then the name list from one stream, so the first call must stop exactly where the second begins.
 * Expected values are tied to the stored layout: byte offsets, flag bits and the scale of 10000
 * integer units to a metre.
 */
#include "NavigationEngineLib/linework/LWKReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"

namespace {

using lwk::CVertex;

// The reader is built on a reference to the store, so the store is declared first and destroyed
// last. Both live on the heap: when a CRead is moved, the store keeps its address and the reader's
// reference stays good.
struct CRead {
  std::unique_ptr<CGraphicalEntityStore> m_pStore = std::make_unique<CGraphicalEntityStore>(6, true);
  std::unique_ptr<CLWKReader> m_pReader = std::make_unique<CLWKReader>(*m_pStore);
  int m_nStatus = -1;
  std::vector<CGraphicalEntity*> Entities() {
    std::vector<CGraphicalEntity*> all;
    // The half-size is the largest 32-bit integer, so the query covers the whole integer space
    // around the origin. The tests index the result by record number and so rely on entities
    // coming back in the order they were read.
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
        m_pStore->Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
    CGraphicalEntity* e = nullptr;
    while (it->Next(e)) all.push_back(e);
    return all;
  }
};

CRead Read(const std::vector<uint8_t>& bytes, const EntityAbortCallback& abort = {}) {
  CRead read;
  CByteStream stream(bytes);
  read.m_nStatus = read.m_pReader->ReadLinework(stream, abort);
  // ReadLinework must return the same status that the reader keeps for later calls of GetStatus.
  EXPECT_EQ(read.m_nStatus, read.m_pReader->GetStatus());
  return read;
}

// The elevation is the stored integer, 10000 to the metre: 2000 comes back from an entity as 0.2.
// The station is a double and is not scaled.
CVertex V(int32_t x, int32_t y, int32_t elevation = 0, double station = 0) {
  CVertex v;
  v.m_point = {x, y};
  v.m_nElevation = elevation;
  v.m_dStation = station;
  return v;
}

}  // namespace

TEST(LWKReaderTest, EveryRecordTypeReadsIntoTheStoreWithItsLayersAndOrigin) {
  // Versions 4 and 5 hold the same records but pack type and flags differently, so one list of
  // expectations serves both.
  for (uint8_t version : {4, 5}) {
    SCOPED_TRACE(int(version));
    lwk::CStream s(version, 600, -700);  // origin (600 m, -700 m)
    s.Line(V(0, 0, 1000), V(100, 0, 2000), lwk::kElevations);
    // Stations without elevations: the flags decide what is stored, so this entity must have no
    // elevation list, although its vertices carry a zero elevation.
    s.Polyline({V(0, 0, 0, 1.5), V(50, 50, 0, 2.5), V(90, 0, 0, 3.5)}, lwk::kStations | lwk::kIdentifier, 77);
    s.Polygon({V(0, 0), V(100, 0), V(100, 100), V(0, 0)});
    s.Text("A1", {10, 20});
    s.Circle({500, 500}, 0.25f);  // 2500 integer units
    s.Arc(V(0, 1000), V(1000, 0), {0, 0}, lwk::kElevations | lwk::kStations, 5.0, 6.5);
    s.Point({42, 43}, lwk::kElevations | lwk::kIdentifier);  // its flags ask for nothing but the identifier
    // Version 4 has three flag bits, for elevations, stations and the identifier, and so cannot
    // ask for cross slopes. They are requested from version 5 on, and the check of
    // GetCrossSlopeList below follows the same split.
    s.Smoothed({V(0, 0, 10), V(500, 100, 20), V(900, 0, 30)},
               version >= 5 ? lwk::kElevations | lwk::kCrossSlopes : lwk::kElevations);
    s.End();
    CRead r = Read(s.Get());
    ASSERT_EQ(r.m_nStatus, LWKReadError::eNoError);
    EXPECT_EQ(r.m_pReader->GetIntegerSpace().GetOriginX(), 600);
    EXPECT_EQ(r.m_pReader->GetIntegerSpace().GetOriginY(), -700);
    // One entity without the layer is enough to make these false: the line has no stations and the
    // polyline has no elevations.
    EXPECT_FALSE(r.m_pReader->AllHaveStations());
    EXPECT_FALSE(r.m_pReader->AllHaveElevations());
    ASSERT_EQ(r.m_pStore->GetCount(), 8u);
    std::vector<int> types;
    for (CGraphicalEntity* e : r.Entities()) types.push_back(e->GetType());
    EXPECT_EQ(types, (std::vector<int>{CGraphicalEntity::eLine, CGraphicalEntity::ePolyline, CGraphicalEntity::ePolygon,
                                       CGraphicalEntity::eText, CGraphicalEntity::eCircle, CGraphicalEntity::eArc,
                                       CGraphicalEntity::ePoint, CGraphicalEntity::eSmoothedPolyline}));
    // Index 5 is the sixth record written above. A record added or moved there shifts these
    // indexes.
    CGraphicalEntity* arc = r.Entities()[5];
    EXPECT_DOUBLE_EQ(arc->GetElevation(0), 0.0);
    EXPECT_DOUBLE_EQ(arc->GetStation(1), 6.5);
    CGraphicalEntity* point = r.Entities()[6];
    EXPECT_EQ(point->GetPoints()[0], (CIntegerPoint{42, 43}));
    EXPECT_FALSE(point->IsConnectable());
    CGraphicalEntity* smoothed = r.Entities()[7];
    // The third vertex stores 30, which is 30 / 10000 = 0.003.
    EXPECT_DOUBLE_EQ(smoothed->GetElevation(2), 0.003);
    EXPECT_EQ(smoothed->GetCrossSlopeList() != nullptr, version >= 5);
    CGraphicalEntity* line = r.Entities()[0];
    EXPECT_DOUBLE_EQ(line->GetElevation(1), 0.2);
    EXPECT_EQ(line->GetStationing(), nullptr);
    CGraphicalEntity* polyline = r.Entities()[1];
    EXPECT_EQ(polyline->GetID(), 77);
    EXPECT_DOUBLE_EQ(polyline->GetStation(2), 3.5);
    EXPECT_EQ(polyline->GetElevations(), nullptr);
  }
}

TEST(LWKReaderTest, VersionFourPacksTypeAndThreeFlagsInOneByte) {
  // The low five bits hold the type and the top three the flags: 0x21 is 0x20 (elevations) plus
  // type 1, the polyline. Each case sets a single flag, so a mix-up of two bits shows.
  struct {
    uint8_t header;
    bool elevations, stations, identifier;
  } const cases[] = {
      {0x21, true, false, false},  // polyline, bit 5: elevations
      {0x41, false, true, false},  // polyline, bit 6: stations
      {0x81, false, false, true},  // polyline, bit 7: a 16-bit identifier follows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.header));
    // The record is spelled out byte by byte instead of through lwk::CStream, so the layout
    // checked here does not depend on that writer.
    CContainerBytes b;
    b.Text("VKQLINES").Byte(0).Byte(4).I32(0).I32(0);  // header, version 4
    b.Byte(c.header);                                  // record header
    if (c.identifier) b.U16(4242);                     // identifier
    b.Byte(1).Byte(3);                                 // width, colour
    for (int i = 0; i < 17; ++i) b.Byte(0);            // not interpreted
    b.U16(2);                                          // two vertices
    // Optional values sit inside each vertex, after its point. A vertex takes 8 bytes here, 12
    // with an elevation and 16 with a station, so a misread flag would put the second vertex and
    // the end record at the wrong offset.
    for (int i = 0; i < 2; ++i) {
      b.I32(i * 100).I32(0);            // point
      if (c.elevations) b.I32(12345);   // elevation x 10000
      if (c.stations) b.F64(10.0 * i);  // station
    }
    b.Byte(lwk::kEnd);
    CRead r = Read(b.Get());
    ASSERT_EQ(r.m_nStatus, LWKReadError::eNoError);
    ASSERT_EQ(r.m_pStore->GetCount(), 1u);
    CGraphicalEntity* e = r.Entities()[0];
    EXPECT_EQ(e->GetType(), CGraphicalEntity::ePolyline);
    EXPECT_EQ(e->GetElevations() != nullptr, c.elevations);
    EXPECT_EQ(e->GetStationing() != nullptr, c.stations);
    EXPECT_EQ(e->GetCrossSlopeList(), nullptr);
    // Compares two truth values: the id must be 4242 when the flag is set and must be something
    // else when it is not.
    EXPECT_EQ(e->GetID() == 4242, c.identifier);
  }
}

TEST(LWKReaderTest, StatusesOfWholeCutAndBadStreams) {
  const std::vector<uint8_t> line = lwk::CStream(5).Line(V(0, 0), V(10, 0)).Get();
  // Dropping the 18 bytes of the stream header leaves a bare version 5 record, which the cases
  // below place after other records.
  const std::vector<uint8_t> lineRecord(line.begin() + 18, line.end());
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
    // Entities read before a failure stay in the store: a good line followed by type 9 gives
    // eFileInvalid and a count of 1. The count alone therefore does not tell whether a read
    // succeeded.
    size_t entities;
  } const cases[] = {
      {"header and end record", lwk::CStream(5).End().Get(), LWKReadError::eFileEmpty, 0},
      // A stream cut off before its end record is not a whole design: it fails.
      {"header only", lwk::CStream(5).Get(), LWKReadError::eFileInvalid, 0},
      {"records without end", line, LWKReadError::eFileInvalid, 1},
      {"short header", std::vector<uint8_t>(line.begin(), line.begin() + 17), LWKReadError::eFileInvalid, 0},
      {"bad tag", lwk::CStream(5).End().Get(), LWKReadError::eFileInvalid, 0},
      {"type 9", lwk::CStream(5).Raw(lineRecord).Raw({9, 0}).End().Get(), LWKReadError::eFileInvalid, 1},
      {"type 31 in version 4", lwk::CStream(4).Raw({31}).End().Get(), LWKReadError::eFileInvalid, 0},
      {"short body", lwk::CStream(5).Raw({0, 0, 1, 2}).Get(), LWKReadError::eFileInvalid, 0},
      {"short identifier", lwk::CStream(5).Raw({1, lwk::kIdentifier, 7}).Get(), LWKReadError::eFileInvalid, 0},
      // An empty text is ignored and the read goes on; all ignored is "File empty".
      {"empty text only", lwk::CStream(5).Text("", {0, 0}).End().Get(), LWKReadError::eFileEmpty, 0},
      {"empty text, then a line", lwk::CStream(5).Text("", {0, 0}).Raw(lineRecord).End().Get(), LWKReadError::eNoError,
       1},
      {"font 5", lwk::CStream(5).Text("x", {0, 0}, 5).End().Get(), LWKReadError::eFileInvalid, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.bytes;
    // This case starts from the same bytes as "header and end record". Changing the fourth
    // character of the tag, the L of VKQLINES, must be enough to turn eFileEmpty into
    // eFileInvalid.
    if (std::string(c.what) == "bad tag") bytes[3] = 'X';
    CRead r = Read(bytes);
    EXPECT_EQ(r.m_nStatus, c.status);
    EXPECT_EQ(r.m_pStore->GetCount(), c.entities);
  }
}

TEST(LWKReaderTest, AbortCheckRunsBeforeTheFirstRecordAndEveryEleventhAndStopsWithItsStatus) {
  lwk::CStream s(5);
  for (int i = 0; i < 25; ++i) s.Circle({i * 100, 0}, 1.0f);  // circles read no vertex block
  s.End();
  int calls = 0;
  // A result of 0 lets the read go on, so this first pass just counts the calls. After record 23
  // the next check would fall on record 34, past the end of this stream.
  CRead counted = Read(s.Get(), [&] {
    ++calls;
    return 0;
  });
  EXPECT_EQ(counted.m_nStatus, LWKReadError::eNoError);
  EXPECT_EQ(calls, 3);  // records 1, 12 and 23

  calls = 0;
  // The second call comes before record 12, so the 11 circles already read remain in the store,
  // and the callback's own value becomes the status.
  CRead aborted = Read(s.Get(), [&] { return ++calls == 2 ? LWKReadError::eReadAborted : 0; });
  EXPECT_EQ(aborted.m_nStatus, LWKReadError::eReadAborted);
  EXPECT_EQ(aborted.m_pStore->GetCount(), 11u);
}

TEST(LWKReaderTest, LowFreeBudgetEndsTheReadAsOutOfMemory) {
  lwk::CStream s(5);
  s.Circle({0, 0}, 1.0f).End();
  {
    // Leaves one byte less than the minimum free. The inner block restores the limit before the
    // second one is set.
    CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + CLWKReaderBase::kMinimumFreeMemory - 1);
    EXPECT_EQ(Read(s.Get()).m_nStatus, LWKReadError::eOutOfMemory);
  }
  // The used amount is measured again, before Read creates its store. Free memory now starts 4096
  // above the minimum.
  CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + CLWKReaderBase::kMinimumFreeMemory + 4096);
  EXPECT_EQ(Read(s.Get()).m_nStatus, LWKReadError::eNoError);
}

TEST(LineworkHeaderTest, VersionsOneZeroToOneSixWithTheirFieldsAndNameLists) {
  // The flags byte decides what is stored: 0x01 has no range, so the reader must leave 1e308 in
  // both doubles of the first entry, while bit 1 in 0x03 announces the 12.5 and 99.0 of the
  // second.
  const std::vector<lwk::CAlignmentName> names = {
      {5, 0x01, "North", 0xFFFF, 0, 0},
      {9, 0x03, "Ramp", 0xFFFF, 12.5, 99.0},
  };
  // Minor 7 is one past the highest version accepted and must be refused.
  for (uint8_t minor = 0; minor <= 7; ++minor) {
    SCOPED_TRACE(int(minor));
    const std::vector<uint8_t> bytes = lwk::ContainerHeader(minor, -30, 40, 25, 0x03, names, 0.75);
    CByteStream stream(bytes);
    CLineworkContainerHeader header;
    const bool ok = ReadLineworkHeader(stream, &header);
    if (minor == 7) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.m_nGridOriginX, -30);
    EXPECT_EQ(header.m_nGridOriginY, 40);
    EXPECT_EQ(header.m_nCellSize, 25);
    EXPECT_EQ(header.m_nFlags, minor >= 3 ? 0x03 : 0);
    // Before 1.6 the double is not stored, and the field keeps its default of 1e308.
    EXPECT_EQ(header.m_dValue, minor >= 6 ? 0.75 : 1e308);
    EXPECT_EQ(header.HasNameList(), minor >= 2);
    if (!header.HasNameList()) continue;
    CNamedAlignmentNameList list;
    // Goes on from where the header ended. A header field read in a version that lacks it would
    // swallow the start of the count.
    ASSERT_TRUE(ReadNamedAlignmentList(stream, &list));
    ASSERT_EQ(list.m_vecEntries.size(), 2u);
    EXPECT_EQ(list.GetName(9), "Ramp");
    EXPECT_EQ(list.GetName(4), "");  // the default entry
    EXPECT_TRUE(list.m_vecEntries[0].m_bFirstFlag);
    EXPECT_FALSE(list.m_vecEntries[0].m_bHasRange);
    EXPECT_EQ(list.m_vecEntries[0].m_dFirst, 1e308);
    EXPECT_EQ(list.m_vecEntries[1].m_dSecond, 99.0);
  }
  // Major 2, a bad tag and a cut header fail.
  std::vector<uint8_t> major2 = lwk::ContainerHeader(3, 0, 0, 10);
  // Byte 8 follows the eight characters of the tag and holds the major version.
  major2[8] = 2;
  std::vector<uint8_t> tag = lwk::ContainerHeader(3, 0, 0, 10);
  tag[0] = 'W';
  std::vector<uint8_t> cut = lwk::ContainerHeader(6, 0, 0, 10);
  // A 1.6 header takes 30 bytes and its double begins at byte 22, so the cut leaves 3 of the
  // double's 8 bytes.
  cut.resize(25);
  for (const auto& bytes : {major2, tag, cut}) {
    CByteStream stream(bytes);
    CLineworkContainerHeader header;
    EXPECT_FALSE(ReadLineworkHeader(stream, &header));
  }
}

TEST(LineworkHeaderTest, ALongNameIsSkippedNotTakenForTheNextEntryAndACutListFails) {
  // A name claiming 300 characters that the writer stored in full: it is stored empty, and the
  // next entry is still read from its own bytes.
  lwk::CAlignmentName longName{3, 0, std::string(300, 'L'), 0xFFFF, 0, 0};
  const std::vector<uint8_t> bytes = lwk::ContainerHeader(2, 0, 0, 10, 0, {longName, {4, 0, "Next", 0xFFFF, 0, 0}});
  CByteStream stream(bytes);
  CLineworkContainerHeader header;
  ASSERT_TRUE(ReadLineworkHeader(stream, &header));
  CNamedAlignmentNameList list;
  ASSERT_TRUE(ReadNamedAlignmentList(stream, &list));
  ASSERT_EQ(list.m_vecEntries.size(), 2u);
  EXPECT_EQ(list.m_vecEntries[0].m_strName, "");
  EXPECT_EQ(list.GetName(4), "Next");

  // A count larger than the entries that follow, and a missing count, fail; read past (null
  // list) the same.
  std::vector<uint8_t> cutList = lwk::ContainerHeader(2, 0, 0, 10, 0, {{1, 0, "A", 0xFFFF, 0, 0}});
  // A 1.2 header is 8 + 2 + 8 + 2 = 20 bytes long, so byte 20 is the low byte of the count.
  cutList[20] = 5;  // count 5, one entry present
  // Version 1.1 has no name list, so the stream ends where a count would start.
  std::vector<uint8_t> noCount = lwk::ContainerHeader(1, 0, 0, 10);
  for (const auto& b : {cutList, noCount}) {
    CByteStream s(b);
    CLineworkContainerHeader h;
    h.m_nMinor = 0;
    ReadLineworkHeader(s, &h);
    EXPECT_FALSE(ReadNamedAlignmentList(s, nullptr));
  }
}
