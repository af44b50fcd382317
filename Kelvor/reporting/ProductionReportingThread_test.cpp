#include "Kelvor/reporting/ProductionReportingThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "NavigationEngineLib/passfile/testing/PassFileReader.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/sensors/CompactionMessages.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

using reporting::CProductionReportingThread;
using Records = std::vector<std::string>;
namespace C = regid::Coverage;
namespace P = regid::Production;

using passfile::testing::ReadPassFileRecords;

size_t Count(const Records& records, const std::string& record) {
  return static_cast<size_t>(std::count(records.begin(), records.end(), record));
}
bool Has(const Records& records, const std::string& record) { return Count(records, record) > 0; }
size_t CountPrefix(const Records& records, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
}

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int value, unsigned parameter = 0) {
  return std::make_shared<CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(value), parameter});
}

// A soil compactor with one GNSS receiver in intelligent-compaction mode 2, named "Roller 5",
// reporting on, files every 60 s, a history latency of 1 ms so that each cycle takes the newest
// position.
class ProductionReportingThreadTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting, 2);
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "Roller 5", eLogNever);
    WriteUShort(ESection::eProduction, P::FileFlushRateSeconds, 60, eLogNever);
    WriteUShort(ESection::eProduction, P::KZQLatency, 1, eLogNever);
    m_registry.Set(ESection::eProduction, P::ProductionReportingStatus, true);
    m_registry.Set(ESection::eProduction, P::SendFilesToServer, false);
  }
  void TearDown() override {
    m_pThread.reset();
    wizard::testing::KeepLatest<CCompactionData>(nullptr, 0);
    CTempRootTest::TearDown();
  }
  CProductionReportingThread& Thread() {
    if (!m_pThread) {
      reporting::SProductionReportingServices services;
      services.m_strVersion = "1.2";
      services.m_controlBoxSerial = [this] { return m_strSerial; };
      services.m_storageAvailable = [this](ULONGLONG bytes) { return bytes <= m_nFreeBytes; };
      services.m_publishJob = [this](CThreadedJob* job) {
        job->Run();
        delete job;
        ++m_nJobs;
      };
      services.m_publishRequest = [](const CFileTransferRequest&) {};
      services.m_accuracyLimit = [this] { return m_dAccuracyLimit; };
      m_pThread = std::make_unique<CProductionReportingThread>(nullptr, 0xE7F, std::move(services));
      m_pThread->BeginThread();
    }
    return *m_pThread;
  }
  // A position at the current tick with the blade edge at northing y, recorded in the history
  // and then announced; the first one gets an older twin so that the history brackets it.
  void Drive(double y, int fixMode = 4, int gear = 7, double rightX = 2) {
    const auto make = [&](DWORD tick) {
      auto p = std::make_shared<CCompactorMachinePosition>(tick);
      p->LeftPosition = {0, y, 100};
      p->RightPosition = {rightX, y, 100};
      p->m_bGNSSDetailsPresent = 1;
      p->m_nLeftPositionType = fixMode;
      p->m_nMachineGear = gear;
      p->m_anCompactionState[1] = m_nFlagsB;
      p->m_nCalculatorState = m_nDirection;
      auto status = std::make_shared<CMachinePositionStatus>();
      status->SetAccuracy(4, 5);
      p->SetStatus(status);
      return p;
    };
    Thread();  // the history exists while the thread holds it
    if (m_bFirst) RecordMachinePosition(make(m_clock.Now() - 50));
    m_bFirst = false;
    auto p = make(m_clock.Now());
    RecordMachinePosition(p);
    Thread().ProcessMessage(std::shared_ptr<const CMachinePosition>(p));
    Thread().TakeUpWriteStatus();
  }
  // The files on the card, oldest first, each read back.
  std::vector<Records> Files() {
    std::vector<std::string> paths;
    if (Exists(".Pass-Data"))
      for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(".Pass-Data")))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<Records> files;
    for (const auto& path : paths) files.push_back(ReadPassFileRecords(path));
    return files;
  }

  CDrivenTickClock m_clock{10000};
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CProductionReportingThread> m_pThread;
  std::string m_strSerial = "SN77";
  ULONGLONG m_nFreeBytes = 1ULL << 40;
  int m_nJobs = 0;
  int32_t m_nFlagsB = 0;
  double m_dAccuracyLimit = 0;
  int m_nDirection = 2;  // the position's travel direction: 0 forwards, 1 reverse, 2 unknown
  bool m_bFirst = true;
};

}  // namespace

