#include "devices/handlers/GNSSReceiverMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/GNSSEpochParts.h"

namespace {

using namespace gnss_receiver;
using Bytes = std::vector<BYTE>;

using testing_can::kRawZero;
using CEpoch = testing_can::CGNSSEpoch;
constexpr uint64_t kLimit = (uint64_t{1} << 34) - 1;

// Feeds the parts in that order; the result of the last one.
CEpochAssembler::EResult Feed(CEpochAssembler& assembler, const CEpoch& epoch, std::vector<int> order,
                              CGPSPositionData* record, DWORD tick = 1000, double scale = 1.0) {
  CEpochAssembler::EResult result = CEpochAssembler::eDropped;
  for (int index : order) {
    const Bytes data = epoch.Part(index);
    result = assembler.Take(epoch.PartNumber(index), data.data(), tick, scale, record, nullptr);
  }
  return result;
}

TEST(GNSSReceiverMessages, EpochAssembledFromItsThreePartsInAnyOrder) {
  for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
    CEpochAssembler assembler;
    CGPSPositionData record(1, eSensorDataNoData, 0);
    CEpoch epoch;
    epoch.counter = 42;
    ASSERT_EQ(Feed(assembler, epoch, order, &record, 777), CEpochAssembler::eComplete);
    EXPECT_EQ(record.GetKind(), 1);
    EXPECT_EQ(record.GetStatus(), eSensorDataValid);
    EXPECT_EQ(record.GetTimeStamp(), 777u);
    EXPECT_NEAR(record.m_position.x, 123.456, 1e-9);
    EXPECT_NEAR(record.m_position.y, 654.321, 1e-9);
    EXPECT_NEAR(record.m_position.z, -1.234, 1e-9);
    EXPECT_EQ(record.m_nQuality, 6);  // code 3: fixed
    EXPECT_TRUE(record.m_bPositionFlag);
    EXPECT_EQ(record.m_wErrorEstimate1, 700);
    EXPECT_EQ(record.m_wErrorEstimate2, 4095);
    // The epoch's own counter, by which the epochs of two receivers are paired.
    EXPECT_EQ(record.m_bEpochCounter, 42);
  }
  // Set 1 counts from 1000000000.
  CEpochAssembler assembler;
  CGPSPositionData record;
  CEpoch set1;
  set1.set = 1;
  set1.a = 1000000000 + 5000;
  set1.b = 1000000000 - 5000;
  ASSERT_EQ(Feed(assembler, set1, {0, 1, 2}, &record), CEpochAssembler::eComplete);
  EXPECT_NEAR(record.m_position.x, 5.0, 1e-9);
  EXPECT_NEAR(record.m_position.y, -5.0, 1e-9);
}

TEST(GNSSReceiverMessages, PartsOfAnotherSetOrSequenceDoNotJoinTheEpoch) {
  CEpochAssembler assembler;
  CGPSPositionData record;
  CEpoch set0;
  CEpoch set1 = set0;
  set1.set = 1;
  // Part 20 after part 1 of the same sequence is dropped; the epoch completes in set 0.
  EXPECT_EQ(Feed(assembler, set0, {0}, &record), CEpochAssembler::eStored);
  EXPECT_EQ(Feed(assembler, set1, {1}, &record), CEpochAssembler::eDropped);
  EXPECT_EQ(Feed(assembler, set0, {2}, &record), CEpochAssembler::eStored);
  EXPECT_EQ(Feed(assembler, set0, {1}, &record), CEpochAssembler::eComplete);
  // A new sequence number discards the partial epoch.
  CEpoch next = set0;
  next.sequence = 6;
  EXPECT_EQ(Feed(assembler, set0, {0, 1}, &record), CEpochAssembler::eStored);
  EXPECT_EQ(Feed(assembler, next, {2}, &record), CEpochAssembler::eStored);
  EXPECT_EQ(Feed(assembler, next, {0}, &record), CEpochAssembler::eStored);
  EXPECT_EQ(Feed(assembler, next, {1}, &record), CEpochAssembler::eComplete);
}

