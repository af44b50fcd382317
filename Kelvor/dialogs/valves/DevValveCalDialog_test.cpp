// The developer's valve calibration files over a root folder of its own, the valve-calibration
// store's side played by the test: the listing ("valvecal.txt" first, the ".vcal" files by
// title), the save and load messages, the store's results and deletion. Nothing outside the
// folder is ever named.

#include "Kelvor/dialogs/valves/DevValveCalDialog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/RootFolderDialogTest.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/schema/MachineCodes.h"

namespace valves {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CDevValveCalDialog;
using CFileToLoad = CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The helpers below use this pointer unchecked, so they may be called only while the dialog is in
// front.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
std::string Status() {
  CString text;
  Front()->GetDlgItemText(Dialog::kStatusText, text);
  return std::string(text);
}
std::vector<std::string> Listed() { return dialogs::testing::ListedTexts(Front()->GetList()); }
// Index 0 is F1 and index 5 is F6; a key without a caption gives an empty string.
std::vector<std::string> Captions() {
  std::vector<std::string> captions;
  for (int i = 0; i < 6; ++i) captions.push_back(CModalScript::SoftkeyCaption(i));
  return captions;
}
// The store's answer, taken by the dialog through its window.
void Result(unsigned value) {
  // The event number is written out instead of taken from the dialog, so a change of the dialog's
  // constant would make these tests fail. Without the pumping that follows, the checks would still
  // see the old status line.
  PublishSimpleUIEvent(94, value);
  host::PumpMessages();
}

TEST(DevValveCalTextsTest, ResultTextsAndListedNames) {
  const std::pair<unsigned, const char*> results[] = {{0, "Valve calibration file saved."},
                                                      {1, "Valve calibration file loaded OK."},
                                                      {2, "ERROR: Failed to write calibration file to disk."},
                                                      {3, "ERROR: Could not read calibration file."},
                                                      {4, "ERROR: Serial numbers do not match!"},
                                                      {5, nullptr}};
  for (const auto& [value, text] : results) {
    const char* shown = GetValveFileResultText(value);
    // Null is turned into "(ignored)" on both sides, since a std::string cannot be built from a
    // null pointer.
    EXPECT_EQ(shown ? std::string(shown) : "(ignored)", text ? std::string(text) : "(ignored)") << value;
  }
  // The refused names each break one rule or more: ".vcal" has no title, "x.vcal.part" only
  // contains the extension, and "a..b.vcal" holds two dots without leaving the folder.
  const std::pair<const char*, bool> names[] = {
      {"GX735_20261228.vcal", true}, {"a.VCAL", true},      {"valvecal.txt", true},
      {"ValveCal.TXT", true},        {".vcal", false},      {"x.vcal.part", false},
      {"other.txt", false},          {"..\\x.vcal", false}, {"sub/x.vcal", false},
      {"a..b.vcal", false},          {"c:\\x.vcal", false}};
  for (const auto& [name, offered] : names) EXPECT_EQ(IsValveCalibrationFileName(name), offered) << name;
}

class DevValveCalDialogTest : public dialogs::testing::CRootFolderDialogTest<Dialog, eDozer> {
 protected:
  // Gives "(none)" when nothing was published, so a missing message shows up as a failed
  // comparison and not as a read from an empty list.
  std::string LastLoaded() const {
    return m_loads.Count() ? std::string(m_loads.All().back()->m_Value) : std::string("(none)");
  }
  // The recorder also holds the results that the tests publish themselves, so only event 93 is
  // counted; each match adds 1.
  size_t SaveRequests() const {
    size_t count = 0;
    for (const auto& event : m_events.All()) count += static_cast<int>(event->GetEvent()) == 93;
    return count;
  }