// A moving machine on a 60 s flush rate: nothing reaches the card before the interval; each
// file begins with its absolute time and week, the run's reporting time, the full values, and
// ends with the four identity records; only the first file of the run carries STARTUP.
TEST_F(ProductionReportingThreadTest, FilesEveryFlushIntervalWithStartBlocksAndIdentity) {
  Drive(0);
  for (int second = 1; second <= 60; ++second) {
    m_clock.Advance(1000);
    Drive(second);
  }
  EXPECT_EQ(Files().size(), 0u) << "60 s have not passed yet";
  for (int second = 61; second <= 125; ++second) {
    m_clock.Advance(1000);
    Drive(second);
  }
  const auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  for (size_t i = 0; i < files.size(); ++i) {
    const Records& f = files[i];
    ASSERT_GE(f.size(), 12u);
    EXPECT_EQ(f[0].rfind("TIME = ", 0), 0u);
    EXPECT_EQ(f[1].rfind("WEEK = ", 0), 0u);
    EXPECT_EQ(f[2].rfind("REPORTING_TIME = ", 0), 0u);
    EXPECT_EQ(f[3].rfind("REPORTING_WEEK = ", 0), 0u);
    EXPECT_EQ(f[4], "COMPACT_SENSOR_TYPE = 2");
    EXPECT_EQ(Count(f, "STARTUP = -"), i == 0 ? 1u : 0u);
    EXPECT_TRUE(Has(f, "VALID_POSITION = 1"));
    EXPECT_TRUE(Has(f, "GPS_MODE = 4"));
    EXPECT_TRUE(Has(f, "KZQ = -")) << "no compaction reading";
    EXPECT_EQ(CountPrefix(f, "GEAR"), 0u) << "gear 13 is never written";
    const Records tail(f.end() - 4, f.end());
    EXPECT_EQ(tail, (Records{"SERIAL = 'SN77'", "MACHINEID = 'Roller 5'", "APPLICATION_VERSION = '1.2-44572'",
                             "MACHINETYPE = 32"}));
  }
  // The first file's run time is the time of its start block; the second repeats it.
  EXPECT_EQ(files[0][2].substr(17), files[0][0].substr(7));
  EXPECT_EQ(files[1][2], files[0][2]);
  EXPECT_NE(files[1][0], files[0][0]);
  // About 60 positions, each a position change of one metre.
  EXPECT_GE(CountPrefix(files[0], "LEFT = "), 60u);
}

// A standing machine writes nothing after its first record; a change of only the right point
// writes both points; a map reset alone writes MAP_RESET with a zero time step.
TEST_F(ProductionReportingThreadTest, StandingMachinePairsAndMapReset) {
  Drive(5);
  const uint32_t afterStart = Thread().GetRecordCount();
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(1000);
    Drive(5);
  }
  EXPECT_EQ(Thread().GetRecordCount(), afterStart);
  m_clock.Advance(1000);
  Drive(5, 4, 7, 2.5);  // only the right point moves
  Thread().ProcessMessage(Event<ESimpleUIEvent>(102));
  Drive(5, 4, 7, 2.5);  // the same tick: nothing but the reset is due
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const Records& f = files[0];
  EXPECT_EQ(Count(f, "LEFT = -"), 2u) << "start block and the pair";
  EXPECT_EQ(Count(f, "RIGHT = -"), 2u);
  const auto reset = std::find(f.begin(), f.end(), "MAP_RESET = -");
  ASSERT_NE(reset, f.end());
  EXPECT_EQ(*(reset - 1), "TIME = 0");
  EXPECT_TRUE(Has(f, "SHUTDOWN = -"));
}

