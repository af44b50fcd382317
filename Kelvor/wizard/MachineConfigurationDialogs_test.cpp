/*
 * Drives the wizard's pages and the settings and receiver file dialogs through real modal loops,
 * with scripted steps in place of an operator. A step has a name, an optional condition to wait
 * for and an action; the script is built before the modal call, one of its steps must close the
 * dialog so that the call returns, and the test then checks that the script ran to its end. The
 * tests share a fixture with a test registry, a headless screen and a grader. Wizard tests call
 * Run() to load the record, change its fields and only then build the page dialog, because a page
 * takes its state from the record.
 */
#include "Kelvor/wizard/MachineConfigurationDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/AppFile.h"
#include "Kelvor/wizard/MachineConfigurationPages.h"
#include "Kelvor/wizard/SettingsFileDialogs.h"
#include "Kelvor/wizard/testing/MachineWizardResources.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// The directory comes from a macro set at compile time: "summary" becomes that directory followed
// by /kelvor/machinewizard/summary.png.
std::string Reference(const std::string& name) {
  return std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/machinewizard/" + name + ".png";
}

// Paints, lets pending messages run and paints again, so that whatever those messages changed is
// on the screen before it is compared with the stored picture.
void Look(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(Reference(name));
}

// Positions count from 0, so F1 is 0 and F6 is 5. The result is 0 when no sheet is in front, when
// there is no button at the position and when the button carries no bitmap, so a test that expects
// 0 does not tell these cases apart.
UINT SoftkeyBitmap(int position) {
  CQM_SoftkeyPropertySheet* sheet = CModalScript::FrontSheet();
  std::shared_ptr<CQM_SoftkeyButton> button = sheet ? sheet->GetSoftkeyButtons().GetButton(position) : nullptr;
  return button ? button->GetBitmapId() : 0;
}

// A grader named GRADER 1 on the headless screen of control box type 2.
class MachineWizardScreens : public ::testing::Test {
 protected:
  // The members exist before this body runs, so the registry can be written here. The values go in
  // before RecreateMachine(), which has to find them; a test that changes the registry later has
  // to call it again. Location 5 stands for masts on the left and right of the blade.
  MachineWizardScreens() {
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "GRADER 1", eLogNever);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation, 5);
    RecreateMachine();
  }
  // 24 is the grader's type code. As the first member the registry is destroyed last, after the
  // screen, the resources and the services.
  CMachineTestRegistry m_registry{24};
  ui::testing::CToolkitScreen m_screen{2};
  wizard::testing::CMachineWizardResources m_resources;
  wizard::testing::CRecordingMenuServices m_services;
};

// The summary screen as the set-up menu opens it: the machine's configuration, F6 to edit.
TEST_F(MachineWizardScreens, TheSummaryShowsTheConfigurationAndLogsIt) {
  CMachineConfigurationSummary summary(m_services);
  // DoModal() below blocks until the sheet is ended, so the steps have to be in place first. They
  // capture the summary by reference, which is why it is declared before the script.
  CModalScript script({{"summary",
                        [&] {
                          return CModalScript::FrontPage<CMachineConfigurationSummary>() != nullptr &&
                                 ::IsWindowVisible(summary.GetDialogSheet().m_hWnd);
                        },
                        [&] {
                          Look("summary");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Edit\nMachine");
                          // Ending the sheet from inside the step is what lets DoModal() return.
                          summary.GetDialogSheet().EndDialog(IDCANCEL);
                        }}});
  summary.DoModal();
  // On a failure the message names the step at which the script stopped.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(m_registry.Log().Count("Machine settings before reconfiguration"), 1u);
  // An assertion rather than an expectation: the lines below index into both lists and must not
  // run when the lists are too short.
  ASSERT_GE(summary.GetLabels().size(), 3u);
  EXPECT_EQ(summary.GetValues()[0], "GRADER 1");
  EXPECT_EQ(summary.GetValues()[1], "Grader");
  // One line per summary line below the heading: label, ": ", value.
  for (size_t i = 0; i < summary.GetLabels().size(); ++i)
    EXPECT_TRUE(m_registry.Log().Contains(summary.GetLabels()[i] + ": " + summary.GetValues()[i])) << i;
}

