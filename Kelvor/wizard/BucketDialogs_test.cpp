#include "Kelvor/wizard/BucketDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "Kelvor/wizard/BucketWizardDialogs.h"
#include "Kelvor/wizard/ConfigMenuCommands.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/YF735FlashDownloadDialog.h"
#include "Kelvor/wizard/testing/BucketWizardResources.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/KeySet.h"

namespace {

using wizard::testing::KeepLatest;

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

constexpr const char* kStored = "Machine.Dimensions.Hex.Buckets";

void StoreBucket(const std::string& name) {
  CBucketParameters p;
  p.name = Utf8ToWideString(name.c_str());
  p.LengthGJ = 1.2;
  p.LengthGI = 0.3;
  p.LengthGH = 0.35;
  p.Width = 1.1;
  p.WriteToBucket(kStored, name, nullptr);
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> texts;
  const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

CBucketWizardPageDialog* FrontBucketPage(int page) {
  auto* front = CModalScript::FrontPage<CBucketWizardPageDialog>();
  return front && front->GetPage() == page && front->IsOkEnabled() ? front : nullptr;
}

UINT SoftkeyBitmap(int position) {
  CQM_SoftkeyPropertySheet* sheet = CModalScript::FrontSheet();
  std::shared_ptr<CQM_SoftkeyButton> button = sheet ? sheet->GetSoftkeyButtons().GetButton(position) : nullptr;
  return button ? button->GetBitmapId() : 0;
}

void ExpectScreen(const char* name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/setupmenu/" + name);
}

// An excavator on a fresh hive, the bucket dialogs' resources, no bucket stored and a driven
// clock that the measuring pages' waits move on.
class BucketDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::DeleteKeys(store::GetAppSettings(), kStored, nullptr);
    store::DeleteKeys(store::GetAppSettings(), "Temp.Hex.Buckets.MeasureBucket", nullptr);
    SetCurrentBucketName("", nullptr);
    KeepLatest<CCANSensorDiagnostics>(nullptr, 0);
  }
  void TearDown() override {
    LetTheMessagesGo();
    // A message that outlived its page keeps its own window until its time is up.
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      return host::CountLiveWindows() <= m_nWindowsBefore;
    }));
    SetUp();
  }

  // Runs the steps from inside the modal windows that `open` starts.
  void Script(std::vector<CScriptStep> steps, const std::function<void()>& open) {
    CModalScript script(std::move(steps));
    open();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }

  CMachineTestRegistry m_registry{25};
  ui::testing::CToolkitScreen m_screen{2};
  wizard::testing::CBucketWizardResources m_resources;
  // The messages over the pages ("Measuring", the download's progress) go after their minimum
  // time; every test ends with none up.
  static std::string TopMessage() {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text + "|" + secondary : "none";
  }
  void LetTheMessagesGo() {
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(500));
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return TopMessage() == "none"; }));
  }

  ui::testing::CDrivenWindowTimers m_timers;
  const size_t m_nWindowsBefore = host::CountLiveWindows();
};

