// The sky-plot dialog over the landed control: its texts for the Now and the planning views, its
// soft keys, the events that close it or reset it, and its settings dialog.

#include "Kelvor/dialogs/skyplot/SkyPlotDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Kelvor/dialogs/skyplot/testing/SkyPlotClock.h"
#include "Kelvor/dialogs/skyplot/testing/SkyPlotInputs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceCommand.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CDeviceCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

// Ends in a slash because Paint() appends the bare file name to it.
const std::string kPictures = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/skyplot/";
// Pi from the arctangent of 1, which is a quarter of it. PlanningPosition() needs it to turn
// degrees into radians.
const double kPi = 4 * std::atan(1.0);

using skyplot::testing::Entry;
using skyplot::testing::Publish;

// Sends the three messages the Now view draws from: the PDOP in tenths (18 is shown as "1.80"),
// the number of satellites used, and the satellites themselves. The count travels apart from the
// list, so a test may claim 15 used satellites while the list always holds the same six.
void NowData(int pdopTimes10, int used) {
  Publish(CNowDataCollector::CDOPMessage{eSatellitePDOPTimes10, static_cast<unsigned>(pdopTimes10)});
  Publish(CNowDataCollector::CDOPMessage{eSatellitesUsed, static_cast<unsigned>(used)});
  CSatelliteDataArray array;
  array.m_vecSatellites = {Entry(5, 0, 60, 45),   Entry(57, 2, 30, 200), Entry(12, 0, 5, 300, true),
                           Entry(21, 0, 80, 120), Entry(30, 0, 25, 10),  Entry(64, 2, 45, 250)};
  Publish(array);
}

// Publishes a fixed receiver position, with latitude and longitude in radians. The planning tests
// send it in their loading step, ahead of the first key that leaves the Now view, and again before
// the later keys that start another collection.
void PlanningPosition() {
  CLLH llh;
  llh.m_dLatitude = 39.74 * kPi / 180;
  llh.m_dLongitude = -104.99 * kPi / 180;
  llh.m_dHeight = 1600;
  Publish(llh);
}

// Null when another page, such as the settings dialog, is in front or when there is no page at
// all. The settings test relies on this: a non-null result tells it that the settings dialog has
// closed and the sky plot is back.
CSkyPlotDialog* Front() { return dynamic_cast<CSkyPlotDialog*>(CModalScript::FrontPage()); }
// The settings dialog once its sheet and soft keys are on the screen.
CSkyPlotEditSettingsDialog* FrontSettings() {
  CQM_SoftkeyPropertySheet* sheet = CModalScript::FrontSheet();
  // The page can be found before its sheet is shown. Returning null until then keeps a waiting
  // step from sending keys or comparing pictures too early.
  if (!sheet || !::IsWindowVisible(sheet->m_hWnd)) return nullptr;
  return dynamic_cast<CSkyPlotEditSettingsDialog*>(CModalScript::FrontPage());
}
// False for a hidden control, but also when the page or the control does not exist. An
// EXPECT_FALSE on it therefore cannot tell hidden from absent; pair it with a check that the right
// page is in front.
bool Visible(int control) {
  CWnd* page = CModalScript::FrontPage();
  CWnd* item = page ? page->GetDlgItem(control) : nullptr;
  return item && item->IsWindowVisible();
}
// Also false when the sky plot is not the front page, so "not loading" alone does not prove that
// the data has arrived. Settled() tests Front() as well for that reason.
bool Loading() { return Front() && Front()->GetTransientMessage() && Front()->GetTransientMessage()->IsShown(); }

// Leaves the receiver family at its default of false, so a dialog built from these facts starts
// from the 13 degree mask and not from the 10 degree one.
skyplot::SSkyPlotFacts Facts(bool option, bool glonass) {
  skyplot::SSkyPlotFacts facts;
  facts.m_bGlonassCapable = glonass;
  facts.m_bSettingsOption = option;
  return facts;
}

// The almanac fixture as the program's almanac file, in the root folder of a fresh system root.
class SkyPlotDialogTest : public ::testing::Test {
 protected:
  // Order matters here. The old values are saved before they are replaced, and both the system
  // root and the root folder must be set before MapPath() can give the folder the almanac is
  // copied to. copy_file() throws if the target exists, so each test needs the empty folder its
  // own registry fixture brings.
  SkyPlotDialogTest() {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    const std::string root = host::MapPath(GetRootFolder());
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(std::string(QUENRIX_TESTDATA_DIR) + "/skyplot/almanac.wkz",
                               root + "/" + skyplot::kAlmanacFileName);
  }
  // The planning switch, the root folder and the system root are program-wide, so a value left
  // behind would leak into the next test. This body runs before the members are destroyed, so the
  // system root no longer points to the registry's folder when that member goes.
  ~SkyPlotDialogTest() override {
    skyplot::SetPlanningSwitchForTests(false);
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }

