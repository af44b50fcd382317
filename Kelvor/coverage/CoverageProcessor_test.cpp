#include "Kelvor/coverage/CoverageProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "ShellLib/MessageBoxDetails.h"
#include "devices/sensors/CompactionMessages.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

namespace C = regid::Coverage;

using wizard::testing::KeepLatest;

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int value, unsigned parameter = 0) {
  return std::make_shared<CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(value), parameter});
}

// A soil compactor with the OB587 meter, a design in \d, map 6.
class CoverageProcessorTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting, 1, eLogNever);
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 6);
  }
  void TearDown() override {
    m_pProcessor.reset();
    KeepLatest<CMachinePosition>(nullptr, 0);
    KeepLatest<CCompactionData>(nullptr, 0);
    CTempRootTest::TearDown();
  }
  CCoverageProcessor& Processor() {
    if (!m_pProcessor) {
      m_pProcessor = std::make_unique<CCoverageProcessor>(nullptr, true);
      m_pProcessor->GetFiles().SetJobPublisher([](CThreadedJob* job) {
        job->Run();
        delete job;
      });
    }
    return *m_pProcessor;
  }
  // Reconfigures and lets the reader hand the grid over, as the module's queue would.
  void OpenNow() {
    Processor().Reconfigure();
    HANDLE finished = Processor().GetFiles().GetReaderFinishedEvent();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
    Processor().ProcessMessage(Event<ESimpleUIEvent>(79, Processor().GetFiles().GetReaderIdentifier()));
    ASSERT_NE(Processor().GetFiles().GetGrid(), nullptr);
  }
  // Recording on with the map open, a high-accuracy position status and the drum working.
  void StartRecording() {
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    OpenNow();
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    Processor().ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
    Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  }
  std::shared_ptr<CCompactorMachinePosition> Position(double y, DWORD meterFlags = 0x30) {
    auto p = std::make_shared<CCompactorMachinePosition>(m_clock.Now());
    p->LeftPosition = {-1, y, 100};
    p->RightPosition = {1, y, 100};
    p->m_anCompactionState[0] = static_cast<int32_t>(meterFlags);
    return p;
  }

  CDrivenTickClock m_clock{10000};
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CCoverageProcessor> m_pProcessor;
};

}  // namespace

// A pass on the virtual tick: one position a second, 1 m apart, with compaction readings; the
// cells between the first and the last position hold the readings and their passes.
TEST_F(CoverageProcessorTest, APassOfTheCompactorIsMapped) {
  StartRecording();
  CStorageCardActivities activities;
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(1001);
    KeepLatest<CMachinePosition>(Position(i), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400 + i, 20, 0), m_clock.Now());
    Processor().Poll();
  }
  EXPECT_EQ(Processor().GetQueueLength(), 0u);
  EXPECT_TRUE(activities.StartedAndEnded(eCardActivityCoverage)) << "each swath is the card's coverage processing";
  int32_t value = 0;
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({17, 153}, 0, &value));  // 1.53 m: the second swath
  EXPECT_EQ(value, 402);
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({17, 153}, 1, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(Processor().GetFiles().GetCellValue({17, 500}, 0, &value) && value > 0) << "beyond the last position";
}

// Compaction recording starts by itself by CompactionMappingMode and the meter's bit 4, in the
// position's flags and the last flags message alike.
TEST_F(CoverageProcessorTest, AutomaticStartByTheMappingModeAndTheMeterFlags) {
  struct SCase {
    int m_nMode;
    DWORD m_dwCarried, m_dwMessage;
    bool m_bStarts;
  };
  for (const SCase& c : {SCase{0, 0x30, 0x30, false}, SCase{1, 0x30, 0x30, true}, SCase{1, 0x20, 0x30, false},
                         SCase{1, 0x30, 0x20, false}, SCase{2, 0x20, 0x20, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.m_nMode << " flags " << c.m_dwCarried << "/" << c.m_dwMessage);
    m_pProcessor.reset();
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, false);
    m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, c.m_nMode);
    Processor().ProcessMessage(Event<EConfigurationChange>(6));  // the design's name
    Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwMessage));
    m_clock.Advance(100);
    KeepLatest<CMachinePosition>(Position(0, c.m_dwCarried), m_clock.Now());
    Processor().Poll();
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.m_bStarts);
  }
  // A flags message whose bit 4 drops stops recording in mode 1.
  m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, 1);
  Processor().ProcessMessage(Event<EConfigurationChange>(88));
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  Processor().Reconfigure();
  ASSERT_TRUE(Processor().IsRecording());
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  EXPECT_TRUE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus)) << "bit 4 unchanged: nothing";
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x20));
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
}

