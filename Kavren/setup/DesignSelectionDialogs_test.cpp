// The design list, the guidance line by name and the plan-view pick, headless, with the design
// loader and the plan view's linework answer played by the test.

#include "Kavren/setup/DesignSelectionDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/Request.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace kavren {
namespace {

using ::setup::testing::CModalScript;
using ::setup::testing::CScriptStep;
using ::setup::testing::Up;
using ui::testing::BoxTitled;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using ByName = SelectGuidanceLineByNameDialog::CSelectGuidanceLineDialog;

// The program-side path of a file that SetUp writes as "Root/Kerb/kerb.JXL". Tests compare it
// literally with what ListDesigns and the load message carry, so the spelling, the case and the
// backslashes must stay in step with SetUp.
constexpr char kKerbPath[] = "\\Root\\Kerb\\kerb.JXL";

// The design loader and the plan view's linework artist as far as the dialogs see them: a load
// ends with the status given (a load that succeeds makes the design current), and the linework
// question is answered 45 or 46.
class CPlayedModules : public CMessageTrigger {
 public:
  // Subscribing here ties the played modules to the bus for as long as the object lives; the
  // destructor has to undo both subscriptions, since the bus is given a raw pointer.
  CPlayedModules() {
    SubscribeToMessage<CLoadDesignMessage>(this);
    SubscribeToMessage<CRequest>(this);
  }
  ~CPlayedModules() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CLoadDesignMessage>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // The current design is set before change 6 is published, so a dialog that reacts to the end of
  // the load already finds the new path. An empty path ends with status 1 whatever m_nStatus
  // holds: with m_nStatus 8, "[None]" still reports 1, while the Kerb path reports 8.
  void ProcessMessage(std::shared_ptr<const CLoadDesignMessage> load) override {
    m_loads.push_back(*load);
    if (m_nStatus == 0) GetPavingKeys().CurrentDesign.SetValue(load->m_strPath, nullptr);
    const unsigned status = load->m_strPath.empty() ? 1u : m_nStatus;
    (new CMessage<CChange>(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), status})))
        ->Publish();
  }
  // Requests of other types pass by uncounted and unanswered. The counter goes up before the
  // answer is sent, so it is already right when the dialog moves on because of that answer.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    if (request->GetType() != CSelectDesignFileDialog::kLineworkQuery) return;
    ++m_nQuestions;
    RespondToRequest(request,
                     m_bLinework ? CSelectDesignFileDialog::kLineworkLoaded : CSelectDesignFileDialog::kNoLinework);
  }

  // The defaults play the good case: the load succeeds and linework is found. A test changes them
  // before it runs the dialog, and they hold for later runs in the same test until changed again.
  unsigned m_nStatus = 0;
  bool m_bLinework = true;
  int m_nQuestions = 0;
  std::vector<CLoadDesignMessage> m_loads;
};

