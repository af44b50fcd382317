/*
 * Drives the radio ECU handler on a simulated J1939 bus with a scripted peer and checks the bytes
 * it sends. Tests store the settings, make the handler and, where the link matters, connect it by
 * claiming an address and answering the device list request. Run then moves time on in small
 * steps, serves the handler's queue and feeds the frames to CRadioMessages, which puts broadcasts
 * together again. ReadRecord turns tag records into text for comparison. Tests of record contents
 * alone call BuildMachineRecord directly and need no connection.
 */
#include "Kavren/devices/FerncrestLink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/passfile/testing/PassFileReader.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/RequestRecorder.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Info = CDeviceHandlerConnectionInfo;
using Records = std::vector<std::string>;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using namespace kavren;

constexpr uint8_t kRadioAddress = 0x2C;
constexpr int kRadioKind = 52;

// The scripted peer and the handler's name template both use this name, so the handler recognises
// the peer when it claims its address.
J1939_NAME RadioName() {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.function = 0x81;
  fields.industryGroup = 3;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

// The PGN 65500 messages the display sent to everyone, single frames and broadcasts put together.
class CRadioMessages {
 public:
  // May be called with any slice of the traffic: a broadcast begun in one call is continued in the
  // next through m_size, m_bytes and m_bActive.
  void Add(const std::vector<CCANFrame>& frames) {
    for (const CCANFrame& frame : frames) {
      const uint32_t pgn = J1939::PgnOf(frame.id);
      if (pgn == ferncrest::kPgn) {
        // The priority is checked on single frames only; broadcast messages travel in transport
        // frames, which have a header of their own.
        EXPECT_EQ(J1939::PriorityOf(frame.id), 6);
        m_messages.emplace_back(frame.data, frame.data + frame.length);
      } else if (pgn == J1939::kPgnTransportConnection && frame.data[0] == J1939::kTpBroadcastAnnounce &&
                 J1939::ReadPgn(frame.data + 5) == ferncrest::kPgn) {
        // The announced size is 16 bits, low byte first: 0x32 and 0x00 give 50 bytes.
        m_size = frame.data[1] | frame.data[2] << 8;
        // A new announcement discards whatever an unfinished broadcast had collected.
        m_bytes.clear();
        m_bActive = true;
      } else if (pgn == J1939::kPgnTransportData && m_bActive) {
        // The first byte of a data frame is its sequence number, so seven bytes of content remain.
        // The sequence is not checked; frames are taken in the order they come.
        m_bytes.insert(m_bytes.end(), frame.data + 1, frame.data + 8);
        if (m_bytes.size() >= m_size) {
          // The last packet is padded. A 50-byte message takes eight packets, which bring 56
          // bytes, and the last six are cut off here.
          m_bytes.resize(m_size);
          m_messages.push_back(m_bytes);
          m_bActive = false;
        }
      }
    }
  }
  // Empties the collector, so each call returns only what was completed since the one before.
  std::vector<Bytes> Take() { return std::exchange(m_messages, {}); }

 private:
  std::vector<Bytes> m_messages;
  Bytes m_bytes;
  size_t m_size = 0;
  bool m_bActive = false;
};

// The records of a tag record as the independent pass-file reader prints them.
Records ReadRecord(const Bytes& message) {
  // Expects the kind byte in front, checks it and hands the rest to the reader, which takes a path
  // and not a buffer.
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message[0], ferncrest::kTagRecord);
  char path[] = "/tmp/radio_record_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  close(fd);
  // The stream is a temporary, destroyed at the end of this statement. The data is therefore
  // written out before the reader opens the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(message.data() + 1), message.size() - 1);
  Records records = passfile::testing::ReadPassFileRecords(path);
  std::remove(path);
  return records;
}

// The default expectation of 2 marks a device the control system uses; another value makes one
// that must not be told.
Info Device(int kind, int expectation = 2) { return Info(kind, {}, 0xFF, "Device", expectation, false, 0); }