// A new bucket: the name page offers the next free name and refuses a blank one (it stays and
// the operator is told); the wizard then runs on and stores the bucket under the name typed.
// The run puts the controls to manual first.
TEST_F(BucketDialogsTest, TheNamePageOffersTheNextFreeNameAndRefusesABlankOne) {
  auto services = std::make_shared<wizard::testing::CRecordingMenuServices>();
  SetConfigMenuServices(services);
  StoreBucket("BUCKET01");
  StoreBucket("BUCKET03");
  SetCurrentBucketName("BUCKET01", nullptr);
  CNewBucketWizard wizard(u"");
  std::string offered;
  std::string refusal;
  Script({{"name page", [] { return FrontBucketPage(1) != nullptr; },
           [&] {
             char text[64] = {};
             ::GetDlgItemText(FrontBucketPage(1)->m_hWnd, CBucketWizardPageDialog::kNameEdit, text, sizeof text);
             offered = text;
             ExpectScreen("bucket_name_page.png");
             ::SetDlgItemText(FrontBucketPage(1)->m_hWnd, CBucketWizardPageDialog::kNameEdit, "   ");
             CModalScript::Key(VK_RETURN);
           }},
          {"blank refused", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
           [&] {
             refusal = CModalScript::FrontBox()->GetMessageText();
             CModalScript::Key(VK_RETURN);
           }},
          {"name page again", [] { return FrontBucketPage(1) != nullptr; },
           [] {
             ::SetDlgItemText(FrontBucketPage(1)->m_hWnd, CBucketWizardPageDialog::kNameEdit, "DITCH  ");
             CModalScript::Key(VK_RETURN);
           }},
          // A tilt mechanism: No, straight to the dimensions and on to the finish.
          {"tilt page", [] { return FrontBucketPage(2) != nullptr; },
           [] {
             HWND list = ::GetDlgItem(FrontBucketPage(2)->m_hWnd, CBucketWizardPageDialog::kList);
             EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"Yes", "No"}));
             ::SendMessage(list, LB_SETCURSEL, 1, 0);
             CModalScript::Key(VK_RETURN);
           }},
          {"dimensions", [] { return FrontBucketPage(4) != nullptr; }, [] { CModalScript::Key(VK_RETURN); }},
          {"finished", [] { return FrontBucketPage(10) != nullptr; },
           [] {
             char text[256] = {};
             ::GetDlgItemText(FrontBucketPage(10)->m_hWnd, CBucketWizardPageDialog::kFinishedText, text, sizeof text);
             EXPECT_EQ(std::string(text).rfind("DITCH measure up is now complete.", 0), 0u) << text;
             CModalScript::Key(VK_RETURN);
           }}},
         [&] { EXPECT_EQ(wizard.Run(), CNewBucketWizard::kResultOk); });
  EXPECT_EQ(offered, "BUCKET02");
  EXPECT_EQ(refusal, "The bucket name cannot be blank.");
  const std::vector<std::string> names = ListStoredBucketNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "DITCH"), names.end());
  EXPECT_EQ(services->m_calls, (std::vector<std::string>{"PutControlsToManual"}));
  SetConfigMenuServices(nullptr);
}

