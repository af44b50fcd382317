/*
 * Checks the GPS time arithmetic, the almanac file reader and the rating of an almanac by its age.
 * Reader tests build files in memory with CAlmanacFile, chaining Add, Raw and Cut before Read, so
 * that wrong lengths and cut-off records can be made at will. Age tests set a CSkyPlotClock before
 * loading, because the records are judged against the current time.
 */
#include "Kelvor/dialogs/skyplot/Almanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <vector>

#include "Kelvor/dialogs/skyplot/testing/SkyPlotClock.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

const std::string kFixtures = std::string(QUENRIX_TESTDATA_DIR) + "/skyplot/";

CAlmanacRecord Record(int prn, float collectionTime = 518400, uint8_t ignore = 0) {
  CAlmanacRecord r;
  r.m_sPRN = static_cast<int16_t>(prn);
  r.m_fCollectionTimeOfWeek = collectionTime;
  r.m_sWeek = kFixtureWeek;
  r.m_fSqrtA = 5153.6f;
  r.m_bIgnore = ignore;
  return r;
}

// One file: a header, then records of a kind and a length (kind 73, 44 by default).
class CAlmanacFile {
 public:
  CAlmanacFile() { Raw(255, {'H', 'D', 0, 0}); }
  // The body is the record's 42 bytes padded with zeros to length; at the default of 44 the two
  // extra bytes stand for the trailer. A length below 42 would cut the record itself.
  CAlmanacFile& Add(const CAlmanacRecord& r, uint16_t length = 44) {
    std::vector<uint8_t> body(CAlmanacRecord::kSize);
    r.ToBytes(body.data());
    body.resize(length, 0);
    return Raw(73, body, length);
  }
  // The length word can differ from the body, which is how a malformed file is made; -1 takes the
  // body's own size. Both words go out low byte first, so kind 73 and length 44 become 73, 0, 44,
  // 0.
  CAlmanacFile& Raw(uint16_t kind, const std::vector<uint8_t>& body, int length = -1) {
    const uint16_t l = static_cast<uint16_t>(length < 0 ? body.size() : static_cast<size_t>(length));
    m_bytes.insert(m_bytes.end(), {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), static_cast<uint8_t>(l),
                                   static_cast<uint8_t>(l >> 8)});
    m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    return *this;
  }
  // bytes must not exceed what has been written, or the unsigned subtraction wraps.
  CAlmanacFile& Cut(size_t bytes) {
    m_bytes.resize(m_bytes.size() - bytes);
    return *this;
  }
  bool Read(std::map<int, CAlmanacRecord>* records) const {
    return CAlmanacFileReader::Read(m_bytes.data(), m_bytes.size(), records);
  }

 private:
  std::vector<uint8_t> m_bytes;
};

TEST(GPSTime, StepsAndDifferences) {
  CGPSWeekTime t(100, 0);
  t.AddSeconds(-1);
  EXPECT_EQ(t, CGPSWeekTime(99, 604799));
  t.AddSeconds(1);
  EXPECT_EQ(t, CGPSWeekTime(99, 604800)) << "exactly a week is left as it is";
  t.AddSeconds(1);
  EXPECT_EQ(t, CGPSWeekTime(100, 1));
  // A step of several weeks ends the same way: exactly the end of a week stays in that week.
  for (const auto& [start, add, expected] : {std::tuple{CGPSWeekTime(100, 300), 1209300.0, CGPSWeekTime(101, 604800)},
                                             std::tuple{CGPSWeekTime(100, 300), 1209301.0, CGPSWeekTime(102, 1)},
                                             std::tuple{CGPSWeekTime(100, 300), -1209901.0, CGPSWeekTime(97, 604799)},
                                             std::tuple{CGPSWeekTime(100, 0), -1209600.0, CGPSWeekTime(98, 0)}}) {
    // 300 + 1209300 is exactly two weeks, kept as second 604800 of week 101 and not as second 0 of
    // week 102; one second more gives second 1 of week 102. Going back from the start of week 100,
    // exactly two weeks lands on second 0 of week 98.
    CGPSWeekTime moved = start;
    moved.AddSeconds(add);
    EXPECT_EQ(moved, expected) << add;
  }
  struct {
    double seconds;
    CGPSWeekTime previous, next;
  } steps[] = {
      {600, {5, 600}, {5, 660}},  // on a step: the next one is a whole step on
      {659.5, {5, 600}, {5, 660}},
      {604790, {5, 604740}, {5, 604800}},  // exactly a week on stays in the week
      {604800, {5, 604800}, {6, 60}},
  };
  for (const auto& s : steps) {
    const CGPSWeekTime time(5, s.seconds);
    EXPECT_EQ(time.PreviousStep(60), s.previous) << s.seconds;
    EXPECT_EQ(time.NextStep(60), s.next) << s.seconds;
  }
  EXPECT_DOUBLE_EQ(CGPSWeekTime::Difference({6, 10}, {5, 604790}), 20);
  EXPECT_LT(CGPSWeekTime(5, 604799), CGPSWeekTime(6, 0));
  EXPECT_EQ(CGPSTimeStamp(0, 0).m_ullFileTime, skyplot::kGPSEpochFileTime);
  EXPECT_DOUBLE_EQ(CGPSTimeStamp(-1, 0).Value(), 0) << "a time before the epoch counts as the epoch";
  // Week 1 and 1.5 s: 604801.5 s after the epoch, in 100 ns units of file time.
  const CGPSTimeStamp stamp(1, 1.5);
  EXPECT_DOUBLE_EQ(stamp.Value(), 604801.5);
  EXPECT_EQ(stamp.m_ullFileTime, skyplot::kGPSEpochFileTime + 6048015000000ull);
  EXPECT_DOUBLE_EQ(CGPSWeekTime::Difference({5, 0}, {6, 0}), -604800);
  EXPECT_EQ(CGPSWeekTime(5, 100).PreviousStep(3600), CGPSWeekTime(5, 0));
}