// Builds a small data card in a temporary folder and runs the dialogs on it with scripted key
// presses. Both root folders are process-wide settings, so they are saved before being redirected
// and put back in TearDown.
class DesignSelectionTest : public ::setup::testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    m_root = host::testing::MakeTemporaryFolder("quenrix-designs");
    m_savedRoot = host::GetSystemRoot();
    // From here a program path such as "\Root\Kerb\kerb.JXL" stands for the file
    // Root/Kerb/kerb.JXL below the temporary folder. Both roots must be in place before a dialog
    // or ListDesigns looks for designs.
    host::SetSystemRoot(m_root);
    m_savedFolder = GetRootFolder();
    SetRootFolder("\\Root");
    Write("Root/Kerb/kerb.JXL", Linework());
    // One byte is enough for the paged designs, because the kind comes from the extension and the
    // load itself is played by CPlayedModules.
    Write("Root/Paver/paver.JXD", "x");
    Write("Root/Both/both.JXD", "x");
    // This folder holds both kinds on purpose: it must appear as kind 6 for a paver and must not
    // appear as a second kind 9 row for a kerb-and-gutter machine.
    Write("Root/Both/both.JXL", Linework());
    Write("Root/.hidden/hidden.JXL", Linework());
    std::filesystem::create_directories(m_root + "/Root/Empty");
    GetLatestValueStore();
    ClearLatestValues();
    // The default for the tests below; those about a paver set the machine type again before they
    // run a dialog.
    Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  }
  void TearDown() override {
    ClearLatestValues();
    SetRootFolder(m_savedFolder);
    host::SetSystemRoot(m_savedRoot);
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // turn a finished test into a failure.
    std::filesystem::remove_all(m_root, ignored);
    CSetupDialogTest::TearDown();
  }
  // Takes a path with forward slashes relative to the temporary folder and creates the missing
  // parent folders. The stream is a temporary, so the file is flushed and closed when the
  // statement ends and can be read straight away.
  void Write(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(m_root + "/" + relative).parent_path());
    std::ofstream(m_root + "/" + relative, std::ios::binary) << bytes;
  }
  static std::string Linework() {
    return testing::LineworkDesign({}, {{"0X0.LWK", testing::PolylineStream({{5, 5, 0, 0}, {9, 7, 2, 0}})}});
  }
  // Publishes the design linework with these named alignments (number, main flag, name).
  static void PublishAlignments(const std::vector<CNamedAlignmentNameList::CEntry>& entries) {
    // The message is filled while still mutable and then published as a pointer to const. Tests
    // publish before the dialog opens, so the dialog has to find the alignments as the newest
    // linework rather than be told of them while it runs.
    auto names = std::make_shared<CNamedAlignmentNameList>();
    names->m_vecEntries = entries;
    auto message = std::make_shared<CGraphicalEntityStoreMessage>(CGraphicalEntityStoreMessage::eDesignLinework);
    message->m_pNamedAlignments = names;
    (new CMessage<CGraphicalEntityStoreMessage>(std::shared_ptr<const CGraphicalEntityStoreMessage>(message)))
        ->Publish();
  }
  INT_PTR RunDesigns(int interactive, std::vector<CScriptStep> steps) {
    return Run([interactive] { return RunSelectDesignFileDialog(interactive); }, std::move(steps));
  }
  static CSelectDesignFileDialog* Designs() { return CModalScript::FrontPage<CSelectDesignFileDialog>(); }
  // A script step that selects a row by folder name and presses Return. A failed ASSERT leaves
  // just the lambda, so Return is not pressed on a wrong row. The name is captured as a bare
  // pointer and must outlive the script, which string literals do.
  static CScriptStep Choose(const char* name) {
    return Up(name, [name] {
      ASSERT_NE(Designs(), nullptr);
      ASSERT_TRUE(Designs()->SelectRow(name));
      CModalScript::Key(VK_RETURN);
    });
  }

  // As a member of the fixture it is constructed before SetUp and destroyed after TearDown, so it
  // is listening during the whole test.
  CPlayedModules m_modules;
  std::string m_root, m_savedRoot, m_savedFolder;
};

// The buffer starts zeroed, so a window without a title gives an empty string; titles longer than
// 255 characters are cut.
std::string Caption() {
  char text[256] = {};
  ::GetWindowText(CModalScript::Front(), text, sizeof text);
  return text;
}

// ListDesigns keeps the order of the file system, which differs between runs and hosts, so the
// rows are sorted before comparing. "[None]:0" ends up last here because '[' sorts after the
// capital letters the test folders start with.
std::vector<std::string> SortedNames(const std::vector<CDesignListItemData>& rows) {
  std::vector<std::string> names;
  for (const CDesignListItemData& row : rows) names.push_back(row.m_strName + ":" + std::to_string(row.m_nKind));
  std::sort(names.begin(), names.end());
  return names;
}