// The tips-level page without a fresh tilt reading does not go on and says so; a reading that
// arrives then takes it on.
TEST_F(BucketDialogsTest, ATiltPageWithoutAFreshReadingDoesNotGoOnAndSaysSo) {
  StoreBucket("TILTER");
  SetCurrentBucketName("TILTER", nullptr);
  CNewBucketWizard wizard(u"TILTER");
  wizard.m_values.TiltMechanismStyle = 1;
  bool deliver = false;
  std::string measured;
  wizard.m_waitSleep = [&](DWORD ms) {
    if (measured.empty()) measured = TopMessage();
    m_timers.Advance(ms);
    if (deliver) {
      auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
      CTypicalSensorData reading(kBucketTiltSensorKind, 0.25, 0, 0);
      reading.SetStatus(eSensorDataValid);
      diagnostics->Set(reading);
      KeepLatest<CCANSensorDiagnostics>(diagnostics, m_timers.Now());
    }
  };
  std::string note;
  Script({{"tips level page", [] { return FrontBucketPage(7) != nullptr; },
           [&] {
             CModalScript::Key(VK_RETURN);
             note = FrontBucketPage(7)->GetNoteText();
             LetTheMessagesGo();
             ExpectScreen("bucket_tilt_page.png");
             deliver = true;
             CModalScript::Key(VK_RETURN);
           }},
          {"length J-K page", [] { return FrontBucketPage(8) != nullptr; }, [] { CModalScript::Key(VK_ESCAPE); }},
          {"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}},
         [&] {
           // Straight into the tips-level page, as the pins pages lead there.
           EXPECT_EQ(wizard.RunPage(7), CNewBucketWizard::kResultCancel);
         });
  EXPECT_EQ(measured, "Measuring|");  // over the page while it waited
  EXPECT_EQ(note,
            "No new bucket tilt sensor reading arrived. Check the bucket tilt sensor, then press OK to measure again.");
  EXPECT_DOUBLE_EQ(wizard.m_values.TiltCalibration, 0.25);
}

// The pins page takes OK only while the position is high accuracy, following the status while it
// is open; OK then measures the bucket pivot angle from a fresh excavator position. While the
// pages after it run it lets the status go, and takes it again when the operator comes back.
TEST_F(BucketDialogsTest, ThePinsPageTakesOkOnlyWithAHighAccuracyPosition) {
  const auto statusSubscribers = [] { return GetSubscriberList<CMachinePositionStatus>()->GetSubscriberCount(); };
  const LONG subscribersBefore = statusSubscribers();
  std::vector<LONG> subscribers;  // on the pins page, on the tilt axis page, on the pins page again
  StoreBucket("TILTER");
  CNewBucketWizard wizard(u"TILTER");
  wizard.m_values.TiltMechanismStyle = 1;
  wizard.m_waitSleep = [&](DWORD ms) {
    m_timers.Advance(ms);
    auto position = std::make_shared<CExcavatorMachinePosition>(m_timers.Now());
    position->BoomPivotPosition = {0, -7, 2.2};
    position->BucketPivotPosition = {0, -0.9, 1.4};
    position->CentrePosition = {0, 0, 0};
    KeepLatest<CMachinePosition>(position, m_timers.Now());
  };
  UINT before = 1, after = 0;  // key 5's picture: none, then the forward arrow
  const auto pinsPage = [] {
    auto* page = CModalScript::FrontPage<CBucketWizardPageDialog>();
    return page && page->GetPage() == 5;
  };
  Script({{"pins page", pinsPage,
           [&] {
             subscribers.push_back(statusSubscribers());
             before = SoftkeyBitmap(5);
             CModalScript::Key(VK_RETURN);  // refused: no high accuracy position
             EXPECT_TRUE(pinsPage());
             auto status = std::make_shared<CMachinePositionStatus>();
             status->SetAccuracy(4, 5);
             (new CMessage<CMachinePositionStatus>(status))->Publish();
             ui::testing::PumpThroughChain();
             after = SoftkeyBitmap(5);
             CModalScript::Key(VK_RETURN);
           }},
          {"tilt axis page",
           [] {
             auto* page = CModalScript::FrontPage<CBucketWizardPageDialog>();
             return page && page->GetPage() == 6;
           },
           [&] {
             subscribers.push_back(statusSubscribers());
             CModalScript::Key(VK_F5);  // Back
           }},
          {"pins page again",
           [&] {
             auto* page = CModalScript::FrontPage<CBucketWizardPageDialog>();
             return page && page->GetPage() == 5 && subscribers.size() == 2;
           },
           [&] {
             subscribers.push_back(statusSubscribers());
             CModalScript::Key(VK_ESCAPE);
           }},
          {"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}},
         [&] { EXPECT_EQ(wizard.RunPage(5), CNewBucketWizard::kResultCancel); });
  EXPECT_EQ(subscribers, (std::vector<LONG>{subscribersBefore + 1, subscribersBefore, subscribersBefore + 1}));
  EXPECT_EQ(statusSubscribers(), subscribersBefore) << "released when the page closed";
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(after, 20215u);
  // The tip centre 0.9 m in front of and 1.4 m below the pivot, away from the boom pivot.
  EXPECT_NEAR(wizard.m_dPinsAngle, std::atan2(-0.9, 1.4), 1e-12);
  KeepLatest<CMachinePosition>(nullptr, 0);
  KeepLatest<CMachinePositionStatus>(nullptr, 0);
}

// Every page on the headless screen, opened on a stored bucket (so that Esc leaves at once).
TEST_F(BucketDialogsTest, EachPageOnTheScreen) {
  StoreBucket("TRENCH");
  for (int page = 0; page < CNewBucketWizard::kPageCount; ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    CNewBucketWizard wizard(u"TRENCH");
    wizard.m_values.Length_jk = 0.8;
    wizard.m_loaded = wizard.m_values;
    Script({{"page", [] { return CModalScript::FrontPage<CBucketWizardPageDialog>() != nullptr; },
             [page] {
               ExpectScreen(("bucket_wizard_page_" + std::to_string(page) + ".png").c_str());
               CModalScript::Key(VK_ESCAPE);
             }}},
           [&] { EXPECT_EQ(wizard.RunPage(page), CNewBucketWizard::kResultCancel); });
  }
}

// A wizard whose announcements go into the same record as the menu services' calls.
class CHookedBucketWizard : public CNewBucketWizard {
 public:
  CHookedBucketWizard(const std::u16string& name, wizard::testing::CRecordingMenuServices& services)
      : CNewBucketWizard(name), m_services(services) {}

 protected:
  void Announce(int change, unsigned int parameter) override {
    m_services.m_calls.push_back("Announce " + std::to_string(change) + " " + std::to_string(parameter));
  }

 private:
  wizard::testing::CRecordingMenuServices& m_services;
};

// What each page does as it opens and closes: the quick hitch page's measuring notice while
// measuring, the main window's second display mode on the dimensions page while measuring and on
// every measuring page; closing puts back the mode the page found.
TEST_F(BucketDialogsTest, PagesSwitchTheMeasuringNoticeAndTheSecondDisplayModeAsTheyOpenAndClose) {
  auto services = std::make_shared<wizard::testing::CRecordingMenuServices>();
  SetConfigMenuServices(services);
  StoreBucket("TRENCH");
  const std::vector<std::string> fitted{"FitChildControlToClient 1", "FitChildControlToClient 0"};
  const std::vector<std::string> measured{"Announce 34 1", "Announce 34 0"};
  const struct {
    int page;
    int style;  // 1 on the bucket (measuring), 2 none, 0 on the quick hitch (measuring when recalibrated)
    bool recalibrate;
    bool secondModeBefore;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 1, false, false, {}},
      {1, 1, false, false, {}},
      {2, 1, false, false, {}},
      {3, 0, true, false, measured},
      {3, 0, false, false, {}},
      {4, 1, false, false, fitted},
      {4, 2, false, false, {}},
      {5, 2, false, false, fitted},
      {6, 1, false, false, fitted},
      {7, 1, false, false, fitted},
      {8, 1, false, false, fitted},
      {9, 1, false, false, fitted},
      {9, 1, false, true, {"FitChildControlToClient 1", "FitChildControlToClient 1"}},
      {10, 1, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " style " << c.style);
    CHookedBucketWizard wizard(u"TRENCH", *services);
    wizard.m_values.TiltMechanismStyle = c.style;
    wizard.m_bRecalibrateQuickHitch = c.recalibrate;
    wizard.m_loaded = wizard.m_values;
    services->m_calls.clear();
    services->m_bSecondMode = c.secondModeBefore;
    bool openedFirst = false;
    Script({{"page", [] { return CModalScript::FrontPage<CBucketWizardPageDialog>() != nullptr; },
             [&] {
               // Opening has run its hook; closing runs the other half.
               openedFirst = services->m_calls.size() == c.calls.size() / 2;
               CModalScript::Key(VK_ESCAPE);
             }}},
           [&] { EXPECT_EQ(wizard.RunPage(c.page), CNewBucketWizard::kResultCancel); });
    EXPECT_TRUE(openedFirst);
    EXPECT_EQ(services->m_calls, c.calls);
  }
  SetConfigMenuServices(nullptr);
}

// The quick hitch page opened while recalibrating sends the notice on; answering No ends the
// condition, and the notice goes off at once, not left on for the pages after it.
TEST_F(BucketDialogsTest, AnswerThatEndsMeasuringOnTheQuickHitchPageEndsItsNotice) {
  auto services = std::make_shared<wizard::testing::CRecordingMenuServices>();
  SetConfigMenuServices(services);
  StoreBucket("TRENCH");
  CHookedBucketWizard wizard(u"TRENCH", *services);
  wizard.m_values.TiltMechanismStyle = 0;
  wizard.m_bRecalibrateQuickHitch = true;
  wizard.m_loaded = wizard.m_values;
  std::vector<std::string> atDimensions;
  Script({{"quick hitch page", [] { return FrontBucketPage(3) != nullptr; },
           [] { CModalScript::Key(VK_F6); }},  // "No" is selected
          {"dimensions page", [] { return FrontBucketPage(4) != nullptr; },
           [&] {
             atDimensions = services->m_calls;
             CModalScript::Key(VK_ESCAPE);
           }}},
         [&] { EXPECT_EQ(wizard.RunPage(3), CNewBucketWizard::kResultCancel); });
  EXPECT_FALSE(wizard.m_bRecalibrateQuickHitch);
  EXPECT_EQ(atDimensions, (std::vector<std::string>{"Announce 34 1", "Announce 34 0"}));
  EXPECT_EQ(services->m_calls, atDimensions);
  SetConfigMenuServices(nullptr);
}

// The selection dialog lists the buckets sorted with the current one selected; OK makes the
// selected bucket current. The menu command opens it.
TEST_F(BucketDialogsTest, TheSelectionDialogListsSortedAndOkMakesTheSelectionCurrent) {
  for (const char* name : {"TRENCH", "ARCH", "MUD"}) StoreBucket(name);
  SetCurrentBucketName("MUD", nullptr);
  wizard::testing::CRecordingMenuServices services;
  CConfigMenuCommands commands(services, nullptr);
  std::vector<std::string> listed;
  Script({{"selection", [] { return CModalScript::FrontPage<CSelectExcavatorBucketDialog>() != nullptr; },
           [&] {
             HWND list = ::GetDlgItem(CModalScript::FrontPage<CSelectExcavatorBucketDialog>()->m_hWnd,
                                      CSelectExcavatorBucketDialog::kList);
             listed = ListTexts(list);
             EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 1);
             EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Create\nNew");
             ExpectScreen("bucket_selection.png");
             ::SendMessage(list, LB_SETCURSEL, 2, 0);
             CModalScript::Key(VK_RETURN);
           }}},
         [&] { EXPECT_EQ(commands.Execute(4341, SConfigMenuFacts{}), EMenuCommandResult::eReturnToMenu); });
  EXPECT_EQ(listed, (std::vector<std::string>{"ARCH", "MUD", "TRENCH"}));
  EXPECT_EQ(GetCurrentBucketName(), "TRENCH");
}

// A soft key shows only when its operator option is enabled; a key not shown, and any other key,
// does nothing.
TEST_F(BucketDialogsTest, TheSelectionKeysFollowTheirOperatorOptions) {
  for (const char* name : {"ARCH", "MUD"}) StoreBucket(name);
  SetCurrentBucketName("MUD", nullptr);
  COperatorOptions options{SOperatorOptionsMachine{}};
  std::vector<BYTE> stored = options.ToStoredForm();
  for (size_t i = 2; i < stored.size(); ++i) stored[i] = 1;
  stored[2 + 108] = 0;  // "Delete" not granted
  options.ApplyStoredForm(stored);
  SetProgramOperatorOptions(&options);
  Script({{"selection", [] { return CModalScript::FrontPage<CSelectExcavatorBucketDialog>() != nullptr; },
           [&] {
             auto* dialog = CModalScript::FrontPage<CSelectExcavatorBucketDialog>();
             EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Modify");
             EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
             HWND list = ::GetDlgItem(dialog->m_hWnd, CSelectExcavatorBucketDialog::kList);
             ::SendMessage(list, LB_SETCURSEL, 0, 0);
             for (int key : {5, 2, 3, 4}) dialog->SoftkeyReleased(key);
             EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"ARCH", "MUD"}));
             CModalScript::Key(VK_ESCAPE);
           }},
          {"abandon", [] { return CModalScript::FrontBox() != nullptr; }, [] { CModalScript::Key(VK_RETURN); }}},
         [] { CSelectExcavatorBucketDialog(nullptr).DoModal(); });
  SetProgramOperatorOptions(nullptr);
  EXPECT_EQ(ListStoredBucketNames().size(), 2u);
  EXPECT_EQ(GetCurrentBucketName(), "MUD");
}