TEST(GPSTime, ClockGivesWholeSecondsOfTheWeek) {
  CSkyPlotClock clock({kFixtureWeek, 1234});
  CSkyPlotClock::Advance(0.75);
  // The clock stands at 1234.75: the week time drops the fraction, where rounding would give 1235,
  // and the time stamp keeps it.
  EXPECT_EQ(CGPSWeekTime::Now(), CGPSWeekTime(kFixtureWeek, 1234));
  EXPECT_NEAR(CGPSTimeStamp::Now().Value(), kFixtureWeek * 604800.0 + 1234.75, 1e-3);
}

TEST(AlmanacFile, FixturesReadWithAndWithoutGlonass) {
  std::map<int, CAlmanacRecord> records;
  ASSERT_TRUE(CAlmanacFileReader::Read(kFixtures + "almanac.wkz", &records));
  EXPECT_EQ(records.size(), 32u);
  EXPECT_EQ(records.count(53), 1u);
  EXPECT_FLOAT_EQ(records.at(1).m_fSqrtA, 5153.553711f);
  EXPECT_EQ(records.at(1).m_sWeek, kFixtureWeek);
  // The same map is passed again: a size of 24 shows that Read replaces its content instead of
  // adding to it. The failed read below leaves it empty.
  ASSERT_TRUE(CAlmanacFileReader::Read(kFixtures + "almanac-gps.wkz", &records));
  EXPECT_EQ(records.size(), 24u);
  EXPECT_EQ(records.count(53), 0u);
  EXPECT_FALSE(CAlmanacFileReader::Read(kFixtures + "no-such-file.wkz", &records));
  EXPECT_TRUE(records.empty());
}

TEST(AlmanacFile, RecordsKeptDroppedAndMalformedFiles) {
  CAlmanacRecord second = Record(3);
  second.m_fEccentricity = 0.5f;
  std::map<int, CAlmanacRecord> records;
  ASSERT_TRUE(CAlmanacFile().Add(Record(3)).Add(second).Add(Record(4, -1)).Add(Record(5, 518400, 1)).Read(&records));
  ASSERT_EQ(records.size(), 1u) << "collection time -1 and the ignore flag drop a record";
  EXPECT_EQ(records.at(3).m_fEccentricity, 0.f) << "the first record of a PRN wins";

  // A longer kind-73 record is read for its 42 bytes and the rest skipped; other kinds are
  // skipped whole; the records after them still read.
  ASSERT_TRUE(CAlmanacFile()
                  .Add(Record(31), 60)
                  .Raw(12, std::vector<uint8_t>(10, 0x49))
                  .Add(Record(7))
                  .Add(Record(6), 46)
                  .Read(&records));
  EXPECT_EQ(records.count(31), 1u);
  EXPECT_EQ(records.count(7), 1u);
  EXPECT_EQ(records.count(6), 1u);
  // The last record without its trailer still counts.
  ASSERT_TRUE(CAlmanacFile().Add(Record(8)).Cut(2).Read(&records));
  EXPECT_EQ(records.count(8), 1u);

  // Cutting 10 bytes leaves 34 of the record's 42, too few to read. A length of 1 cannot hold even
  // the two-byte trailer.
  struct {
    const char* name;
    CAlmanacFile file;
  } failing[] = {
      {"ends inside a record", CAlmanacFile().Add(Record(9)).Cut(10)},
      {"length below the trailer", CAlmanacFile().Add(Record(10)).Raw(73, {}, 1)},
  };
  for (auto& f : failing) {
    EXPECT_FALSE(f.file.Read(&records)) << f.name;
    // The good record of PRN 10 ahead of the broken one is not kept either, nor is PRN 8 from the
    // read before.
    EXPECT_TRUE(records.empty()) << f.name;
  }
  // These bytes are the start of a kind-73 record, so the file does not open with the header that
  // the CAlmanacFile constructor writes first.
  const uint8_t notAHeader[] = {73, 0, 44, 0};
  EXPECT_FALSE(CAlmanacFileReader::Read(notAHeader, sizeof notAHeader, &records));
  EXPECT_FALSE(CAlmanacFileReader::Read(notAHeader, 2, &records)) << "a short header word fails";
}