// A choice page, the fixed sensors page and the finish page, each shown on its own.
TEST_F(MachineWizardScreens, ThePagesOnTheScreen) {
  CMachineConfigurationWizard wizard(m_services);
  wizard.Run();  // no host yet: the record is loaded and the run ends at once
  // Each number is a row of the page chain, each name both the step's name and the reference
  // picture's. 39 is the last row.
  const std::pair<int, const char*> pages[] = {{1, "machine_type"}, {13, "fixed_sensors"}, {39, "finish"}};
  for (const auto& [index, name] : pages) {
    CMachineConfigurationPageDialog page(wizard, index, nullptr);
    const std::string reference = name;
    const bool finish = index == kFinishPageIndex;
    CModalScript script({{reference, [&] { return ::IsWindowVisible(page.GetDialogSheet().m_hWnd) != 0; },
                          [&] {
                            Look(reference);
                            // Back carries a caption and a bitmap. The forward key has one or the
                            // other: "Finish" without a bitmap on the last page, a bitmap without
                            // a caption on the other two.
                            EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Back");
                            EXPECT_EQ(SoftkeyBitmap(4), 20216u);
                            EXPECT_EQ(CModalScript::SoftkeyCaption(5), finish ? "Finish" : "");
                            EXPECT_EQ(SoftkeyBitmap(5), finish ? 0u : 20215u);
                            page.GetDialogSheet().EndDialog(IDCANCEL);
                          }}});
    page.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
}

// The fixed sensors tree as the operator sees it: each visible row's text, image and depth.
struct SSensorRow {
  std::string m_strText;
  // The tests meet 0 for a sensor that is not ticked, 2 for a ticked one and 6 for a locked one.
  int m_nImage;
  // The number of parents: 0 for a top row, 1 for blade on ground below mainfall.
  int m_nDepth;
  // Lets whole row lists be compared with one EXPECT_EQ.
  bool operator==(const SSensorRow&) const = default;
};

// Walks from the first root item over visible items only, so the children of a collapsed item are
// missing from the result. That is how a test notices a collapse. An empty tree gives an empty
// list.
std::vector<SSensorRow> SensorRows(CTreeCtrl& tree) {
  std::vector<SSensorRow> rows;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextVisibleItem(item)) {
    int image = 0, selected = 0;
    tree.GetItemImage(item, image, selected);
    int depth = 0;
    for (HTREEITEM parent = tree.GetParentItem(item); parent; parent = tree.GetParentItem(parent)) ++depth;
    rows.push_back({std::string(tree.GetItemText(item)), image, depth});
  }
  return rows;
}

// Moves the tree's selection to the row by keys (Home, then Down).
void SelectRow(int row) {
  // Home comes first so that the result does not depend on the row selected before. Row 2 is Home,
  // Down, Down; row 0 is Home alone.
  CModalScript::Key(VK_HOME);
  for (int i = 0; i < row; ++i) CModalScript::Key(VK_DOWN);
}

