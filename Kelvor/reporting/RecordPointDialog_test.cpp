/*
 * Checks the record-point flow against a real point store in a temporary folder, with the
 * position, the clock and the window timers under the test's control. Tests about when the dialog
 * appears replace its modal run with a lambda, while tests of the screen drive the real modal loop
 * through a script of steps. The fixture supplies the dialog templates and a ready store, and its
 * Record helper adds points without any dialog. Each test builds its dialog after the points it
 * needs, because the recent lists are read in the dialog's constructor.
 */
#include "Kelvor/reporting/RecordPointDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/PointStore.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using reporting::CPointStore;
using reporting::CPointStoreMRU;
using reporting::CRecordPointDialog;
using ui::testing::CModalScript;

// The two dialogs as Kelvor/resources/points.qrc and valves.qrc give them.
std::shared_ptr<host::CResourceModule> PointResources() {
  using ui::testing::MakeControl;
  // Shared by the name and code edits; the prompt edit has its own style without automatic
  // scrolling.
  const UINT edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  return ui::testing::MakeResourceModule(
      runscreen::testing::ReadProgramStrings(),
      {ui::testing::MakePageTemplate(
           CRecordPointDialog::kDialogId, 210, 133, "Record Point",
           {MakeControl("static", 3480, 5, 8, 80, 12, "Point Name:", 0),
            MakeControl("edit", CRecordPointDialog::kName, 90, 6, 112, 14, "", edit),
            MakeControl("static", 3481, 5, 28, 80, 12, "Point Code:", 0),
            MakeControl("edit", CRecordPointDialog::kCode, 90, 26, 112, 14, "", edit),
            MakeControl("static", 3482, 5, 48, 120, 12, "Always prompt for each point:", 0),
            MakeControl("edit", CRecordPointDialog::kPrompt, 150, 46, 52, 14, "", WS_TABSTOP | WS_BORDER),
            MakeControl("static", CRecordPointDialog::kHint, 5, 80, 200, 30,
                        "Press and hold the Record Point softkey to return to this screen.", 0)}),
       ui::testing::MakePageTemplate(CPointStoreMRU::kDialogId, 210, 133, "Valve Calibration",
                                     {MakeControl("listbox", CPointStoreMRU::kList, 10, 6, 190, 92, "",
                                                  WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
                                      MakeControl("static", CPointStoreMRU::kText, 10, 106, 190, 20, "", SS_CENTER)})},
      runscreen::testing::ReadProgramBitmaps());
}

class RecordPointDialogTest : public host::testing::CTempRootTest {
 protected:
  // The order counts: the folder has to exist and the settings and position have to be in place
  // before the point file is opened at the end. Prompting is switched off, so a test sees the
  // dialog only when it asks for it or marks a prompt as pending.
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetCurrentResourceModule(PointResources());
    MakeFolder("d");
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 8);
    WriteBool(ESection::eCoverage, C::RecordedPointsAlwaysPrompt, false, eLogNever);
    reporting::SPointStoreServices services;
    // Reads the member at each call, so a later SetPosition changes what the already built store
    // sees.
    services.m_latestPosition = [this] { return m_pPosition; };
    services.m_machinePart = [] { return std::string("M"); };
    services.m_publishUIEvent = [](int) {};
    m_pStore = std::make_shared<CPointStore>(services);
    SetPosition(true);
    // A fatal failure in SetUp keeps the test body from running on a store without a file.
    ASSERT_TRUE(m_pStore->OpenPointFile(false));
  }
  void TearDown() override {
    // Removes the module set in SetUp, so the templates do not carry over into the next test.
    host::SetCurrentResourceModule(nullptr);
    CTempRootTest::TearDown();
  }
  // Both variants share the coordinates and differ in the second accuracy value alone. A new
  // object is built each time and assigned when complete, so a position the store already holds is
  // not altered.
  void SetPosition(bool high) {
    auto position = std::make_shared<CMachinePosition>(0, 0);
    position->LeftPosition = {10, 20, 3};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, high ? 5 : 2);
    position->SetStatus(status);
    m_pPosition = position;
  }
  // Hands the name and code over through the settings, as the dialog's entries do, and then
  // records directly. The assertion ends this helper, not the calling test.
  void Record(const std::string& name, const std::string& code) {
    WriteString(ESection::eCoverage, C::RecordedPointsNextName, name, eLogNever);
    WriteString(ESection::eCoverage, C::RecordedPointsNextCode, code, eLogNever);
    int reason = 0;
    ASSERT_TRUE(m_pStore->RecordPoint(&reason)) << reason;
  }
  // Runs the dialog's own modal loop with the steps, the first once the sheet is visible.
  void RunModal(CRecordPointDialog& dialog, std::vector<ui::testing::CScriptStep> steps) {
    // The script has to exist before RunRecordPoint, which does not return until the dialog is
    // closed. IsDone then shows whether every step ran, and the stuck step names the one that did
    // not.
    CModalScript script(std::move(steps));
    dialog.RunRecordPoint(true);
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  // Pending work between the two paints can change the windows again, so the second paint settles
  // the picture before it is compared.
  void Paint() {
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
  }

  // An empty string stands for no message on the screen, which the tests poll for.
  static std::string MessageText() {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text : std::string();
  }

  // Declared before m_timers, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the clock outlives the timers.
  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{2};
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<CPointStore> m_pStore;
};

}  // namespace