// Time steps of 0..1549 ms are written as the 4-bit step, 1550 ms and more in full.
TEST_F(ProductionReportingThreadTest, TimeStepsAndAbsoluteTime) {
  const struct {
    DWORD step;
    std::string expected;  // empty: the absolute time
  } cases[] = {{2, "TIME = 0"},   {49, "TIME = 0"},    {50, "TIME = 1"}, {149, "TIME = 1"},
               {150, "TIME = 2"}, {1549, "TIME = 15"}, {1550, ""},       {40000, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::filesystem::remove_all(Host(".Pass-Data"));
    m_pThread.reset();
    m_bFirst = true;
    Drive(0);
    m_clock.Advance(c.step);
    Drive(1);
    Thread().EndThread();
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    Records times;
    for (const auto& r : files[0])
      if (r.rfind("TIME = ", 0) == 0) times.push_back(r);
    ASSERT_EQ(times.size(), 2u);
    const std::string absolute = "TIME = " + std::to_string(std::stoul(times[0].substr(7)) + c.step);
    EXPECT_EQ(times[1], c.expected.empty() ? absolute : c.expected);
  }
}

// A gear other than 13 is written; with fix mode below 3 each point writes its marker and a
// none for each coordinate once, and nothing more until the fix is good again.
TEST_F(ProductionReportingThreadTest, GearAndLostFix) {
  Drive(0, 4, 2);
  for (int i = 1; i <= 4; ++i) {
    m_clock.Advance(1000);
    Drive(i, 2, 2);
  }
  m_clock.Advance(1000);
  Drive(10, 4, 2);
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const Records& f = files[0];
  EXPECT_TRUE(Has(f, "GEAR = 4"));
  EXPECT_EQ(Count(f, "LEFT = -"), 3u) << "start, lost fix, fix again";
  EXPECT_EQ(Count(f, "EASTING = -"), 2u) << "one none each for the left and the right point";
  EXPECT_EQ(Count(f, "GPS_MODE = 0"), 1u);
}

// The gear codes of the position's gears, and the mode-2 flags from the second flags word.
TEST_F(ProductionReportingThreadTest, GearCodesAndCompactorFlags) {
  const struct {
    int gear;
    int32_t flags;
    std::string gearRecord, flagsRecord;
  } steps[] = {{-5, 0x01, "GEAR = 11", "FLAGS = 1"},
               {-4, 0x03, "GEAR = 10", "FLAGS = 3"},
               {-3, 0x0C, "GEAR = 9", "FLAGS = 12"},
               {-2, 0x10, "GEAR = 8", "FLAGS = 15"},
               {-1, 0x1F, "GEAR = 2", ""},
               {0, 0x00, "GEAR = 0", "FLAGS = 0"},
               {1, 0x00, "GEAR = 1", ""},
               {2, 0x00, "GEAR = 4", ""},
               {3, 0x00, "GEAR = 5", ""},
               {4, 0x00, "GEAR = 6", ""},
               {5, 0x00, "GEAR = 7", ""},
               {6, 0x00, "GEAR = 12", ""},
               {99, 0x00, "GEAR = 13", ""}};
  Drive(0);
  for (const auto& step : steps) {
    m_clock.Advance(1000);
    m_nFlagsB = step.flags;
    Drive(0, 4, step.gear);
  }
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  Records gears, flags;
  for (const auto& r : files[0]) {
    if (r.rfind("GEAR = ", 0) == 0) gears.push_back(r);
    if (r.rfind("FLAGS = ", 0) == 0) flags.push_back(r);
  }
  Records expectedGears{}, expectedFlags{"FLAGS = 0"};  // the start block's flags
  for (const auto& step : steps) {
    expectedGears.push_back(step.gearRecord);
    if (!step.flagsRecord.empty()) expectedFlags.push_back(step.flagsRecord);
  }
  EXPECT_EQ(gears, expectedGears);
  EXPECT_EQ(flags, expectedFlags);
}

// The fix mode of the first receiver becomes the reported mode: 3 -> 1, 4 -> 4, 5 -> 2, 6 -> 3,
// 7 and 8 as they are, anything else 0.
TEST_F(ProductionReportingThreadTest, FixModesAreMappedToTheReportedMode) {
  Drive(0, 4);
  for (int mode : {3, 4, 5, 6, 7, 8, 9, 2, 1}) {
    m_clock.Advance(1000);
    Drive(0, mode);
  }
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  Records modes;
  for (const auto& r : files[0])
    if (r.rfind("GPS_MODE = ", 0) == 0) modes.push_back(r);
  EXPECT_EQ(modes, (Records{"GPS_MODE = 4", "GPS_MODE = 1", "GPS_MODE = 4", "GPS_MODE = 2", "GPS_MODE = 3",
                            "GPS_MODE = 7", "GPS_MODE = 8", "GPS_MODE = 0"}));
}

// The map recording state is the map type plus 0x80 while recording is on; the accuracy record
// is the accuracy mode above bit 14 and the limit in millimetres, at most 16383.
TEST_F(ProductionReportingThreadTest, MapRecordingStateAndAccuracyRecords) {
  m_registry.SetByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode, 5);
  m_registry.Set(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, true);
  m_registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 2);
  m_dAccuracyLimit = 20.0;
  Drive(0);
  m_registry.Set(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, false);
  using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  Thread().ProcessMessage(
      std::make_shared<const CDeviceChange>(CDeviceChange{static_cast<EDeviceConfigurationChangeEvent>(1), 0}));
  m_clock.Advance(1000);
  Drive(0);
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  Records picked;
  for (const auto& r : files[0])
    if (r.rfind("MAP_REC_STATUS = ", 0) == 0 || r.rfind("GPS_ACCURACY = ", 0) == 0) picked.push_back(r);
  EXPECT_EQ(picked, (Records{"GPS_ACCURACY = 49151", "MAP_REC_STATUS = 133", "MAP_REC_STATUS = 5"}));
}

