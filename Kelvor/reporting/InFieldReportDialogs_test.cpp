/*
 * Drives the report settings dialog and the report list through their modal loops and checks what
 * they show, store, request and print. The fixture installs templates and strings, keeps settings
 * in a test registry and answers the dialog's service calls with lambdas that count them. A script
 * waits for each step's condition, then presses keys or reads controls, while statistics and
 * position answers are handed in with ProcessMessage. Steps copy what they see into locals that
 * are compared after DoModal returns, so the scripted tests also check that their script ran to
 * its end.
 */
#include "Kelvor/reporting/InFieldReportDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/coverage/GridModel.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/testing/ReportPicture.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/file/ShellOpen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using reporting::CColourAnnotatedList;
using reporting::CInFieldReportDialog;
using reporting::CInFieldReportSettingsDialog;
using reporting::SReportTextLine;
using ui::testing::CModalScript;
using ui::testing::ControlText;

// Ends in a slash, so a file name can be appended directly.
const std::string kFolder = std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/reporting/";

// The two dialogs as Kelvor/resources/infieldreport.qrc gives them.
std::shared_ptr<host::CResourceModule> ReportResources() {
  using ui::testing::MakeControl;
  using D = CInFieldReportSettingsDialog;
  // One style for all entry fields, so they keep the same border and tab behaviour in the compared
  // screen picture.
  const UINT edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // The ids taken from D are those the tests read and write through the dialog. Captions left
  // empty here, such as kLowKZQHead and kWeakUnits, are filled in by the dialog: the display unit
  // test expects "Low KZQ" and the square foot label there.
  return ui::testing::MakeResourceModule(
      runscreen::testing::ReadProgramStrings(),
      {ui::testing::MakePageTemplate(D::kDialogId, 256, 126, "In-Field Reporting",
                                     {MakeControl("static", 3470, 4, 8, 128, 10, "Current Layer Number:", 0),
                                      MakeControl("edit", D::kLayer, 134, 6, 36, 14, "", edit),
                                      MakeControl("static", 3540, 4, 26, 128, 10, "Over Lift Ratio Threshold:", 0),
                                      MakeControl("edit", D::kOverLift, 134, 24, 36, 14, "", edit),
                                      MakeControl("static", D::kOverLiftUnits, 172, 26, 16, 10, "%", 0),
                                      MakeControl("button", 3471, 2, 42, 252, 82, "Filter Settings", BS_GROUPBOX),
                                      MakeControl("static", D::kLowKZQHead, 134, 54, 58, 10, "", 0),
                                      MakeControl("static", 3536, 194, 54, 60, 10, "Low Pass Count", 0),
                                      MakeControl("static", 3472, 6, 70, 126, 10, "Number of areas to identify:", 0),
                                      MakeControl("edit", D::kWeakAreas, 134, 68, 36, 14, "", edit),
                                      MakeControl("edit", D::kUnderPassedAreas, 196, 68, 36, 14, "", edit),
                                      MakeControl("static", 3473, 6, 88, 126, 10, "Area size:", 0),
                                      MakeControl("edit", D::kWeakAreaSize, 134, 86, 36, 14, "", edit),
                                      MakeControl("static", D::kWeakUnits, 172, 88, 22, 10, "", 0),
                                      MakeControl("edit", D::kUnderPassedSize, 196, 86, 36, 14, "", edit),
                                      MakeControl("static", D::kUnderPassedUnits, 234, 88, 20, 10, "", 0),
                                      MakeControl("static", 3539, 6, 106, 126, 10, "Pass Count:", 0),
                                      MakeControl("edit", D::kPassCount, 196, 104, 36, 14, "", edit)}),
       ui::testing::MakePageTemplate(CInFieldReportDialog::kDialogId, 256, 113, "In-Field Report",
                                     {MakeControl("SysTreeView32", CInFieldReportDialog::kList, 2, 2, 252, 109, "",
                                                  WS_TABSTOP | WS_BORDER | WS_VSCROLL | TVS_SHOWSELALWAYS)})},
      runscreen::testing::ReadProgramBitmaps());
}