// A grader without masts: blade slope locked, no pitch; F1 ticks what is not locked, and the tree
// cannot be collapsed.
TEST_F(MachineWizardScreens, TheFixedSensorsTreeLocksTheGradersBladeSlopeAndTicksByF1) {
  // Replaces the fixture's two masts by none; the machine is created again so that the wizard
  // loads the changed value.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation, 0);
  RecreateMachine();
  CMachineConfigurationWizard wizard(m_services);
  wizard.Run();
  // Set after Run(), which loads the record, and before the page dialog is built from it.
  wizard.Record().m_bHasBladeRotationSensor = false;
  wizard.Record().m_bHasMainFallSensor = true;
  wizard.Record().m_bHasBladeOnGroundSensor = false;
  CMachineConfigurationPageDialog page(wizard, 13, nullptr);
  using R = SSensorRow;
  CModalScript script({{"locked", [&] { return ::IsWindowVisible(page.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          // Traced through the offered states: a grader at location 0 has its
                          // slope locked (6), rotation is offered and clear (0), pitch is not
                          // offered and has no row, mainfall is ticked (2), and blade on ground is
                          // clear one level down.
                          EXPECT_EQ(SensorRows(page.GetSensorTree()), (std::vector<R>{{"Blade Slope", 6, 0},
                                                                                      {"Blade Rotation", 0, 0},
                                                                                      {"Mainfall", 2, 0},
                                                                                      {"Blade On Ground", 0, 1}}));
                          // The locked blade slope is selected: F1 is blank and changes nothing.
                          EXPECT_EQ(SoftkeyBitmap(0), 0u);
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                          CModalScript::Key(VK_F1);
                          EXPECT_EQ(SensorRows(page.GetSensorTree())[0].m_nImage, 6);
                        }},
                       {"tick", nullptr, [&] {
                          // Row 1 is blade rotation, which is not locked, so F1 now carries the
                          // tick bitmap and works.
                          SelectRow(1);
                          EXPECT_EQ(SoftkeyBitmap(0), CMachineConfigurationPageDialog::kTickBitmap);
                          CModalScript::Key(VK_F1);
                          EXPECT_EQ(SensorRows(page.GetSensorTree())[1].m_nImage, 2);
                          // Left on mainfall would collapse it: refused, blade on ground stays in sight.
                          SelectRow(2);
                          CModalScript::Key(VK_LEFT);
                          EXPECT_EQ(SensorRows(page.GetSensorTree()).size(), 4u);
                          // Puts the selection back on row 1, because the picture compared next
                          // includes the selected row.
                          SelectRow(1);
                          Look("fixed_sensors_tree");
                          page.GetDialogSheet().EndDialog(IDCANCEL);
                        }}});
  page.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // What Next stores: the page's states.
  auto& sensors = static_cast<CMC_FixedSensorsDialog&>(wizard.GetPage(13));
  using S = CMC_FixedSensorsDialog;
  // The page belongs to the wizard, so its states can still be read after the dialog has closed.
  // The cast relies on row 13 of the chain being the fixed sensors page.
  EXPECT_EQ(sensors.GetState(S::eBladeSlope), S::eLocked);
  EXPECT_EQ(sensors.GetState(S::eBladeRotation), S::eTicked);
  EXPECT_EQ(sensors.GetState(S::eBladePitch), S::eNotOffered);
}

// A dozer: the note and the forward key follow each tick at once.
TEST_F(MachineWizardScreens, TheFixedSensorsNoteAndNextFollowEachTick) {
  // 23 is the dozer's type code. Unlike a grader without masts, a dozer with two masts is offered
  // all five sensors.
  m_registry.SetMachineType(23);
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation, 5);
  RecreateMachine();
  CMachineConfigurationWizard wizard(m_services);
  wizard.Run();
  CMachineConfiguration& r = wizard.Record();
  r.m_nMachineType = 23;
  r.m_nMastMountingLocation = 5;
  // Only the pitch sensor is fitted at the start; the sequence of ticks below depends on this.
  r.m_bHasBladeCrossSlopeSensor = r.m_bHasBladeRotationSensor = r.m_bHasMainFallSensor = false;
  r.m_bHasBladePitchSensor = true;
  r.m_bHasBladeOnGroundSensor = false;
  CMachineConfigurationPageDialog page(wizard, 13, nullptr);
  const std::string mainfall = "A Mainfall Sensor is required to use the currently selected sensors.";
  const std::string onlyOne = "Only one of the Blade On Ground and Blade Pitch sensors may be used on this machine.";
  // Rows: 0 slope, 1 rotation, 2 pitch, 3 mainfall, 4 blade on ground (under mainfall).
  const struct {
    // The ticks build on each other. Blade on ground joins pitch without mainfall: mainfall is
    // asked for. Mainfall is added: pitch and blade on ground now exclude each other. Pitch is
    // cleared: valid. Pitch comes back: refused again. Blade on ground is cleared: mainfall and
    // pitch may stay together. Changing the order of the rows changes every expected note after
    // it.
    int row;
    std::string note;
    bool next;
  } ticks[] = {{4, mainfall, false}, {3, onlyOne, false}, {2, "", true}, {2, onlyOne, false}, {4, "", true}};
  std::vector<CScriptStep> steps{{"shown", [&] { return ::IsWindowVisible(page.GetDialogSheet().m_hWnd) != 0; },
                                  [&] { EXPECT_EQ(SensorRows(page.GetSensorTree()).size(), 5u); }}};
  // The steps run only inside DoModal(), after this loop has ended. They may keep a reference to
  // the tick because it refers to an element of the array, which lives until the end of the test.
  for (const auto& tick : ticks)
    steps.push_back({"tick row " + std::to_string(tick.row), nullptr, [&] {
                       SelectRow(tick.row);
                       CModalScript::Key(VK_F1);
                       char note[256] = {};
                       ::GetDlgItemText(page.m_hWnd, CMachineConfigurationPageDialog::kSensorNote, note, sizeof note);
                       EXPECT_EQ(note, tick.note) << "row " << tick.row;
                       // The forward key loses its bitmap while a note is shown and has it back as
                       // soon as the choice is valid.
                       EXPECT_EQ(SoftkeyBitmap(5), tick.next ? 20215u : 0u) << "row " << tick.row;
                     }});
  steps.push_back({"close", nullptr, [&] { page.GetDialogSheet().EndDialog(IDCANCEL); }});
  CModalScript script(std::move(steps));
  page.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// The grader's mainfall mounting page: the choices beside the grader's own picture of the chosen
// mounting; choosing the other side shows its picture at once.
TEST_F(MachineWizardScreens, TheMountingPageShowsTheMachinesPictureOfTheChosenMounting) {
  CMachineConfigurationWizard wizard(m_services);
  wizard.Run();
  wizard.Record().m_bHasMainFallSensor = true;
  wizard.Record().m_bMainFallSensorInverted = false;
  constexpr int kMainfallPage = 14;
  // The rest of the test reads mounting pictures, so it stops here if row 14 of the chain is
  // another kind of page.
  ASSERT_EQ(wizard.GetPage(kMainfallPage).GetKind(), EMC_PageKind::eMounting);
  CMachineConfigurationPageDialog page(wizard, kMainfallPage, nullptr);
  CModalScript script({{"shown", [&] { return ::IsWindowVisible(page.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          // The choice for the left carries the base picture 473, and the grader's
                          // column turns it into 4437.
                          EXPECT_EQ(page.GetShownPicture(), 4437u) << "the grader's, connector to the left";
                          Look("mainfall_mounting");
                          // Down moves to the second choice, whose base picture 474 becomes 4438
                          // for a grader, without leaving the page.
                          CModalScript::Key(VK_DOWN);
                          EXPECT_EQ(page.GetShownPicture(), 4438u) << "the grader's, connector to the right";
                          page.GetDialogSheet().EndDialog(IDCANCEL);
                        }}});
  page.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// The receiver file dialog over a folder with two files.
TEST_F(MachineWizardScreens, TheReceiverFileDialog) {
  // The system root is shared by the whole process, so it is kept here and put back at the end for
  // the tests that follow.
  const std::string previousRoot = host::GetSystemRoot();
  // From here on "\\Storage" maps to a directory below the test registry's own folder.
  host::SetSystemRoot(m_registry.Folder());
  std::filesystem::create_directories(host::MapPath("\\Storage"));
  // Written out of order and with a foreign extension: the dialog is expected to list the .cfg
  // files only, sorted and without their extension.
  for (const char* name : {"SITE B.cfg", "SITE A.cfg", "notes.txt"})
    std::ofstream(host::MapPath("\\Storage") + "/" + name) << "x";
  CSelectConfigurationDialog dialog("\\Storage", nullptr);
  CModalScript script({{"receiver files", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          Look("receiver_files");
                          dialog.GetDialogSheet().EndDialog(IDCANCEL);
                        }}});
  dialog.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(dialog.GetTitles(), (std::vector<std::string>{"SITE A", "SITE B"}));
  host::SetSystemRoot(previousRoot);
}

// A file taken from the list shows "Loading. Please wait ..." over the disabled list; the dialog
// closes with IDOK only when its close time-out comes.
TEST_F(MachineWizardScreens, TheReceiverFileDialogClosesWhenItsTimeOutComes) {
  const std::string previousRoot = host::GetSystemRoot();
  host::SetSystemRoot(m_registry.Folder());
  std::filesystem::create_directories(host::MapPath("\\Storage"));
  CKelvorRegKey& navigation = *GetSectionKey(ESection::eNavigation);
  // This file is going to be taken from the list, so it is written as a real settings file with
  // one receiver record instead of the single letter the other tests use.
  navigation.SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                             {CReceiverConfigurationRecord(15, {1, 2, 3, 4})}, eLogNever);
  // Without the file there would be nothing in the list to take, and the script could not reach
  // its second step.
  ASSERT_TRUE(CAppFileWriter(&navigation).WriteAppFile("\\Storage\\SITE.cfg"));
  CSelectConfigurationDialog dialog("\\Storage", nullptr);
  bool stayedOpen = false;
  CModalScript script({{"list", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] { CModalScript::Key(VK_RETURN); }},
                       {"loading", [&] { return dialog.GetCloseTimer() != nullptr; },
                        [&] {
                          // This step starts once the close timer exists, which is the state after
                          // a file was taken and before the dialog ends.
                          HWND loading = ::GetDlgItem(dialog.m_hWnd, CSelectConfigurationDialog::kLoading);
                          EXPECT_TRUE(::IsWindowVisible(loading));
                          EXPECT_FALSE(
                              ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CSelectConfigurationDialog::kList)));
                          CModalScript::Key(VK_RETURN);  // a second OK does nothing
                          // Noted before the timer message is posted, so it shows that the second
                          // OK did not end the dialog. The message then carries the timer's own
                          // identifier, which spares the test the real waiting time.
                          stayedOpen = !host::IsDialogEnded(dialog.GetDialogSheet().m_hWnd, nullptr);
                          ::PostMessage(dialog.m_hWnd, kWindowTimerMessage, dialog.GetCloseTimer()->GetIdentifier(), 0);
                        }}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(stayedOpen);
  // The timer is gone once the dialog has closed.
  EXPECT_EQ(dialog.GetCloseTimer(), nullptr);
  host::SetSystemRoot(previousRoot);
}