  // Runs one dialog from opening to closing under a script. DoModal() blocks, so the script must
  // exist before it, and the last step has to close the dialog or the call does not return by
  // itself. The stuck-step check puts the name of the step that never became ready into the
  // failure text.
  INT_PTR Run(const skyplot::SSkyPlotFacts& facts, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    CSkyPlotDialog dialog(facts);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // A step that waits until the loading message has had its minimum time and gone: the tick
  // moves on only while it shows, and no further than twice that time. The message goes by a
  // timer, whose registration reaches the timeout thread in its own time (real time, long under
  // load) while the script looks many times; the collectors' 10 s limit runs on the same tick.
  CScriptStep Settled(const std::string& name, std::function<bool()> ready, std::function<void()> act) {
    // The counter lives inside the condition, which is why the lambda is mutable: it keeps its
    // value from one look to the next, and each step starts again from 0.
    return {name,
            [this, ready, advanced = DWORD{0}]() mutable {
              // At 50 ms a look, one step moves the tick at most 40 times, 2000 ms in all. After
              // that the condition goes on looking without moving it.
              if (Loading() && advanced < 2 * CSkyPlotDialog::kMinimumMessageMs) {
                m_timers.Advance(50);
                advanced += 50;
              }
              // The order lets ready() use Front() without a null check: it is evaluated only once
              // the sky plot is in front and the loading message has gone.
              return Front() && !Loading() && ready();
            },
            std::move(act)};
  }
  // Draws whatever is still pending first, so that the comparison sees the finished screen.
  static void Paint(const std::string& picture) {
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(kPictures + picture);
  }
  CKelvorRegKey* GPS() { return m_registry.Registry().GetGPSRegKey(); }

  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  // Planned views are computed for offsets from the current time and then compared with stored
  // pictures, so the tests need a fixed "now".
  CSkyPlotClock m_clock{CGPSWeekTime(kFixtureWeek, 600000)};
  CPublishedMessages<CRequest> m_requests;
  std::string m_previousRoot, m_previousRootFolder;
};

TEST_F(SkyPlotDialogTest, MaskComesFromTheFamilyThenTheLastElevationMaskRecord) {
  // No records are written yet, so these are the bare family defaults.
  EXPECT_EQ(skyplot::ReadElevationMask(false), 13);
  EXPECT_EQ(skyplot::ReadElevationMask(true), 10);
  CKelvorRegKey* common = m_registry.Registry().GetCommonApplicationRegKey();
  ASSERT_NE(common, nullptr);
  // Record type 1 sets the mask to 15 from its first byte; the second byte plays no part. The type
  // 2 record must not turn it into 40.
  common->SetValueOf(regid::CommonApplication::UserConfigurationRecords,
                     std::vector<CReceiverConfigurationRecord>{{1, {15, 0}}, {2, {40}}}, eLogNever);
  // Traced for the first family: 13, then 15 from the user records, then 12 from here. The last
  // record has the right type but no data, so it must be passed over and not read as 0.
  common->SetValueOf(regid::CommonApplication::ExtraUserConfigurationRecords,
                     std::vector<CReceiverConfigurationRecord>{{1, {12}}, {1, {}}}, eLogNever);
  EXPECT_EQ(skyplot::ReadElevationMask(false), 12) << "the extra record comes last; an empty record carries none";
  EXPECT_EQ(skyplot::ReadElevationMask(true), 12);
}

TEST_F(SkyPlotDialogTest, OffsetsReadAsSignedHoursAndMinutes) {
  // The pair -1 and -3 guards the sign. For -1 the whole hours are 0, which carries no sign, so
  // the minus in "-0:30" has to come from the offset itself. The value -3 is 90 minutes back,
  // "-1:30".
  const std::pair<int, const char*> cases[] = {{1, "+0:30"},  {-3, "-1:30"}, {12, "+6:00"},  {-25, "-12:30"},
                                               {-1, "-0:30"}, {2, "+1:00"},  {-24, "-12:00"}};
  for (const auto& [steps, text] : cases) EXPECT_EQ(CSkyPlotDialog::FormatOffset(steps), text) << steps;
}

// Planning off: the Now view only. The loading message shows until the receiver's data is
// complete; 15 used satellites read ">14", 14 read "14"; only the settings key is offered.
TEST_F(SkyPlotDialogTest, NowViewShowsTheReceiversDataAndOnlyTheSettingsKey) {
  Run(Facts(true, true), {{"loading", [] { return Loading(); },
                           [this] {
                             EXPECT_EQ(Front()->GetView(), 0);
                             EXPECT_FALSE(Front()->IsPlanningEnabled());
                             ASSERT_NE(Front()->GetFlashTimer(), nullptr) << "the Now view blinks";
                             std::string text, secondary;
                             Front()->GetTransientMessage()->GetTexts(&text, &secondary);
                             EXPECT_EQ(text, "Loading GPS data, please wait...");
                             EXPECT_EQ(secondary, "Press Esc to cancel.");
                             // Passes the message's minimum time of 1000 ms before the data comes,
                             // so that time does not hold the message up afterwards.
                             m_timers.Advance(1100);
                             NowData(18, 15);
                           }},
                          Settled(
                              "the Now data", [] { return FrontControlText(CSkyPlotDialog::kSVs) == ">14"; },
                              [] {
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kTime), "Now");
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kSVsLabel), "Actual SVs:");
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kPDOPLabel), "Actual PDOP:");
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kPDOP), "1.80");
                                // The two escaped bytes are the degree sign in UTF-8.
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kMask), "13 \xC2\xB0");
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kGlonass), "Enabled");
                                EXPECT_TRUE(Visible(CSkyPlotDialog::kGlonassLabel));
                                // Captions are indexed from 0 while the keys are F1 to F6, so
                                // index 5 is F6, the settings key.
                                for (int key = 1; key <= 5; ++key)
                                  EXPECT_EQ(CModalScript::SoftkeyCaption(key - 1), "") << key;
                                EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Edit\nSettings");
                                Paint("skyplot_dialog_now.png");
                                // Only the count is sent again. The text must follow it without a
                                // new PDOP or satellite list, and 14 is the highest count shown as
                                // a plain number.
                                Publish(CNowDataCollector::CDOPMessage{eSatellitesUsed, 14});
                              }),
                          {"fourteen", [] { return FrontControlText(CSkyPlotDialog::kSVs) == "14"; },
                           [] {
                             CModalScript::Key(VK_F3);  // no planning: nothing
                             EXPECT_EQ(Front()->GetOffset(), 0);
                             CModalScript::Key(VK_ESCAPE);
                           }}});
  EXPECT_GE(m_requests.Count(), 1u) << "the Now collector asked for the satellite reports";
}

