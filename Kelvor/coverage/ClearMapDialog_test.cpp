#include "Kelvor/coverage/ClearMapDialog.h"

#include <gtest/gtest.h>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/testing/CoverageResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using ui::testing::CModalScript;
using D = CClearMapDialog;

void RunAtOnce(CThreadedJob* job) {
  job->Run();
  delete job;
}

// A design in \d and the process-wide file manager.
class ClearMapTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    m_pFiles = std::make_unique<CCoverageFileManager>();
    m_pFiles->SetJobPublisher(RunAtOnce);
  }
  void TearDown() override {
    m_pFiles.reset();
    CTempRootTest::TearDown();
  }
  // Lets a running reader hand its grid over, as the processor does on UI event 79.
  void FinishOpen() {
    HANDLE finished = m_pFiles->GetReaderFinishedEvent();
    if (!finished) return;
    ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
    m_pFiles->OnSimpleUIEvent(79, m_pFiles->GetReaderIdentifier());
  }
  // The stored mode and recording status, and its map open with one written cell.
  void Record(int mode, bool on) {
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, mode);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, on);
    m_pFiles->Open(true, mode);
    FinishOpen();
    ASSERT_NE(m_pFiles->GetGrid(), nullptr);
    if (mode == 6)
      m_pFiles->GetGrid()->SetKZQCell(425, 5, 2, kNoValue, 1.5, 100, {17, 17});
    else
      m_pFiles->GetGrid()->SetCoverageCell(3, 5, {17, 17});
  }
  bool CellWritten() {
    int32_t value = 0;
    return m_pFiles->GetGrid() && m_pFiles->GetCellValue({17, 17}, PassSelector(), &value) && value > 0;
  }
  int PassSelector() const { return m_pFiles->GetMapType() == 6 ? 1 : 0; }

  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CCoverageFileManager> m_pFiles;
};

}  // namespace

// The reset of each kind of map: a coverage map is archived and starts empty; a compaction map
// keeps its file, gets a numbered copy, a new lift and the next report layer; the reset of
// another mode's map leaves the open one's cells; recorded points leave every map alone.
TEST_F(ClearMapTest, EachKindOfMapIsReset) {
  Record(1, true);
  ResetRecordedMap(1);
  FinishOpen();
  EXPECT_TRUE(Exists("d/Coverage2 Road 000.zxq")) << "the old map is archived";
  EXPECT_TRUE(Exists("d/Coverage2 Road.zxq")) << "recording on: a new map is created";
  ASSERT_NE(m_pFiles->GetGrid(), nullptr);
  EXPECT_EQ(m_pFiles->GetMapType(), 1);
  EXPECT_FALSE(CellWritten());
  EXPECT_EQ(ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber), 0);

  // The terrain map is reset while the coverage map is recorded: the coverage map comes back whole.
  m_pFiles->GetGrid()->SetCoverageCell(3, 5, {17, 17});
  WriteHost("d/Terrain2 Road.zxq", "terrain");
  ResetRecordedMap(3);
  FinishOpen();
  EXPECT_EQ(ReadHost("d/Terrain2 Road 000.zxq"), "terrain");
  EXPECT_FALSE(Exists("d/Terrain2 Road.zxq"));
  EXPECT_TRUE(CellWritten());

  // Recorded points: cleared by the hook of the point store's owner, whose answer is the result
  // (none registered: not cleared); the open map stays open as it is.
  EXPECT_FALSE(ResetRecordedMap(8));
  int clears = 0;
  bool clearable = true;
  SetRecordedPointsReset([&] {
    ++clears;
    return clearable;
  });
  EXPECT_TRUE(ResetRecordedMap(8));
  clearable = false;
  EXPECT_FALSE(ResetRecordedMap(8));
  SetRecordedPointsReset(nullptr);
  EXPECT_EQ(clears, 2);
  EXPECT_FALSE(m_pFiles->IsBusy());
  EXPECT_TRUE(CellWritten());
  m_pFiles->Close(false);

  Record(6, false);
  ResetRecordedMap(6);
  FinishOpen();
  EXPECT_TRUE(Exists("d/KZQ2 Road.zxq"));
  EXPECT_TRUE(Exists("d/KZQ2 Road 000.zxq")) << "the copy of the lift";
  EXPECT_EQ(ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber), 1);
  ASSERT_NE(m_pFiles->GetGrid(), nullptr);
  WORD kzq = 0, rmv = 0;
  BYTE passes = 9;
  double previous = 0;
  int64_t time = 0;
  ASSERT_TRUE(m_pFiles->GetGrid()->GetKZQCell({17, 17}, &kzq, &rmv, &passes, &previous, &time));
  EXPECT_EQ(passes, 0) << "a new lift";

  // With no mode stored the map is closed and nothing opens.
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 0);
  ResetRecordedMap(6);
  EXPECT_EQ(m_pFiles->GetGrid(), nullptr);
  EXPECT_FALSE(m_pFiles->IsBusy());
}