// A folder with a paged design and linework counts as a paged design; hidden folders, folders
// without a design and other machine types list nothing but "[None]".
TEST_F(DesignSelectionTest, TheListHoldsTheDesignsOfTheMachineType) {
  const struct {
    int machineType;
    std::vector<std::string> rows;
  } cases[] = {
      {eKerbAndGutterMachine, {"Kerb:9", "[None]:0"}},
      {ePaver, {"Both:6", "Paver:6", "[None]:0"}},
      {2, {"[None]:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machineType);
    const std::vector<CDesignListItemData> rows = ListDesigns("\\Root", c.machineType, "[None]");
    EXPECT_EQ(SortedNames(rows), c.rows);
    // Checked on the unsorted rows, since sorting would hide a "[None]" that is not in last place.
    EXPECT_EQ(rows.back().m_strPath, "");
  }
  // Index 0 is certain in spite of the open order, because this machine type has a single design
  // in the test folders.
  EXPECT_EQ(ListDesigns("\\Root", eKerbAndGutterMachine, "[None]")[0].m_strPath, kKerbPath);
}

// The operator's design is loaded once; chosen again it is not reloaded, only its linework is
// asked after.
TEST_F(DesignSelectionTest, ADesignIsLoadedOnceAndTheLoadedOneOnlyAsksForLinework) {
  // The rows are Kerb at 0 and "[None]" at 1. No linework message is published in this test, so
  // the choice of line ends with IDOK without opening a dialog, and one scripted step is enough.
  EXPECT_EQ(IDOK, RunDesigns(1, {Up("list", [] {
                               EXPECT_EQ(Designs()->GetList().GetCount(), 2);
                               EXPECT_EQ(Designs()->GetList().GetCurSel(), 1) << "[None] without a design";
                               ::setup::testing::ExpectScreen("design_select.png");
                               ASSERT_TRUE(Designs()->SelectRow("Kerb"));
                               CModalScript::Key(VK_RETURN);
                             })}));
  ASSERT_EQ(m_modules.m_loads.size(), 1u);
  EXPECT_EQ(m_modules.m_loads[0].m_strPath, kKerbPath);
  // The flag follows the interactive argument: 1 here, 0 in the start-up test.
  EXPECT_EQ(m_modules.m_loads[0].m_nFlag, 1);
  EXPECT_EQ(m_modules.m_loads[0].m_nKind, 9);
  EXPECT_EQ(m_modules.m_nQuestions, 1);
  EXPECT_EQ(Events().front(), std::make_pair(65, 0u));

  // The played loader made Kerb the current design in the first run, which is why row 0 is now
  // preselected. The load count stays at 1 while the question count goes from 1 to 2.
  EXPECT_EQ(IDOK, RunDesigns(1, {Up("loaded design preselected", [] {
                               EXPECT_EQ(Designs()->GetList().GetCurSel(), 0);
                               CModalScript::Key(VK_RETURN);
                             })}));
  EXPECT_EQ(m_modules.m_loads.size(), 1u) << "not reloaded";
  EXPECT_EQ(m_modules.m_nQuestions, 2);
}

// A newly loaded design with linework goes on to its alignments; the stored choice belongs to
// the design loaded before, so it is not preselected. The loaded design keeps its choice.
TEST_F(DesignSelectionTest, ANewDesignGoesOnToItsAlignmentsWithoutTheOldChoice) {
  // The list by name then has the rows "[Plan Line]" 0, Master 1, Back of kerb 2 and "[None]" 3.
  // The stored alignment 2 is therefore row 2.
  PublishAlignments({{1, true, false, "Master"}, {2, false, false, "Back of kerb"}});
  Keys().SelectLineMethod.Set(static_cast<ESelectLineMethod>(1), nullptr);
  Keys().SelectedNamedAlignment.SetValue(2, nullptr);
  const auto byName = [](int expected) {
    // The step waits until the list by name is in front, as the design list is still open beneath
    // it while the load and the question run.
    return CScriptStep{"by name", [] { return CModalScript::FrontPage<ByName>() != nullptr; },
                       [expected] {
                         EXPECT_EQ(CModalScript::FrontPage<ByName>()->GetEntry().GetList().GetCurSel(), expected);
                         CModalScript::Key(VK_ESCAPE);
                       }};
  };
  // The first run loads Kerb and must ignore the stored choice, which leaves row 0. In the second
  // run Kerb is already current, so row 2 is preselected. Esc in the inner dialog does not undo
  // the load: the design list still returns IDOK.
  EXPECT_EQ(IDOK, RunDesigns(1, {Choose("Kerb"), byName(0)}));
  EXPECT_EQ(IDOK, RunDesigns(1, {Choose("Kerb"), byName(2)}));
  EXPECT_EQ(m_modules.m_loads.size(), 1u);
}

// Every load that fails tells the operator, and the dialog does not report success.
TEST_F(DesignSelectionTest, AFailedLoadShowsTheBoxAndClosesWithCancel) {
  // A failed load leaves the current design unset, so Kerb is requested anew in each pass.
  for (unsigned status : {2u, 3u, 5u, 7u, 8u}) {
    SCOPED_TRACE(status);
    m_modules.m_nStatus = status;
    std::string text;
    EXPECT_EQ(IDCANCEL, RunDesigns(1, {Choose("Kerb"), BoxTitled("File Access Error", [&text] {
                                         text = CModalScript::FrontBox()->GetMessageText();
                                         CModalScript::Key(VK_RETURN);
                                       })}));
    EXPECT_EQ(text, "The design you selected could not be loaded.");
    // The counter is not reset between passes, so zero here means that no failed load so far was
    // followed by the linework question.
    EXPECT_EQ(m_modules.m_nQuestions, 0);
  }
  // "[None]" unloads: the loader's status 1 closes with Cancel and no box.
  EXPECT_EQ(IDCANCEL, RunDesigns(1, {Choose("[None]")}));
  // m_nStatus is still 8 from the last pass; the empty path is what makes the played loader report
  // 1.
  EXPECT_EQ(m_modules.m_loads.back().m_strPath, "");
  EXPECT_EQ(m_modules.m_loads.back().m_nFlag, 1);
}

// A paver design without linework: Esc in the box goes back to the list, which then cancels.
TEST_F(DesignSelectionTest, APaverDesignWithoutLineworkCanBeChosenAgain) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  m_modules.m_bLinework = false;
  EXPECT_EQ(IDCANCEL,
            RunDesigns(1, {Choose("Paver"), BoxTitled("No Guidance Line", [] { CModalScript::Key(VK_ESCAPE); }),
                           Up("back at the list", [] {
                             // The list must have left its busy state, or the operator could not
                             // choose another row or cancel.
                             EXPECT_FALSE(Designs()->IsBusy());
                             EXPECT_TRUE(::IsWindowEnabled(Designs()->GetList().m_hWnd));
                             CModalScript::Key(VK_ESCAPE);
                           })}));
  // Paver is already current from the first run, so this run goes straight to the question. Return
  // in the box accepts the design without a line and gives IDOK.
  EXPECT_EQ(IDOK,
            RunDesigns(1, {Choose("Paver"), BoxTitled("No Guidance Line", [] { CModalScript::Key(VK_RETURN); })}));
}

TEST_F(DesignSelectionTest, TheCardGoingAwayClosesTheListWithCancel) {
  // The step presses no key, so the Cancel can come from the card event alone.
  for (int kind : {CRemovableStorageDeviceEvent::kCardRemoved, CRemovableStorageDeviceEvent::kCardDoorOpened}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(IDCANCEL, RunDesigns(1, {Up("list", [kind] {
                                     (new CMessage<CRemovableStorageDeviceEvent>(
                                          std::make_shared<const CRemovableStorageDeviceEvent>(kind)))
                                         ->Publish();
                                   })}));
  }
  EXPECT_TRUE(m_modules.m_loads.empty());
}

// At start-up the last design is loaded without the operator, and a stored pick in the plan view
// is applied again without a dialog being shown.
TEST_F(DesignSelectionTest, AtStartTheLastDesignAndTheStoredPickAreAppliedAgain) {
  Keys().LastDesign.SetValue(kKerbPath, nullptr);
  Keys().SelectLineMethod.Set(static_cast<ESelectLineMethod>(2), nullptr);
  Keys().SelectionCoord.SetValue(C3DCoord{600012.5, 5200050, 0}, nullptr);
  CPublishedMessages<CCursorPosition> cursor;
  // The empty script presses nothing: the chain has to run to its end by itself.
  EXPECT_EQ(IDOK, RunDesigns(0, {}));
  ASSERT_EQ(m_modules.m_loads.size(), 1u);
  EXPECT_EQ(m_modules.m_loads[0].m_strPath, kKerbPath);
  EXPECT_EQ(m_modules.m_loads[0].m_nFlag, 0);
  ASSERT_EQ(cursor.Count(), 1u);
  EXPECT_EQ(cursor.Last()->m_dX, 600012.5);
  EXPECT_EQ(cursor.Last()->m_anValues[2], 4);
  std::vector<std::pair<int, unsigned>> events = Events();
  // Events 38 and 65 are dropped before comparing; the remaining ones must match in number and in
  // order.
  std::erase_if(events, [](const auto& e) { return e.first == 38 || e.first == 65; });
  EXPECT_EQ(events, (std::vector<std::pair<int, unsigned>>{{32, 0}, {33, 0}, {138, 0}}));
}

// The main alignment is "0", the others their distance in numbering from it; the stored choice
// is preselected, and OK selects the alignment and has its lines published.
TEST_F(DesignSelectionTest, TheAlignmentsAreNumberedFromTheMainOne) {
  // With main alignment 3, the relative numbers are 3-3 = 0, 4-3 = +1 and 1-3 = -2. The rows keep
  // the published order between the two fixed texts, so the stored alignment 1 sits at row 3.
  PublishAlignments({{3, true, false, "Centre"}, {4, false, false, "Left kerb"}, {1, false, false, "Right kerb"}});
  Keys().SelectLineMethod.Set(static_cast<ESelectLineMethod>(1), nullptr);
  Keys().SelectedNamedAlignment.SetValue(1, nullptr);
  std::vector<std::string> lines;
  EXPECT_EQ(IDOK, Run([] { return SelectGuidanceLineByNameDialog::RunSelectGuidanceLineDialog(true, false); },
                      {Up("by name", [&lines] {
                        auto* dialog = CModalScript::FrontPage<ByName>();
                        ASSERT_NE(dialog, nullptr);
                        CListBox& list = dialog->GetEntry().GetList();
                        for (int i = 0; i < list.GetCount(); ++i) {
                          CString text;
                          list.GetText(i, text);
                          lines.push_back(static_cast<const char*>(text));
                        }
                        EXPECT_EQ(list.GetCurSel(), 3) << "the stored alignment";
                        ::setup::testing::ExpectScreen("design_line_by_name.png");
                        CModalScript::Key(VK_RETURN);
                      })}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[Plan Line]");
  // A tab separates the columns, so including it proves that the first column holds the whole
  // number and nothing more.
  EXPECT_EQ(lines[1].substr(0, 2), "0\t");
  EXPECT_EQ(lines[2].substr(0, 3), "+1\t");
  EXPECT_EQ(lines[3].substr(0, 3), "-2\t");
  EXPECT_NE(lines[3].find(": Right kerb"), std::string::npos);
  EXPECT_EQ(lines[4], "[None]");
  // The value sent with event 29 is 1, which matches the alignment's own number and not its row 3
  // or its relative number -2.
  EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{29, 1}, {33, 0}}));
}