// No receiver data within 10 s: event 127 closes the dialog as Esc does. The almanac gone bad
// (event 126) takes the dialog back to the Now view with planning off.
TEST_F(SkyPlotDialogTest, FailedCollectionClosesAndAnInvalidAlmanacResetsTheView) {
  // Must come before Run(), which constructs the dialog.
  skyplot::SetPlanningSwitchForTests(true);
  const INT_PTR result =
      Run(Facts(false, false),
          {{"loading", [] { return Loading(); },
            [this] {
              EXPECT_TRUE(Front()->IsPlanningEnabled());
              // Facts() was given a receiver that cannot track GLONASS, so the field is hidden
              // even with planning on.
              EXPECT_FALSE(Visible(CSkyPlotDialog::kGlonass));
              m_timers.Advance(1100);
              PlanningPosition();
              NowData(20, 8);
            }},
           Settled(
               "data", [] { return FrontControlText(CSkyPlotDialog::kSVs) == "8"; }, [] { CModalScript::Key(VK_F3); }),
           Settled(
               "planned", [] { return Front()->GetOffset() == 1; },
               [] { skyplot::PublishUIEvent(skyplot::kAlmanacInvalidEvent); }),
           {"reset", [] { return Front()->GetOffset() == 0 && !Front()->IsPlanningEnabled(); },
            [] {
              // Index 2 is F3, the key that stepped the time forward a moment ago. With planning
              // off it has lost its caption.
              EXPECT_EQ(CModalScript::SoftkeyCaption(2), "");
              // The event is published by hand, so the test covers how the dialog reacts to it and
              // not the 10 s wait that leads to it.
              skyplot::PublishUIEvent(skyplot::kCollectionFailedEvent);
            }}});
  EXPECT_EQ(result, IDCANCEL);
}

