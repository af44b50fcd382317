/*
 * Compares the bytes of whole application files with expected files put together by hand. The
 * small functions at the top return single records with their type and length bytes, the fixture
 * sets machine facts and registry settings on a bench, and Body joins the built pages back into
 * one byte string. Tests set facts and settings before they call Build, since the builder reads
 * them during that call. The last tests call PageBody directly and check page sizes and the page
 * limit. Where files are compared in full, a changed record order fails as surely as a changed
 * byte.
 */
#include "devices/handlers/ApplicationFileBuilder.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

using Bytes = std::vector<BYTE>;
using testing_can::CGNSSReceiverTestBench;

void Append(Bytes* to, const Bytes& from) { to->insert(to->end(), from.begin(), from.end()); }

// The expected records, written from the record table field by field.
Bytes FileHeader(BYTE kind) {
  return {
      3,     // file header
      kind,  // receiver kind
      1,     // 1
      1,     // 1
  };
}

Bytes ReceiverPort(BYTE baud) {
  return {
      2,     // type: port
      6,     // length
      0,     // port 0
      baud,  // RcvrPortBaudRate
      0,    0, 0, 0,
  };
}

// Differs from the receiver port record in the port number 1 and in carrying a parity code.
Bytes RadioPort(BYTE baudCode, BYTE parityCode) {
  return {
      2,           // type: port
      6,           // length
      1,           // port 1
      baudCode,    // baud code
      parityCode,  // parity code
      0,          0, 0,
  };
}

Bytes Output(BYTE kind, BYTE port, BYTE rate, BYTE sub) {
  return {
      7,     // type: output message
      6,     // length
      kind,  // message kind
      port,  // port
      rate,  // rate
      0,     //
      sub,   // sub-message
      0,     //
  };
}

Bytes Antenna(WORD type) {
  return {
      8,   // type: antenna
      12,  // length
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,                               // antenna height 0.0, big-endian double
      static_cast<BYTE>(type >> 8),    // antenna type, high byte
      static_cast<BYTE>(type & 0xFF),  // antenna type, low byte
      0,                               //
      0xFF,                            //
  };
}

Bytes General(BYTE mask, BYTE motion, bool glonass) {
  return {
      1,     // type: general
      14,    // length
      mask,  // elevation mask
      2,
      30,
      0,
      0,       //
      motion,  // motion flag
      0,       //
      0xFF,
      0xFF,
      0xFF,
      0xFF,
      0xFF,                                //
      static_cast<BYTE>(glonass ? 1 : 0),  // GLONASS
      static_cast<BYTE>(glonass ? 4 : 0),  // GLONASS
  };
}

Bytes Mode(BYTE a, BYTE b) {
  return {
      32,  // type: mode
      2,   // length
      a,
      b,
  };
}

Bytes ReferenceStation(BYTE id) {
  Bytes r{
      3,                                              // type: reference station
      87,                                             // length
      0,  0, '2', '0', '5', 'M', 'B', 'A', 'S', 'E',  // station name
  };
  // Index 2 + 36 is data byte 36, since the type and length bytes come first; zeros fill the gap
  // after the name.
  r.resize(2 + 36, 0);
  r.push_back(id);  // data byte 36: the slave's KQR identifier
  r.resize(2 + 87, 0);
  return r;
}

Bytes CorrectionInput(BYTE id) {
  return {
      25,  // type: correction input
      3,   // length
      id,  // KJ205SlaveKQRID
      0,  0,
  };
}

Bytes Motion(BYTE staticMode) {
  return {
      10,          // type: motion
      1,           // length
      staticMode,  // 0 kinematic, 1 static
  };
}

Bytes GGA() {
  return {
      7,     // type: output message
      11,    // length
      0x25,  // message kind
      4,     // port
      3,     // rate
      0,    0, 0, 0, 0, 0, 0, 0,
  };
}