class RadioEcuTest : public kavren::testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    kavren::testing::CPavingStoreTest::SetUp();
    // The bench must exist first, because the peer and later the handler are built on it.
    bench.emplace();
    radio.emplace(*bench, kRadioAddress, RadioName());
  }
  void TearDown() override {
    // Taken down in the opposite order: the handler refers to the bench's control box and has to
    // go before it.
    handler.reset();
    radio.reset();
    bench.reset();
    kavren::testing::CPavingStoreTest::TearDown();
  }
  // Settings are read when a record is built, so they may change after this call. The training
  // flag and the assumed presence are fixed here.
  void Make(bool training = false, bool assumedPresent = false) {
    handler.emplace(
        Info(kRadioKind, {}, 0xFF, "RadioECU", 2, assumedPresent, 0), bench->m_controlBox, RadioName(), 1u, nullptr,
        [this](DWORD maxAge) -> std::shared_ptr<const C3DSolution> {
          // The age asked for is noted even when there is no solution, so a test can tell that the
          // handler looked. Reading points at each call lets a test supply a solution after
          // connecting.
          ages.push_back(maxAge);
          if (!points) return nullptr;
          auto solution = std::make_shared<C3DSolution>();
          solution->m_points = *points;
          return solution;
        },
        training);
  }
  // Runs the bench, serving the handler's queue, and keeps what went out.
  void Run(DWORD ms) {
    // Steps of 10 ms, so a length that is no multiple of ten is rounded up. Published messages are
    // served before time moves on, which is why a test must call Run after publishing to see an
    // effect.
    for (DWORD done = 0; done < ms; done += 10) {
      CDeviceHandlerTestBench::Serve(*handler);
      bench->Run(10);
      sent.Add(radio->TakeOtherFrames());
    }
  }
  // Claimed, identified (the radio ECU never answers the identification), device list asked.
  void ReachDeviceList() {
    radio->Claim();
    ASSERT_EQ(handler->GetCurrentStateName(), "CGetSoftwareIdState");
    // Long enough for the unanswered identification to end. It still ends in success, as the check
    // of the next state shows.
    Run(2600);
    ASSERT_EQ(handler->GetCurrentStateName(), "CKavrenFerncrestSendDeviceListState");
  }
  // An id of 0 stands for the newest request, which is the normal answer; another id makes an
  // answer that belongs to someone else.
  void Answer(std::vector<Info> devices, LONG status = eResponseDone, DWORD id = 0) {
    const auto asked = requests.OfType(CKavrenFerncrestDeviceHandler::kDeviceInfoRequest);
    ASSERT_FALSE(asked.empty());
    (new CMessage<CResponse>(
         std::make_shared<const CDeviceInfoResponse>(id ? id : asked.back()->GetId(), status, std::move(devices))))
        ->Publish();
  }
  // On return the machine record has been sent and is still in the collector, so tests interested
  // in later messages take it out first.
  void Connect(std::vector<Info> devices) {
    ReachDeviceList();
    Answer(std::move(devices));
    Run(100);
    ASSERT_EQ(handler->GetCurrentStateName(), "CKavrenFerncrestConnectedState");
    Run(2000);  // the record is broadcast in packets 50 ms apart
  }
  // The bits not given stay zero, and the count is passed separately from them. The last two
  // arguments are the repeat and kill flags, in that order.
  void Beep(BYTE count, std::initializer_list<BYTE> bits, BYTE repeat, BYTE kill) {
    BYTE pattern[8] = {};
    std::copy(bits.begin(), bits.end(), pattern);
    (new CMessage<CBeeperMessage>(std::make_shared<const CBeeperMessage>(count, pattern, repeat, kill)))->Publish();
  }
  void Change(int value) {
    (new CMessage<CKavrenFerncrestDeviceHandler::CConfigurationChange>(
         std::make_shared<const CKavrenFerncrestDeviceHandler::CConfigurationChange>(
             CKavrenFerncrestDeviceHandler::CConfigurationChange{static_cast<EConfigurationChange>(value), 0})))
        ->Publish();
  }
  // Takes everything out of the collector and keeps the tag records only; machine points and start
  // positions collected so far are lost.
  std::vector<Bytes> TagRecords() {
    std::vector<Bytes> records;
    for (Bytes& message : sent.Take())
      if (!message.empty() && message[0] == ferncrest::kTagRecord) records.push_back(std::move(message));
    return records;
  }
  void SetPaver(int mastSelected, int controlInterface = eOstremControlBox) {
    store::CChangeSet set;
    Keys().MachineType.SetValue(ePaver, &set);
    Keys().PaverMastSelected.SetValue(mastSelected, &set);
    // The paver record test relies on this width when it expects SCREED_WIDTH = 4.5.
    Keys().PaverScreedWidth.SetValue(4.5, &set);
    Keys().PaverMachineControlInterface.SetValue(static_cast<E2DMachineControlInterface>(controlInterface), &set);
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  std::optional<CJ1939DeviceHandlerTestBench> bench;
  std::optional<CScriptedJ1939Peer> radio;
  // Present before the handler is made, so the request published by the device list state's
  // constructor is recorded.
  CRequestRecorder requests;
  CRadioMessages sent;
  // Left empty, the handler finds no solution and stays silent.
  std::optional<std::array<C3DCoord, 17>> points;
  std::vector<DWORD> ages;
  std::optional<CKavrenFerncrestDeviceHandler> handler;
};