// The counters and m_bBusy are members so that script steps can read or change them while a dialog
// is open. The lambdas from Services() reach them through the fixture, so a dialog must not
// outlive its test.
class InFieldReportDialogsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetCurrentResourceModule(ReportResources());
    MakeFolder("d");
    // The folder of the loaded design decides where the report is stored: with \d\Road.dxf the
    // whole report test expects a file name that begins with \d\. This is why folder "d" is made
    // first.
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "R7", eLogNever);
    // The only template with text. The lookup in Services() uses operator[], so a request for
    // another name yields an empty string and not an error.
    m_templates["Compactor"] = reporting::testing::ReadWholeFile(kFolder + "Compactor.rpt");
  }
  void TearDown() override {
    // Wait messages go once their minimum time has passed on the program tick.
    m_timers.AdvanceUntilNoneScheduled(1000);
    // Pumps until no message window is left; otherwise a wait message of this test could still be
    // on top when the next one calls WaitText().
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return WaitText().empty(); }));
    // A handler may hold references to a test's local variables, as the one counting opened files
    // does, so it must not stay installed after the test.
    host::SetShellOpenHandler(nullptr);
    host::SetCurrentResourceModule(nullptr);
    CTempRootTest::TearDown();
  }
  // Builds the services afresh on each call, but all copies share the fixture's counters and flag.
  reporting::SInFieldReportServices Services() {
    reporting::SInFieldReportServices s;
    s.m_gridBusy = [this] { return m_bBusy; };
    s.m_requestReport = [this] { ++m_nRequests; };
    s.m_requestPositions = [this](const CProcessPositionRequest&) { ++m_nPositionRequests; };
    s.m_cancelStatistics = [this] { ++m_nCancels; };
    s.m_loadTemplate = [this](const std::string& name) { return m_templates[name]; };
    // Fixed facts replace values that would otherwise come from settings, the control box or the
    // clock, so the report and its reference pictures stay the same from run to run.
    s.m_facts.m_nDistanceUnits = 1;
    s.m_facts.m_dUtcOffsetHours = 0;
    s.m_facts.m_nStationFormat = 1;
    s.m_facts.m_strSerial = "5213J041";
    s.m_facts.m_strKZQName = "KZQ";
    // This lies 7325 seconds after kStart. With a first pass at kStart the report gives the
    // duration in whole minutes: 7325 / 60 = 122, the 5 seconds left over being dropped.
    s.m_facts.m_nReportTime = kStart + 2 * 3600 + 125;
    return s;
  }
  // Paints twice with messages pumped in between, so that whatever the first paint leaves queued
  // is also drawn before the screen is compared.
  void Paint() {
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
  }
  // Wait condition for the first step of a script. An open dialog is not enough: its surrounding
  // sheet must also be visible before keys are sent. A page that is no standalone dialog gives
  // false, because the cast returns null.
  static bool SheetUp(CWnd& page) {
    auto* dialog = dynamic_cast<UI::CStandaloneDialog*>(&page);
    return dialog && dialog->IsOpen() && ::IsWindowVisible(dialog->GetDialogSheet().m_hWnd);
  }
  // Joins both texts with " / " so that one comparison covers them. An empty result means that no
  // message is shown, which is what TearDown waits for.
  static std::string WaitText() {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text + " / " + secondary : std::string();
  }

  // A compaction map of 12 x 8 m in cells of 50 cm, worked from the south-west corner: the
  // compaction value rises to the east, the passes to the north, one strip passed only once.
  std::shared_ptr<CInFieldCompactionReportResponse> FixtureReport() {
    // With 6 required passes and cells of 1 to 7 passes, the map holds cells below, at and above
    // the target.
    m_registry.SetByte(ESection::eCoverage, C::CoverageRequiredPasses, 6);
    m_registry.SetByte(ESection::eCoverage, C::InFieldReportNumberOfAreas, 3);
    m_registry.SetByte(ESection::eCoverage, C::InFieldReportNumberOfAreasPassCount, 2);
    // The 50 and 32 have to agree with m_nCellSize and m_nCellsPerSide in the settings below, as
    // both describe the same grid.
    auto grid = CreateGridModel(6, 50, 32);
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 24; ++column) {
        // Cell centres in centimetres: column 3 lies at 25 + 50 * 3 = 175, the middle of the cell
        // from 150 to 200.
        const SGridPoint p{25 + 50 * column, 25 + 50 * row};
        // Stored in tenths of the value the report shows. The smallest is 80 and the largest 80 +
        // 25 * 23 + 7 * 2 = 669, so the report works with 8.0 to 66.9.
        const WORD kzq = static_cast<WORD>(80 + 25 * column + 7 * (row % 3));
        // From row 2 on the count cycles through 2 to 7: row 2, column 0 gives 2 + 2 % 6 = 4, and
        // column 3 of that row gives 2 + 5 % 6 = 7, one above the target.
        const BYTE passes = static_cast<BYTE>(row < 2 ? 1 : 2 + (row + column) % 6);
        // Every fifth cell has lift values, 77 of the 384. The others pass kNoValue, so the lift
        // figures rest on fewer cells than the pass figures.
        const bool lift = (row * 24 + column) % 5 == 0;
        grid->SetKZQCell(kzq, 5, passes, lift ? 1.0 : kNoValue, lift ? 1.0 + 0.05 * (column % 7) : kNoValue,
                         kStart + row * 60 + column, p);
      }
    }
    auto settings = std::make_shared<CCompactionStatisticsSettings>();
    settings->m_nCellSize = 50;
    settings->m_nCellsPerSide = 32;
    settings->m_dScale = 100;
    settings->m_dWeakAreaSize = 1;
    settings->m_dUnderPassedAreaSize = 1;
    // Has to follow the assignments above and come before the settings are used for gathering.
    settings->ComputeWindowSizes();
    auto report = std::make_shared<CInFieldCompactionReportResponse>(settings);
    // The report already shares ownership of these settings, so it is filled with the same object
    // it refers to.
    GatherStatistics(*grid, 6, *report, *settings);
    return report;
  }

  static constexpr int64_t kStart = 1767000000;  // 2025-12-29 09:20 UTC
  // Members are built in the order they are declared, and m_timers takes m_clock in its
  // constructor, so the clock must stay above it.
  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{32};
  ui::testing::CToolkitScreen m_screen{2};
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  bool m_bBusy = false;
  int m_nRequests = 0, m_nPositionRequests = 0, m_nCancels = 0;
  std::map<std::string, std::string> m_templates;
};

}  // namespace