// The name as the operator typed it, without surrounding white space: blank, too long, taken
// (with the free name), accepted (20 characters still are).
TEST_F(RecordPointDialogTest, NamesAreCheckedWhenTheDialogIsConfirmed) {
  // Two neighbouring names are taken, so the free name for either has to skip both and arrive at
  // PT7.
  Record("PT5", "");
  Record("PT6", "");
  struct Case {
    std::string typed, message, freeName;
  };
  // The 21 and 20 character names sit on either side of the limit. " PT6\t" and " PT8 " show that
  // trimming comes before the lookup, once for a taken name and once for a free one.
  for (const Case& c :
       std::vector<Case>{{"  ", "The point name cannot be blank.", ""},
                         {std::string(21, 'A'), "The point name cannot be longer than 20 characters.", ""},
                         {"PT5", "Point name PT5 is already in use. The next available point name is PT7.", "PT7"},
                         {" PT6\t", "Point name PT6 is already in use. The next available point name is PT7.", "PT7"},
                         {std::string(20, 'A'), "", ""},
                         {" PT8 ", "", ""}}) {
    // Fresh for each case, so a free name from an earlier case cannot hide one that is wrongly
    // left unset.
    std::string freeName;
    EXPECT_EQ(CRecordPointDialog::CNameEntry::Validate(c.typed, *m_pStore, &freeName), c.message) << c.typed;
    EXPECT_EQ(freeName, c.freeName);
  }
}

// Prompting off and no map-type change: recorded at once; after a map-type change the dialog
// comes once even with prompting off; cancelling it records nothing.
TEST_F(RecordPointDialogTest, TheDialogComesWhenPromptedOrAsked) {
  int shown = 0;
  INT_PTR answer = IDOK;
  // Builds a new dialog per run, as the command does. `shown` and `answer` are captured by
  // reference, so changing `answer` later affects the next run.
  const auto run = [&](bool required) {
    CRecordPointDialog dialog(m_pStore);
    dialog.m_runModal = [&](CRecordPointDialog&) {
      ++shown;
      return answer;
    };
    dialog.RunRecordPoint(required);
  };
  run(false);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(m_pStore->GetPointCount(), 1u);
  // "Recording Point" stays up a second.
  EXPECT_EQ(MessageText(), "Recording Point");
  // The hide timer has to be scheduled before the clock is moved, otherwise the advance would not
  // count towards it.
  ASSERT_TRUE(m_timers.WaitForScheduled(1));
  // 999 ms leaves the message up; the further 2 ms make 1001, just past the limit of 1000.
  m_timers.Advance(CRecordPointDialog::kTransientMs - 1);
  EXPECT_EQ(MessageText(), "Recording Point");
  m_timers.Advance(2);
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return MessageText().empty(); }));

  m_pStore->SetPromptPending(true);
  run(false);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(m_pStore->IsPromptPending());
  // The flag was used up by the previous run, so this one records without asking. One point from
  // the first run and two since make three.
  run(false);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(m_pStore->GetPointCount(), 3u);

  answer = IDCANCEL;
  // Asked for explicitly, the dialog comes with prompting off and no prompt pending; the cancel
  // keeps the count at three.
  run(true);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(m_pStore->GetPointCount(), 3u);
  // The third recording's message goes a second after it was shown.
  ASSERT_TRUE(m_timers.WaitForScheduled(1));
  m_timers.Advance(CRecordPointDialog::kTransientMs + 1);
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return MessageText().empty(); }));
}