TEST(GNSSReceiverMessages, QualityFromCodeFlagsAndLimits) {
  struct Case {
    int code;
    bool valid;
    bool oldFlag;
    uint64_t a;
    uint64_t b;
    int quality;
  } cases[] = {
      {0, true, false, kRawZero, kRawZero + 1, 2},
      {1, true, false, kRawZero, kRawZero + 1, 3},
      {2, true, false, kRawZero, kRawZero + 1, 5},
      {3, true, false, kRawZero, kRawZero + 1, 6},
      {4, true, false, kRawZero, kRawZero + 1, 4},
      {6, true, false, kRawZero, kRawZero + 1, 4},
      {7, true, false, kRawZero, kRawZero + 1, 7},
      {8, true, false, kRawZero, kRawZero + 1, 8},
      {5, true, false, kRawZero, kRawZero + 1, 2},   // not in the table: old
      {3, true, true, kRawZero, kRawZero + 1, 9},    // the receiver's old flag
      {3, false, false, kRawZero, kRawZero + 1, 0},  // position not valid
      {3, true, false, 0, kRawZero, 0},              // coordinate A at raw 0
      {3, true, false, kRawZero, kLimit, 0},         // coordinate B at raw 2^34 - 1
      {3, true, false, 1, kLimit - 1, 6},            // just inside both limits
  };
  for (const Case& c : cases) {
    CEpoch epoch;
    epoch.qualityCode = c.code;
    epoch.valid = c.valid;
    epoch.oldFlag = c.oldFlag;
    epoch.a = c.a;
    epoch.b = c.b;
    CEpochAssembler assembler;
    CGPSPositionData record;
    ASSERT_EQ(Feed(assembler, epoch, {0, 1, 2}, &record), CEpochAssembler::eComplete) << c.code;
    EXPECT_EQ(record.m_nQuality, c.quality) << c.code << " " << c.a << " " << c.b;
  }
  bool known = true;
  QualityForCode(5, &known);
  EXPECT_FALSE(known);
  EXPECT_STREQ(QualityWord(0), "Bad Data Format, Do not use following data!");
  EXPECT_STREQ(QualityWord(9), "Old");
}

TEST(GNSSReceiverMessages, ErrorEstimates) {
  struct Case {
    unsigned code;
    double scale;
    WORD value;
  } cases[] = {
      {4095, 2.0, 4095},     // unknown: never scaled
      {300, 1.0, 700},       // 10 x 300 - 2300
      {255, 1.0, 255},       // up to 255 as it is
      {300, 2.5, 1750},      // scaled
      {101, 0.5, 50},        // truncated toward zero
      {300, kNoValue, 700},  // no scale factor
      {4094, 100.0, 65535},  // 3 864 000 saturates instead of wrapping round
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeErrorEstimate(c.code, c.scale), c.value) << c.code << " x" << c.scale;
}

TEST(GNSSReceiverMessages, ReceiverTimeAdvancesByTheEpochCounterModulo256) {
  CEpochAssembler assembler;
  CGPSPositionData record;
  CEpoch epoch;
  epoch.counter = 250;
  ASSERT_EQ(Feed(assembler, epoch, {0, 1, 2}, &record), CEpochAssembler::eComplete);
  EXPECT_EQ(record.m_dwReceiverTime, 0u);  // the running time before this epoch's advance
  epoch.counter = 4;
  epoch.sequence = 6;
  ASSERT_EQ(Feed(assembler, epoch, {0, 1, 2}, &record), CEpochAssembler::eComplete);
  // The first epoch had no counter to step from: the running time started at it.
  EXPECT_EQ(record.m_dwReceiverTime, 0u);
  epoch.sequence = 7;
  ASSERT_EQ(Feed(assembler, epoch, {0, 1, 2}, &record), CEpochAssembler::eComplete);
  EXPECT_EQ(record.m_dwReceiverTime, 100u);  // 250 -> 4: 10 counts, 100 ms
}

// A receiver at 10 Hz (ten counts an epoch) that sends its last second of epochs again: the counter
// steps back 90 counts, which modulo 256 would be 1660 ms ahead though only 100 ms of ticks passed.
TEST(GNSSReceiverMessages, ACounterThatStepsBackTakesTheReceiverTimeBackWithIt) {
  CEpochAssembler assembler;
  CGPSPositionData record;
  CEpoch epoch;
  DWORD tick = 1000;
  const auto feed = [&](BYTE counter) {
    epoch.counter = counter;
    epoch.sequence = static_cast<BYTE>((epoch.sequence + 1) & 7);
    EXPECT_EQ(Feed(assembler, epoch, {0, 1, 2}, &record, tick), CEpochAssembler::eComplete);
    tick += 100;
    return record.m_dwReceiverTime;
  };
  for (BYTE counter : {100, 110, 120}) feed(counter);
  const DWORD last = feed(130);
  EXPECT_EQ(feed(40), last - 800) << "the replayed epoch reads older than the one sent before it";
  EXPECT_EQ(feed(50), last - 800);
  EXPECT_EQ(feed(60), last - 700);
  // Fresh epochs again, and a wrap of the counter within the ticks, go forward.
  EXPECT_EQ(feed(140), last - 600);
  EXPECT_EQ(feed(250), last + 200);
  EXPECT_EQ(feed(4), last + 1300);
  EXPECT_EQ(feed(14), last + 1400);
}