// Tabs to the next multiple of 8, trailing blanks and trailing empty lines gone, icons kept.
TEST(InFieldReportDialog, LinesAreLaidOutForTheList) {
  // A tab is padded from the current column: "Area:" ends at 5 and gets 3 blanks, while "12345678"
  // already ends at 8 and gets 8 more to reach 16. The empty line before "last" stays because text
  // follows it.
  const std::vector<SReportTextLine> lines = CInFieldReportDialog::PrepareLines({{"Area:\t12.0 m", 0},
                                                                                 {"12345678\tx", 0},
                                                                                 {"\tlead", 3},
                                                                                 {"trailing  \t ", 2},
                                                                                 {"", 0},
                                                                                 {"last", 0},
                                                                                 {"  ", 0},
                                                                                 {"\t", 0},
                                                                                 {"", 0}});
  const std::vector<SReportTextLine> expected{
      {"Area:   12.0 m", 0}, {"12345678        x", 0}, {"        lead", 3}, {"trailing", 2}, {"", 0}, {"last", 0}};
  EXPECT_EQ(lines, expected);
  // An icon does not keep a blank line alive: the second line has icon 4 and is dropped as well.
  EXPECT_TRUE(CInFieldReportDialog::PrepareLines({{" ", 0}, {"", 4}}).empty());
  // Icons 1 to 9 map to twice their number, so 9 gives image 18. Values outside that range, here
  // 10 and -1, fall back to image 0, as does icon 0.
  for (const auto& [icon, image] : std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {5, 10}, {9, 18}, {10, 0}, {-1, 0}})
    EXPECT_EQ(CColourAnnotatedList::ImageOf(icon), image) << icon;
}