// The focus dialog starts on the stored focus, writes the one chosen and announces it (change 0);
// the focus already stored is neither written nor announced.
TEST_F(BucketDialogsTest, TheFocusDialogWritesOnlyAChangedFocus) {
  struct SCase {
    BYTE m_nStored;
    int m_nSelect;  // list index
    BYTE m_nAfter;
  };
  for (const SCase& c : {SCase{0, 2, 1}, SCase{1, 1, 2}, SCase{2, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "stored " << int(c.m_nStored));
    WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, c.m_nStored);
    CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
    Script({{"focus", [] { return CModalScript::FrontPage<CBucketFocusDialog>() != nullptr; },
             [&] {
               CListBox& list = CModalScript::FrontPage<CBucketFocusDialog>()->GetList().GetListBox();
               EXPECT_EQ(ListTexts(list.m_hWnd), (std::vector<std::string>{"Left", "Center", "Right"}));
               if (c.m_nStored == 0) ExpectScreen("bucket_focus.png");
               list.SetCurSel(c.m_nSelect);
               CModalScript::Key(VK_RETURN);
             }}},
           [] { EXPECT_EQ(ShowBucketFocusDialog(), IDOK); });
    EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), c.m_nAfter);
    if (c.m_nStored != c.m_nAfter) {
      const auto change = changes.WaitFor(1);
      ASSERT_NE(change, nullptr);
      EXPECT_EQ(static_cast<int>(change->GetEvent()), 0);
      EXPECT_EQ(change->GetParam(), 0u);
    } else {
      EXPECT_EQ(changes.Count(), 0u);
    }
  }
}