TEST(Almanac, AgeStatusAtTheLimits) {
  const double collected = kFixtureWeek * 604800.0 + kFixtureCollectionTime;
  // Both limits are inclusive: 30 days is still valid and 200 is still old. Some log texts stop at
  // the first decimal, so they match whatever digits follow in the printed age.
  struct {
    double ageDays;
    int status;
    const char* log;
  } cases[] = {
      {30, CAlmanac::eValid, nullptr},
      {30.01, CAlmanac::eOld, "CAlmanac: Almanac File is old.  It is 30.0"},
      {200, CAlmanac::eOld, "CAlmanac: Almanac File is old.  It is 200.000000 days old"},
      {200.01, CAlmanac::eInvalid, "CAlmanac: Almanac File is invalid.  It is 200.0"},
  };
  for (const auto& c : cases) {
    const double now = collected + c.ageDays * 86400;
    // Splits the seconds since the epoch into a week and the seconds of that week. The clock has
    // to stand before LoadRecords runs, or the age would be measured from another time.
    CSkyPlotClock clock({static_cast<int32_t>(now / 604800), now - std::floor(now / 604800) * 604800});
    CTraceCapture trace;
    CAlmanac almanac(30, 200);
    // The old record decides the age; collection time -1 does not count.
    std::map<int, CAlmanacRecord> records{{1, Record(1)}, {2, Record(2, kFixtureCollectionTime + 3600)}};
    // PRN 2 was collected an hour later, yet the earlier PRN 1 sets the age. Its default
    // collection time has to equal kFixtureCollectionTime, or the 200-day case would not print
    // 200.000000.
    almanac.LoadRecords(records);
    EXPECT_EQ(almanac.GetStatus(), c.status) << c.ageDays;
    EXPECT_EQ(almanac.GetRecordCount(), 2u);
    if (c.log) {
      EXPECT_TRUE(trace.Contains(c.log)) << c.ageDays;
    } else {
      EXPECT_TRUE(trace.Lines().empty());
    }
  }
}

TEST(Almanac, LoadsFilesAndFailsEmpty) {
  CSkyPlotClock clock({kFixtureWeek, 600000});
  CAlmanac almanac(30, 200);
  EXPECT_TRUE(almanac.Load(kFixtures + "almanac.wkz"));
  EXPECT_EQ(almanac.GetStatus(), CAlmanac::eValid);
  CAlmanacRecord record;
  EXPECT_TRUE(almanac.Find(76 - 16, &record));
  EXPECT_FALSE(almanac.Find(31, &record));
  EXPECT_DOUBLE_EQ(almanac.GetReferenceTime().Value(), kFixtureWeek * 604800.0 + kFixtureCollectionTime);

  CTraceCapture trace;
  CAlmanac missing(30, 200);
  EXPECT_FALSE(missing.Load(kFixtures + "no-such-file.wkz"));
  EXPECT_EQ(missing.GetStatus(), CAlmanac::eInvalid);
  EXPECT_TRUE(trace.Contains("CAlmanac: Almanac File is invalid.  There are no records."));
  // A record dated after now: the reference never lies after now.
  CAlmanac future(30, 200);
  // The record is 4000 s ahead of the clock, 604000 against 600000 in the same week, so the
  // reference time is held at now.
  future.LoadRecords({{1, Record(1, 604000)}});
  EXPECT_DOUBLE_EQ(future.GetReferenceTime().Value(), CGPSTimeStamp::Now().Value());
}

}  // namespace
