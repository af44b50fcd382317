#include "Kelvor/app/KelvorBeeper.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/Beeper.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/kernel/Thread.h"
#include "host/sound/Buzzer.h"
#include "host/user/WinUser.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/RootSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

namespace ca = regid::CommonApplication;

std::vector<BYTE> Bytes(const CRegistryBlob& blob) {
  return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
}

class KelvorBeeperTest : public ::testing::Test {
 protected:
  KelvorBeeperTest() {
    SetControlBoxType(1);
    m_registry.BuildSections(kNoMachineTypeGiven, false);
    m_registry.ValidateEntries(false);  // the defaults, as the settings initialisation leaves them
    SetApplicationRegistry(&m_registry);
    host::TakeBuzzerCommands();
  }
  ~KelvorBeeperTest() override {
    SetApplicationRegistry(nullptr);
    EnableKeyClick(false);
  }

  CKelvorRegKey* Key() { return m_registry.GetCommonApplicationRegKey(); }
  std::vector<BYTE> StoredBlob() { return Bytes(Key()->GetBlob(ca::BeeperConfiguration)); }
  void StoreBlob(const std::vector<BYTE>& bytes) {
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
    Key()->SetBlob(ca::BeeperConfiguration, blob, eLogNever);
  }

  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
};

// The flags a new beeper has: the three grade patterns off, every other on.
const std::vector<BYTE> kNewBeeperBlob = {23, 0, 0, 0, 0xF8, 0xFF, 0x7F};

TEST_F(KelvorBeeperTest, StartUpWritesTheCurrentFormAndSettingsGoBackAndForth) {
  CKelvorBeeper beeper;
  beeper.Initialise();
  EXPECT_EQ(StoredBlob(), kNewBeeperBlob);
  EXPECT_FALSE(beeper.HasChanged());

  beeper.SetEnabled(CBeeper::eOnGrade, true);
  beeper.SetEnabled(CBeeper::eGPSAccuracy, false);
  EXPECT_TRUE(beeper.HasChanged());
  beeper.Store();
  EXPECT_EQ(StoredBlob(), (std::vector<BYTE>{23, 0, 0, 0, 0xBA, 0xFF, 0x7F}));
  EXPECT_FALSE(beeper.HasChanged());

  beeper.CycleVolume();
  EXPECT_TRUE(beeper.HasChanged());
  beeper.Store();
  EXPECT_EQ(Key()->GetByte(ca::BeeperVolume), 35);

  CKelvorBeeper next;
  next.Load();
  EXPECT_TRUE(next.IsEnabled(CBeeper::eOnGrade));
  EXPECT_FALSE(next.IsEnabled(CBeeper::eGPSAccuracy));
  EXPECT_EQ(next.GetVolume(), 35);
  EXPECT_FALSE(next.HasChanged());

  // Reload takes back what was not stored.
  next.SetEnabled(CBeeper::eGPSAccuracy, true);
  EXPECT_TRUE(next.HasChanged());
  next.Reload();
  EXPECT_FALSE(next.IsEnabled(CBeeper::eGPSAccuracy));
}

TEST_F(KelvorBeeperTest, StoredBlobsAreReadUpToTheirCountOrRewrittenWhenTooShort) {
  struct Case {
    std::vector<BYTE> stored;
    std::vector<BYTE> afterLoad;  // what the setting holds after Load
    bool onGrade, gps, measureUp;  // patterns 1, 6 and 22 after Load
  };
  const Case cases[] = {
      // Count 30 is taken as 23: three flag bytes are read, the blob stays.
      {{30, 0, 0, 0, 0x42, 0x00, 0x40}, {30, 0, 0, 0, 0x42, 0x00, 0x40}, true, true, true},
      // Count 9 needs two flag bytes: rewritten from the beeper's flags.
      {{9, 0, 0, 0, 0x02}, kNewBeeperBlob, false, true, true},
      {{1, 0}, kNewBeeperBlob, false, true, true},
      {{}, kNewBeeperBlob, false, true, true},
      // Count 2: patterns 0 and 1 from the blob, the others keep their flags.
      {{2, 0, 0, 0, 0x02}, {2, 0, 0, 0, 0x02}, true, true, true},
  };
  for (const Case& c : cases) {
    StoreBlob(c.stored);
    CKelvorBeeper beeper;
    beeper.Load();
    EXPECT_EQ(StoredBlob(), c.afterLoad);
    EXPECT_EQ(beeper.IsEnabled(CBeeper::eOnGrade), c.onGrade);
    EXPECT_EQ(beeper.IsEnabled(CBeeper::eGPSAccuracy), c.gps);
    EXPECT_EQ(beeper.IsEnabled(CBeeper::eMeasureUp), c.measureUp);
  }
}

TEST_F(KelvorBeeperTest, LinkedPatternsFollowTheirGroupAndAreSavedWithItsBit) {
  // The laser-catcher switch (19) off, its members' own bits on.
  StoreBlob({23, 0, 0, 0, 0xF8, 0xFF, 0x77});
  CKelvorBeeper beeper;
  beeper.Load();
  EXPECT_FALSE(beeper.IsEnabled(CBeeper::eLaserStrike));
  EXPECT_FALSE(beeper.IsEnabled(CBeeper::eLaserGradeStrike));
  EXPECT_TRUE(beeper.HasChanged());  // the stored member bits differ from their effective flags
  beeper.SetEnabled(CBeeper::eLaserCatcher, true);
  EXPECT_TRUE(beeper.IsEnabled(CBeeper::eLaserStrike));
  EXPECT_TRUE(beeper.IsEnabled(CBeeper::eLaserGradeStrike));
  beeper.Store();
  EXPECT_EQ(StoredBlob(), kNewBeeperBlob);
}