Bytes Tracking(BYTE sbas, BYTE option, BYTE constellation) {
  Bytes r{
      22,         // type: tracking
      24,         // length
      sbas,       // SBAS mode
      0,      0,  //
      option,     // tracking option
      0,          //
  };
  // Seven bytes are written above, so filling up to 26 adds 19.
  r.resize(2 + 24, constellation);  // 19 bytes of constellation option
  return r;
}

// The outputs every CAN receiver gets after its motion record: sub-messages 21 and 22 at rate 3,
// and the correction output 23 at rate 1.
void AppendCANOutputs(Bytes* to) {
  Append(to, Output(36, 1, 3, 21));
  Append(to, Output(36, 1, 3, 22));
  Append(to, Output(36, 1, 1, 23));
}

// The file body carried by the pages, after checking each page's header.
Bytes Body(const std::vector<CDataCollectorPacket>& packets) {
  Bytes body;
  for (size_t i = 0; i < packets.size(); ++i) {
    const CDataCollectorPacket& p = packets[i];
    EXPECT_EQ(p.m_bType, 100);
    EXPECT_EQ(p.m_abData[0], 0) << "transmission number";
    EXPECT_EQ(p.m_abData[1], i) << "page index";
    EXPECT_EQ(p.m_abData[2], packets.size() - 1) << "last page index";
    // m_bLength includes the three header bytes, so a full page of 248 yields 245 bytes of body.
    body.insert(body.end(), p.m_abData + 3, p.m_abData + p.m_bLength);
  }
  return body;
}

// Fixture with a bench for machine type 24 unless a derived class passes another, and a builder
// that has not been built yet.
class ApplicationFileBuilder : public ::testing::Test {
 protected:
  explicit ApplicationFileBuilder(int machineType = 24) : bench(machineType) {
    // Set explicitly so that the expected correction port is 4 and the antenna type falls back to
    // a default unless a test changes them.
    gps()->SetBool(regid::GPS::KQRsOnGPSBus, false, eLogNever);
    gps()->SetULong(regid::GPS::AntennaType, 65535, eLogNever);
  }
  CKelvorRegKey* gps() { return bench.m_registry.GetGPSRegKey(); }
  CKelvorRegKey* radio() { return bench.m_registry.GetRadioRegKey(); }
  Bytes Build(int kind, int unit, int staticMeasureUp = 0, BYTE mask = 13, bool glonass = false) {
    return Body(builder.Build(kind, unit, staticMeasureUp, mask, glonass));
  }

  CGNSSReceiverTestBench bench;
  CApplicationFileBuilder builder;
};

// A new builder is not enabled, so it returns no pages, not even one with the file header.
TEST_F(ApplicationFileBuilder, NothingUntilBuilt) { EXPECT_TRUE(builder.BuildPackets().empty()); }

TEST_F(ApplicationFileBuilder, PortReceiverOnOneReceiverMachine) {
  // With one receiver there is no mode record and no sub-message 27 or 29.
  Bytes expected = FileHeader(6);
  Append(&expected, ReceiverPort(5));
  Append(&expected, RadioPort(5, 0));
  Append(&expected, Output(10, 0, 2, 1));
  Append(&expected, Output(10, 0, 2, 5));
  Append(&expected, Output(10, 0, 2, 8));
  Append(&expected, Output(10, 0, 3, 9));
  Append(&expected, Output(10, 0, 3, 28));
  Append(&expected, Output(10, 0, 3, 32));
  Append(&expected, Antenna(47));
  Append(&expected, Tracking(0, 1, 0x01));
  EXPECT_EQ(Build(6, 1), expected);
}