// With both kinds allowed a restore first asks which: display settings first, each line
// described; OK opens the file list of the chosen kind and records it as the last restore kind.
TEST_F(MachineWizardScreens, TheRestoreKindChooserListsBothKindsAndOpensTheChosenOnesFiles) {
  const std::string previousRoot = host::GetSystemRoot();
  host::SetSystemRoot(m_registry.Folder());
  const std::string previousRootFolder = GetRootFolder();
  // The restore dialogs look for files in the root folder, which is a path below the system root;
  // both are global and both are put back at the end.
  SetRootFolder("\\Kelvor");
  std::filesystem::create_directories(host::MapPath(GetRootFolder()));
  std::ofstream(host::MapPath(GetRootFolder()) + "/SITE.MCH") << "x";
  std::vector<std::string> descriptions;
  // -1 tells "the file list never opened" from an opened list with no entries, which would give 0.
  int filesListed = -1;
  CModalScript script({{"kinds", [] { return CModalScript::FrontPage<CSettingsKindDialog>() != nullptr; },
                        [&] {
                          CSettingsKindDialog* kinds = CModalScript::FrontPage<CSettingsKindDialog>();
                          Look("restore_kinds");
                          // Read once for each line, before and after Down; the texts are compared
                          // after the dialogs have closed.
                          descriptions.push_back(kinds->GetDescription());
                          CModalScript::Key(VK_DOWN);
                          descriptions.push_back(kinds->GetDescription());
                          EXPECT_EQ(kinds->GetSelectedKind(), eMachineSettingsFile);
                          CModalScript::Key(VK_RETURN);
                        }},
                       {"files", [] { return CModalScript::FrontPage<CSettingsFileDialog>() != nullptr; },
                        [&] {
                          filesListed =
                              static_cast<int>(CModalScript::FrontPage<CSettingsFileDialog>()->GetTitles().size());
                          // Leaves the file list without restoring anything, and so the whole call
                          // returns IDCANCEL.
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  EXPECT_EQ(OpenRestoreSettingsDialog(m_services, nullptr), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(descriptions,
            (std::vector<std::string>{"Restores the display settings only.", "Restores the machine settings only."}));
  EXPECT_EQ(filesListed, 1);
  // The kind is remembered as soon as it is chosen, even though the file list was then cancelled.
  EXPECT_EQ(GetLastRestoreMode(), eMachineSettingsFile);
  SetRootFolder(previousRootFolder);
  host::SetSystemRoot(previousRoot);
}

// A settings file in the root folder below a temporary system root, for the save and restore
// dialogs; the previous roots come back at the end.
class SettingsFileScreens : public MachineWizardScreens {
 protected:
  // The old roots are read in the initialisers, before the body replaces them. The base fixture is
  // complete by then, so the registry's folder can serve as the new system root.
  SettingsFileScreens() : m_previousRoot(host::GetSystemRoot()), m_previousRootFolder(GetRootFolder()) {
    host::SetSystemRoot(m_registry.Folder());
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(host::MapPath(GetRootFolder()));
  }
  // Runs before the base fixture's members are destroyed, so the old roots are back before the
  // registry object goes.
  ~SettingsFileScreens() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  // The content does not matter to these tests, which only need the name to be present in the root
  // folder.
  void Touch(const std::string& file) { std::ofstream(host::MapPath(GetRootFolder()) + "/" + file) << "x"; }

  const std::string m_previousRoot, m_previousRootFolder;
};

// A name already taken is refused with what to do about it, and the dialog stays open.
TEST_F(SettingsFileScreens, AnExistingFileNameIsRefusedWithTheAdviceToChangeIt) {
  // The typed name has no extension, yet it collides with this file because the dialog was opened
  // for machine settings files.
  Touch("SITE.MCH");
  std::string text, whatToDo;
  CSettingsFileDialog dialog(false, eMachineSettingsFile, m_services, nullptr);
  CModalScript script({{"name", [] { return CModalScript::FrontPage<CSettingsFileDialog>() != nullptr; },
                        [] {
                          ::SetDlgItemText(CModalScript::FrontPage<CSettingsFileDialog>()->m_hWnd,
                                           CSettingsFileDialog::kNameEdit, "SITE");
                          CModalScript::Key(VK_RETURN);
                        }},
                       ui::testing::BoxTitled("Parameter Value Error",
                                              [&] {
                                                // The box exists only during this step, so its texts
                                                // are copied out and checked after the dialog has
                                                // closed.
                                                text = CModalScript::FrontBox()->GetMessageText();
                                                whatToDo = CModalScript::FrontBox()->GetWhatToDoText();
                                                CModalScript::Key(VK_RETURN);
                                              }),
                       {"still open", [] { return CModalScript::FrontPage<CSettingsFileDialog>() != nullptr; },
                        [] { CModalScript::Key(VK_ESCAPE); }},
                       ui::testing::BoxTitled(" ")});
  // Esc in the still open dialog is followed by a box titled with a single blank, the script's
  // last step, and the dialog then ends as cancelled.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(text, "A settings file with that name already exists on the data card.");
  EXPECT_EQ(whatToDo, "Change the name of the file.\nPress OK to continue.");
}

// With no file to list the box waits for one: OK looks again and lists what came meanwhile; OK
// with still nothing there, or Esc, cancels.
TEST_F(SettingsFileScreens, TheEmptyRestoreListIsFilledAgainAfterTheNoFilesBox) {
  // One row for each way out of the empty list: whether a file arrives while the box is open, and
  // the key that answers the box.
  struct SCase {
    const char* m_pszName;
    bool m_bFileComes;
    BYTE m_key;
  };
  for (const SCase& c : {SCase{"file put in, OK", true, VK_RETURN}, SCase{"OK, still none", false, VK_RETURN},
                         SCase{"Esc", true, VK_ESCAPE}}) {
    SCOPED_TRACE(c.m_pszName);
    // The first and third case leave a file behind, so each round starts by removing it. Removing
    // a file that does not exist does nothing.
    std::filesystem::remove(host::MapPath(GetRootFolder()) + "/SITE.MCH");
    std::string text, whatToDo;
    std::vector<std::string> listed;
    std::vector<CScriptStep> steps{ui::testing::BoxTitled("No Settings Files", [&] {
      text = CModalScript::FrontBox()->GetMessageText();
      whatToDo = CModalScript::FrontBox()->GetWhatToDoText();
      // The file appears while the box is still open, so only a second look after OK can find it.
      if (c.m_bFileComes) Touch("SITE.MCH");
      CModalScript::Key(c.m_key);
    })};
    // True for the first case only. In the second there is nothing to list, and in the third the
    // file is there but Esc gives up without looking. The file list step is added only when the
    // list is expected, or the script would wait for a dialog that never comes.
    const bool listShown = c.m_bFileComes && c.m_key == VK_RETURN;
    if (listShown)
      steps.push_back({"files", [] { return CModalScript::FrontPage<CSettingsFileDialog>() != nullptr; },
                       [&] {
                         listed = CModalScript::FrontPage<CSettingsFileDialog>()->GetTitles();
                         CModalScript::Key(VK_ESCAPE);
                       }});
    CModalScript script(std::move(steps));
    CSettingsFileDialog dialog(true, eMachineSettingsFile, m_services, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // the list is left with Esc
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_EQ(text,
              "There are no appropriate settings files available. Please transfer some settings files to the Control "
              "Box from a USB flash drive.");
    EXPECT_EQ(whatToDo, "Press OK to continue.");
    EXPECT_EQ(listed, listShown ? std::vector<std::string>{"SITE"} : std::vector<std::string>{});
  }
}

// Esc on a page whose record is unchanged ends it as cancelled, without a question.
TEST_F(MachineWizardScreens, EscEndsAnUnchangedPage) {
  CMachineConfigurationWizard wizard(m_services);
  wizard.Run();
  CMachineConfigurationPageDialog page(wizard, 1, nullptr);
  CModalScript script({{"esc", [&] { return ::IsWindowVisible(page.GetDialogSheet().m_hWnd) != 0; },
                        [&] { CModalScript::Key(VK_ESCAPE); }}});
  // The record is still as Run() loaded it, so the script has no step for a question box: one that
  // appeared would keep the dialog from ending.
  EXPECT_EQ(page.DoModal(), eMCCancelled);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}
}  // namespace