// Planning on: the offset keys step by 30 minutes (6 hours in the 12-hour graph), the view key
// alternates the constellation and the PDOP graph, the duration key 1 and 12 hours; Esc on the
// main window's old-almanac box returns to the Now view.
TEST_F(SkyPlotDialogTest, PlanningKeysStepTheTimeAndSwitchTheViews) {
  skyplot::SetPlanningSwitchForTests(true);
  Run(Facts(true, true), {{"loading", [] { return Loading(); },
                           [this] {
                             m_timers.Advance(1100);
                             PlanningPosition();
                             NowData(18, 9);
                           }},
                          Settled(
                              "Now", [] { return FrontControlText(CSkyPlotDialog::kSVs) == "9"; },
                              [] {
                                EXPECT_EQ(CModalScript::SoftkeyCaption(0), "View:\nSky Plot");
                                EXPECT_EQ(CModalScript::SoftkeyCaption(2), "+30 min");
                                EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Now");
                                EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-30 min");
                                // Moves the offset from 0 to 1 step, which leaves the Now view for
                                // a planned one.
                                CModalScript::Key(VK_F3);
                              }),
                          Settled(
                              "+0:30", [] { return FrontControlText(CSkyPlotDialog::kTime) == "+0:30"; },
                              [] {
                                // The blink timer belongs to the Now view only, so leaving that
                                // view must drop it.
                                EXPECT_EQ(Front()->GetFlashTimer(), nullptr) << "planning collection";
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kSVsLabel), "Estimated SVs:");
                                EXPECT_EQ(FrontControlText(CSkyPlotDialog::kPDOPLabel), "Estimated PDOP:");
                                EXPECT_NE(FrontControlText(CSkyPlotDialog::kPDOP), "");
                                Paint("skyplot_dialog_planned.png");
                                PlanningPosition();
                                // One step back from +0:30 is offset 0, which is the Now view
                                // again and not a planned view for the present time.
                                CModalScript::Key(VK_F5);
                              }),
                          Settled(
                              "Now again", [] { return Front()->GetOffset() == 0; },
                              [] {
                                PlanningPosition();
                                CModalScript::Key(VK_F5);
                              }),
                          Settled(
                              "-0:30", [] { return Front()->GetOffset() == -1; },
                              [] {
                                PlanningPosition();
                                CModalScript::Key(VK_F5);
                              }),
                          Settled(
                              "-1:00", [] { return Front()->GetOffset() == -2; },
                              [] {
                                PlanningPosition();
                                CModalScript::Key(VK_F5);
                              }),
                          Settled(
                              "-1:30", [] { return FrontControlText(CSkyPlotDialog::kTime) == "-1:30"; },
                              [] {
                                PlanningPosition();
                                // Switches the view while the offset stays at -3 steps; the
                                // "+4:30" further down depends on it.
                                CModalScript::Key(VK_F1);
                              }),
                          Settled(
                              "PDOP view", [] { return Front()->GetView() == 1; },
                              [] {
                                EXPECT_EQ(CModalScript::SoftkeyCaption(0), "View:\nPDOP");
                                EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Duration:\n1 hrs");
                                PlanningPosition();
                                CModalScript::Key(VK_F2);
                              }),
                          Settled(
                              "12 hours", [] { return Front()->IsTwelveHours(); },
                              [] {
                                EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Duration:\n12 hrs");
                                // Six hours are 12 of the 30-minute steps in which the offset is
                                // counted, so the offset keeps its unit when the duration changes.
                                EXPECT_EQ(CModalScript::SoftkeyCaption(2), "+6 hr");
                                EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-6 hr");
                                PlanningPosition();
                                // From -3 steps, 12 more give 9, and 9 times 30 minutes is 270
                                // minutes, "+4:30".
                                CModalScript::Key(VK_F3);
                              }),
                          Settled(
                              "+4:30", [] { return FrontControlText(CSkyPlotDialog::kTime) == "+4:30"; },
                              [] {
                                Paint("skyplot_dialog_pdop_12h.png");
                                // Stands for the user's answer to the old-almanac box, without
                                // showing the box. The reply flag, the identifier and the result
                                // are filled in to make it the Cancel answer to that box.
                                CMessageBoxDetails reply;
                                reply.m_bIsReply = true;
                                reply.m_lIdentifier = CSkyPlotDialog::kAlmanacOldBoxId;
                                reply.m_lResult = IDCANCEL;
                                Publish(reply);
                              }),
                          {"back to Now", [] { return Front()->GetView() == 0 && Front()->GetOffset() == 0; },
                           [] {
                             // Unlike the invalid-almanac event, Cancel on this box resets only
                             // the view and the offset; planning stays available.
                             EXPECT_TRUE(Front()->IsPlanningEnabled());
                             EXPECT_NE(Front()->GetFlashTimer(), nullptr);
                             CModalScript::Key(VK_ESCAPE);
                           }}});
}