// UI event 18 while recording: no swath joins the positions from before and after it.
TEST_F(CoverageProcessorTest, APositionModeSwitchRestartsTheSwaths) {
  StartRecording();
  auto step = [&](double y) {
    m_clock.Advance(1001);
    KeepLatest<CMachinePosition>(Position(y), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400, 20, 0), m_clock.Now());
    Processor().Poll();
  };
  step(0);
  step(1);
  Processor().ProcessMessage(Event<ESimpleUIEvent>(18));
  step(2);
  step(3);
  int32_t passes = 0;
  const auto passesAt = [&](int32_t y) {
    return Processor().GetFiles().GetCellValue({17, y}, 1, &passes) ? passes : 0;
  };
  EXPECT_EQ(passesAt(51), 1);
  EXPECT_EQ(passesAt(153), 0) << "nothing between the positions before and after the switch";
  EXPECT_EQ(passesAt(255), 1);
}

// A reading with a latency is mapped where the drum was that long before it came: positions are
// kept in the history every 100 ms while the machine drives at 1 m/s, readings come each second.
// With 300 ms each swath lies 0.3 m behind the one without; a latency of 0 drops the history.
TEST_F(CoverageProcessorTest, ACompactionLatencyMapsTheReadingAtThePositionOfItsTime) {
  struct SCell {
    DWORD m_dwLatency;
    int32_t m_nY;      // cm
    int32_t m_nValue;  // 0: not mapped
  };
  const SCell cells[] = {{0, 51, 402},    {0, 187, 403},   {0, 391, 405}, {300, 51, 0},
                         {300, 187, 404}, {300, 357, 405}, {300, 391, 0}};
  for (const DWORD latency : {0u, 300u}) {
    SCOPED_TRACE(testing::Message() << "latency " << latency);
    m_pProcessor.reset();
    MakeFolder("d");
    StartRecording();
    for (int step = 1; step <= 50; ++step) {
      m_clock.Advance(100);
      auto position = Position((step - 10) * 0.1);
      RecordMachinePosition(position);
      KeepLatest<CMachinePosition>(position, m_clock.Now());
      if (step % 10 != 0) continue;
      KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400 + step / 10, 20, latency),
                                  m_clock.Now());
      Processor().Poll();
      EXPECT_EQ(Processor().GetHistoryDelay(), latency);
    }
    for (const SCell& cell : cells) {
      if (cell.m_dwLatency != latency) continue;
      int32_t value = 0;
      const bool mapped = Processor().GetFiles().GetCellValue({17, cell.m_nY}, 0, &value) && value > 0;
      EXPECT_EQ(mapped ? value : 0, cell.m_nValue) << "y " << cell.m_nY;
    }
    EXPECT_EQ(HasPositionHistory(), latency != 0);
    Processor().GetFiles().Close(false);
    std::filesystem::remove_all(Host("d"));
  }
  // Back to no latency: the history goes.
  m_clock.Advance(100);
  KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 1, 20, 0), m_clock.Now());
  Processor().Poll();
  EXPECT_EQ(Processor().GetHistoryDelay(), 0u);
  EXPECT_FALSE(HasPositionHistory());
}

// A deselected design and a card about to be taken over close the map and end the recording; a
// card that is back reopens the map. The design's removal drops the position history too.
TEST_F(CoverageProcessorTest, DesignRemovedAndStorageMessagesCloseTheMap) {
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  OpenNow();
  m_clock.Advance(100);
  KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400, 20, 300), m_clock.Now());
  Processor().Poll();
  ASSERT_EQ(Processor().GetHistoryDelay(), 300u);
  auto details = std::make_shared<CDesignFileDetails>();
  details->m_nKind = 1;
  Processor().ProcessMessage(std::shared_ptr<const CDesignFileDetails>(details));
  EXPECT_EQ(Processor().GetFiles().GetGrid(), nullptr);
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
  EXPECT_EQ(Processor().GetHistoryDelay(), 0u);

  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  OpenNow();
  Processor().ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  EXPECT_EQ(Processor().GetFiles().GetGrid(), nullptr);
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
  Processor().ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable));
  EXPECT_TRUE(Processor().GetFiles().IsBusy()) << "the map opens again";
}