TEST_F(DesignSelectionTest, NoLineClearsTheSelectionAndTheHorizontalOffset) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().HorzOffset.SetValue(0.25, nullptr);
  PublishAlignments({{1, true, false, "Master"}});
  // The stored choice is ignored, and on a paver the preselection then falls on "[None]", row 2
  // after "[Plan Line]" and Master; the kerb-and-gutter machine above got row 0.
  EXPECT_EQ(IDOK, Run([] { return SelectGuidanceLineByNameDialog::RunSelectGuidanceLineDialog(true, true); },
                      {Up("by name", [] {
                        auto* dialog = CModalScript::FrontPage<ByName>();
                        ASSERT_NE(dialog, nullptr);
                        EXPECT_EQ(dialog->GetEntry().GetList().GetCurSel(), 2) << "[None] on a paver";
                        CModalScript::Key(VK_RETURN);
                      })}));
  EXPECT_EQ(Keys().HorzOffset.GetValue(), 0);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{2, 0}}));
  EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{27, 0}}));
}

// At start-up an alignment that has gone from the design leaves the design without a line.
TEST_F(DesignSelectionTest, AStoredAlignmentThatHasGoneChoosesNothing) {
  PublishAlignments({{1, true, false, "Master"}});
  Keys().SelectLineMethod.Set(static_cast<ESelectLineMethod>(1), nullptr);
  Keys().SelectedNamedAlignment.SetValue(9, nullptr);
  // Alignment 9 is not among the published ones. The call still returns IDOK, and no event goes
  // out that would select a line.
  EXPECT_EQ(IDOK, Run([] { return SelectGuidanceLineByNameDialog::RunSelectGuidanceLineDialog(false, false); }, {}));
  EXPECT_TRUE(Events().empty());
}

