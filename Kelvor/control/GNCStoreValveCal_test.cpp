/*
 * Checks the valve calibration store against a real registry and a temporary folder that stands in
 * for the storage card. The fixture builds the registry, sets the root folder and hands each store
 * lambdas for its services, so a test picks the automatic bits and reads the published events back
 * from m_events. Tables go in through Put, travel through the file text or the log, and are
 * counted again with Count. The load cases build their text by hand with Block, which keeps the
 * reader's checks apart from what the writer produces. The last tests cover the channel points and
 * the serial line.
 */
#include "Kelvor/control/GNCStoreValveCal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/Folders.h"
#include "gnc/MachineDescription.h"
#include "host/file/testing/TempRoot.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

constexpr LONG kSept15th2010At0930 = 1284543000;  // UTC

// n entries per direction, speeds and commands rising.
CValveCalibrationData Table(int count, int base = 0) {
  // The base shifts speeds and commands alike, so tables of different masks can be told apart.
  // Table(3, 1) raises with (101, 21), (151, 31), (201, 41) and lowers with (81, 16), (121, 28),
  // (161, 40).
  CValveCalibrationData table;
  table.Clear();
  table.SetCount(count);
  for (int i = 0; i < count; ++i) {
    table.SetSpeed(i, CValveCalibrationData::kRaise, static_cast<WORD>(base + 100 + 50 * i));
    table.SetCommand(i, CValveCalibrationData::kRaise, static_cast<BYTE>(base + 20 + 10 * i));
    table.SetSpeed(i, CValveCalibrationData::kLower, static_cast<WORD>(base + 80 + 40 * i));
    table.SetCommand(i, CValveCalibrationData::kLower, static_cast<BYTE>(base + 15 + 12 * i));
  }
  table.UpdateMaxima();
  return table;
}

std::string Block(int mask, const char* version, const std::string& serial, const std::string& time,
                  const std::string& entries) {
  // Puts together one block in the order the reader expects: header, serial, time, entries. An
  // empty time leaves its line out altogether, which is the form of version 1.0.
  std::string text = "Valve Calibration Table (valve mask: " + std::to_string(mask) + ", version: " + version + ")\r\n";
  text += serial + "\r\n";
  if (!time.empty()) text += time + "\r\n";
  return text + entries;
}

// The shortest block body that loads: the count, then one raise and one lower pair. The blank
// lines belong to the text as the cases feed it in.
const std::string kOneEntry =
    "Entries: 1\r\n\r\nRaise values [velocity, command]:\r\n100, 20\r\n\r\n\r\nLower values [velocity, command]:\r\n"
    "80, 15\r\n\r\n";
// The number is the fixture's serial blob 01 02 00 00 read with the low byte first: 1 + 2 * 256 =
// 513. Changing either one alone turns the good cases into files of another module.
const std::string kMainSerial = "Serial#: 513";
const std::string kTime = "Time: 2010 9 15 09:30";

// A lift-and-tilt dozer: masks 4 and 1 are its lift and tilt tables.
struct CLiftTiltFacts : CRegistryMachineFacts {
  bool HasLiftAndTiltValves(const CRegistry&) const override { return true; }
};

class GNCStoreValveCalTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The expected names and time lines are spelled out in UTC hours, so the zone is pinned; the
    // results must not hang on the zone of the host that runs the test.
    setenv("TZ", "UTC", 1);
    tzset();
    // The facts go in before the sections are built and before any table is stored, so the
    // registry sees a lift-and-tilt machine from the start.
    SetRegistryMachineFacts(&m_facts);
    m_registry = std::make_unique<CMachineTestRegistry>(23);
    m_registry->Registry().BuildSections(23, true);
    m_registry->SetByte(ESection::eControls, regid::Controls::ValveModule, 1);
    SetSerial(regid::Controls::ValveModuleSerialNumber, {0x01, 0x02, 0x00, 0x00});
    MakeFolder("Data");
    // The root folder is program-wide state, so it is kept here and put back in TearDown for the
    // tests that follow.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Data");
  }
  void TearDown() override {
    // Undoes SetUp while the base's temporary root still exists. The registry goes before the
    // facts pointer is cleared, and both go before the fixture's own m_facts dies.
    SetRootFolder(m_savedRoot);
    m_registry.reset();
    SetRegistryMachineFacts(nullptr);
    CTempRootTest::TearDown();
  }
  void SetSerial(const CRegEntryID& id, std::vector<BYTE> bytes) {
    CRegistryBlob blob;
    blob.SetData(static_cast<int>(bytes.size()), bytes.data());
    GetSectionKey(ESection::eControls)->SetBlob(id, blob, eLogNever);
  }
  // The default 7 sets bits 0, 1 and 2, so masks 1, 2 and 4 are all automatic. The event lambda
  // holds this fixture, so a store must not outlive its test.
  CGNCStoreValveCal Store(unsigned autoState = 7, bool allowAny = false) {
    return CGNCStoreValveCal({[autoState] { return autoState; }, [allowAny] { return allowAny; },
                              [this](int event, unsigned result) { m_events.emplace_back(event, result); }});
  }
  void Put(int mask, const CValveCalibrationData& table, LONG time) {
    // A fatal assertion in a helper leaves only the helper: the test itself runs on after a failed
    // Put.
    ASSERT_TRUE(m_registry->Registry().SetValveCalibration(mask, table, time));
  }
  int Count(int mask) {
    // The result of the read is not looked at; only the number of entries counts here.
    CValveCalibrationData table;
    LONG time = 0;
    m_registry->Registry().GetValveCalibration(mask, &table, &time);
    return table.GetCount();
  }

  CLiftTiltFacts m_facts;
  std::unique_ptr<CMachineTestRegistry> m_registry;
  std::string m_savedRoot;
  std::vector<std::pair<int, unsigned>> m_events;
};

TEST_F(GNCStoreValveCalTest, SavedTablesLoadBackInMaskOrderUnderTheStampOfTheLiftTable) {
  Put(1, Table(3, 1), kSept15th2010At0930 + 3600);
  Put(4, Table(2), kSept15th2010At0930);
  Put(2, Table(1, 2), kSept15th2010At0930);
  CGNCStoreValveCal store = Store();
  // Taken while the tables are still stored, because the name carries a stamp. Mask 1 is an hour
  // newer, yet the name says 0930, the time of mask 4; the month is not padded, so September gives
  // 2010915.
  const std::string path = store.BuildFilePath();
  EXPECT_EQ(path.substr(path.size() - 18), "_2010915_0930.vcal");
  EXPECT_EQ(store.SaveToCard(), CGNCStoreValveCal::eSaved);
  // The store speaks Windows paths and ReadHost paths below the temporary root, so only the name
  // after the last backslash is carried over.
  const std::string relative = "Data/" + path.substr(path.rfind('\\') + 1);
  const std::string text = ReadHost(relative);
  const size_t at4 = text.find("(valve mask: 4, version: 2.0)\r\nSerial#: 513\r\nTime: 2010 9 15 09:30\r\nEntries: 2");
  const size_t at1 = text.find("(valve mask: 1, version: 2.0)\r\nSerial#: 513\r\nTime: 2010 9 15 10:30\r\nEntries: 3");
  // The fixture sets a serial for the main valve module only, so the auxiliary block has a bare
  // serial line.
  const size_t at2 = text.find("(valve mask: 2, version: 2.0)\r\nSerial#:\r\n");
  ASSERT_NE(at4, std::string::npos) << text;
  EXPECT_LT(at4, at1);
  EXPECT_LT(at1, at2);
  EXPECT_NE(at2, std::string::npos) << text;

  // Emptied first, so the counts after the load can only have come from the file.
  Put(4, Table(0), 0);
  Put(1, Table(0), 0);
  Put(2, Table(0), 0);
  EXPECT_EQ(store.LoadFromFile(path), CGNCStoreValveCal::eLoaded);
  EXPECT_EQ(Count(4), 2);
  EXPECT_EQ(Count(1), 3);
  EXPECT_EQ(Count(2), 1);
  EXPECT_EQ(m_events, (std::vector<std::pair<int, unsigned>>{{94, 0}, {94, 1}}));
  EXPECT_TRUE(m_registry->Log().Contains("Valve calibration file written to storage card."));
}