TEST_F(RadioEcuTest, KerbMachineRecordNamesTheModelAndTheControlSystemsDevices) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Keys().KerbMachineModel.SetValue(eVarnetV10, nullptr);
  Make();
  // Only devices the control system uses (expectation 2) with a name are told.
  Connect({Device(8), Device(17), Device(4, 1), Device(99), Device(89), Device(86)});
  const std::vector<Bytes> records = TagRecords();
  ASSERT_EQ(records.size(), 1u);
  // Kinds 8, 17, 89 and 86 appear in list order. Kind 4 is missing because its expectation is 1,
  // and kind 99 because it has no name.
  EXPECT_EQ(ReadRecord(records[0]), (Records{"MTYPE = 9", "DEVICE = 'Tamso'", "DEVICE = 'GX739-0'",
                                             "DEVICE = 'Compass'", "DEVICE = 'OstremL'", "RADIO_ECU = 44"}));
  EXPECT_TRUE(
      trace.Contains("RadioECU: Transitioning from CGetSoftwareIdState to CKavrenFerncrestSendDeviceListState"));
}

TEST_F(RadioEcuTest, MachineTypeByKerbModel) {
  struct Row {
    EKerbGutterMachineModel model;
    Records records;
  };
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  // One handler serves all rows, since the model is read anew in each BuildMachineRecord call.
  Make();
  const Row rows[] = {{eBrenmarkSF5B, {"MTYPE = 8", "RADIO_ECU = 44"}},
                      {eQuillonQ36, {"MTYPE = 10", "RADIO_ECU = 44"}},
                      {eBrenmarkSF5C, {"MTYPE = 8", "RADIO_ECU = 44"}},
                      {eVarnetV10, {"MTYPE = 9", "RADIO_ECU = 44"}}};
  for (const Row& row : rows) {
    Keys().KerbMachineModel.SetValue(row.model, nullptr);
    // One byte longer than a record: the kind byte is put in front and the record is built behind
    // it, giving the form ReadRecord expects.
    uint8_t buffer[ferncrest::kRecordCapacity + 1] = {ferncrest::kTagRecord};
    const size_t size = handler->BuildMachineRecord(1, {}, buffer + 1, ferncrest::kRecordCapacity);
    EXPECT_EQ(ReadRecord(Bytes(buffer, buffer + 1 + size)), row.records) << int(row.model);
  }
}