// The settings dialog: changing "GLONASS enabled" from Yes to No and OK writes false and asks
// the receiver handler once for new application files; OK without a change sends nothing. With
// option 182 off the key still opens it, showing only the warning.
TEST_F(SkyPlotDialogTest, SettingsWriteTheGlonassChoiceAndRestartTheReceiverOnce) {
  // Records over the whole test, so the final count covers both openings from the sky plot and the
  // separate dialog at the end.
  CPublishedMessages<CDeviceCommand> commands;
  // Starts from a known Yes, so that the later No is a real change.
  GPS()->SetBool(regid::GPS::GlonassSatellitesUserIncluded, true, eLogNever);
  Run(Facts(true, true),
      {{"loading", [] { return Loading(); },
        [this] {
          m_timers.Advance(1100);
          NowData(18, 9);
        }},
       Settled(
           "Now", [] { return FrontControlText(CSkyPlotDialog::kSVs) == "9"; }, [] { CModalScript::Key(VK_F6); }),
       {"settings", [] { return FrontSettings() != nullptr; },
        [] {
          EXPECT_FALSE(Visible(CSkyPlotEditSettingsDialog::kMaskEdit));
          EXPECT_FALSE(Visible(CSkyPlotEditSettingsDialog::kMaskLabel));
          EXPECT_TRUE(Visible(CSkyPlotEditSettingsDialog::kGlonassEdit));
          EXPECT_EQ(FrontControlText(CSkyPlotEditSettingsDialog::kGlonassEdit), "Yes");
          EXPECT_EQ(FrontControlText(CSkyPlotEditSettingsDialog::kWarning).substr(0, 8), "WARNING:");
          // The sky plot's "Edit Settings" caption must not remain on F6 while the settings dialog
          // is in front.
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
          Paint("skyplot_settings.png");
          CModalScript::Key(VK_RETURN);
        }},
       {"unchanged", [] { return Front() != nullptr; },
        [&commands] {
          // Looked at only once the sky plot is back in front, after OK has been handled.
          EXPECT_EQ(commands.Count(), 0u);
          CModalScript::Key(VK_F6);
        }},
       {"settings again", [] { return FrontSettings() != nullptr; },
        [] {
          // The Down key goes to the window with the focus, so the choice field must have it
          // before the key can turn Yes into No.
          CWnd* edit = FrontSettings()->GetDlgItem(CSkyPlotEditSettingsDialog::kGlonassEdit);
          ::SetFocus(edit->m_hWnd);
          CModalScript::Key(VK_DOWN);
          EXPECT_EQ(FrontControlText(CSkyPlotEditSettingsDialog::kGlonassEdit), "No");
          CModalScript::Key(VK_RETURN);
        }},
       {"written", [] { return Front() != nullptr && FrontControlText(CSkyPlotDialog::kGlonass) == "Disabled"; },
        [] { CModalScript::Key(VK_ESCAPE); }}});
  EXPECT_FALSE(GPS()->GetBool(regid::GPS::GlonassSatellitesUserIncluded));
  // An ASSERT, because the next line reads the first message and there must be one.
  ASSERT_EQ(commands.Count(), 1u);
  EXPECT_EQ(commands.Messages()[0].m_Event, 2);

  // Option 182 off: the key has no label (and a blank key does nothing); the dialog itself then
  // shows the warning alone.
  {
    // This dialog is opened without Run(), so the script is set up here, again before the
    // DoModal() that blocks.
    CModalScript script({{"warning only", [] { return FrontSettings() != nullptr; },
                          [] {
                            EXPECT_FALSE(Visible(CSkyPlotEditSettingsDialog::kGlonassEdit));
                            EXPECT_FALSE(Visible(CSkyPlotEditSettingsDialog::kGlonassLabel));
                            EXPECT_TRUE(Visible(CSkyPlotEditSettingsDialog::kWarning));
                            CModalScript::Key(VK_RETURN);
                          }}});
    // The receiver is GLONASS-capable here, so it is the missing option alone that hides the
    // choice.
    CSkyPlotEditSettingsDialog settings(Facts(false, true));
    settings.DoModal();
    EXPECT_TRUE(script.IsDone());
  }
  // Still the one command from the change above: OK on the warning-only dialog has added none.
  EXPECT_EQ(commands.Count(), 1u);
}

}  // namespace