// The flash download: OK twice publishes one request; a foreign response changes nothing; the
// answer to the request ends the download, and the status line says where the dump went.
TEST_F(BucketDialogsTest, TheFlashDownloadDialogStartsOneDownloadAndTakesOnlyItsResponse) {
  std::string whileDownloading, statusLine;
  std::vector<std::shared_ptr<const CRequest>> requests;
  CYF735FlashDownload::CServices services;
  services.publishRequest = [&](std::shared_ptr<const CRequest> r) { requests.push_back(std::move(r)); };
  services.publishCancel = [](std::shared_ptr<const CRequest>) {};
  services.readFlashData = [] { return std::vector<CJ1939Message>(); };
  services.writeDump = [](const std::vector<CJ1939Message>&, bool) { return std::string("YF735FlashData\\T.asc"); };
  CYF735FlashDataDownloadDialog dialog(services);
  Script({{"flash", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
           [&] {
             ExpectScreen("yf735_flash_download.png");
             dialog.OnOK();
             dialog.OnOK();
             whileDownloading = TopMessage();
             ASSERT_EQ(requests.size(), 1u);
             dialog.ProcessMessage(std::make_shared<CResponse>(requests[0]->GetId() + 1, 0));
             EXPECT_TRUE(dialog.GetDownload().IsPending());
             dialog.ProcessMessage(std::make_shared<CResponse>(requests[0]->GetId(), 0));
             EXPECT_FALSE(dialog.GetDownload().IsPending());
             char status[128] = {};
             ::GetDlgItemText(dialog.m_hWnd, CYF735FlashDataDownloadDialog::kStatus, status, sizeof status);
             statusLine = status;
             CModalScript::Key(VK_ESCAPE);
           }}},
         [&] { dialog.DoModal(); });
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(whileDownloading, "Flash data download started...|Press ESC to cancel");
  EXPECT_EQ(statusLine, "0 messages saved in YF735FlashData\\T.asc");
}

}  // namespace