TEST_F(RadioEcuTest, PaverRecordCarriesTheControlBoxesAndTheDimensions) {
  SetPaver(3);
  Make();
  uint8_t buffer[ferncrest::kRecordCapacity + 1] = {ferncrest::kTagRecord};
  const C3DCoord left = GetMastTopPosition(eLeftMast);
  const C3DCoord right = GetMastTopPosition(eRightMast);
  const size_t size = handler->BuildMachineRecord(3, {Device(67)}, buffer + 1, ferncrest::kRecordCapacity);
  const Records records = ReadRecord(Bytes(buffer, buffer + 1 + size));
  // One machine type, three devices, the screed width, six mast values and the closing tag make
  // twelve.
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(Records(records.begin(), records.begin() + 4),
            (Records{"MTYPE = 12", "DEVICE = 'OstremL'", "DEVICE = 'OstremR'", "DEVICE = 'KV855'"}));
  EXPECT_EQ(records[4], "SCREED_WIDTH = 4.5");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix
  // without fixing the number behind it.
  EXPECT_EQ(records[5].rfind("LEFT_MAST_TOP_IN = ", 0), 0u);
  EXPECT_EQ(records[8].rfind("RIGHT_MAST_TOP_IN = ", 0), 0u);
  EXPECT_EQ(records.back(), "RADIO_ECU = 44");
  // The right mast's across value is told the other way round (an absent one stays absent).
  const double rightIn = std::stod(records[8].substr(std::strlen("RIGHT_MAST_TOP_IN = ")));
  // Both sides use GetMastTopPosition, so the test proves the sign and the place in the record,
  // not the geometry itself.
  if (right.x == 1e308) {
    EXPECT_EQ(rightIn, 1e308);
  } else {
    EXPECT_DOUBLE_EQ(rightIn, -right.x);
  }
  EXPECT_DOUBLE_EQ(std::stod(records[5].substr(std::strlen("LEFT_MAST_TOP_IN = "))), left.x);
}

TEST_F(RadioEcuTest, PaverControlSystemNames) {
  struct Row {
    int mast, controlInterface;
    bool training;
    Records devices;
  };
  const Row rows[] = {
      {1, eOstremControlBox, false, {"DEVICE = 'OstremL'"}},
      {2, eOstremControlBox, false, {"DEVICE = 'OstremR'"}},
      {3, eLedraMatic, false, {"DEVICE = 'LedraMatic'"}},
      // 3D training: the training device, and no control boxes from the list either
      {3, eOstremControlBox, true, {"APPLICATION = 0", "DEVICE = 'GX855'", "DEVICE = 'Tamso'"}},
  };
  for (const Row& row : rows) {
    SetPaver(row.mast, row.controlInterface);
    // The training flag cannot change after construction, so each row needs its own handler.
    handler.reset();
    Make(row.training);
    uint8_t buffer[ferncrest::kRecordCapacity + 1] = {ferncrest::kTagRecord};
    const size_t size =
        handler->BuildMachineRecord(1, {Device(86), Device(87), Device(8)}, buffer + 1, ferncrest::kRecordCapacity);
    Records expected{"MTYPE = 12"};
    expected.insert(expected.end(), row.devices.begin(), row.devices.end());
    // Outside training the control boxes in the list are told as well, even if the mast selection
    // has already named them. The first row thus gives OstremL twice, then OstremR and Tamso.
    if (!row.training) {
      expected.push_back("DEVICE = 'OstremL'");
      expected.push_back("DEVICE = 'OstremR'");
      expected.push_back("DEVICE = 'Tamso'");
    }
    expected.push_back("RADIO_ECU = 44");
    EXPECT_EQ(ReadRecord(Bytes(buffer, buffer + 1 + size)), expected) << row.mast << " " << row.training;
  }
}

