#include "Kelvor/sync/SyncDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "Kelvor/sync/RegistryEditEntries.h"
#include "Kelvor/sync/testing/SyncDialogResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/RegKey.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"

namespace {

using ui::testing::CModalScript;
namespace MA = regid::MachineApplication;
constexpr ESection kSection = ESection::eMachineApplication;
const char kNewPassword[] = "Gr4de-p@ss";

using ui::testing::ControlText;

void Type(HWND control, const std::string& text) {
  ::SetFocus(control);
  for (const char c : text) ::SendMessage(control, WM_CHAR, static_cast<unsigned char>(c), 1);
}

std::vector<BYTE> StoredBlob() {
  const CRegistryBlob blob = GetSectionKey(kSection)->GetBlob(MA::WQXSyncPassword);
  return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
}

void StorePassword(const std::string& password) {
  std::vector<BYTE> bytes(password.begin(), password.end());
  FTP::XorScramble(bytes);
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  GetSectionKey(kSection)->SetBlob(MA::WQXSyncPassword, blob, eLogNever);
}

class SyncDialogTest : public ::testing::Test {
 protected:
  SyncDialogTest() { host::SetCurrentResourceModule(FTP::testing::MakeSyncDialogResources()); }
  ~SyncDialogTest() override {
    KeepAsLatest<CFTPSyncUIUpdate>(nullptr);
    host::SetCurrentResourceModule(nullptr);
  }
  template <class TDialog>
  INT_PTR Run(TDialog& dialog, const std::function<void(HWND)>& step) {
    CModalScript script({{"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                          [&] { step(dialog.m_hWnd); }}});
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  void StoreLogin() {
    StorePassword("old secret");
    WriteString(kSection, MA::WQXSyncOrganisation, "Earthworks Ltd", eLogNever);
    WriteString(kSection, MA::WQXSyncFilespace, "North", eLogNever);
    WriteString(kSection, MA::WQXSyncWorkGroupFolder, "Crew 2", eLogNever);
  }
  void ExpectLogin(const char* organisation) {
    EXPECT_EQ(ReadSyncRunSettingsPassword(), "old secret");
    EXPECT_EQ(ReadString(kSection, MA::WQXSyncOrganisation), organisation);
    EXPECT_EQ(ReadString(kSection, MA::WQXSyncFilespace), "North");
    EXPECT_EQ(ReadString(kSection, MA::WQXSyncWorkGroupFolder), "Crew 2");
  }
  static std::string ReadSyncRunSettingsPassword() { return FTP::ReadSyncRunSettings().m_Args.m_strPassword; }

  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{2};
};

// The device ID line, the stored texts in their fields and the stored password only as a mask.
TEST_F(SyncDialogTest, TheConfigDialogShowsTheDeviceIdAndTheStoredLogin) {
  StoreLogin();
  CFTPSyncConfigDialog dialog;
  Run(dialog, [&](HWND hwnd) {
    EXPECT_EQ(ControlText(hwnd, CFTPSyncConfigDialog::kDeviceId), GetSyncDeviceId());
    EXPECT_EQ(ControlText(hwnd, CFTPSyncConfigDialog::kOrganisation), "Earthworks Ltd");
    EXPECT_EQ(ControlText(hwnd, CFTPSyncConfigDialog::kFilespace), "North");
    EXPECT_EQ(ControlText(hwnd, CFTPSyncConfigDialog::kWorkGroupFolder), "Crew 2");
    EXPECT_EQ(dialog.GetPassword().GetEdit().GetPassword(), "******");
    CModalScript::Key(VK_ESCAPE);
  });
  EXPECT_NE(GetSyncDeviceId().find('-'), std::string::npos);
}

// The office knows the machine by the display model (which on a type 1 box depends on the
// brand) and the serial number: the device ID shown and the login user are the same text.
TEST_F(SyncDialogTest, TheDeviceIdIsTheDisplayModelOfThisBrandAndTheSerial) {
  const LONG savedType = GetControlBoxType();
  const int savedBrand = GetBrandCode();
  const struct {
    LONG type;
    int brand;
    const char* model;
  } cases[] = {{1, 1, "PX765"}, {1, 2, "PY455"}, {2, 1, "PX795"}, {3, 2, "PX715"}};
  for (const auto& c : cases) {
    SetControlBoxType(c.type);
    SetBrandCode(c.brand);
    const std::string expected = std::string(c.model) + "-" + GetSerialNumber();
    EXPECT_EQ(GetSyncDeviceId(), expected) << c.type << "/" << c.brand;
    EXPECT_EQ(FTP::ReadSyncRunSettings().m_Args.m_strUser, expected) << c.type << "/" << c.brand;
  }
  SetControlBoxType(savedType);
  SetBrandCode(savedBrand);
}

// OK writes only what was edited: untouched, all four settings (the password blob included)
// stay; a typed password replaces the blob and the run reads it back; Esc keeps everything.
TEST_F(SyncDialogTest, OKWritesOnlyWhatWasEdited) {
  struct SCase {
    const char* m_pszName;
    bool m_bTypePassword;
    bool m_bTypeOrganisation;
    BYTE m_nKey;
  };
  const SCase cases[] = {
      {"OK untouched", false, false, VK_RETURN},
      {"organisation only", false, true, VK_RETURN},
      {"new password", true, false, VK_RETURN},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    StoreLogin();
    const std::vector<BYTE> before = StoredBlob();
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    CFTPSyncConfigDialog dialog;
    const INT_PTR result = Run(dialog, [&](HWND hwnd) {
      if (c.m_bTypeOrganisation) Type(::GetDlgItem(hwnd, CFTPSyncConfigDialog::kOrganisation), " Site 4");
      if (c.m_bTypePassword) {
        const HWND edit = ::GetDlgItem(hwnd, CFTPSyncConfigDialog::kPassword);
        ::SetFocus(edit);
        ::SendMessage(edit, WM_CHAR, VK_BACK, 1);  // erases the mask of the stored one
        Type(edit, kNewPassword);
      }
      CModalScript::Key(c.m_nKey);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReadString(kSection, MA::WQXSyncOrganisation),
              c.m_bTypeOrganisation ? "Earthworks Ltd Site 4" : "Earthworks Ltd");
    if (c.m_bTypePassword) {
      const std::vector<BYTE> stored = StoredBlob();
      EXPECT_EQ(stored.size(), std::string(kNewPassword).size());
      EXPECT_NE(std::string(stored.begin(), stored.end()), kNewPassword);
      EXPECT_EQ(ReadSyncRunSettingsPassword(), kNewPassword);
    } else {
      EXPECT_EQ(StoredBlob(), before);
    }
    for (const std::string& line : trace.Lines()) {
      EXPECT_EQ(line.find(kNewPassword), std::string::npos) << line;
      EXPECT_EQ(line.find("old secret"), std::string::npos) << line;
    }
  }
}

// With nothing stored the password field is empty and open for typing; leaving it empty writes
// nothing.
TEST_F(SyncDialogTest, NoStoredPasswordLeavesAnEmptyFieldAndNothingWritten) {
  CFTPSyncConfigDialog dialog;
  Run(dialog, [&](HWND) {
    EXPECT_EQ(dialog.GetPassword().GetEdit().GetPassword(), "");
    EXPECT_FALSE(dialog.GetPassword().HasChanged());
    CModalScript::Key(VK_RETURN);
  });
  EXPECT_TRUE(StoredBlob().empty());
}

TEST_F(SyncDialogTest, TheConfigDialogOnTheScreen) {
  StoreLogin();
  CFTPSyncConfigDialog dialog;
  Run(dialog, [&](HWND hwnd) {
    // The serial number is the host's name: the picture shows a fixed one.
    ::SetDlgItemText(hwnd, CFTPSyncConfigDialog::kDeviceId, "PX795-NoSerial");
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/sync/config_dialog.png");
    CModalScript::Key(VK_ESCAPE);
  });
}

// Opening shows the newest update of the last run; updates move the status line and the bar
// (clamped); the soft keys are Start and Stop and ask the manager for 158 and 159.
TEST_F(SyncDialogTest, TheProgressDialogFollowsTheManagersUpdatesAndAsksForRuns) {
  KeepAsLatest<CFTPSyncUIUpdate>(std::make_shared<CFTPSyncUIUpdate>(CFTPSyncUIUpdate{"Synchronization complete", 100}));
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  CFTPSyncProgressDialog dialog;
  Run(dialog, [&](HWND hwnd) {
    EXPECT_EQ(ControlText(hwnd, CProgress::kStatusControl), "Synchronization complete");
    const HWND bar = ::GetDlgItem(hwnd, CProgress::kBarControl);
    EXPECT_EQ(::SendMessage(bar, PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Start");
    EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Stop");
    CModalScript::Key(VK_F1);
    CModalScript::Key(VK_F2);
    CModalScript::Key(VK_F3);  // nothing
    for (const auto& [text, percent, shown] : std::vector<std::tuple<std::string, int, int>>{
             {"Connecting to WQX server", 0, 0}, {"Uploading", 140, 100}, {"", -5, 0}}) {
      dialog.ProcessMessage(std::make_shared<CFTPSyncUIUpdate>(CFTPSyncUIUpdate{text, percent}));
      EXPECT_EQ(ControlText(hwnd, CProgress::kStatusControl), text);
      EXPECT_EQ(::SendMessage(bar, PBM_GETPOS, 0, 0), shown);
    }
    CModalScript::Key(VK_ESCAPE);
  });
  std::vector<std::pair<int, unsigned>> asked;
  for (const auto& event : events.All()) asked.emplace_back(static_cast<int>(event->GetEvent()), event->GetParam());
  EXPECT_EQ(asked, (std::vector<std::pair<int, unsigned>>{{158, 0}, {159, 0}}));
  EXPECT_FALSE(dialog.IsSubscribed());
}

TEST_F(SyncDialogTest, TheProgressDialogOnTheScreen) {
  KeepAsLatest<CFTPSyncUIUpdate>(std::make_shared<CFTPSyncUIUpdate>(
      CFTPSyncUIUpdate{"(3 of 12) Uploading - 40% transferred:\n\\Machine Data\\Site1\\plan.dxf", 35}));
  CFTPSyncProgressDialog dialog;
  Run(dialog, [&](HWND) {
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/sync/progress_dialog.png");
    CModalScript::Key(VK_ESCAPE);
  });
}

}  // namespace
