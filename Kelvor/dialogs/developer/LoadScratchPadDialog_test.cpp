// The scratchpad management dialog over a root folder of its own, the instrument handler's side
// played by the test: the listing, save and load requests with their answers, the backsight
// question, the fixed test file and deletion.

#include "Kelvor/dialogs/developer/LoadScratchPadDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/RootFolderDialogTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/totalstation/RequestWithFilename.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"

namespace developer {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CLoadScratchPadDialog;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// Handles messages until the condition holds. The result has to be checked, since the condition
// may never come true.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
std::string Caption(int index) { return CModalScript::SoftkeyCaption(index); }
// Uses the front page without a null test, so it may be called only while the dialog itself is in
// front.
std::string Status() {
  CString text;
  Front()->GetDlgItemText(Dialog::kStatusText, text);
  return std::string(text);
}
// Travels over the message bus, so the dialog has not necessarily taken it when this returns;
// callers pump afterwards.
void CardEvent(int kind) {
  (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<const CRemovableStorageDeviceEvent>(kind)))->Publish();
}
std::vector<std::string> Listed() { return dialogs::testing::ListedTexts(Front()->GetList()); }

TEST(ScratchPadTextsTest, ResultCodesAndFileNames) {
  const struct {
    LONG code;
    const char* text;
  } codes[] = {{0, "Success!"},
               {1, "Failed!"},
               {4, "Tamso not ready. Start ZWJ first."},
               {39, "Tamso not ready. Start ZWJ first."},
               {40, "ERROR: Could not open file."},
               {41, "ERROR: Failed to read file."},
               {42, "ERROR: Failed to write file."},
               {2, nullptr},
               {3, nullptr}};
  for (const auto& c : codes) {
    const char* text = GetScratchPadResultText(c.code);
    // Building a std::string from a null pointer is undefined, so null becomes a word that can be
    // compared and printed.
    EXPECT_EQ(text ? std::string(text) : "(unchanged)", c.text ? std::string(c.text) : "(unchanged)") << c.code;
  }
  const struct {
    const char* name;
    bool accepted;
  } names[] = {{"Scratch_20261228_101010.txt", true}, {"Scratch.txt", true},    {"SCRATCH_A.TXT", true},
               {"Scratch_a.txt.part", false},         {"Other.txt", false},     {"Scratch..txt", false},
               {"Scratch\\..\\x.txt", false},         {"Scratch/x.txt", false}, {"Scratch", false}};
  // Each refused name breaks one rule or more: a wrong ending or prefix, two dots, a folder
  // separator, or, for plain "Scratch", 7 characters where 11 are needed.
  for (const auto& n : names) EXPECT_EQ(IsScratchPadFileName(n.name), n.accepted) << n.name;
}

// The dialog publishes its requests into m_requests, and the test answers them as the instrument's
// handler would.
class LoadScratchPadDialogTest : public dialogs::testing::CRootFolderDialogTest<Dialog, 2> {
 protected:
  // Finds the question by its empty title and answers it with the given key. The key is captured
  // by value because the step runs after this function has returned.
  static CScriptStep Backsight(BYTE key) {
    return {"the backsight question",
            [] {
              CQM_MessageBox* box = CModalScript::FrontBox();
              return box && box->GetTitle().empty();
            },
            [key] { CModalScript::Key(key); }};
  }
  // Null if the last request is of another type, so callers assert it before use.
  std::shared_ptr<const CRequestWithFilename> LastRequest() {
    return std::dynamic_pointer_cast<const CRequestWithFilename>(m_requests.Last());
  }
  // The handler's answer; the dialog has taken it when the wait message is gone.
  void Answer(DWORD id, LONG status) {
    PublishResponse(new CResponse(id, status));
    // The wait message stays up for at least 1000 ms of timer time. Each turn adds 100 ms, so
    // about ten turns let it go; without the advance it would not disappear.
    ASSERT_TRUE(Pump([this] {
      m_timers.Advance(100);
      return !Front()->IsRequestPending() && !Front()->IsWaitMessageShown();
    }));
  }

  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CRequest> m_requests;
};