TEST_F(RadioEcuTest, EveryNamedDeviceKindIsToldByItsName) {
  const std::map<int, std::string> names = {
      {1, "GPSL"},     {2, "GPSR"},       {4, "LurdoL"},       {5, "LurdoR"},      {8, "Tamso"},
      {17, "GX739-0"}, {18, "GX739-1"},   {19, "GX739-2"},     {20, "GX739-3"},    {21, "GX785"},
      {26, "KV83"},    {27, "KV83B"},     {28, "KV835XSlope"}, {29, "KV835Pitch"}, {52, "Radio"},
      {56, "Sculvin"}, {57, "KV795Dual"}, {63, "KV795Dual"},   {67, "KV855"},      {68, "DLSII1"},
      {69, "DLSII2"},  {72, "KV795Left"}, {73, "KV795Right"},  {86, "OstremL"},    {87, "OstremR"},
      {89, "Compass"},
  };
  Make();
  std::vector<Info> devices;
  std::vector<std::string> expected;
  // Going through all kinds from 0 to 100 also proves that kinds without a name add nothing. The
  // list is in ascending order, so the expected names come in the same order.
  for (int kind = 0; kind <= 100; ++kind) {
    devices.push_back(Device(kind));
    devices.push_back(Device(kind, 1));  // a device the control system does not use is not told
    if (auto it = names.find(kind); it != names.end()) expected.push_back(it->second);
  }
  std::vector<std::string> told;
  handler->AddConnectedDeviceNames(devices, &told);
  EXPECT_EQ(told, expected);
}

TEST_F(RadioEcuTest, ForeignOrFailedAnswersAreIgnoredAndTheStateTimesOut) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Make();
  ReachDeviceList();
  const auto asked = requests.OfType(CKavrenFerncrestDeviceHandler::kDeviceInfoRequest);
  ASSERT_EQ(asked.size(), 1u);
  // Right status but a foreign id, then the right id but a failed status: each answer breaks one
  // condition only.
  Answer({Device(8)}, eResponseDone, asked[0]->GetId() + 1000);
  Answer({Device(8)}, eResponseFailed);
  // Half of the 2000 ms allowed has passed. Had either answer been accepted, the state would have
  // been left by now.
  Run(1000);
  EXPECT_TRUE(TagRecords().empty());
  EXPECT_EQ(handler->GetCurrentStateName(), "CKavrenFerncrestSendDeviceListState");
  // Brings the wait to 2100 ms, past the timeout. The test does not fix which state follows, only
  // that it is neither this one nor the connected one.
  Run(1100);
  EXPECT_NE(handler->GetCurrentStateName(), "CKavrenFerncrestSendDeviceListState");
  EXPECT_NE(handler->GetCurrentStateName(), "CKavrenFerncrestConnectedState");
}

TEST_F(RadioEcuTest, StreamsMachinePointsOfFreshSolutionsOnly) {
  SetPaver(1);
  Make();
  Connect({});
  TagRecords();
  Run(1000);
  EXPECT_TRUE(sent.Take().empty());  // no solution: nothing
  // The silence above comes from the missing solution and not from a stopped stream: the handler
  // did ask.
  EXPECT_FALSE(ages.empty());
  EXPECT_EQ(ages.back(), CKavrenFerncrestDeviceHandler::kSolutionMaxAgeMs);

  std::array<C3DCoord, 17> solution{};
  // Every point has its own values, so a wrong index shows up. Point 3 is (3.25, -3.5, 103), and
  // the fractions are exact in binary, which allows comparison without a tolerance.
  for (int i = 0; i < 17; ++i) solution[i] = C3DCoord{i + 0.25, -i - 0.5, 100.0 + i};
  points = solution;
  Run(2000);
  const std::vector<Bytes> messages = sent.Take();
  // A 50-byte message is broadcast in 8 packets 50 ms apart: one goes out each 400 ms or so.
  ASSERT_GE(messages.size(), 2u);
  ASSERT_EQ(messages[0].size(), 50u);
  EXPECT_EQ(messages[0][0], ferncrest::kMachinePoints);
  EXPECT_EQ(messages[0][49], 0x00);
  double values[6];
  std::memcpy(values, messages[0].data() + 1, sizeof values);
  // A paver sends points 3 and 5, in that order.
  EXPECT_EQ((std::vector<double>(values, values + 6)), (std::vector<double>{3.25, -3.5, 103.0, 5.25, -5.5, 105.0}));

  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Run(1000);
  const std::vector<Bytes> kerb = sent.Take();
  ASSERT_FALSE(kerb.empty());
  // The last message is used because the first after the change of machine may still be a
  // broadcast begun with the paver's points. A kerb machine sends point 1 before point 0.
  std::memcpy(values, kerb.back().data() + 1, sizeof values);
  EXPECT_EQ((std::vector<double>(values, values + 6)), (std::vector<double>{1.25, -1.5, 101.0, 0.25, -0.5, 100.0}));
}