TEST_F(ApplicationFileBuilder, PortReceiverOnTwoReceiverMachineWithAutoControls) {
  bench.m_facts.m_bTwoGNSSReceivers = true;
  // Low byte 0x01 turns the dual-receiver records on; the 0x100 part plays no role, as the second
  // half shows.
  bench.m_facts.m_dwAutoControlsState = 0x101;
  Bytes expected = FileHeader(6);
  Append(&expected, Mode(2, 0));
  for (BYTE sub : {160, 176, 161, 177}) Append(&expected, Output(36, 2, 3, sub));
  for (BYTE sub : {144, 146}) Append(&expected, Output(36, 2, 1, sub));
  Append(&expected, ReceiverPort(5));
  Append(&expected, RadioPort(5, 0));
  Append(&expected, Output(10, 0, 2, 1));
  Append(&expected, Output(10, 0, 2, 5));
  Append(&expected, Output(10, 0, 2, 8));
  Append(&expected, Output(10, 0, 2, 27));
  Append(&expected, Output(10, 0, 3, 9));
  Append(&expected, Output(10, 0, 3, 28));
  Append(&expected, Output(10, 0, 3, 29));
  Append(&expected, Output(10, 0, 3, 32));
  Append(&expected, Antenna(47));
  Append(&expected, Tracking(0, 1, 0x01));
  EXPECT_EQ(Build(6, 1), expected);

  // Controls off in the low byte: no dual-receiver output records.
  bench.m_facts.m_dwAutoControlsState = 0x100;
  // Gone are the 4-byte mode record and six 8-byte outputs, 52 bytes in all.
  EXPECT_EQ(Build(6, 1).size(), expected.size() - Mode(2, 0).size() - 6 * Output(0, 0, 0, 0).size());
}

TEST_F(ApplicationFileBuilder, CANMasterOfTwoReceiversSendsCorrections) {
  bench.m_facts.m_bTwoGNSSReceivers = true;
  // A value other than the default 30 shows that the identifier is read from the setting.
  gps()->SetByte(regid::GPS::KJ205SlaveKQRID, 17, eLogNever);
  for (bool onBus : {false, true}) {
    SCOPED_TRACE(onBus);
    gps()->SetBool(regid::GPS::KQRsOnGPSBus, onBus, eLogNever);
    CTraceCapture trace;
    Bytes expected = FileHeader(10);
    // Mask 12 and GLONASS on differ from the fixture's defaults, so this also checks that Build
    // passes them through.
    Append(&expected, General(12, 1, true));
    Append(&expected, Mode(1, 1));
    Append(&expected, ReferenceStation(17));
    Append(&expected, Motion(0));
    AppendCANOutputs(&expected);
    Append(&expected, Output(2, onBus ? 5 : 4, 1, 1));
    Append(&expected, Tracking(0, 1, 0x01));
    EXPECT_EQ(Build(10, 1, 0, 12, true), expected);
    EXPECT_TRUE(trace.Contains("Configuring left receiver to output KQRs using ID: 17"));
    EXPECT_TRUE(trace.Contains("Setting Master receiver to kinematic mode"));
  }
}

TEST_F(ApplicationFileBuilder, CANSlaveOfTwoReceiversTakesCorrections) {
  bench.m_facts.m_bTwoGNSSReceivers = true;
  Bytes expected = FileHeader(11);
  // The slave's motion flag is 0 because no dual static baseline is set.
  Append(&expected, General(13, 0, false));
  Append(&expected, Mode(1, 1));
  // 30 is the identifier when no test value is written; the slave gets this record in place of the
  // reference station record.
  Append(&expected, CorrectionInput(30));
  Append(&expected, Motion(0));
  AppendCANOutputs(&expected);
  Append(&expected, Tracking(0, 4, 0x03));
  EXPECT_EQ(Build(11, 2), expected);
}

TEST_F(ApplicationFileBuilder, DualStaticBaselineLeavesOutTheCorrectionLink) {
  bench.m_facts.m_bTwoGNSSReceivers = true;
  // Removes three records: the master's reference station and its output of kind 2, and the
  // slave's correction input.
  gps()->SetBool(regid::GPS::GPSDualStaticBaseline, true, eLogNever);
  Bytes slave = FileHeader(11);
  Append(&slave, General(13, 1, false));  // the slave moves with the baseline set
  Append(&slave, Mode(1, 1));
  Append(&slave, Motion(0));
  AppendCANOutputs(&slave);
  Append(&slave, Tracking(0, 4, 0x03));
  EXPECT_EQ(Build(11, 2), slave);

  Bytes master = FileHeader(10);
  Append(&master, General(13, 1, false));
  Append(&master, Mode(1, 1));
  Append(&master, Motion(0));
  AppendCANOutputs(&master);
  Append(&master, Tracking(0, 1, 0x01));
  EXPECT_EQ(Build(10, 1), master);
}