  CPublishedMessages<CFileToLoad> m_loads;
  CPublishedMessages<CUIEvent> m_events;
};

TEST_F(DevValveCalDialogTest, AnEmptyFolderOffersOnlySave) {
  // The folder holds a file, but not one the dialog accepts, so the list must still be empty.
  WriteHost("Root/notes.txt", "x");
  Run({Opened([&] {
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Save\nCalibration", "", "", "", "", ""}));
    // F2 has no caption now, yet the key press is still delivered; it must publish nothing.
    CModalScript::Key(VK_F2);
    EXPECT_EQ(m_loads.Count(), 0u);
    CModalScript::Key(VK_F1);
    EXPECT_EQ(SaveRequests(), 1u);
    // The store's save lands a file: the list is read again and the keys follow it.
    WriteHost("Root/GX735_NOCAL.vcal", "saved");
    // Result 0 makes the dialog read the folder again. The file written just above is not listed
    // until then.
    Result(0);
    EXPECT_EQ(Status(), "Valve calibration file saved.");
    EXPECT_EQ(Listed(), std::vector<std::string>{"GX735_NOCAL"});
    int runs = 0;
    // The condition counts its own calls and turns true on the fourth, so the messages get several
    // rounds before the picture is taken.
    Pump([&] { return ++runs > 3; });  // the soft-key panel takes its messages first
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFileWithin(
        std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/dev_valve_cal.png", 0);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"Save\nCalibration", "Load\nCalibration", "", "", "", "Delete\nFile"}));
    // Closes the dialog, which ends the modal run and lets the test return.
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(DevValveCalDialogTest, LoadSendsTheListedFileAndEveryResultShowsItsText) {
  // Written in mixed case on purpose: the list and the path must both use the dialog's own
  // spelling, "valvecal.txt".
  WriteHost("Root/ValveCal.TXT", "text");
  WriteHost("Root/b.vcal", "b");
  WriteHost("Root/a.vcal", "a");
  // The name contains ".vcal" but does not end with it, so three of the four files are expected.
  WriteHost("Root/c.vcal.part", "working");
  Run({Opened([&] {
    const std::vector<std::string> listed = Listed();
    // Fatal, because the rows are indexed from here on.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "valvecal.txt");
    // The order of "a" and "b" is whatever the folder search gives, so they are compared as a set.
    // For the same reason the path expected below is built from listed[1].
    EXPECT_EQ(std::set<std::string>(listed.begin() + 1, listed.end()), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(Front()->GetList().GetCurSel(), 0);
    // The text file's own path; any other entry's title with ".vcal".
    CModalScript::Key(VK_F2);
    EXPECT_EQ(LastLoaded(), "\\Root\\valvecal.txt");
    // Moving the selection is enough, since the path is worked out when the key is released.
    Front()->GetList().SetCurSel(1);
    CModalScript::Key(VK_F2);
    EXPECT_EQ(LastLoaded(), "\\Root\\" + listed[1] + ".vcal");
    // The order matters: 9 comes straight after 4, because it is expected to leave the text of 4
    // standing.
    for (const auto& [value, text] : std::vector<std::pair<unsigned, std::string>>{
             {1, "Valve calibration file loaded OK."},
             {3, "ERROR: Could not read calibration file."},
             {4, "ERROR: Serial numbers do not match!"},
             {9, "ERROR: Serial numbers do not match!"},  // an unknown result leaves the line
             {2, "ERROR: Failed to write calibration file to disk."}}) {
      Result(value);
      EXPECT_EQ(Status(), text) << value;
    }
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(DevValveCalDialogTest, DeleteRemovesTheSelectedFileAndTheCardComingBackRefreshes) {
  WriteHost("Root/a.vcal", "a");
  Run({Opened([&] {
    CModalScript::Key(VK_F6);
    EXPECT_FALSE(Exists("Root/a.vcal"));
    EXPECT_EQ(Status(), "Valve calibration file deleted.");
    // The only file is gone, so the list is empty and the delete key loses its caption.
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
    CModalScript::Key(VK_F6);  // nothing selected: nothing deleted, nothing said
    WriteHost("Root/b.vcal", "b");
    (new CMessage<CRemovableStorageDeviceEvent>(
         std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable)))
        ->Publish();
    // The message reaches the dialog through its window, so the test pumps until the new file is
    // listed. Writing the file alone would change nothing on the screen.
    ASSERT_TRUE(Pump([] { return Listed().size() == 1; }));
    EXPECT_EQ(Listed(), std::vector<std::string>{"b"});
    CModalScript::Key(VK_ESCAPE);
  })});
  // Checked after the dialog has closed: neither deleting nor refreshing may send a load request.
  EXPECT_EQ(m_loads.Count(), 0u);
}

}  // namespace
}  // namespace valves