// The list's images: 16 pixels wide with icons, 1 pixel without; each line an item with its
// image; a second Print Report while one prints is ignored.
TEST_F(InFieldReportDialogsTest, TheReportListAndItsPrinting) {
  // In the second round no line has an icon, which is what selects the 1 pixel image list.
  for (bool icons : {true, false}) {
    int prints = 0;
    // The print callback is handed to the constructor before the dialog exists, so it reaches the
    // dialog through this pointer, set right afterwards.
    CInFieldReportDialog* self = nullptr;
    CInFieldReportDialog dialog({{"one", icons ? 7 : 0}, {"two", 0}, {"three", icons ? 12 : 0}}, [&] {
      ++prints;
      // Asks for a print from inside a running print. Without the guard in the dialog this call
      // would recurse without end; with it, prints stays at 1.
      self->OnPrintReport();
      return true;
    });
    self = &dialog;
    std::vector<std::pair<std::string, int>> items;
    CModalScript script({{"list", [&] { return SheetUp(dialog); },
                          [&] {
                            CTreeCtrl& tree = dialog.GetList().GetTree();
                            // Report lines are siblings at root level, so this walk meets them in
                            // display order without descending.
                            for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
                              items.emplace_back(static_cast<const char*>(tree.GetItemText(item)),
                                                 dialog.GetList().GetItemImage(item).second);
                            // F1 prints and Esc closes. Without the second key DoModal would not
                            // return.
                            CModalScript::Key(VK_F1);
                            CModalScript::Key(VK_ESCAPE);
                          }}});
    dialog.DoModal();
    ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_EQ(dialog.GetList().GetImageWidth(), icons ? 16 : 1);
    // Both lists cover the same 320 pixels: 20 images of 16 pixels, or 320 images of 1 pixel.
    EXPECT_EQ(dialog.GetList().GetImageCount(), icons ? 20 : 320);
    // Icon 7 becomes image 14. Icon 12 is outside the known range and becomes 0, but its line is
    // still listed.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"one", icons ? 14 : 0}, {"two", 0}, {"three", 0}}));
    EXPECT_EQ(prints, 1);
    EXPECT_FALSE(dialog.IsPrinting());
  }
}

// Areas in square feet with one decimal and the range message in square feet; the integer
// edits keep to their limits; OK writes the settings.
TEST_F(InFieldReportDialogsTest, RestrictedKeysHaveRedCaptions) {
  // Command 0 stands for the unrestricted case, with black captions. The restricted command turns
  // both captions red and is also the value the buttons carry.
  for (const int command : {0, CInFieldReportSettingsDialog::kRestrictedCommand}) {
    SCOPED_TRACE(command);
    CInFieldReportSettingsDialog dialog(Services(), command, eMetres);
    // The dialog is never run here: its softkeys can be examined as soon as it is constructed.
    ASSERT_EQ(dialog.GetSoftkeyCount(), 2u);
    for (unsigned position : {0u, 1u}) {
      const auto& button = dialog.GetSoftkey(position)->GetButton();
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->GetTextColour(), command == 0 ? 0u : RGB(255, 0, 0));
      EXPECT_EQ(button->GetCommandValue(), command);
      EXPECT_EQ(button->GetCaption(), position == 0 ? "Test\nPrinter" : "Generate\nReport");
    }
  }
}