// Type 25 counts as an excavator-family machine, for which measure-up state 1 clears the motion
// flag. The type goes to the bench at construction.
class ApplicationFileBuilderOnType25 : public ApplicationFileBuilder {
 protected:
  ApplicationFileBuilderOnType25() : ApplicationFileBuilder(25) {}
};

TEST_F(ApplicationFileBuilderOnType25, StaticMeasureUpOnAlternativeName) {
  CTraceCapture trace;
  Bytes expected = FileHeader(37);
  // Both conditions hold, family and state 1, so even a master has motion flag 0.
  Append(&expected, General(13, 0, false));
  Append(&expected, Mode(1, 1));
  Append(&expected, Motion(1));
  AppendCANOutputs(&expected);
  Append(&expected, Antenna(249));
  Append(&expected, Tracking(0, 4, 0x03));
  EXPECT_EQ(Build(37, 1, 1), expected);
  EXPECT_TRUE(trace.Contains("Setting Master receiver to static mode"));
}

// Type 24 is outside the excavator family, so state 1 sets the receiver static while the motion
// flag stays 1.
TEST_F(ApplicationFileBuilder, StaticMeasureUpOnOtherMachineTypesKeepsTheMotionFlag) {
  Bytes expected = FileHeader(10);
  Append(&expected, General(13, 1, false));
  Append(&expected, Mode(1, 1));
  Append(&expected, Motion(1));
  AppendCANOutputs(&expected);
  Append(&expected, Tracking(0, 1, 0x01));
  EXPECT_EQ(Build(10, 1, 1), expected);

  // The master of two receivers stays kinematic while measuring up.
  bench.m_facts.m_bTwoGNSSReceivers = true;
  // The baseline leaves out the 89-byte reference station record, which would otherwise push the
  // motion record away from the offset used below.
  gps()->SetBool(regid::GPS::GPSDualStaticBaseline, true, eLogNever);
  const Bytes body = Build(10, 1, 1);
  // Skips the file header (4), general record (16) and mode record (4); the motion record is the 3
  // bytes from 24.
  EXPECT_EQ(Bytes(body.begin() + 4 + 16 + 4, body.begin() + 4 + 16 + 4 + 3), Motion(0));
}

// A lone slave of kind 11 measuring up: its motion flag is off without a dual static baseline and
// on with one; it is set static, carries no antenna record and tracks with option 4.
TEST_F(ApplicationFileBuilder, SlaveMotionFlagFollowsTheDualStaticBaseline) {
  for (bool baseline : {false, true}) {
    SCOPED_TRACE(baseline);
    gps()->SetBool(regid::GPS::GPSDualStaticBaseline, baseline, eLogNever);
    CTraceCapture trace;
    Bytes expected = FileHeader(11);
    Append(&expected, General(13, baseline ? 1 : 0, false));
    Append(&expected, Mode(1, 1));
    // The motion record follows the measure-up state and not the baseline, so it is static in both
    // rounds.
    Append(&expected, Motion(1));
    AppendCANOutputs(&expected);
    Append(&expected, Tracking(0, 4, 0x03));
    EXPECT_EQ(Build(11, 2, 1), expected);
    EXPECT_TRUE(trace.Contains("Setting Slave receiver to static mode"));
  }
}