TEST(GNSSReceiverMessages, PositionInformationAndSecondDiagnostics) {
  CGPSPositionDiagnosticsData record;
  const Bytes information = {kPartHeader,
                             4 << 3 | 1,
                             0xA0 | 0x08 | 3,       // bits 4-7 10, valid, sequence 3
                             0x90 | 2 << 2 | 0x01,  // 9 satellites, RTK, L1 bad
                             15,                    // PDOP x 10
                             0x32,                  // nibbles 2 (low) and 3 (high)
                             131,                   // ceil(131 / 10) = 14
                             141};                  // initialisation code
  EXPECT_TRUE(DecodePositionInformation(information.data(), &record));
  EXPECT_TRUE(record.m_bValid);
  EXPECT_EQ(record.m_bSequence, 3);
  EXPECT_EQ(record.m_bInfoBits, 10);
  EXPECT_EQ(record.m_nL1L2State, CGPSPositionDiagnosticsData::eL1Bad);
  EXPECT_EQ(record.m_nDifferentialProcess, CGPSPositionDiagnosticsData::eRTK);
  EXPECT_EQ(record.m_bSatellitesUsed, 9);
  EXPECT_EQ(record.m_bPDOPTimes10, 15);
  EXPECT_EQ(record.m_bLowNibble, 2);
  EXPECT_EQ(record.m_bHighNibble, 3);
  EXPECT_EQ(record.m_bByte6Value, 14);
  EXPECT_EQ(record.m_bInitialisationCode, 141);
  // What the diagnostics screen reads: tracked on signals 1 and 2, the RTK statuses.
  EXPECT_EQ(record.SatellitesOnSignal(1), 2);
  EXPECT_EQ(record.SatellitesOnSignal(2), 3);
  EXPECT_EQ(record.RTKPositionStatus(), 141);
  EXPECT_EQ(record.RTKSearchStatus(), 10);
  EXPECT_FALSE(record.m_bSignalKindsGiven);
  EXPECT_EQ(record.SignalKind(1), 0);
  Bytes capped = information;
  capped[6] = 200;     // 20, at most 14
  capped[3] = 3 << 2;  // differential process 3: unknown, kept as none
  EXPECT_FALSE(DecodePositionInformation(capped.data(), &record));
  EXPECT_EQ(record.m_bByte6Value, 14);
  EXPECT_EQ(record.m_nDifferentialProcess, CGPSPositionDiagnosticsData::eNone);

  const Bytes second = {kPartHeader, 8 << 3 | 1, 3, 0x34, 0x12,  // 0x1234, little-endian
                        0x65,                                    // nibbles 5 (low) and 6 (high)
                        0x80,        0x29};                      // bits 0, 3, 5, 15 (and no fifth)
  ASSERT_TRUE(DecodeSecondDiagnostics(second.data(), &record));
  EXPECT_EQ(record.m_wSecondValue, 0x1234);
  EXPECT_EQ(record.m_bSecondLowNibble, 5);
  EXPECT_EQ(record.m_bSecondHighNibble, 6);
  EXPECT_EQ(record.m_vecBits, (std::vector<int>{1, 4, 6, 16}));
  EXPECT_TRUE(record.m_bSignalKindsGiven);
  EXPECT_EQ(record.SatellitesOnSignal(3), 5);
  EXPECT_EQ(record.SatellitesOnSignal(4), 6);
  EXPECT_EQ(record.SignalKind(1), 1);
  EXPECT_EQ(record.SignalKind(4), 16);
  EXPECT_EQ(record.m_bRTKAccuracyLevel, CGPSPositionDiagnosticsData::kNoAccuracyLevel);
  EXPECT_TRUE(DecodePositionInformation(information.data(), &record));
  EXPECT_FALSE(record.m_bSignalKindsGiven) << "a new epoch waits for its own second message";
  ASSERT_TRUE(DecodeSecondDiagnostics(second.data(), &record));
  Bytes many = second;
  many[6] = 0xFF;
  ASSERT_TRUE(DecodeSecondDiagnostics(many.data(), &record));
  EXPECT_EQ(record.m_vecBits, (std::vector<int>{1, 4, 6, 9})) << "at most four, lowest first";
  Bytes other = second;
  other[2] = 4;
  EXPECT_FALSE(DecodeSecondDiagnostics(other.data(), &record)) << "another sequence";
}