// One square metre is 3.2808333 squared, about 10.76 square feet, and shows as 10.8. The limits
// 1.1 and 107.6 in the message match 0.1 and 10 square metres converted the same way.
TEST_F(InFieldReportDialogsTest, TheSettingsInDisplayUnits) {
  WriteDouble(ESection::eCoverage, C::InFieldReportAreaSize, 1.0, eLogNever);
  WriteDouble(ESection::eCoverage, C::InFieldReportOverLiftPercent, 12.5, eLogNever);
  CInFieldReportSettingsDialog dialog(Services(), 0, eUsSurveyFeet);
  std::map<int, std::string> shown;
  std::string units, boxText;
  CModalScript script(
      {{"settings", [&] { return SheetUp(dialog); },
        [&] {
          // Read before any edit is changed, so the map holds what the dialog itself displayed
          // from the stored settings.
          for (int id : {dialog.kLayer, dialog.kWeakAreaSize, dialog.kOverLift, dialog.kUnderPassedSize,
                         dialog.kPassCount, dialog.kLowKZQHead})
            shown[id] = ControlText(dialog, id);
          units = ControlText(dialog, dialog.kWeakUnits);
          ::SetDlgItemText(dialog.m_hWnd, dialog.kWeakAreaSize, "200");
          // Generate checks the entries first: 200 is above the limit of 107.6, so the message box
          // comes up and no report is requested.
          CModalScript::Key(VK_F2);
        }},
       {"range message", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
        [&] {
          boxText = CModalScript::FrontBox()->GetMessageText();
          CModalScript::Key(VK_RETURN);
        }},
       {"accepted", [&] { return !boxText.empty() && CModalScript::FrontPage<CInFieldReportSettingsDialog>(); },
        [&] {
          // The refused entry must not have started a report.
          EXPECT_EQ(m_nRequests, 0);
          ::SetDlgItemText(dialog.m_hWnd, dialog.kWeakAreaSize, "21.5");
          // Return accepts the dialog without generating, so the settings are written while the
          // request count stays at 0.
          CModalScript::Key(VK_RETURN);
        }}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(shown[dialog.kWeakAreaSize], "10.8");
  // This test writes nothing for this area or for the pass count, so 10.8 and 4 come from their
  // defaults.
  EXPECT_EQ(shown[dialog.kUnderPassedSize], "10.8");
  EXPECT_EQ(shown[dialog.kOverLift], "12.5");
  EXPECT_EQ(shown[dialog.kPassCount], "4");
  EXPECT_EQ(shown[dialog.kLowKZQHead], "Low KZQ");
  EXPECT_EQ(units, "FT\xC2\xB2");
  EXPECT_EQ(boxText, "Area must be between 1.1 and 107.6.");
  EXPECT_EQ(m_nRequests, 0);
  // The setting is kept in square metres: 21.5 / 10.7639 is about 1.9974.
  EXPECT_NEAR(ReadDouble(ESection::eCoverage, C::InFieldReportAreaSize), 21.5 / (3.2808333 * 3.2808333), 1e-4);
}

// Generate: "Loading" while a grid opens; then the request and the wait message; Esc stops the
// statistics and leaves the dialog open; the cancelled answer ends the run; the card door
// stops a second run; Esc then closes.
TEST_F(InFieldReportDialogsTest, GeneratingAndCancelling) {
  CInFieldReportSettingsDialog dialog(Services(), 0, eMetres);
  m_bBusy = true;
  std::string loading, loadingWhatToDo;
  bool cancelled = false, second = false;
  CModalScript script(
      {{"settings", [&] { return SheetUp(dialog); }, [&] { CModalScript::Key(VK_F2); }},
       {"loading", [] { return CModalScript::IsBoxUp("Loading"); },
        [&] {
          loading = CModalScript::FrontBox()->GetMessageText();
          loadingWhatToDo = CModalScript::FrontBox()->GetWhatToDoText();
          // Dismisses the loading box while the grid is still busy. The settings dialog comes back
          // and no request has been made.
          CModalScript::Key(VK_RETURN);
        }},
       {"generate", [&] { return !loading.empty() && CModalScript::FrontPage<CInFieldReportSettingsDialog>(); },
        [&] {
          EXPECT_EQ(loading, "Loading design. Please wait ...");
          EXPECT_EQ(loadingWhatToDo, "Or press Esc to cancel.");
          EXPECT_EQ(m_nRequests, 0);
          // The dialog asks through a lambda that reads this member, so the change takes effect
          // while the dialog is open.
          m_bBusy = false;
          CModalScript::Key(VK_F2);
          EXPECT_EQ(m_nRequests, 1);
          EXPECT_EQ(WaitText(), "Generating Report... / Press Esc to cancel.");
          CModalScript::Key(VK_ESCAPE);
          cancelled = true;
        }},
       {"still open", [&] { return cancelled; },
        [&] {
          EXPECT_EQ(m_nCancels, 1);
          EXPECT_TRUE(dialog.IsOpen());
          // Stands for the answer to a cancelled run. Esc and the card door only ask for the
          // statistics to stop; it is this incomplete answer, passed in after each of them, that
          // the test relies on to end the run.
          auto incomplete = std::make_shared<CInFieldCompactionReportResponse>();
          incomplete->m_bComplete = false;
          dialog.ProcessMessage(std::shared_ptr<const CInFieldCompactionReportResponse>(incomplete));
          EXPECT_FALSE(dialog.GetSession().IsGenerating());
          CModalScript::Key(VK_F2);
          EXPECT_EQ(m_nRequests, 2);
          dialog.ProcessMessage(
              std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardDoorOpened));
          EXPECT_EQ(m_nCancels, 2);
          dialog.ProcessMessage(std::shared_ptr<const CInFieldCompactionReportResponse>(incomplete));
          second = true;
        }},
       {"closed", [&] { return second && !dialog.GetSession().IsGenerating(); },
        [&] { CModalScript::Key(VK_ESCAPE); }}});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // Incomplete answers must not lead on to the position request that follows a finished report.
  EXPECT_EQ(m_nPositionRequests, 0);
}

// A test page, then a whole report of the fixture map: the settings dialog and the report list
// on the screen, the report file, and the printout to "REPORT.BMP" against the reviewed picture.
TEST_F(InFieldReportDialogsTest, AWholeReportOfAFixtureMap) {
  const auto report = FixtureReport();
  // Stops here if the fixture map gives no usable report, since the picture comparisons further
  // down would then say little about the dialogs.
  ASSERT_TRUE(report->m_bComplete);
  ASSERT_FALSE(report->GetWeakAreas().empty());
  int opened = 0;
  // Counts the files opened and returns true each time, so the dialogs take the opening as
  // successful without a viewer being started.
  host::SetShellOpenHandler([&](const std::string&) { return ++opened > 0; });
  const std::filesystem::path before = std::filesystem::current_path();
  // The printout is looked for as REPORT.BMP in the temporary root, so the working directory
  // points there while the dialogs run.
  std::filesystem::current_path(m_root);
  CInFieldReportSettingsDialog dialog(Services(), 0, eMetres);
  std::vector<SReportTextLine> lines;
  // Takes the place of the normal run of the report list. The lines are copied because the list
  // dialog is used only within this call.
  dialog.m_runReport = [&](CInFieldReportDialog& shown) {
    lines = shown.GetLines();
    // The report list has a modal loop of its own, so it gets its own script beside the one for
    // the settings dialog.
    CModalScript script({{"report", [&] { return SheetUp(shown); },
                          [&] {
                            // The compaction-value bands with their colours in view.
                            CTreeCtrl& tree = shown.GetList().GetTree();
                            HTREEITEM band = tree.GetRootItem();
                            // Searching for ">65" and not just ">" avoids the row for passes above
                            // the target, which reads ">6" with 6 required passes.
                            while (band && std::string(tree.GetItemText(band)).find(">65") == std::string::npos)
                              band = tree.GetNextSiblingItem(band);
                            ASSERT_NE(band, nullptr);
                            tree.SelectItem(band);
                            // Brings the row into view before the paint, so that the picture shows
                            // the coloured bands and not the top of the list.
                            tree.EnsureVisible(band);
                            Paint();
                            host::testing::ExpectScreenMatchesFile(kFolder + "infield_report_list.png");
                            CModalScript::Key(VK_F1);
                            CModalScript::Key(VK_ESCAPE);
                          }}});
    const INT_PTR result = shown.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  };
  bool done = false;
  CModalScript script({{"settings", [&] { return SheetUp(dialog); },
                        [&] {
                          Paint();
                          host::testing::ExpectScreenMatchesFile(kFolder + "infield_reporting.png");
                          CModalScript::Key(VK_F1);  // the test page
                          EXPECT_EQ(opened, 1);
                          CModalScript::Key(VK_F2);
                          dialog.ProcessMessage(std::shared_ptr<const CInFieldCompactionReportResponse>(report));
                          // The finished statistics do not open the list yet: the dialog first
                          // asks for the area positions, and the answer below completes the
                          // report.
                          EXPECT_EQ(m_nPositionRequests, 1);
                          CProcessPositionResponse plan;  // not a road design: x and y stay
                          dialog.ProcessMessage(std::make_shared<const CProcessPositionResponse>(plan));
                          done = true;
                        }},
                       {"back", [&] { return done; }, [&] { CModalScript::Key(VK_ESCAPE); }}});
  dialog.DoModal();
  // Restored before the first ASSERT, because a failed ASSERT leaves the test at once and would
  // keep later tests in the temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().m_strText, "In-Field Report");
  const std::string& file = dialog.GetSession().GetReportFile();
  ASSERT_FALSE(file.empty());
  // A search with start position 0 can match only at the beginning, so this checks the folder
  // prefix.
  EXPECT_EQ(file.rfind("\\d\\", 0), 0u) << file;
  EXPECT_NE(file.find("_CompactorReport_"), std::string::npos) << file;

  EXPECT_EQ(opened, 2) << "the test page and the report";
  ASSERT_TRUE(Exists("REPORT.BMP"));
  reporting::testing::ExpectReportBitmapMatches(Host("REPORT.BMP"), Host("drawn.png"),
                                                kFolder + "infield_report_print.png");
}