// Cut/fill is mapped relative to the offset of the working surface in use; a change between a 3D
// and a 2D method reconfigures the map as a recording change does.
TEST_F(CoverageProcessorTest, AVerticalOffsetChangeSetsTheMappingOffsetAndAMethodChangeReconfigures) {
  DeclareVerticalGuidanceSettingsKeys();
  CRegisteredVerticalGuidanceFakes fakes;
  fakes.Machine().m_b3DSystem = true;
  const CVerticalGuidanceSettings settings;
  settings.SetVerticalGuidanceMethod(0, nullptr);
  ASSERT_TRUE(settings.Is3DGuidanceMethod());
  settings.Set3DVerticalOffset(0.25, nullptr);
  settings.SetVerticalLift(1.5, nullptr);
  settings.SetPerpendicularLift(0.5, nullptr);
  settings.SetLayeredLiftValue(2.0, nullptr);
  settings.SetReferenceSurfaceID(1, nullptr);
  KeepLatest<CReferenceSurfaceList>(std::make_shared<CReferenceSurfaceList>(
                                        std::vector<CReferenceSurfaceEntry>{{"Design Surface"}, {"Subgrade", -0.4}}),
                                    m_clock.Now());
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  OpenNow();
  const struct {
    int appliedTo;
    double offset;
  } cases[] = {
      {eSurfaceDesign, 0.25},     {eSurfaceVerticalOffset, 1.75}, {eSurfacePerpendicularOffset, 0.75},
      {eSurfaceReference, -0.15}, {eSurfaceLayeredLift, 0.25},
  };
  for (const auto& c : cases) {
    settings.SetVerticalOffsetAppliedTo(c.appliedTo, nullptr);
    Processor().ProcessMessage(Event<EConfigurationChange>(18));
    EXPECT_NEAR(Processor().GetFiles().GetVerticalOffset(), c.offset, 1e-9) << "working surface " << c.appliedTo;
  }
  // The map type changed behind the processor's back: only a switch between 3D and 2D methods
  // makes a vertical offset change read it again.
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 0);
  Processor().ProcessMessage(Event<EConfigurationChange>(18));
  EXPECT_NE(Processor().GetFiles().GetGrid(), nullptr);
  fakes.Machine().m_b3DSystem = false;
  settings.SetVerticalGuidanceMethod(10, nullptr);
  ASSERT_FALSE(settings.Is3DGuidanceMethod());
  Processor().ProcessMessage(Event<EConfigurationChange>(18));
  EXPECT_EQ(Processor().GetFiles().GetGrid(), nullptr);
  KeepLatest<CReferenceSurfaceList>(nullptr, 0);
}

// Cut/fill needs a loaded design and a 3D guidance method: recording switched on without either is
// switched off at once by the reconfiguration, and stays on with both.
TEST_F(CoverageProcessorTest, CutFillRecordingNeedsADesignAndA3DMethod) {
  DeclareVerticalGuidanceSettingsKeys();
  CRegisteredVerticalGuidanceFakes fakes;
  const CVerticalGuidanceSettings settings;
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 5);
  const struct {
    bool m_b3D;
    const char* m_szDesign;
    bool m_bStaysOn;
  } cases[] = {{false, "\\d\\Road.dxf", false}, {true, "", false}, {true, "\\d\\Road.dxf", true}};
  for (const auto& c : cases) {
    fakes.Machine().m_b3DSystem = c.m_b3D;
    settings.SetVerticalGuidanceMethod(c.m_b3D ? 0 : 10, nullptr);
    ASSERT_EQ(settings.Is3DGuidanceMethod(), c.m_b3D);
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, c.m_szDesign, eLogNever);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    m_pProcessor.reset();
    Processor().Reconfigure();
    EXPECT_EQ(Processor().IsRecording(), c.m_bStaysOn) << "3D " << c.m_b3D << ", design \"" << c.m_szDesign << '"';
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.m_bStaysOn);
  }
}

// Mapping needs a high-accuracy position; the radio map takes low accuracy or better.
TEST_F(CoverageProcessorTest, MappingAllowedByThePositionAccuracyAndTheMapType) {
  const struct {
    int m_nMap, m_nHorizontal, m_nVertical;
    bool m_bAllowed;
  } cases[] = {{6, 4, 5, true},  {6, 3, 3, false}, {4, 4, 5, true}, {4, 3, 3, true},
               {4, 2, 2, false}, {4, 3, 2, false}, {4, 2, 3, false}};
  for (const auto& c : cases) {
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, c.m_nMap);
    Processor().Reconfigure();
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(c.m_nHorizontal, c.m_nVertical);
    Processor().ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
    EXPECT_EQ(Processor().IsMappingAllowed(), c.m_bAllowed)
        << "map " << c.m_nMap << ", status " << c.m_nHorizontal << "/" << c.m_nVertical;
  }
}

// A meter that asks for recording while no card is inserted gets the operator told, in a box.
TEST_F(CoverageProcessorTest, RecordingWantedWithoutACardShowsTheNoDataCardBox) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings()));
  const SCoverageStorage noCard{[] { return false; }, [](ULONGLONG*) { return false; }, {}};
  m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, 1);
  Processor().Reconfigure();
  SetCoverageStorage(&noCard);
  CPublishedMessages<CMessageBoxDetails> boxes;
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  SetCoverageStorage(nullptr);
  host::SetCurrentResourceModule(nullptr);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last()->m_strTitle, "No Data Card");
  EXPECT_EQ(boxes.Last()->m_strText, "Compaction information cannot be recorded because no data card is inserted.");
  EXPECT_EQ(boxes.Last()->m_strWhatToDo, "Please insert a data card to continue.");
}