std::vector<BYTE> Pattern(std::initializer_list<BYTE> bytes) { return bytes; }

TEST_F(KelvorBeeperTest, LaserCatcherEventsStartAndStopTheirPatterns) {
  CKelvorBeeper beeper;
  beeper.Initialise();
  host::TakeBuzzerCommands();
  for (unsigned value : {1u, 1u, 3u, 0u}) {
    beeper.OnLaserCatcherEvent({static_cast<EBeeperLaserCatcherEvent>(value), 0});
  }
  const std::vector<host::BuzzerCommand> commands = host::TakeBuzzerCommands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].m_pattern, Pattern({0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0}));  // 21 starts
  EXPECT_TRUE(commands[0].m_bRepeat);
  EXPECT_TRUE(commands[1].m_bStop);  // 21 stops, nothing else is requested
  EXPECT_EQ(commands[2].m_pattern, Pattern({0xFF, 0, 0, 0, 0, 0, 0, 0}));  // 20 starts
  EXPECT_EQ(beeper.GetLaserCatcherState(), 0);
  EXPECT_EQ(beeper.GetCurrentPattern(), CBeeper::eLaserStrike);

  // Loading the settings again forgets the state, the pattern goes on until the next event.
  beeper.Reload();
  EXPECT_EQ(beeper.GetLaserCatcherState(), CBeeper::kLaserCatcherNone);
}

TEST_F(KelvorBeeperTest, GradeEventsSoundOnlyOnceTheirPatternIsSwitchedOn) {
  CKelvorBeeper beeper;
  beeper.Initialise();
  host::TakeBuzzerCommands();
  beeper.OnGradeEvent({static_cast<EBeeperGradeEvent>(1), 0});
  EXPECT_TRUE(host::TakeBuzzerCommands().empty());

  beeper.SetEnabled(CBeeper::eOnGrade, true);  // the request is remembered and now sounds
  std::vector<host::BuzzerCommand> commands = host::TakeBuzzerCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].m_pattern, std::vector<BYTE>(8, 0xFF));
  EXPECT_TRUE(commands[0].m_bRepeat);

  beeper.OnGradeEvent({static_cast<EBeeperGradeEvent>(3), 0});
  commands = host::TakeBuzzerCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(commands[0].m_bStop);
  EXPECT_EQ(beeper.GetCurrentPattern(), CBeeper::eNoBeep);
}

// Clicks heard for one key press retrieved on this thread.
size_t ClicksForAKeyPress() {
  host::TakeBuzzerCommands();
  PostThreadMessage(GetCurrentThreadId(), WM_KEYDOWN, 0x41, 0);
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  size_t clicks = 0;
  for (const host::BuzzerCommand& command : host::TakeBuzzerCommands()) {
    clicks += command.m_pattern == std::vector<BYTE>{0xFF, 0x00};
  }
  return clicks;
}

TEST_F(KelvorBeeperTest, TheKeyClickFollowsItsPatternsFlag) {
  CKelvorBeeper beeper;
  beeper.Load();  // a first start: no blob yet, the key click is on
  EXPECT_EQ(ClicksForAKeyPress(), 1u);
  StoreBlob({23, 0, 0, 0, 0xF8, 0xFB, 0x7F});  // pattern 10 off
  beeper.Reload();
  EXPECT_EQ(ClicksForAKeyPress(), 0u);
  StoreBlob(kNewBeeperBlob);
  beeper.Reload();
  EXPECT_EQ(ClicksForAKeyPress(), 1u);
}

TEST_F(KelvorBeeperTest, StartUpTakesTheInternalLightbarFromTheControlBox) {
  for (LONG type : {1, 2}) {
    SetControlBoxType(type);
    CKelvorBeeper beeper;
    beeper.Initialise();
    EXPECT_EQ(beeper.HasInternalLightbarFlag(), type == 2);
  }
  SetControlBoxType(1);
}

TEST_F(KelvorBeeperTest, TheChangedTestLooksAtLengthEveryPatternBitAndTheVolume) {
  CKelvorBeeper beeper;
  beeper.Save();
  EXPECT_FALSE(beeper.HasChanged());
  struct Case {
    std::vector<BYTE> stored;
    bool changed;
  };
  const Case cases[] = {
      {{23, 0, 0, 0, 0xF8, 0xFF}, true},               // six bytes
      {{23, 0, 0}, true},                              // no whole count
      {{23, 0, 0, 0, 0xF8, 0xFF, 0x3F}, true},         // pattern 22 differs
      {{23, 0, 0, 0, 0xF8, 0xFF, 0xFF}, false},        // the bit past the 23 patterns does not count
      {{23, 0, 0, 0, 0xF8, 0xFF, 0x7F, 0x55}, false},  // nor does a trailing byte
  };
  for (const Case& c : cases) {
    StoreBlob(c.stored);
    EXPECT_EQ(beeper.HasChanged(), c.changed) << c.stored.size();
  }
  beeper.Save();
  Key()->SetByte(ca::BeeperVolume, static_cast<BYTE>(beeper.GetVolume() + 1), eLogNever);
  EXPECT_TRUE(beeper.HasChanged());
}

TEST_F(KelvorBeeperTest, LoadingForgetsTheGradeAndLaserCatcherStates) {
  CKelvorBeeper beeper;
  beeper.SetLaserCatcherState(1);
  beeper.SetGradeState(1);
  beeper.Load();
  EXPECT_EQ(beeper.GetLaserCatcherState(), CBeeper::kLaserCatcherNone);
  EXPECT_EQ(beeper.GetGradeState(), CBeeper::kGradeStateNone);
}

}  // namespace