TEST(GNSSReceiverMessages, TextLines) {
  CGPSPositionData position;
  position.m_nQuality = 6;
  position.m_position = {123.456, 654.321, -1.234};
  CGPSPositionDiagnosticsData diagnostics;
  diagnostics.m_bSatellitesUsed = 9;
  diagnostics.m_bPDOPTimes10 = 15;
  diagnostics.m_nL1L2State = CGPSPositionDiagnosticsData::eL1Bad;
  diagnostics.m_nDifferentialProcess = CGPSPositionDiagnosticsData::eRTK;
  diagnostics.m_bLowNibble = 2;
  diagnostics.m_bHighNibble = 3;
  diagnostics.m_bInfoBits = 10;
  CGPSDataLinkDiagnosticsData link;
  link.m_bRSIGood = true;
  link.m_abLinkValues[0] = 35;  // 3.5 s
  link.m_abLinkValues[1] = 4;
  link.m_abLinkValues[2] = 5;
  link.m_abLinkValues[3] = 6;
  // Coordinate B comes before coordinate A.
  EXPECT_EQ(FormatPositionLine(position, diagnostics), "GPSPOS:0000,000000000,09,Fixed,654.321,123.456,-1.234,1.5,,,,");
  EXPECT_EQ(FormatDiagnosticsLine(diagnostics, link),
            "GPSDIAG:L1Bad,L2OK,"
            ","
            ",,,,,,,,,,,,"
            "RSIOK,4,5,6,2,3,3.5s,RTK,9,0,10");
  position.m_nQuality = 7;
  const std::string sbas = FormatPositionLine(position, diagnostics);
  EXPECT_NE(sbas.find(",SBAS,"), std::string::npos);
  EXPECT_EQ(sbas.substr(sbas.size() - 3), ",,,");
  diagnostics.m_nL1L2State = CGPSPositionDiagnosticsData::eBothBad;
  diagnostics.m_nDifferentialProcess = CGPSPositionDiagnosticsData::eNone;
  link.m_bRSIGood = false;
  const std::string bad = FormatDiagnosticsLine(diagnostics, link);
  EXPECT_EQ(bad.rfind("GPSDIAG:L1Bad,L2Bad,", 0), 0u);
  EXPECT_NE(bad.find("NORSI,"), std::string::npos);
  EXPECT_NE(bad.find(",NONE,"), std::string::npos);
}

TEST(GNSSReceiverMessages, DataLink) {
  CGPSDataLinkDiagnosticsData link;
  const Bytes valid = {kPartHeader, 5 << 3 | 1, 0x20 | 0x10 | 0x08 | 4, 35, 4, 5, 6};  // flag, RSI, valid, seq 4
  DecodeDataLink(valid.data(), &link);
  EXPECT_EQ(link.GetStatus(), eSensorDataValid);
  EXPECT_EQ(link.m_bSequence, 4);
  EXPECT_TRUE(link.m_bRSIGood);
  EXPECT_TRUE(link.m_bLinkFlag);
  EXPECT_EQ(link.m_abLinkValues[0], 35);
  EXPECT_EQ(link.m_abLinkValues[3], 6);
  const Bytes invalid = {kPartHeader, 5 << 3 | 1, 0x10 | 5, 99, 99, 99, 99};  // RSI only counts when valid
  DecodeDataLink(invalid.data(), &link);
  EXPECT_EQ(link.GetStatus(), eSensorDataInvalid);
  EXPECT_FALSE(link.m_bValid);
  EXPECT_EQ(link.m_abLinkValues[0], 35) << "kept from the last valid state";
}