// No stored point: no recent keys; points with empty codes only: one empty recent code.
TEST_F(RecordPointDialogTest, RecentKeysAreOfferedForWhatIsStored) {
  {
    // Scoped so that this dialog is gone before points are added; the keys are made in the
    // constructor and would not follow the store.
    CRecordPointDialog dialog(m_pStore);
    EXPECT_EQ(dialog.GetSoftkeyCount(), 0u);
  }
  Record("A1", "");
  Record("A2", "");
  CRecordPointDialog dialog(m_pStore);
  ASSERT_EQ(dialog.GetSoftkeyCount(), 2u);
  auto* names = dynamic_cast<CPointStoreMRU::CListSoftkey*>(dialog.GetSoftkey(0));
  auto* codes = dynamic_cast<CPointStoreMRU::CListSoftkey*>(dialog.GetSoftkey(1));
  ASSERT_TRUE(names && codes);
  EXPECT_EQ(names->GetCaption(), "Recent\nNames");
  // A1 and A2 share one pattern, so the list holds a single entry, and that entry is the next free
  // name rather than a stored one.
  EXPECT_EQ(names->GetList(), std::vector<std::string>{"A3"});
  // The two equal empty codes are merged into one entry.
  EXPECT_EQ(codes->GetList(), std::vector<std::string>{""});
}

// Without high accuracy the error box names the reason and nothing is recorded.
TEST_F(RecordPointDialogTest, NoAccuracyShowsTheErrorBox) {
  SetPosition(false);
  CRecordPointDialog dialog(m_pStore);
  bool seen = false;
  // Set up before the flow starts, since the message box blocks inside RunRecordPoint until the
  // scripted Return key closes it.
  CModalScript script({{"error box", [] { return CModalScript::IsBoxUp("Error Recording Point"); },
                        [&] {
                          seen = CModalScript::FrontBox() != nullptr;
                          CModalScript::Key(VK_RETURN);
                        }}});
  // The capture fails before the flow asks whether to prompt, so no dialog comes up even though
  // the point was requested normally.
  dialog.RunRecordPoint(false);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(seen);
  EXPECT_EQ(m_pStore->GetPointCount(), 0u);
}

// The dialog with both recent keys, the recent names list over it, the chosen name in the
// field, and OK records the point under that name.
TEST_F(RecordPointDialogTest, TheRecordFlowOnTheScreen) {
  Record("PT12", "EDGE");
  Record("CL4", "CROWN");
  // Gives the name edit a known start value, CL5, that differs from the name chosen later.
  WriteString(ESection::eCoverage, C::RecordedPointsNextName, "CL5", eLogNever);
  CRecordPointDialog dialog(m_pStore);
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/points/";
  bool listDone = false;
  RunModal(dialog,
           {{"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
             [&] {
               Paint();
               host::testing::ExpectScreenMatchesFile(folder + "record_point.png");
               // F1 presses the first soft key, which is the names list because names are added
               // before codes.
               CModalScript::Key(VK_F1);
             }},
            {"recent names",
             [] {
               CPointStoreMRU* list = CModalScript::FrontPage<CPointStoreMRU>();
               return list && ::IsWindowVisible(list->GetDialogSheet().m_hWnd);
             },
             [&] {
               Paint();
               host::testing::ExpectScreenMatchesFile(folder + "recent_names.png");
               // One step down from the preselected first entry, then Return to confirm the list.
               CModalScript::Key(VK_DOWN);
               CModalScript::Key(VK_RETURN);
               // The next step waits for this flag as well as for the dialog in front, so it
               // cannot start before both keys have been sent.
               listDone = true;
             }},
            {"back in the dialog", [&] { return listDone && CModalScript::FrontPage<CRecordPointDialog>() != nullptr; },
             [&] {
               Paint();
               host::testing::ExpectScreenMatchesFile(folder + "record_point_chosen.png");
               CModalScript::Key(VK_RETURN);
             }}});
  const std::vector<reporting::CStoredPoint> points = m_pStore->GetPoints();
  // Two points from Record and one from the dialog. PT13 is the name offered for the pattern of
  // PT12, so the chosen text and not CL5 reached the store.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points.back().m_strName, "PT13");
}