TEST_F(ApplicationFileBuilder, RadioBaudAndParityTables) {
  struct Case {
    LONG baud;
    LONG parity;
    BYTE baudCode;
    BYTE parityCode;
    const char* error;
  };
  // The rows with an error text show the fallback codes: 5 for an unknown baud rate, 0 for an
  // unsupported parity.
  const Case cases[] = {
      {2400, 0, 1, 0, nullptr},
      {4800, 1, 2, 1, nullptr},
      {9600, 2, 3, 2, nullptr},
      {19200, 0, 4, 0, nullptr},
      {38400, 0, 5, 0, nullptr},
      {57600, 0, 5, 0, "57600 is not a supported baudrate for the Radio port"},
      {38400, 3, 5, 0, "Mark is not a supported Parity for the Radio port"},
      {38400, 4, 5, 0, "Space is not a supported Parity for the Radio port"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure: 38400 with parity 3 shows as 384003.
    SCOPED_TRACE(c.baud * 10 + c.parity);
    radio()->SetLong(regid::Radio::BaudRate, c.baud, eLogNever);
    radio()->SetLong(regid::Radio::Parity, c.parity, eLogNever);
    CTraceCapture trace;
    const Bytes body = Build(6, 1);
    const Bytes radioPort = RadioPort(c.baudCode, c.parityCode);
    // The radio port record follows the 4-byte file header and the 8-byte receiver port record, so
    // it fills bytes 12 to 19.
    EXPECT_EQ(Bytes(body.begin() + 12, body.begin() + 20), radioPort);
    if (c.error) {
      EXPECT_TRUE(trace.Contains(c.error));
    } else {
      EXPECT_FALSE(trace.Contains("is not a supported"));
    }
  }
}

TEST_F(ApplicationFileBuilder, AntennaDefaults) {
  struct Case {
    int machineType;
    int kind;
    DWORD stored;
    WORD sent;
  };
  // Type 33 changes the default from 47 to 85 for kind 6 but not for kind 37. A stored 300 is
  // 0x012C, so it also fills the high byte.
  const Case cases[] = {
      {24, 6, 65535, 47}, {33, 6, 65535, 85}, {33, 37, 65535, 249}, {24, 37, 65535, 249}, {24, 6, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineType * 100 + c.kind);
    bench.m_pServices->m_nMachineType = c.machineType;
    gps()->SetULong(regid::GPS::AntennaType, c.stored, eLogNever);
    const Bytes body = Build(c.kind, 1);
    const Bytes antenna = Antenna(c.sent);
    // Counted from the end, where the antenna record (14 bytes) stands right before the tracking
    // record (26).
    const Bytes tail(body.end() - static_cast<long>(antenna.size() + Tracking(0, 0, 0).size()),
                     body.end() - static_cast<long>(Tracking(0, 0, 0).size()));
    EXPECT_EQ(tail, antenna);
  }
}

TEST_F(ApplicationFileBuilder, GGAOnlyForTheMasterWithTheRequestBit) {
  radio()->SetBool(regid::Radio::ControlBoxGGA, true, eLogNever);
  const size_t without = Build(10, 1).size();
  // Every bit below the request bit is set, so the result shows that no other low bit triggers the
  // output.
  bench.SetMasterFlags(0x3FF);
  EXPECT_EQ(Build(10, 1).size(), without);
  bench.SetMasterFlags(0x400);
  CTraceCapture trace;
  const Bytes body = Build(10, 1);
  ASSERT_EQ(body.size(), without + GGA().size());
  const Bytes gga(body.end() - 26 - 13, body.end() - 26);
  EXPECT_EQ(gga, GGA());
  EXPECT_TRUE(trace.Contains("Requesting $GPGGA output from Master."));
  EXPECT_EQ(Build(10, 2).size(), Build(10, 1).size() - GGA().size());
  // With the bit still set, switching the setting off is enough to drop the record.
  radio()->SetBool(regid::Radio::ControlBoxGGA, false, eLogNever);
  EXPECT_EQ(Build(10, 1).size(), without);
}

TEST_F(ApplicationFileBuilder, TrackingRecord) {
  struct Case {
    BYTE mode;
    bool sbasAllowed;
    bool alternative;
    int kind;
    Bytes expected;
  };
  // Value 3 needs both mode 2 and the SBAS setting. The alternative flag turns constellation 0x03
  // into 0x01 for kinds 11 and 37 and leaves their option 4.
  const Case cases[] = {
      {2, true, false, 10, Tracking(3, 1, 0x01)}, {2, false, false, 10, Tracking(0, 1, 0x01)},
      {1, true, false, 11, Tracking(0, 4, 0x03)}, {2, true, false, 37, Tracking(3, 4, 0x03)},
      {1, false, true, 11, Tracking(0, 4, 0x01)}, {1, false, true, 37, Tracking(0, 4, 0x01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.mode * 10 + c.alternative);
    gps()->SetByte(regid::GPS::GPSAccuracyCurrentMode, c.mode, eLogNever);
    gps()->SetBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS, c.sbasAllowed, eLogNever);
    bench.m_facts.m_bAlternativeFlag = c.alternative;
    const Bytes body = Build(c.kind, 1);
    // The tracking record is the last one in the file: 2 + 24 bytes.
    EXPECT_EQ(Bytes(body.end() - 26, body.end()), c.expected);
  }
}

TEST_F(ApplicationFileBuilder, StoredAndUserRecordsInTheirPlaces) {
  const CReceiverConfigurationRecord stored(40, {1, 2});
  const CReceiverConfigurationRecord user(41, {3});
  const CReceiverConfigurationRecord extra(42, {});
  bench.m_registry.GetNavigationRegKey()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                                                          {stored}, eLogNever);
  CKelvorRegKey* app = bench.m_registry.GetCommonApplicationRegKey();
  app->SetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords, {user}, eLogNever);
  app->SetReceiverConfigurationRecords(regid::CommonApplication::ExtraUserConfigurationRecords, {extra}, eLogNever);
  Bytes expected = FileHeader(11);
  Append(&expected, {40, 2, 1, 2});
  Append(&expected, General(13, 1, false));
  Append(&expected, Mode(1, 1));
  Append(&expected, Motion(0));
  AppendCANOutputs(&expected);
  Append(&expected, {41, 1, 3});
  // An empty record still takes its type and length bytes.
  Append(&expected, {42, 0});
  Append(&expected, Tracking(0, 4, 0x03));
  EXPECT_EQ(Build(11, 1), expected);
}