TEST_F(GNCStoreValveCalTest, LoadsAllTablesOrNone) {
  struct {
    const char* name;
    std::string text;
    bool allowAny;
    // An EResult as a number: 1 loaded, 3 unreadable, 4 written for another module.
    int result;
    int count4;  // entries of the stored mask-4 table afterwards (it starts with 5)
    int count1;  // and of mask 1 (starts with 0)
  } cases[] = {
      {"version 2.0", Block(4, "2.0", kMainSerial, kTime, kOneEntry), false, 1, 1, 0},
      {"version 1.0 has no time line", Block(1, "1.0", kMainSerial, "", kOneEntry), false, 1, 5, 1},
      {"mask 8 skipped",
       Block(8, "2.0", kMainSerial, kTime, kOneEntry) + Block(4, "2.0", kMainSerial, kTime, kOneEntry), false, 1, 1, 0},
      {"only mask 8", Block(8, "2.0", kMainSerial, kTime, kOneEntry), false, 3, 5, 0},
      {"no table", "nothing here\r\n", false, 3, 5, 0},
      {"version 3.0", Block(4, "3.0", kMainSerial, kTime, kOneEntry), false, 3, 5, 0},
      {"foreign serial", Block(4, "2.0", "Serial#: 99", kTime, kOneEntry), false, 4, 5, 0},
      {"foreign serial allowed", Block(4, "2.0", "Serial#: 99", kTime, kOneEntry), true, 1, 1, 0},
      {"start of 1970", Block(4, "2.0", kMainSerial, "Time: 1970 1 1 00:00", kOneEntry), false, 3, 5, 0},
      {"bad time line", Block(4, "2.0", kMainSerial, "When: 2010", kOneEntry), false, 3, 5, 0},
      {"a later table fails",
       Block(1, "2.0", kMainSerial, kTime, kOneEntry) + Block(4, "2.0", kMainSerial, kTime, "Entries: 2\r\n"), false, 3,
       5, 0},
      {"falling speeds refused",
       Block(1, "2.0", kMainSerial, kTime,
             "Entries: 2\r\n\r\nRaise values [velocity, command]:\r\n100, 20\r\n90, 30\r\n\r\n\r\n"
             "Lower values [velocity, command]:\r\n80, 15\r\n90, 20\r\n\r\n"),
       false, 3, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are put back for each case. The differing counts show what a load touched: 5 and
    // 0 mean nothing was written, even where a good block for mask 1 came before a bad one for
    // mask 4.
    Put(4, Table(5), kSept15th2010At0930);
    Put(1, Table(0), 0);
    WriteHost("Data/in.vcal", c.text);
    EXPECT_EQ(Store(7, c.allowAny).LoadFromFile("\\Data\\in.vcal"), c.result);
    EXPECT_EQ(Count(4), c.count4);
    EXPECT_EQ(Count(1), c.count1);
  }
}

TEST_F(GNCStoreValveCalTest, RefusesPathsOutsideTheRootAndMissingFiles) {
  // The block itself would load, so the refusal can only come from where the file lies.
  WriteHost("outside.vcal", Block(4, "2.0", kMainSerial, kTime, kOneEntry));
  Put(4, Table(5), kSept15th2010At0930);
  for (const char* path : {"\\outside.vcal", "\\Data\\..\\outside.vcal", "\\Data\\missing.vcal"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Store().LoadFromFile(path), CGNCStoreValveCal::eUnreadable);
  }
  EXPECT_EQ(Count(4), 5);
  EXPECT_EQ(m_events.back(), (std::pair<int, unsigned>{94, 3}));
  EXPECT_TRUE(
      m_registry->Log().Contains("Problem while loading valve cal file (\\Data\\missing.vcal) from storage card."));
}

TEST_F(GNCStoreValveCalTest, ATableStampedAtTheStartOf1970IsSavedSoThatItReadsBack) {
  const std::time_t epoch = 0;
  Put(4, Table(2), static_cast<LONG>(epoch));
  // State 4 is bit 2 alone, which limits the file to mask 4. A version 2.0 block with the time
  // 1970 1 1 00:00 is refused by the load cases, so a stamp of 0 has to be written in a form that
  // reads back.
  CGNCStoreValveCal store = Store(4);
  const std::string path = store.BuildFilePath();
  EXPECT_EQ(store.SaveToCard(), CGNCStoreValveCal::eSaved);
  Put(4, Table(0), 0);
  EXPECT_EQ(store.LoadFromFile(path), CGNCStoreValveCal::eLoaded);
  EXPECT_EQ(Count(4), 2);
}

TEST_F(GNCStoreValveCalTest, WithNoTableTheNameSaysNOCALAndEveryAutomaticMaskGetsAnEmptyBlock) {
  // Bits 2 and 0 select masks 4 and 1. Bit 1 is clear, so mask 2 must not appear, not even as an
  // empty block.
  CGNCStoreValveCal store = Store(1u << 2 | 1u << 0);
  EXPECT_EQ(store.BuildFilePath().substr(store.BuildFilePath().size() - 11), "_NOCAL.vcal");
  const std::string text = store.BuildFileText();
  EXPECT_NE(text.find("mask: 4"), std::string::npos);
  EXPECT_NE(text.find("mask: 1"), std::string::npos);
  EXPECT_EQ(text.find("mask: 2"), std::string::npos);
  EXPECT_NE(text.find("Entries: 0\r\n"), std::string::npos);
}

TEST_F(GNCStoreValveCalTest, LogsAStoredTableOrSaysThereIsNone) {
  Put(4, Table(1), kSept15th2010At0930);
  Store().LogTable(4);
  EXPECT_TRUE(m_registry->Log().Contains("Valve Calibration Table (valve mask: 4, version: 2.0)"));
  EXPECT_TRUE(m_registry->Log().Contains("100, 20"));
  Store().LogTable(1);
  EXPECT_TRUE(
      m_registry->Log().Contains("Error: Valve calibration was called on 1 when no valve calibration is present!"));
}

TEST_F(GNCStoreValveCalTest, ValveChannelsRunFromTheMostNegativeToTheMostPositiveCommand) {
  Put(4, Table(2), kSept15th2010At0930);  // raise (100, 20) (150, 30); lower (80, 15) (120, 27)
  struct {
    // The invert mask turns the sign of the command and leaves the velocity alone. A raise drive
    // of 30 is 30 * 0.4 = 12; inverted it becomes -12 with its velocity still 0.15, so the raise
    // entries move to the front of the list.
    int invert;
    bool angular;
    std::vector<std::pair<double, double>> points;  // (command, velocity)
  } cases[] = {
      {0, false, {{-10.8, -0.12}, {-6.0, -0.08}, {8.0, 0.1}, {12.0, 0.15}}},
      {1, false, {{-12.0, 0.15}, {-8.0, 0.1}, {6.0, -0.08}, {10.8, -0.12}}},
      {0,
       true,
       {{-10.8, std::atan(-0.012)}, {-6.0, std::atan(-0.008)}, {8.0, std::atan(0.01)}, {12.0, std::atan(0.015)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.invert * 10 + c.angular);
    WriteUShort(ESection::eControls, regid::Controls::ValvesToInvert, static_cast<WORD>(c.invert), eLogNever);
    GNC::CActuatorRecord channel;
    ReadValveChannels(4, c.angular, channel);
    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(channel.m_vecCalibration.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_NEAR(channel.m_vecCalibration[i].first, c.points[i].first, 1e-9) << i;
      EXPECT_NEAR(channel.m_vecCalibration[i].second, c.points[i].second, 1e-9) << i;
    }
  }
  GNC::CActuatorRecord none;
  ReadValveChannels(1, false, none);
  EXPECT_TRUE(none.m_vecCalibration.empty());
}

}  // namespace

TEST_F(GNCStoreValveCalTest, TheSerialLineShowsFourBytesAsASignedNumberAndOthersAsTextAndHex) {
  struct {
    // Four bytes are read with the low byte first, so a last byte of 0x80 gives the smallest
    // 32-bit number. Otherwise the text ends at the first zero byte while the hex shows the whole
    // blob: VM7, but 564d37005a.
    std::vector<BYTE> blob;
    std::string line;
  } const cases[] = {
      {{}, "Serial#:\r\n"},
      {{0xff, 0xff, 0xff, 0xff}, "Serial#: -1\r\n"},
      {{0x00, 0x00, 0x00, 0x80}, "Serial#: -2147483648\r\n"},
      {{'A', 'B', 0x00}, "Serial#: AB (414200)\r\n"},
      {{'V', 'M', '7', 0x00, 'Z'}, "Serial#: VM7 (564d37005a)\r\n"},
      // A character outside ASCII is written in UTF-8.
      {{0xe9, 'x'}, "Serial#: \xc3\xa9x (e978)\r\n"},
  };
  for (const auto& c : cases) {
    SetSerial(regid::Controls::ValveModuleSerialNumber, c.blob);
    Put(4, Table(1), kSept15th2010At0930);  // the tables are kept per valve module
    const std::string text = Store(4).BuildFileText();
    const size_t header = text.find("version: 2.0)\r\n");
    ASSERT_NE(header, std::string::npos);
    // The searched text is 15 characters long with its line end, so the comparison starts right at
    // the serial line.
    EXPECT_EQ(text.substr(header + 15, c.line.size()), c.line);
  }
}