// The pick: F1 selects at the cross-hair; OK with nothing selected asks first; Cancel after a
// change asks, then puts the choice found at opening back.
TEST_F(DesignSelectionTest, ThePickAsksBeforeLeavingWithoutALineOrWithChanges) {
  using Pick = CSelect3DGuidanceLineDialog;
  const auto run = [] {
    Pick dialog(nullptr, true, false);
    return dialog.DoModal();
  };
  // Nothing in the test answers the selection made with F1, so no line is selected and Return
  // brings up the box. Esc there returns to the pick; the second Return asks again, and Return in
  // the box then closes with IDOK.
  EXPECT_EQ(IDOK, Run(run, {Up("pick",
                               [] {
                                 EXPECT_EQ(Caption(), "Select 3D Guidance Line");
                                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Select");
                                 EXPECT_EQ(CModalScript::FrontPage<Pick>()->GetView().GetAttachedScreen(), 0);
                                 ::setup::testing::ExpectScreen("design_pick.png");
                                 ::setup::testing::Press(0);
                                 CModalScript::Key(VK_RETURN);
                               }),
                            BoxTitled("No Guidance Line", [] { CModalScript::Key(VK_ESCAPE); }),
                            Up("still open", [] { CModalScript::Key(VK_RETURN); }),
                            BoxTitled("No Guidance Line", [] { CModalScript::Key(VK_RETURN); })}));
  auto events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(32, 0u)), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(33, 0u)), events.end());

  // The plan view picked a line while the dialog was up; Cancel restores "no line".
  EXPECT_EQ(IDCANCEL, Run(run, {Up("pick",
                                   [this] {
                                     // The setting is changed inside the step, after the dialog
                                     // has noted its opening choice, so that Cancel finds a
                                     // difference and asks.
                                     Keys().SelectLineMethod.Set(static_cast<ESelectLineMethod>(2), nullptr);
                                     CModalScript::Key(VK_ESCAPE);
                                   }),
                                BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}));
  events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(27, 0u)), events.end());
  // The first run did publish event 33, so this check depends on Events() giving just those of the
  // second run.
  EXPECT_EQ(std::find(events.begin(), events.end(), std::make_pair(33, 0u)), events.end());
}

}  // namespace
}  // namespace kavren
