// Saving and restoring named settings files: the proposed name and its numbering, the name
// checks, existing files and folders, the Esc question, and the restore list's names.

#include "Kavren/setup/SaveRestoreDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/SystemRoot.h"
#include "host/registry/Registry.h"
#include "host/testing/TemporaryFolder.h"

namespace setup {
namespace {

using namespace testing;
using D = CSaveConfigurationDialog;

// Gives each test an empty root folder of its own under a temporary system root, so the files
// found are the ones the test made. SetUp keeps the former roots and hive path, and TearDown puts
// them back.
class SaveRestoreTest : public CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    m_root = host::testing::MakeTemporaryFolder("quenrix-files");
    m_savedRoot = host::GetSystemRoot();
    m_savedHive = host::GetRegistryHivePath();
    host::SetSystemRoot(m_root);
    host::CloseRegistryHive();
    m_savedFolder = GetRootFolder();
    SetRootFolder("\\Root");
    // The program's "\Root" is this folder under the temporary system root, which is why Touch and
    // Exists use m_root + "/Root/" directly.
    std::filesystem::create_directories(m_root + "/Root");
  }
  void TearDown() override {
    SetRootFolder(m_savedFolder);
    host::SetSystemRoot(m_savedRoot);
    host::SetRegistryHivePath(m_savedHive);
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
    CSetupDialogTest::TearDown();
  }
  // The content does not matter to the tests, which go by file names. The temporary stream is
  // closed at the end of the statement, so the file is complete on return.
  void Touch(const std::string& name) { std::ofstream(m_root + "/Root/" + name) << "x"; }
  bool Exists(const std::string& name) { return std::filesystem::exists(m_root + "/Root/" + name); }
  // Returns DoModal's result: IDOK after a save, IDCANCEL after a confirmed or unasked Esc.
  INT_PTR RunSave(std::vector<CScriptStep> steps) {
    return Run(
        [] {
          D dialog(nullptr);
          return dialog.DoModal();
        },
        std::move(steps));
  }

  std::string m_root, m_savedRoot, m_savedHive, m_savedFolder;
};

TEST_F(SaveRestoreTest, TheDefaultNameCountsOnFromTheBaseAndTheMachineNameIsCheckedLikeATypedOne) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().MachineName.SetValue(std::string(), nullptr);
  // Two of the five names count, 01 and 07, so 8 comes next: the third differs in case, "X" holds
  // no number and the last has another extension.
  for (const char* name : {"PAVING MACHINE 01.persist", "PAVING MACHINE 07.persist", "paving machine 30.persist",
                           "PAVING MACHINE X.persist", "PAVING MACHINE 99.txt"})
    Touch(name);
  EXPECT_EQ(GetSettingsFileBaseName(), "PAVING MACHINE");
  EXPECT_EQ(NextFileNumber("PAVING MACHINE"), 8);
  EXPECT_EQ(NextFileNumber("CURBING MACHINE"), 1);
  // A machine name that could leave the root folder is not used.
  Keys().MachineName.SetValue(std::string("..\\..\\X"), nullptr);
  // The dots and backslashes fail the name check, so the machine type's word is used in its place.
  EXPECT_EQ(GetSettingsFileBaseName(), "PAVING MACHINE");
  Keys().MachineName.SetValue(std::string("PAVER 2"), nullptr);
  EXPECT_EQ(GetSettingsFileBaseName(), "PAVER 2");
  Keys().MachineName.SetValue(std::string(), nullptr);
  RunSave({Up("open", [] {
    EXPECT_EQ(Text(D::kEdit), "PAVING MACHINE 08");
    EXPECT_EQ(Text(D::kGroup), "Save Machine Settings");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_TRUE(Exists("PAVING MACHINE 08.persist"));
}

TEST_F(SaveRestoreTest, NamesAreTrimmedAndBlankLongOddOrExistingNamesAreRefused) {
  struct SCase {
    std::string typed;
    const char* refusal;  // the box's title, or null when saved
    const char* file;
  };
  Touch("TAKEN.persist");
  std::filesystem::create_directories(m_root + "/Root/FOLDER.persist");
  // 81 characters are one too many and 80 are allowed. "FOLDER" passes the check for existing
  // files, as a folder is none, and is refused at the writing stage, hence its different title.
  const std::vector<SCase> cases = {
      {"   ", "Parameter Value Error", nullptr}, {std::string(81, 'A'), "Parameter Value Error", nullptr},
      {"A.B", "Parameter Value Error", nullptr}, {"TAKEN", "Parameter Value Error", nullptr},
      {"FOLDER", "File Access Error", nullptr},  {"  SITE 4  ", nullptr, "SITE 4.persist"},
      {std::string(80, 'B'), nullptr, nullptr},
  };
  for (const SCase& c : cases) {
    std::vector<CScriptStep> steps = {Up("type", [typed = c.typed] {
      Type(D::kEdit, typed.c_str());
      CModalScript::Key(VK_RETURN);
    })};
    if (c.refusal) {
      steps.push_back(BoxTitled(c.refusal, [] { CModalScript::Key(VK_RETURN); }));
      steps.push_back(Up("still open", [typed = c.typed] {
        // The edit keeps what was typed, blanks included, because only a copy of the text is
        // trimmed.
        EXPECT_EQ(Text(D::kEdit), typed);
        CModalScript::Key(VK_ESCAPE);
      }));
      // The text still differs from the proposed name, so Esc asks first; Enter confirms and the
      // run ends with IDCANCEL.
      steps.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
    }
    EXPECT_EQ(RunSave(std::move(steps)), c.refusal ? IDCANCEL : IDOK) << c.typed;
    if (c.file) {
      EXPECT_TRUE(Exists(c.file));
    }
  }
  EXPECT_TRUE(Exists(std::string(80, 'B') + ".persist"));
}

TEST_F(SaveRestoreTest, EscAsksOnlyWhenTheNameDiffersFromTheDefault) {
  EXPECT_EQ(RunSave({Up("unchanged", [] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);
  EXPECT_EQ(RunSave({Up("edited back",
                        [] {
                          const std::string initial = Front<D>()->GetInitialText();
                          Type(D::kEdit, "OTHER");
                          // Back to the default in another case: no question.
                          std::string lower = initial;
                          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                          Type(D::kEdit, lower.c_str());
                          CModalScript::Key(VK_ESCAPE);
                        })}),
            IDCANCEL);
  // Esc in the box is not IDOK, so the dialog stays; Enter then saves, which shows that the typed
  // name was kept.
  EXPECT_EQ(RunSave({Up("edited",
                        [] {
                          Type(D::kEdit, "OTHER");
                          CModalScript::Key(VK_ESCAPE);
                        }),
                     BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }),
                     Up("stays", [] { CModalScript::Key(VK_RETURN); })}),
            IDOK);
  EXPECT_TRUE(Exists("OTHER.persist"));
}

TEST_F(SaveRestoreTest, TheRestoreListShowsNamesUpToTheLastDotAndRestoresTheChosenFile) {
  // Made in reverse order of their names; the list still shows "A V1.5" first. The dot inside that
  // name tells the two ways of cutting apart: at the first dot the title would be "A V1".
  Touch("B SITE.persist");
  Touch("A V1.5.persist");
  std::vector<std::string> restored;
  Run(
      [&restored] {
        CRestoreConfigurationDialog dialog(nullptr, [&restored](const std::string& path) { restored.push_back(path); });
        return dialog.DoModal();
      },
      {Up("list", [] {
        HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, CRestoreConfigurationDialog::kList);
        char first[64] = {};
        ::SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_EQ(std::string(first), "A V1.5");
        EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(Text(CRestoreConfigurationDialog::kPrompt), "Select display and machine settings to restore.");
        CModalScript::Key(VK_RETURN);
      })});
  // Exactly one call, with the root folder and the extension put back around the listed title.
  EXPECT_EQ(restored, (std::vector<std::string>{GetRootFolder() + "\\A V1.5.persist"}));
}

TEST_F(SaveRestoreTest, ACardWhoseFileSystemBecomesReadyRefillsTheList) {
  Touch("FIRST.persist");
  Run(
      [] {
        CRestoreConfigurationDialog dialog(nullptr, [](const std::string&) {});
        return dialog.DoModal();
      },
      {Up("one file",
          [this] {
            // Made after the dialog filled its list, so the second name can only appear through a
            // refill set off by an event.
            Touch("SECOND.persist");
            (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<CRemovableStorageDeviceEvent>(3)))->Publish();
            (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<CRemovableStorageDeviceEvent>(2)))->Publish();
          }),
       {"refilled",
        [] { return Front<CRestoreConfigurationDialog>() && Front<CRestoreConfigurationDialog>()->GetCount() == 2; },
        [] {
          HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, CRestoreConfigurationDialog::kList);
          // The refill empties the list and with it the selection, so the first row must have been
          // selected again.
          EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0);
          CModalScript::Key(VK_ESCAPE);
        }}});
}