// Map types 0 and 8 map nothing: recording counts as off and no map opens, but the operator's
// switch is left as it was.
TEST_F(CoverageProcessorTest, MapTypesThatMapNothingLeaveTheSwitchAlone) {
  for (int map : {0, 8}) {
    SCOPED_TRACE(map);
    m_pProcessor.reset();
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, map);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    Processor().Reconfigure();
    EXPECT_FALSE(Processor().IsRecording());
    EXPECT_EQ(Processor().GetFiles().GetGrid(), nullptr);
    EXPECT_EQ(Processor().GetFiles().GetReaderFinishedEvent(), nullptr);
    EXPECT_TRUE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
  }
}

// A flags word is weighed when its bit 4 changed or the word before it had bit 5 clear; each
// meter keeps its own previous word. Recording is switched back on between the two words so
// that a word that is not weighed shows as recording left on.
TEST_F(CoverageProcessorTest, MeterFlagsStopRecordingByTheMappingMode) {
  const struct {
    int m_nMode;
    DWORD m_dwFirst;
    bool m_bSecondHarnik;
    DWORD m_dwSecond;
    bool m_bStaysOn;
  } cases[] = {
      {1, 0x20, false, 0x20, true},   // bit 4 unchanged after bit 5: nothing
      {1, 0x00, false, 0x00, false},  // bit 5 was clear: weighed, bit 4 clear stops
      {2, 0x30, false, 0x20, true},   // mode 2 records regardless
      {0, 0x20, false, 0x30, false},  // mode 0 never records
      {1, 0x20, true, 0x20, false},   // the Harnik word had no predecessor: weighed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.m_nMode << " " << c.m_dwFirst << " then " << c.m_dwSecond
                                    << (c.m_bSecondHarnik ? " (Harnik)" : ""));
    m_pProcessor.reset();
    m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, c.m_nMode);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    OpenNow();
    Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwFirst));
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    Processor().Reconfigure();
    ASSERT_TRUE(Processor().IsRecording());
    if (c.m_bSecondHarnik)
      Processor().ProcessMessage(std::make_shared<const CHarnikFlagsMessage>(c.m_dwSecond));
    else
      Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwSecond));
    EXPECT_EQ(Processor().IsRecording(), c.m_bStaysOn);
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.m_bStaysOn);
  }
}

// On the compaction map an unchanged value within the update period makes no swath; a changed
// value makes one at once, from the last taken position.
TEST_F(CoverageProcessorTest, AChangedCompactionValueMakesTheUpdateDue) {
  StartRecording();
  const struct {
    double m_dY;
    int m_nValue;
  } steps[] = {{0, 400}, {0.4, 400}, {0.8, 401}};
  int32_t value = 0;
  for (const auto& s : steps) {
    m_clock.Advance(200);
    KeepLatest<CMachinePosition>(Position(s.m_dY), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), s.m_nValue, 20, 0), m_clock.Now());
    Processor().Poll();
    if (s.m_dY == 0.4) {
      EXPECT_FALSE(Processor().GetFiles().GetCellValue({0, 20}, 0, &value) && value > 0) << "unchanged value";
    }
  }
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({0, 20}, 0, &value));
  EXPECT_EQ(value, 401);
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({0, 60}, 0, &value));
  EXPECT_EQ(value, 401);
}

// The movement trigger: either edge moving at least the root of the threshold makes an update due.
TEST(CoverageMovementTrigger, EitherEdgeMovingFarEnough) {
  const C3DCoord none = CSwathBuilder::kNoPoint;
  const struct {
    C3DCoord m_left, m_right, m_previousLeft, m_previousRight;
    bool m_bDue;
  } cases[] = {
      {{0, 7.1, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, true},  // 7.1^2 >= 50
      {{0, 7.0, 0}, {2, 7.0, 0}, {0, 0, 0}, {2, 0, 0}, false},
      {{0, 0, 0}, {2, -7.1, 9}, {0, 0, 0}, {2, 0, 0}, true},
      {{0, 0, 100}, {2, 0, -100}, {0, 0, 0}, {2, 0, 0}, false},  // height is no movement
      {{0, 9, 0}, {2, 9, 0}, none, none, false},                 // no previous poll
      {none, none, {0, 0, 0}, {2, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CCoverageProcessor::HasMovedFarEnough(c.m_left, c.m_right, c.m_previousLeft, c.m_previousRight, 50),
              c.m_bDue)
        << c.m_left.y << " " << c.m_right.y;
}