// One save request however often F1 is pressed, named by the UTC stamp; an answer to another
// request changes nothing; each result code shows its text and the list is read again.
TEST_F(LoadScratchPadDialogTest, SaveSendsOneRequestAndEveryAnswerShowsItsText) {
  // Of these three files only the first belongs in the list: one has another prefix and one
  // another extension.
  WriteHost("Root/Scratch_1.txt", "pad");
  WriteHost("Root/Other.txt", "other");
  WriteHost("Root/Scratch_2.dat", "other");
  // Type 1 selects the wait text checked below; the load test switches to type 2 for the other
  // one.
  WriteByte(ESection::eQYJ, regid::QYJ::QYJType, 1);
  Run({Opened([&] {
    EXPECT_EQ(Listed(), std::vector<std::string>{"Scratch_1"});
    EXPECT_EQ(Front()->GetList().GetCurSel(), 0);
    EXPECT_EQ(Front()->GetSelectedPath(), "\\Root\\Scratch_1.txt");
    // Keys 3 and 4 have no function in this dialog and stay blank.
    const std::vector<std::string> captions = {Caption(0), Caption(1), Caption(2), Caption(3), Caption(4), Caption(5)};
    EXPECT_EQ(captions, (std::vector<std::string>{"Save\nScratchpad", "Load\nScratchpad", "Save\nTemplate", "", "",
                                                  "Delete\nFile"}));

    CModalScript::Key(VK_F1);
    // The first request is still unanswered, so this press must not send a second one.
    CModalScript::Key(VK_F1);
    ASSERT_EQ(m_requests.Count(), 1u);
    auto request = LastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->GetType(), CRequestWithFilename::kSaveScratchPad);
    EXPECT_EQ(request->GetArgument(), 0);
    // The stamp is eight digits, an underscore and six digits. Only the form is checked, because
    // the time differs on each run.
    EXPECT_TRUE(std::regex_match(request->m_strPath, std::regex(R"(\\Root\\Scratch_\d{8}_\d{6}\.txt)")))
        << request->m_strPath;
    EXPECT_EQ(Front()->GetWaitText(), "Communicating with QYJ");

    // The card event behind the foreign answer shows when both have been taken.
    PublishResponse(new CResponse(request->GetId() + 100, 0));
    // Written before the event, so that the refresh it causes finds two files.
    WriteHost("Root/Scratch_2.txt", "pad");
    CardEvent(CRemovableStorageDeviceEvent::kCardAvailable);
    ASSERT_TRUE(Pump([] { return Listed().size() == 2; }));
    // The refresh itself neither ends the pending request nor touches the status line.
    EXPECT_TRUE(Front()->IsRequestPending());
    EXPECT_EQ(Status(), "");

    WriteHost("Root/Scratch_0.txt", "saved");  // what the handler wrote
    Answer(request->GetId(), 0);
    EXPECT_EQ(Status(), "Success!");
    // Scratch_0, Scratch_1 and Scratch_2: the answer alone made the dialog read the folder again.
    EXPECT_EQ(Listed().size(), 3u);

    // The order matters: code 3 has no text of its own and follows 42, so the line must still show
    // the text of 42.
    for (const auto& [code, text] : std::vector<std::pair<LONG, std::string>>{{1, "Failed!"},
                                                                              {39, "Tamso not ready. Start ZWJ first."},
                                                                              {42, "ERROR: Failed to write file."},
                                                                              {3, "ERROR: Failed to write file."}}) {
      // Each code needs a new request, because an answer counts only while one is pending.
      CModalScript::Key(VK_F1);
      ASSERT_TRUE(Front()->IsRequestPending());
      Answer(m_requests.Last()->GetId(), code);
      EXPECT_EQ(Status(), text) << code;
    }
    CModalScript::Key(VK_ESCAPE);
  })});
}

// Load asks for the backsight first: Esc sends nothing, Enter loads the selected file; an empty
// list still asks and sends an empty name, whose answer shows.
TEST_F(LoadScratchPadDialogTest, LoadOnlyAfterTheBacksightIsConfirmed) {
  WriteHost("Root/Scratch_A.txt", "pad");

  // The question is modal and opens inside this key press, so the key comes last in its step and
  // the answer is a step of its own.
  Run({Opened([] { CModalScript::Key(VK_F2); }),
       Backsight(VK_ESCAPE),
       {"after Esc", [] { return Front() != nullptr; },
        [&] {
          // Looks at the published requests, not just at the dialog, so a request sent and
          // forgotten would show too.
          EXPECT_EQ(m_requests.Count(), 0u) << "Esc at the backsight question loads nothing";
          EXPECT_FALSE(Front()->IsRequestPending());
          // Changed while the dialog is open: the type is read for each request, and the next wait
          // text follows it.
          WriteByte(ESection::eQYJ, regid::QYJ::QYJType, 2);
          CModalScript::Key(VK_F2);
        }},
       Backsight(VK_RETURN),
       {"loading", [] { return Front() && Front()->IsRequestPending(); },
        [&] {
          auto request = LastRequest();
          ASSERT_TRUE(request);
          EXPECT_EQ(request->GetType(), CRequestWithFilename::kLoadScratchPad);
          // The path is the listed title with the root folder and the extension put back.
          EXPECT_EQ(request->m_strPath, "\\Root\\Scratch_A.txt");
          EXPECT_EQ(Front()->GetWaitText(), "Communicating with ZWJ");
          Answer(request->GetId(), 0);
          EXPECT_EQ(Status(), "Success!");
          // Delete empties the list: the load and delete keys lose their captions.
          CModalScript::Key(VK_F6);
          EXPECT_FALSE(Exists("Root/Scratch_A.txt"));
          EXPECT_EQ(Status(), "Scratchpad file deleted.");
          EXPECT_TRUE(Listed().empty());
          EXPECT_EQ(Caption(1), "");
          EXPECT_EQ(Caption(5), "");
          EXPECT_EQ(Front()->GetSelectedPath(), "");
          // A key without a caption does not reach the dialog; the dialog itself still asks.
          Front()->SoftkeyReleased(1);
        }},
       Backsight(VK_RETURN),
       {"loading nothing", [] { return Front() && Front()->IsRequestPending(); },
        [&] {
          auto request = LastRequest();
          ASSERT_TRUE(request);
          // With nothing selected the request still goes out, with an empty name, and it is the
          // handler's answer that tells the operator.
          EXPECT_EQ(request->m_strPath, "");
          Answer(request->GetId(), 40);
          EXPECT_EQ(Status(), "ERROR: Could not open file.");
          CModalScript::Key(VK_ESCAPE);
        }}});
  // One for the file and one for the empty name; the question left with Esc added none.
  EXPECT_EQ(m_requests.Count(), 2u);
}