namespace {

class ClearMapDialogTest : public ClearMapTest {
 protected:
  void SetUp() override {
    ClearMapTest::SetUp();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        runscreen::testing::ReadProgramStrings(), {coverage::testing::ClearMapTemplate()},
        {{D::kPictureBitmap, std::string(QUENRIX_TESTDATA_DIR) + "/../Kelvor/resources/bitmaps/clear-map-329.png"}}));
  }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    ClearMapTest::TearDown();
  }
  static std::string MessageText() {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text : std::string();
  }

  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  ui::testing::CToolkitScreen m_screen{2};
};

}  // namespace

// "Confirm Reset" resets the map under "Resetting ...", which stays a second; Enter and Esc do
// nothing meanwhile and the dialog ends with OK.
TEST_F(ClearMapDialogTest, ConfirmResetsTheMapAndEndsWithOk) {
  Record(1, true);
  D dialog(1);
  CModalScript script({{"shown", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          EXPECT_EQ(CModalScript::SoftkeyCaption(D::kResetKey), "Confirm\nReset");
                          CModalScript::Key(VK_RETURN);  // only the reset ends the dialog with OK
                          ui::testing::PumpThroughChain();
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFileWithin(
                              std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/clear_map_dialog.png", 0);
                          CModalScript::Key(VK_F2);
                        }},
                       {"resetting", [&] { return dialog.IsResetting() && MessageText() == "Resetting ..."; },
                        [&] {
                          EXPECT_TRUE(Exists("d/Coverage2 Road 000.zxq"));
                          CModalScript::Key(VK_ESCAPE);
                          CModalScript::Key(VK_RETURN);
                          ui::testing::PumpThroughChain();
                          EXPECT_EQ(MessageText(), "Resetting ...") << "the message has its second";
                          ASSERT_TRUE(m_timers.WaitForScheduled(1));
                          m_timers.Advance(D::kMessageMinimumMs - 1);
                          EXPECT_EQ(MessageText(), "Resetting ...");
                          m_timers.Advance(2);  // a timer fires once its due tick has passed
                        }}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  FinishOpen();
  EXPECT_FALSE(CellWritten());
}

// Esc closes without touching the map.
TEST_F(ClearMapDialogTest, EscapeLeavesTheMap) {
  Record(1, true);
  D dialog(1);
  CModalScript script({{"shown", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [] { CModalScript::Key(VK_ESCAPE); }}});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_FALSE(Exists("d/Coverage2 Road 000.zxq"));
  EXPECT_TRUE(CellWritten());
}

// A map that cannot go to its archive name (every number up to 999 taken) stays; the dialog says
// so and ends with Cancel instead of showing the reset as done.
TEST_F(ClearMapDialogTest, AFailedResetIsReportedAndEndsWithCancel) {
  Record(1, true);
  for (int n = 0; n <= 999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "d/Coverage2 Road %03d.zxq", n);
    WriteHost(name, "older");
  }
  D dialog(1);
  CModalScript script({{"shown", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [] { CModalScript::Key(VK_F2); }},
                       {"failed", [&] { return MessageText() == "The map could not be reset."; },
                        [&] {
                          ASSERT_TRUE(m_timers.WaitForScheduled(1));
                          m_timers.Advance(D::kFailureMessageMs + 1);
                        }}});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  FinishOpen();
  EXPECT_TRUE(CellWritten()) << "the map is still there";
  EXPECT_EQ(ReadHost("d/Coverage2 Road 999.zxq"), "older");
  EXPECT_FALSE(ResetRecordedMap(1));
}