TEST(ApplicationFilePaging, PagesOf245Bytes) {
  struct Case {
    size_t bodySize;
    std::vector<size_t> pageLengths;  // packet data lengths, with the three header bytes
  };
  // 491 is one byte over two pages, so the third holds 3 + 1 = 4. The last row is the largest body
  // allowed, 245 * 256 = 62720 bytes in 256 pages.
  const Case cases[] = {
      {245, {248}},
      {490, {248, 248}},
      {491, {248, 248, 4}},
      {245 * 256, std::vector<size_t>(256, 248)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bodySize);
    Bytes body(c.bodySize);
    // The pattern repeats only after 256 bytes, and 245 * 7 leaves 179 modulo 256, so neighbouring
    // pages start with different bytes and a swapped page would show.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<BYTE>(i * 7);
    const auto packets = CApplicationFileBuilder::PageBody(body);
    // Stops here on a wrong count, because the loop below indexes pageLengths by packet.
    ASSERT_EQ(packets.size(), c.pageLengths.size());
    for (size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i].m_bLength, c.pageLengths[i]);
    EXPECT_EQ(Body(packets), body);
  }
}

TEST(ApplicationFilePaging, MoreThan256PagesIsRefused) {
  CTraceCapture trace;
  // 62721 bytes would need 257 pages, and the last index 256 does not fit in a byte.
  EXPECT_TRUE(CApplicationFileBuilder::PageBody(Bytes(245 * 256 + 1, 0)).empty());
  EXPECT_TRUE(trace.Contains("more than 256: not sent"));
}

}  // namespace