TEST(GNSSReceiverMessages, ReceiverStatusHalvesOfOneSequence) {
  CReceiverStatusAssembler status;
  uint16_t flags = 0;
  uint8_t reason = 0;
  uint32_t crash = 0;
  uint8_t other = 0;
  const Bytes first = {kPartHeader, 6 << 3 | 1, 2, 0x21, 0x01, 2};                  // A 0x0121, B 2
  const Bytes second = {kPartHeader, 7 << 3 | 1, 2, 0xCD, 0xAB, 0x08, 0x70, 0x33};  // C 0x7008ABCD, D 0x33
  Bytes later = second;
  later[2] = 3;
  EXPECT_FALSE(status.Take(6, first.data(), &flags, &reason, &crash, &other));
  EXPECT_FALSE(status.Take(7, later.data(), &flags, &reason, &crash, &other)) << "another sequence";
  EXPECT_FALSE(status.Take(7, second.data(), &flags, &reason, &crash, &other)) << "the first half was dropped";
  ASSERT_TRUE(status.Take(6, first.data(), &flags, &reason, &crash, &other));
  EXPECT_EQ(flags, 0x0121);
  EXPECT_EQ(reason, 2);
  EXPECT_EQ(crash, 0x7008ABCDu);
  EXPECT_EQ(other, 0x33);
}

// A satellite record: the XJVQ envelope (0xD2, 0x08, 0, 0x40, ..., record type at byte 8), the
// count at byte 10 and the entries from byte 11.
Bytes SatelliteRecord(int record, BYTE count, const std::vector<Bytes>& entries) {
  Bytes data = {0xD2, 0x08, 0, 0x40, 0, 0, 0, 0, static_cast<BYTE>(record), 0, count};
  for (const Bytes& entry : entries) data.insert(data.end(), entry.begin(), entry.end());
  return data;
}

TEST(GNSSReceiverMessages, SatelliteRecords) {
  // Record 34: PRN, system, flags (bit 6), flags (bit 1: 'c'), elevation, azimuth (big-endian),
  // L1 and L2 x 4, unused.
  const Bytes gps = {12, 0, 0x40, 0x02, 45, 0x01, 0x0E, 180, 120, 0};  // azimuth 270
  const Bytes none = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0};                   // elevation and azimuth 0
  const Bytes glonass = {5, 2, 0, 0x02, 10, 0, 90, 160, 0, 0};
  int declared = 0;
  const Bytes record34 = SatelliteRecord(34, 3, {gps, none, glonass});
  CSatelliteDataArray array =
      DecodeSatelliteRecord(34, record34.data(), static_cast<uint32_t>(record34.size()), &declared);
  EXPECT_EQ(declared, 3);
  ASSERT_EQ(array.m_vecSatellites.size(), 2u);
  const CSatelliteData& first = array.m_vecSatellites[0];
  EXPECT_EQ(first.m_prn, 12);
  EXPECT_EQ(first.m_eSatType, CSatelliteData::eGPS);
  EXPECT_TRUE(first.m_bFlag);
  EXPECT_EQ(first.m_SNRL2Append, 'c');
  EXPECT_EQ(first.m_dElevation, 45);
  EXPECT_EQ(first.m_dAzimuth, 270);
  EXPECT_DOUBLE_EQ(first.m_SNRL1, 45.0);
  EXPECT_DOUBLE_EQ(first.m_SNRL2, 30.0);
  const CSatelliteData& second = array.m_vecSatellites[1];
  EXPECT_EQ(second.m_prn, 57);  // GLONASS slot 5
  EXPECT_EQ(second.m_eSatType, CSatelliteData::eGLONASS);
  EXPECT_EQ(second.m_SNRL2Append, ' ');
  // Record 14: GPS entries of eight bytes, without the system byte.
  const Bytes record14 = SatelliteRecord(14, 1, {{3, 0, 0, 60, 0, 90, 200, 100}});
  array = DecodeSatelliteRecord(14, record14.data(), static_cast<uint32_t>(record14.size()), &declared);
  ASSERT_EQ(array.m_vecSatellites.size(), 1u);
  EXPECT_EQ(array.m_vecSatellites[0].m_prn, 3);
  EXPECT_EQ(array.m_vecSatellites[0].m_SNRL2Append, 'e');
  EXPECT_EQ(array.m_vecSatellites[0].m_dElevation, 60);
  EXPECT_EQ(array.m_vecSatellites[0].m_dAzimuth, 90);
}

