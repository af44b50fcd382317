// The device parameter query headless: the present devices listed with the first selected, OK
// opening the query for the selected one and leaving the list open, and the query itself: the
// request published, one query at a time, and only the answer for the parameter and device asked
// showing its value, end to end through the responder a device's handler reads with.

#include "Kelvor/dialogs/service/ParamEditDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/UniqueIdKinds.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace service {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;

// Gives the query dialog while it is the front page and null while another dialog is, which the
// steps use both as a wait condition and as a check. The front page is asked for anew at each
// call, so no step keeps a pointer to a dialog that has since closed.
CDeviceParamEditDlg* Query() { return CModalScript::FrontPage<CDeviceParamEditDlg>(); }
CParamEditSelectDeviceDlg* Select() { return CModalScript::FrontPage<CParamEditSelectDeviceDlg>(); }
// Runs the driven window timers until the condition holds. The tests wait through it after a
// publish, so they don't depend on the dialog having handled the answer when the publish call
// returns; a false result fails the surrounding EXPECT_TRUE.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

// The screen, resources and timers are fixture members while the dialogs are locals of the test
// bodies, so this surrounding is there before a dialog is built and outlives it. m_requests
// records the published queries, which lets a test check a request without a device to answer it.
class ParamEditDialogsTest : public ::testing::Test {
 protected:
  // Makes a step that waits until its dialog is in front and its window visible. The order of the
  // two tests matters: front() guards the use of FrontSheet(), which is dereferenced only once a
  // dialog of the wanted type is there.
  static CScriptStep Up(const char* what, std::function<bool()> front, std::function<void()> act) {
    return {what, [front] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }, std::move(act)};
  }
  // The script must exist before DoModal, because that call returns only when the dialog has
  // closed and the steps have to run meanwhile. For the same reason the last step of each script
  // sends Escape. A step whose condition never came true is reported by its name.
  void Run(CQM_SoftkeyDialog& dialog, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CParamEditQueryRequest> m_requests;
};

TEST_F(ParamEditDialogsTest, ThePresentDevicesAreListedAndOKOpensTheQueryOfTheSelectedOne) {
  // Given with code 16 ahead of code 7, so that the list order checked below can come only from
  // the set and not from the order of this initialiser.
  const CDeviceEntry first(16, 2, 65536, 1), second(7, 0, 131072, 42);
  const CDeviceSet devices{first, second};
  CParamEditSelectDeviceDlg dialog(devices);
  // Set inside the second step, so the check after Run fails if the query dialog was never
  // reached.
  bool queried = false;
  Run(dialog,
      {Up(
           "the list", [] { return Select() != nullptr; },
           [&] {
             CListBox& list = Select()->GetListEntry()->GetListBox();
             ASSERT_EQ(list.GetCount(), 2);
             CString text;
             list.GetText(0, text);
             // The set's order (by device code) and its names; the first one selected.
             EXPECT_EQ(std::string(text), GetDeviceEntryName(second));
             EXPECT_EQ(Select()->GetListEntry()->GetSelectedDevice().m_nCode, 7);
             // Index 1 is the device with code 16, so the query must name `first`; had OK taken
             // the preselected entry, the text would name `second`.
             list.SetCurSel(1);
             CModalScript::Key(VK_RETURN);
           }),
       Up(
           "the query", [] { return Query() != nullptr; },
           [&] {
             queried = true;
             EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kText), "Using Device: " + GetDeviceEntryName(first));
             EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kParameter), "0");
             CModalScript::Key(VK_ESCAPE);
           }),
       Up(
           "the list again", [&] { return queried && Select() != nullptr; }, [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_TRUE(queried);

  // No devices: an empty list, and OK does nothing.
  CParamEditSelectDeviceDlg none{CDeviceSet{}};
  // With nothing selected the device code is -1. Return must then neither open a query nor close
  // the list, which is why the list itself still has to be closed with Escape.
  Run(none,
      {Up(
          "the empty list", [] { return Select() != nullptr; },
          [] {
            EXPECT_EQ(
                ::SendMessage(::GetDlgItem(Select()->m_hWnd, CParamEditSelectDeviceDlg::kList), LB_GETCOUNT, 0, 0), 0);
            CModalScript::Key(VK_RETURN);
            EXPECT_EQ(Query(), nullptr);
            EXPECT_NE(Select(), nullptr);
            CModalScript::Key(VK_ESCAPE);
          })});
}

// Sends the same request, parameter 12 on device 7, once per row and answers it differently each
// time. An answer that doesn't fit shows "Error" and still ends the outstanding query, so the key
// returns and the next row can ask again.
TEST_F(ParamEditDialogsTest, OneQueryAtATimeAndOnlyTheAnswerAskedForShowsItsValue) {
  const struct {
    const char* what;
    int parameter, device;
    uint32_t value;
    int error;
    const char* shown;
  } answers[] = {
      {"the parameter and device asked", 12, 7, 345, 0, "345"},
      {"another parameter", 13, 7, 345, 0, "Error"},
      {"a failed read", 12, 7, 345, 1, "Error"},
      {"another device", 12, 8, 345, 0, "Error"},
      {"no reader for another device", 12, 8, 0, CParamEditQueryResponse::kNoReader, "Error"},
  };
  CDeviceParamEditDlg dialog({7, "Device 7"});
  Run(dialog, {Up(
                  "the query", [] { return Query() != nullptr; },
                  [&] {
                    HWND edit = ::GetDlgItem(Query()->m_hWnd, CDeviceParamEditDlg::kParameter);
                    // An empty field queries nothing.
                    ::SetWindowText(edit, "");
                    // The key is pressed directly, without typing, so the count of 0 shows that
                    // the dialog itself refuses the empty field instead of asking for parameter 0.
                    Query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                    EXPECT_EQ(m_requests.Count(), 0u);
                    for (const auto& a : answers) {
                      SCOPED_TRACE(a.what);
                      ::SetWindowText(edit, "12x");
                      // Requests add up over the rows, so each row compares with its own starting
                      // count: the first goes from 0 to 1, the fifth from 4 to 5.
                      const size_t before = m_requests.Count();
                      Query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                      ASSERT_EQ(m_requests.Count(), before + 1);
                      // The field holds "12x"; the letter ends the number, so 12 is what goes out.
                      EXPECT_EQ(m_requests.Last()->m_nParameter, 12);
                      EXPECT_EQ(m_requests.Last()->m_nDeviceCode, 7);
                      // Blank, and a second query is impossible until the answer.
                      EXPECT_EQ(CModalScript::SoftkeyCaption(CDeviceParamEditDlg::kQueryKey), "");
                      // Pressed while the answer is still due: the count must stay at before + 1.
                      Query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                      EXPECT_EQ(m_requests.Count(), before + 1);
                      // In the last row the missing reader belongs to device 8 while 7 was asked,
                      // so the result is the plain "Error" and not the "None" of a device without
                      // parameters.
                      PublishParamEditQueryResponse(a.parameter, a.device, a.value, a.error);
                      EXPECT_TRUE(Pump([] { return !Query()->IsQueryOutstanding(); }));
                      EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kValue), a.shown);
                      EXPECT_EQ(CModalScript::SoftkeyCaption(CDeviceParamEditDlg::kQueryKey), "Query");
                    }
                    CModalScript::Key(VK_ESCAPE);
                  })});
}