// The fixed test file, written twice to the same name; the list follows a card that comes back;
// the screen.
TEST_F(LoadScratchPadDialogTest, TheTemplateIsWrittenAndTheListFollowsTheCard) {
  Run({Opened([&] {
    EXPECT_TRUE(Listed().empty());
    // The file is written during the key press and no request is involved, so the status can be
    // read at once.
    CModalScript::Key(VK_F3);
    EXPECT_EQ(Status(), "Success!");
    const std::string first = ReadHost("Root/Scratch_SouthPillarToWestPillar.txt");
    CModalScript::Key(VK_F3);
    // The second write replaces the first file, so the list shows one entry and not two.
    EXPECT_EQ(Listed(), std::vector<std::string>{"Scratch_SouthPillarToWestPillar"});
    // Compares only the lengths, because the time written in the header may differ between the two
    // files.
    EXPECT_EQ(ReadHost("Root/Scratch_SouthPillarToWestPillar.txt").size(), first.size()) << "overwritten";
    // The working file carries this ending while it is written, and must be gone once the real
    // name has been taken.
    EXPECT_FALSE(Exists("Root/Scratch_SouthPillarToWestPillar.txt._part_"));

    WriteHost("Root/Scratch_B.txt", "pad");
    CardEvent(CRemovableStorageDeviceEvent::kCardAvailable);
    ASSERT_TRUE(Pump([] { return Listed().size() == 2; }));
    // Drawn before the comparison, so that the picture holds the list of two files.
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/dialogs/developer/scratchpad_list.png");
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(LoadScratchPadDialogTest, TheTemplatesRecords) {
  // A missing folder is not created; opening fails and the text is the one for code 40.
  EXPECT_EQ(WriteScratchPadTemplate("\\Root\\NoSuchFolder\\Scratch_T.txt"), "ERROR: Could not open file.");
  ASSERT_EQ(WriteScratchPadTemplate("\\Root\\Scratch_T.txt"), "Success!");
  const std::string text = ReadHost("Root/Scratch_T.txt");
  // The header before this mark holds the current date and time, so only the fixed records are
  // compared character by character.
  std::string records = text.substr(text.find("[Instrument Point]"));
  // The angle units can be read off these values: the direction is 54.65 degrees west of north,
  // and at 1000000 units to 90 degrees that is -607206. The vertical angle, 999045, is just short
  // of a quarter turn because the target is slightly higher.
  EXPECT_EQ(records,
            "[Instrument Point]\r\nName=SouthPillar\r\nNorthing=704753.285\r\nEasting=288338.864\r\n"
            "Elevation=16.408\r\nInst. Height=1.65\r\nAngle Correction=0\r\n"
            "[Reference Point]\r\nName=WestPillar\r\nNorthing=704838.945\r\nEasting=288218.112\r\n"
            "Elevation=16.63\r\nHorz. Angle=-607206\r\nVert. Angle=999045\r\nSlope Distance=148\r\n"
            "[Environmental]\r\nPPM=0\r\nHorizontal Scale=1\r\nTemperature=20\r\nPressure=1013.25\r\n"
            "[Search Window]\r\nTop=800000\r\nBottom=1200000\r\nLeft=0\r\nRight=1000000\r\nWindow Number=0\r\n");
  // A search and not a full match, since the records follow the header; the leading anchor still
  // holds the header to the start of the file. The numbers 1, 0, 0 given to the template appear as
  // version 1.0.0.
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(^ScratchPad ID=Dravin\r\nVersion=1\.0\.0\r\nDate=\d{4}-\d\d-\d\d\r\nTime=\d\d:\d\d:\d\d\r\n)")));
}

}  // namespace
}  // namespace developer