// The direction code follows the position's travel direction: forwards 1, reverse 2, and 3 for
// unknown or any other value; an unchanged code is not written again.
TEST_F(ProductionReportingThreadTest, DirectionFollowsTravelDirection) {
  const struct {
    int direction;
    std::string record;  // empty: the code did not change
  } steps[] = {
      {0, "DIRECTION = 1"}, {1, "DIRECTION = 2"}, {2, "DIRECTION = 3"}, {-1, ""}, {0, "DIRECTION = 1"}, {0, ""},
      {7, "DIRECTION = 3"}, {1, "DIRECTION = 2"}};
  Drive(0);  // unknown at the start
  for (const auto& step : steps) {
    m_clock.Advance(1000);
    m_nDirection = step.direction;
    Drive(0);
  }
  Thread().EndThread();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  Records directions, expected{"DIRECTION = 3"};  // the start block's code
  for (const auto& r : files[0])
    if (r.rfind("DIRECTION = ", 0) == 0) directions.push_back(r);
  for (const auto& step : steps)
    if (!step.record.empty()) expected.push_back(step.record);
  EXPECT_EQ(directions, expected);
}

// Without a machine ID no interval flush happens; the shutdown flush discards the records.
TEST_F(ProductionReportingThreadTest, EmptyMachineIdIsNeverFlushed) {
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "", eLogNever);
  m_strSerial.clear();
  Drive(0);
  EXPECT_EQ(Thread().GetMachineId(), "");
  for (int second = 1; second <= 130; ++second) {
    m_clock.Advance(1000);
    Drive(second);
  }
  EXPECT_GT(Thread().GetRecordCount(), 100u);
  EXPECT_FALSE(Thread().FlushOutput());
  EXPECT_EQ(Files().size(), 0u);
  EXPECT_EQ(m_nJobs, 0);
}

// Proofing on and off (change 23) writes START_PROOFING and the end records, announces change
// 24, and the stored state always follows the new active state, also when it was out of step.
TEST_F(ProductionReportingThreadTest, ProofingToggleWritesTheActiveState) {
  WriteBool(ESection::eCoverage, C::CoverageProofingStatus, true, eLogNever);  // out of step
  Drive(0);
  const auto toggle = [&](double y) {
    Thread().ProcessMessage(Event<EConfigurationChange>(23));
    m_clock.Advance(1000);
    Drive(y);
  };
  toggle(1);
  EXPECT_TRUE(Thread().IsProofingActive());
  EXPECT_TRUE(ReadBool(ESection::eCoverage, C::CoverageProofingStatus));
  toggle(2);
  EXPECT_FALSE(Thread().IsProofingActive());
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::CoverageProofingStatus));
  toggle(3);
  EXPECT_TRUE(ReadBool(ESection::eCoverage, C::CoverageProofingStatus));
  Thread().EndThread();
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::CoverageProofingStatus)) << "a stopped thread ends proofing";
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const Records& f = files[0];
  EXPECT_EQ(Count(f, "START_PROOFING = -"), 2u);
  EXPECT_EQ(CountPrefix(f, "END_PROOFING_START_TIME = "), 2u) << "switched off, and at the stop";
  EXPECT_EQ(Count(f, "COMPACT_SENSOR_TYPE = 2"), 3u) << "the start block and each proofing start";
}

// Fast shutdown and reporting switched off both end the file with SHUTDOWN and flush it;
// switched on again, the next due record starts a new run; a full card discards the records.
TEST_F(ProductionReportingThreadTest, ShutdownsRunsAndFullCard) {
  Drive(0);
  m_clock.Advance(1000);
  Drive(1);
  const int jobs = m_nJobs;
  Thread().OnFastSystemShutdown(m_clock.Now());
  EXPECT_EQ(m_nJobs, jobs) << "the worker is frozen: the file is written at once";
  Thread().TakeUpWriteStatus();
  ASSERT_EQ(Files().size(), 1u);
  EXPECT_EQ(Count(Files()[0], "SHUTDOWN = -"), 1u);

  m_registry.Set(ESection::eProduction, P::ProductionReportingStatus, false);
  Thread().ProcessMessage(Event<EConfigurationChange>(49));
  EXPECT_FALSE(Thread().IsReportingEnabled());
  m_registry.Set(ESection::eProduction, P::ProductionReportingStatus, true);
  Thread().ProcessMessage(Event<EConfigurationChange>(49));
  m_clock.Advance(1000);
  Drive(2);
  m_registry.Set(ESection::eProduction, P::ProductionReportingStatus, false);
  Thread().ProcessMessage(Event<EConfigurationChange>(49));
  Thread().TakeUpWriteStatus();
  const auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(Count(files[1], "STARTUP = -"), 1u) << "a new run";
  EXPECT_EQ(Count(files[1], "SHUTDOWN = -"), 1u);

  m_registry.Set(ESection::eProduction, P::ProductionReportingStatus, true);
  Thread().ProcessMessage(Event<EConfigurationChange>(49));
  m_clock.Advance(1000);
  Drive(3);
  m_nFreeBytes = 100000;
  EXPECT_FALSE(Thread().FlushOutput());
  EXPECT_EQ(Files().size(), 2u);
}