// Each entry is logged as decoded; data[2] is the entry's third byte (flags 1 in the long form,
// flags 2 in the short one).
TEST(GNSSReceiverMessages, EachSatelliteEntryIsLoggedAtDebugLevel) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  CSatelliteData satellite;
  const BYTE gps[] = {12, 0, 0x40, 0x02, 45, 0x01, 0x0E, 180, 120, 0};
  const BYTE glonass[] = {5, 2, 0, 0x02, 10, 0, 90, 160, 0, 0};
  const BYTE other[] = {9, 1, 0x11, 0, 20, 0, 5, 4, 8, 0};
  const BYTE shortForm[] = {3, 0, 0, 60, 0, 90, 200, 100};
  DecodeSatelliteEntry(34, gps, &satellite);
  DecodeSatelliteEntry(34, glonass, &satellite);
  DecodeSatelliteEntry(34, other, &satellite);
  DecodeSatelliteEntry(14, shortForm, &satellite);
  for (const char* line :
       {"m_prn=012  m_eSatType=GPS      data[2]=40  m_SNRL2Append=c  m_dElevation=045  m_dAzimuth=270  "
        "m_SNRL1=45.000000  m_SNRL2=30.000000",
        "m_prn=057  m_eSatType=GLONASS  data[2]=00  m_SNRL2Append=   m_dElevation=010  m_dAzimuth=090  "
        "m_SNRL1=40.000000  m_SNRL2=0.000000",
        "m_prn=009  m_eSatType=         data[2]=11  m_SNRL2Append=   m_dElevation=020  m_dAzimuth=005  "
        "m_SNRL1=1.000000  m_SNRL2=2.000000",
        "m_prn=003  m_eSatType=GPS      data[2]=00  m_SNRL2Append=e  m_dElevation=060  m_dAzimuth=090  "
        "m_SNRL1=50.000000  m_SNRL2=25.000000"})
    EXPECT_TRUE(trace.Contains(line)) << line << "\n" << ::testing::PrintToString(trace.Lines());
}

// The count a record gives is not taken as given: only the entries the message holds are read,
// even when more bytes happen to lie behind it.
TEST(GNSSReceiverMessages, SatelliteRecordReadsOnlyTheEntriesItHolds) {
  const Bytes entry = {12, 0, 0, 0, 45, 0, 90, 180, 120, 0};
  const Bytes buffer = SatelliteRecord(34, 200, {entry, entry, entry});
  const uint32_t length = 11 + 2 * 10 + 5;  // two whole entries and half of a third
  int declared = 0;
  const CSatelliteDataArray array = DecodeSatelliteRecord(34, buffer.data(), length, &declared);
  EXPECT_EQ(declared, 200);
  EXPECT_EQ(array.m_vecSatellites.size(), 2u);
  EXPECT_TRUE(DecodeSatelliteRecord(34, buffer.data(), 10, &declared).m_vecSatellites.empty()) << "no count byte";
}

// The three parts of a set-1 epoch written out byte by byte: coordinate A 0x2'1234'5678 and B
// 0x1'8765'4321 (bits 32-33 in part 2), a negative height of -4096 mm, quality code 3, error
// estimates 0x123 and 0xABC, epoch counter 7.
TEST(GNSSReceiverMessages, SetOneEpochFromItsBytes) {
  const Bytes part1 = {0xD2, 19 << 3 | 1, 0x05 | 3 << 3 | 0x80, 0x00, 0xF0, 0xFF, 0x78, 0x56};
  const Bytes part2 = {0xD2, 20 << 3 | 1, 0x05 | 2 << 3 | 1 << 5 | 0x80, 0x34, 0x12, 0x21, 0x43, 0x65};
  const Bytes part3 = {0xD2, 21 << 3 | 1, 0x05, 0x87, 0x23, 0xBC, 0xA1, 7};
  CEpochAssembler assembler;
  CGPSPositionData record;
  bool unknown = true;
  EXPECT_EQ(assembler.Take(20, part2.data(), 500, 1e308, &record, &unknown), CEpochAssembler::eStored);
  EXPECT_EQ(assembler.Take(21, part3.data(), 510, 1e308, &record, &unknown), CEpochAssembler::eStored);
  ASSERT_EQ(assembler.Take(19, part1.data(), 520, 1e308, &record, &unknown), CEpochAssembler::eComplete);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(record.GetTimeStamp(), 520u);
  EXPECT_NEAR(record.m_position.x, 7895354.488, 1e-6);  // (8,895,354,488 - 1e9) mm
  EXPECT_NEAR(record.m_position.y, 5566527.777, 1e-6);  // (6,566,527,777 - 1e9) mm
  EXPECT_NEAR(record.m_position.z, -4.096, 1e-9);
  EXPECT_EQ(record.m_nQuality, 6);
  EXPECT_TRUE(record.m_bPositionFlag);
  EXPECT_EQ(record.m_wErrorEstimate1, 10 * 0x123 - 2300);
  EXPECT_EQ(record.m_wErrorEstimate2, 10 * 0xABC - 2300);
}

}  // namespace