TEST_F(SaveRestoreTest, WithNoFilesTheRestoreOffersToWaitForACardAndEscCloses) {
  // The box comes up while the dialog initialises, as the fresh folder holds no file. Esc in the
  // box closes the dialog too, without the restore being called.
  bool restored = false;
  const INT_PTR result = Run(
      [&restored] {
        CRestoreConfigurationDialog dialog(nullptr, [&restored](const std::string&) { restored = true; });
        return dialog.DoModal();
      },
      {BoxTitled("No Settings Files", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(restored);
}

TEST_F(SaveRestoreTest, Screens) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  RunSave({Up("save", [] {
    ExpectScreen("save_settings.png");
    CModalScript::Key(VK_ESCAPE);
  })});
  // Made after the save dialog's picture, because a file with a number could raise the one
  // proposed there.
  Touch("PAVING MACHINE 01.persist");
  Touch("KERB RUN.persist");
  Run(
      [] {
        CRestoreConfigurationDialog dialog(nullptr, [](const std::string&) {});
        return dialog.DoModal();
      },
      {Up("restore", [] {
        ExpectScreen("restore_settings.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// The kerb machine's base word and three-digit numbers; a base that holds a digit of its own counts
// on from the numbers after it, so the proposed name is never one that is already saved.
TEST_F(SaveRestoreTest, KerbBaseThreeDigitNumbersAndADigitInTheBase) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Keys().MachineName.SetValue(std::string(), nullptr);
  EXPECT_EQ(GetSettingsFileBaseName(), "CURBING MACHINE");
  // 122 + 1 = 123, and the third digit is shown in full rather than cut to two.
  Touch("CURBING MACHINE 122.persist");
  RunSave({Up("open", [] {
    EXPECT_EQ(Text(D::kEdit), "CURBING MACHINE 123");
    CModalScript::Key(VK_ESCAPE);
  })});
  // Only " 03.persist" after the base is searched, so the 2 of "PAVER 2" is not taken and the next
  // number is 3 + 1 = 4.
  Touch("PAVER 2 03.persist");
  EXPECT_EQ(NextFileNumber("PAVER 2"), 4);
  Keys().MachineName.SetValue(std::string("PAVER 2"), nullptr);
  RunSave({Up("open", [] {
    EXPECT_EQ(Text(D::kEdit), "PAVER 2 04");
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace setup