// Here a real responder replaces the hand-published answers, so request, reader, response and
// display are run as one chain.
TEST_F(ParamEditDialogsTest, TheResponderAnswersThroughTheDevicesReaderAndADeviceWithoutOneSaysSo) {
  CParamEditQueryResponder responder;
  // Parameter 45 gives 345. For 99 the value is filled in as 399 but the reader returns false, and
  // the dialog must show "Error" instead of that number.
  responder.SetReader(7, [](int parameter, uint32_t* value) {
    *value = 300 + static_cast<uint32_t>(parameter);
    return parameter != 99;
  });
  // Device 9 has no reader registered. Its answer changes two controls: the value becomes "None"
  // and the line above the fields is replaced.
  const struct {
    int device;
    const char* typed;
    const char* shown;
    const char* text;  // of the line above the fields
  } cases[] = {{7, "45", "345", "Using Device: Device"},
               {7, "99", "Error", "Using Device: Device"},
               {9, "45", "None", "Device has no parameters to read."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " on " + std::to_string(c.device));
    // A new dialog per case, so the replaced text of one device can't carry over into the next
    // case.
    CDeviceParamEditDlg dialog({c.device, "Device"});
    Run(dialog, {Up(
                    "the query", [] { return Query() != nullptr; },
                    [&] {
                      ::SetWindowText(::GetDlgItem(Query()->m_hWnd, CDeviceParamEditDlg::kParameter), c.typed);
                      Query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                      EXPECT_TRUE(Pump([] { return !Query()->IsQueryOutstanding(); }));
                      EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kValue), c.shown);
                      EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kText), c.text);
                      CModalScript::Key(VK_ESCAPE);
                    })});
  }
}

TEST(ParamEditParseTest, LeadingDigitsMakeTheNumber) {
  // The number ends at the first character that isn't a digit. One too large for an int stops at
  // the largest int, 2147483647, and doesn't wrap round to some other valid parameter.
  const std::pair<const char*, int> cases[] = {
      {"12", 12}, {"12x3", 12}, {"x", 0}, {"", 0}, {"99999999999", 2147483647}};
  for (const auto& [text, number] : cases) EXPECT_EQ(ParseParameterNumber(text), number) << text;
}

// The device named, the number starting at 0, and an answer matched on the low 16 bits.
TEST_F(ParamEditDialogsTest, TheAnswerMatchesTheLowSixteenBitsOfTheNumberAsked) {
  CDeviceParamEditDlg dialog({7, "Device 7"});
  Run(dialog, {Up(
                  "the query", [] { return Query() != nullptr; },
                  [&] {
                    EXPECT_EQ(ControlText(Query(), 3517), "Using Device: Device 7");
                    HWND edit = ::GetDlgItem(Query()->m_hWnd, CDeviceParamEditDlg::kParameter);
                    char shown[16] = {};
                    ::GetWindowText(edit, shown, sizeof shown);
                    EXPECT_STREQ(shown, "0");
                    ::SetWindowText(edit, "65548");  // 0x1000C
                    Query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                    ASSERT_EQ(m_requests.Count(), 1u);
                    // The request carries the whole number; the reduction to 16 bits belongs to
                    // the comparison with the answer. 65548 is 65536 + 12, so an answer for
                    // parameter 12 fits.
                    EXPECT_EQ(m_requests.Last()->m_nParameter, 65548);
                    // Larger than a signed 32-bit number can hold: printed as signed it would read
                    // -294967296, so this also checks that the value is shown unsigned.
                    PublishParamEditQueryResponse(12, 7, 4000000000u, 0);
                    EXPECT_TRUE(Pump([] { return !Query()->IsQueryOutstanding(); }));
                    EXPECT_EQ(ControlText(Query(), CDeviceParamEditDlg::kValue), "4000000000");
                    CModalScript::Key(VK_ESCAPE);
                  })});
}

}  // namespace
}  // namespace service