TEST_F(RadioEcuTest, BeeperAndSettingsRecordsGoOnlyWhileConnectedAndAreNotLostToTheStream) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Make();
  // Published without a connection, these must be dropped and not queued; otherwise they would add
  // to the three records counted at the end.
  Beep(3, {1, 0, 1}, 1, 0);
  Change(1);
  Run(100);
  EXPECT_TRUE(TagRecords().empty());

  Connect({});
  TagRecords();
  std::array<C3DCoord, 17> solution{};
  points = solution;  // the points stream keeps the broadcast busy most of the time
  // A points broadcast lasts about 400 ms, so the records published next have to wait behind one.
  Run(330);
  Beep(1, {1}, 0, 1);
  Run(10);
  Beep(3, {1, 0, 1}, 1, 0);
  Run(10);
  Change(1);
  Change(2);  // not a machine-settings change
  Run(2000);
  const std::vector<Bytes> records = TagRecords();
  // All three arrive in the order they were published, which shows that the queue keeps its order
  // while the points give way.
  ASSERT_EQ(records.size(), 3u);
  // With the kill flag set, the bit that was passed along is not written.
  EXPECT_EQ(ReadRecord(records[0]), (Records{"KILL_BEEPER_FLAG = -", "CLEAR_DATA = -"}));
  EXPECT_EQ(ReadRecord(records[1]),
            (Records{"CLEAR_DATA = -", "BIT_DATA = 1", "BIT_DATA = 0", "BIT_DATA = 1", "REPEAT_FLAG = -"}));
  EXPECT_EQ(ReadRecord(records[2]), (Records{"RADIO_ECU = 44"}));  // kerb machine: no dimensions
}

TEST_F(RadioEcuTest, StartPositionsAreKeptAndSentOnlyWhenComplete) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Make();
  const auto publish = [](double x, double y, double z) {
    (new CMessage<CStartPosition>(std::make_shared<const CStartPosition>(C3DCoord{x, y, z})))->Publish();
  };
  // Before any message the position holds the absent value.
  EXPECT_EQ(handler->GetStartPosition().x, 1e308);
  publish(1.0, 2.0, 3.0);
  Run(100);
  // Stored although there was no connection to send it over.
  EXPECT_EQ(handler->GetStartPosition(), (C3DCoord{1.0, 2.0, 3.0}));
  EXPECT_TRUE(sent.Take().empty());  // not connected

  Connect({});
  sent.Take();
  // The first two are held back, one for a single absent coordinate and one for being all zero, so
  // only the third may appear.
  publish(1e308, 2.0, 3.0);
  publish(0.0, 0.0, 0.0);
  publish(1000.5, -2.25, 31.0);
  Run(1000);
  const std::vector<Bytes> messages = sent.Take();
  ASSERT_EQ(messages.size(), 1u);
  // One kind byte and three doubles of eight bytes each.
  ASSERT_EQ(messages[0].size(), 25u);
  EXPECT_EQ(messages[0][0], ferncrest::kStartPosition);
  double xyz[3];
  std::memcpy(xyz, messages[0].data() + 1, sizeof xyz);
  EXPECT_EQ((std::vector<double>(xyz, xyz + 3)), (std::vector<double>{1000.5, -2.25, 31.0}));
}

// 2001 bytes are offered and the first 1785 kept: the leading 1 stays in place and the last 216
// bytes are dropped.
TEST(J1939MessageBufferTest, BytesPastTheCapacityAreDropped) {
  J1939MessageBuffer buffer;
  const std::vector<uint8_t> bytes(2000, 0x5A);
  buffer.AppendByte(1);
  buffer.AppendBytes(bytes.data(), bytes.size());
  EXPECT_EQ(buffer.length, J1939MessageBuffer::kCapacity);
  EXPECT_EQ(buffer.bytes[0], 1);
  EXPECT_EQ(buffer.bytes.back(), 0x5A);
}

}  // namespace
