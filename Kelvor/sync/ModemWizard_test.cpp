/*
 * Drives the real wizard from inside its own modal loop and then checks what it left in the
 * settings, on the message bus and in the trace. The fixture writes a provider list and a few
 * former settings; RunThrough turns caption and act pairs into a script that must exist before
 * RunModemSettingsWizard blocks, and each act works on the page in front before sending the key
 * that leaves it. The list of captions therefore also checks which pages appear and in what order.
 * Loading of the list is tested separately, without running the wizard.
 */
#include "Kelvor/sync/ModemWizard.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "Kelvor/sync/testing/ModemWizardResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineSections.h"

namespace modem {
namespace {

using ui::testing::CModalScript;
namespace MA = regid::MachineApplication;
constexpr ESection kSection = ESection::eMachineApplication;

// Two locations; "Oakland" has one provider with one plan, "Riverside" one with two plans and
// one whose only named plan comes after an unnamed one.
const char kProviders[] = R"(<providers>
  <location name="Oakland">
    <provider name="Northwave">
      <plan name="Site Data" dialstring="*99#" apn="data.northwave" username="crew" password="hex:0a0b0c"/>
    </provider>
  </location>
  <location name="Riverside">
    <provider name="Bluecell">
      <plan name="Basic" apn="basic.bluecell"/>
      <plan name="Machine Pro" dialstring="*99***2#" apn="pro.bluecell" username="m2m"/>
    </provider>
    <provider name="Tidelink">
      <plan apn="unnamed.tidelink"/>
      <plan name="Only" apn="only.tidelink"/>
    </provider>
    <Provider name="Capitalised"/>
  </location>
  <Location name="Capitalised"/>
</providers>)";

std::string Caption() {
  char text[256] = {};
  ::GetWindowText(CModalScript::Front(), text, sizeof text);
  return text;
}

// The front wizard page's window (the front window is its sheet).
HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CWizardPage>();
  return page ? page->m_hWnd : nullptr;
}

// Sends the text as single WM_CHAR messages because an edit control applies its length limit to
// typed characters and not to SetWindowText; the checks of cut text depend on this.
void Type(int control, const std::string& text) {
  const HWND edit = ::GetDlgItem(Page(), control);
  ::SetWindowText(edit, "");
  ::SetFocus(edit);
  for (const char c : text) ::SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// ASSERT_NE leaves only this helper, so the calling act goes on. A name that is not in the tree
// leaves the selection as it was.
void Choose(const std::string& name) {
  auto* page = CModalScript::FrontPage<CListBoxPage>();
  ASSERT_NE(page, nullptr);
  CTreeCtrl& tree = page->GetTreeEntry().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (std::string(tree.GetItemText(item)) == name) tree.SelectItem(item);
}

std::vector<std::string> TreeNames() {
  std::vector<std::string> names;
  auto* page = CModalScript::FrontPage<CListBoxPage>();
  if (!page) return names;
  CTreeCtrl& tree = page->GetTreeEntry().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    names.push_back(std::string(tree.GetItemText(item)));
  return names;
}

// LB_SETCURSEL sends the page no LBN_SELCHANGE, so the page has to read the selection from the
// list itself. On the "Custom" page index 0 turns typing by hand on and 1 turns it off.
void SelectListItem(int index) {
  ::SendMessage(::GetDlgItem(Page(), 598), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string Blob(const CRegEntryID& id) { return GetSectionKey(kSection)->GetBlob(id).ToText(); }

// Uses the program's own XorScramble, which works in place, so the tests check that the stored
// value has that form, not how the scrambling is done.
std::string Scrambled(const std::string& text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  FTP::XorScramble(bytes);
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  return blob.ToText();
}

class ModemWizardTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pRegistry = std::make_unique<CMachineTestRegistry>(23);
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({}, testing::ModemWizardTemplates()));
    WriteHost("ServiceProviders.xml", kProviders);
    // Marks to tell an untouched setting from a written one: the typed run must keep the plan, the
    // cancelled run the APN.
    WriteString(kSection, MA::WirelessCommsPlan, "Former plan", eLogNever);
    WriteString(kSection, MA::WirelessCommsApn, "former.apn", eLogNever);
  }
  // Undoes SetUp in reverse order; the base class, set up first, goes last.
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    m_pRegistry.reset();
    CTempRootTest::TearDown();
  }
  // Runs the wizard through the pages of the given captions (each act ends with the key that
  // leaves the page); answers the wizard's result.
  int RunThrough(const std::vector<std::pair<std::string, std::function<void()>>>& pages) {
    // Each step waits for a front window with exactly the expected title, "Fields" becoming "Modem
    // Settings - Fields". A page that is skipped or appears unexpectedly leaves the script stuck,
    // and the failure names the step and the window in front.
    std::vector<ui::testing::CScriptStep> steps;
    for (const auto& [caption, act] : pages)
      steps.push_back({caption, [caption = caption] { return Caption() == "Modem Settings - " + caption; }, act});
    CModalScript script(std::move(steps));
    const int result = RunModemSettingsWizard();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
    return result;
  }
  std::vector<int> RASRequests() const {
    std::vector<int> values;
    for (const auto& event : m_requests.All()) values.push_back(static_cast<int>(event->GetEvent()));
    return values;
  }

  ui::testing::CToolkitScreen m_screen{2};
  std::unique_ptr<CMachineTestRegistry> m_pRegistry;
  // Collects over the whole test and is not reset, so a test with several runs has to count from
  // where the run began.
  CPublishedMessages<CSimpleMessage<ERASManagerEvent, unsigned int>> m_requests;
};

// The act runs first, while the page is still open, then Return leaves it. An empty act is tested
// for because calling an empty std::function throws.
auto Next(std::function<void()> act = {}) {
  return [act = std::move(act)] {
    if (act) act();
    CModalScript::Key(VK_RETURN);
  };
}

// Custom "Yes": the list pages and the PIN page are skipped, all five fields are typed, the
// plan settings keep their values apart from what was typed, and finishing asks for a connection.
TEST_F(ModemWizardTest, TypedByHandTheListPagesAreSkipped) {
  CTraceCapture trace;
  const int result = RunThrough({
      {"Custom", Next([] { SelectListItem(0); })},
      {"Fields", Next([] {
         // In this order: PIN, dial string, APN, user name and password, as the stored values
         // below show.
         for (const int control : {5450, 5452, 5454, 3509, 3510})
           EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Page(), control))) << control;
         Type(5454, "typed.apn");
         Type(5452, "*99***1#-and-far-too-long-for-the-field");
         Type(3509, "operator");
         Type(3510, "s3cret");
         Type(5450, "9753");
       })},
      {"Baud Rate", Next([] { SelectListItem(1); })},
      {"Finished!", Next()},
  });
  EXPECT_EQ(result, UI::CWizardPage::eWizardFinished);
  EXPECT_TRUE(ReadBool(kSection, MA::WirelessCommsCustom));
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsApn), "typed.apn");
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsDialString), "*99***1#-and-far-too-lon");  // 24 at most
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsUsername), "operator");
  EXPECT_EQ(Blob(MA::WirelessCommsPassword), Scrambled("s3cret"));
  EXPECT_EQ(Blob(MA::WirelessCommsPin), Scrambled("9753"));
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsPlan), "Former plan");
  EXPECT_EQ(ReadULong(kSection, MA::WirelessCommsBaudRate), 57600u);
  // If no request arrives the left side is an empty list, so the check fails without reading the
  // messages.
  EXPECT_EQ(m_requests.WaitFor(1) ? RASRequests() : std::vector<int>{}, (std::vector<int>{0}));
  // The password and the PIN must not reach the trace in plain text.
  for (const std::string& line : trace.Lines()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("9753"), std::string::npos) << line;
  }
}

// From the list: only named elements of the exact names are offered; the plan page shows for a
// provider of two plans and is skipped for one, whose only plan is stored all the same; missing
// attributes take their defaults.
TEST_F(ModemWizardTest, FromTheListThePlanPageShowsOnlyForAChoice) {
  struct SCase {
    const char* m_pszLocation;
    const char* m_pszProvider;
    const char* m_pszPlan;  // null: the plan page is skipped
    const char* m_pszStoredPlan;
    const char* m_pszApn;
    const char* m_pszDialString;
    const char* m_pszUsername;
    const char* m_pszPassword;
  };
  // The Tidelink row shows two rules at once: one named plan is no choice, so the page is skipped,
  // yet the first plan element is stored, named or not, here with the default name. The Basic row
  // has only an APN, so its dial string falls back to "*99*1#".
  const SCase cases[] = {
      {"Oakland", "Northwave", nullptr, "Site Data", "data.northwave", "*99#", "crew", "hex:0a0b0c"},
      {"Riverside", "Bluecell", "Basic", "Basic", "basic.bluecell", "*99*1#", "", ""},
      {"Riverside", "Bluecell", "Machine Pro", "Machine Pro", "pro.bluecell", "*99***2#", "m2m", ""},
      {"Riverside", "Tidelink", nullptr, "default", "unnamed.tidelink", "*99*1#", "", ""},
  };
  // The registry is not reset between rows, so the order matters: after Oakland the empty user
  // name and password of Basic prove that the former values are overwritten.
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.m_pszProvider) + (c.m_pszPlan ? std::string(" ") + c.m_pszPlan : ""));
    const size_t requestsBefore = m_requests.Count();
    std::vector<std::pair<std::string, std::function<void()>>> pages = {
        {"Custom", Next([] { SelectListItem(1); })},
        {"Location", Next([&] {
           EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Oakland", "Riverside"}));
           Choose(c.m_pszLocation);
         })},
        {"Provider", Next([&] { Choose(c.m_pszProvider); })},
    };
    if (c.m_pszPlan) pages.push_back({"Plan", Next([&] { Choose(c.m_pszPlan); })});
    // Both field pages bear this caption; the visible controls tell them apart. Here only the PIN
    // can be typed, the rest comes from the plan.
    pages.push_back({"Fields", Next([] {
                       const HWND page = Page();
                       EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, 5450)));
                       for (const int hidden : {5452, 5454, 3509, 3510, 5462, 5460, 5458, 5456})
                         EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, hidden))) << hidden;
                       Type(5450, "123456789");
                     })});
    pages.push_back({"Baud Rate", Next()});
    pages.push_back({"Finished!", Next()});
    EXPECT_EQ(RunThrough(pages), UI::CWizardPage::eWizardFinished);
    EXPECT_FALSE(ReadBool(kSection, MA::WirelessCommsCustom));
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsLocation), c.m_pszLocation);
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsProvider), c.m_pszProvider);
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsPlan), c.m_pszStoredPlan);
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsApn), c.m_pszApn);
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsDialString), c.m_pszDialString);
    EXPECT_EQ(ReadString(kSection, MA::WirelessCommsUsername), c.m_pszUsername);
    EXPECT_EQ(Blob(MA::WirelessCommsPassword), CRegistryBlob::FromText(c.m_pszPassword).ToText());
    EXPECT_EQ(Blob(MA::WirelessCommsPin), Scrambled("12345678"));  // 8 at most from the list
    EXPECT_NE(m_requests.WaitFor(requestsBefore + 1), nullptr);
  }
}

// The stored choices are preselected when the wizard comes back; a cancelled run stores nothing
// and asks for no connection.
TEST_F(ModemWizardTest, StoredChoicesArePreselectedAndCancelStoresNothing) {
  // The provider can only be preselected if the location is, because its page lists the children
  // of the selected location.
  WriteString(kSection, MA::WirelessCommsLocation, "Riverside", eLogNever);
  WriteString(kSection, MA::WirelessCommsProvider, "Tidelink", eLogNever);
  // Copied out as strings because the selection can only be read while its page is open.
  std::string location, provider;
  const int result = RunThrough({
      {"Custom", Next([] { SelectListItem(1); })},
      {"Location", Next([&] {
         auto* page = CModalScript::FrontPage<CListBoxPage>();
         location = page && page->GetSelectedElement() ? page->GetSelectedElement()->Attribute("name") : "";
       })},
      {"Provider",
       [&] {
         auto* page = CModalScript::FrontPage<CListBoxPage>();
         provider = page && page->GetSelectedElement() ? page->GetSelectedElement()->Attribute("name") : "";
         EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Bluecell", "Tidelink"}));
         // Selecting another provider before Escape makes the later check count: had cancelling
         // stored it, the setting would read "Bluecell".
         Choose("Bluecell");
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(location, "Riverside");
  EXPECT_EQ(provider, "Tidelink");
  EXPECT_EQ(result, UI::CWizardPage::eWizardCancelled);
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsProvider), "Tidelink");
  EXPECT_EQ(ReadString(kSection, MA::WirelessCommsApn), "former.apn");
  EXPECT_TRUE(RASRequests().empty());
}

// The list comes from the root folder, else from the disk's Data folder; with neither (or
// neither readable as XML) there is no list.
TEST_F(ModemWizardTest, TheListComesFromTheRootFolderElseFromTheDisk) {
  struct SCase {
    const char* m_pszName;
    const char* m_pszRootFile;  // null: none
    const char* m_pszDiskFile;
    const char* m_pszRootElement;  // null: no document
  };
  // The two files have different root elements, so the name found tells which was loaded: a for
  // the root folder, b for the disk.
  const SCase cases[] = {
      {"root file", "<a><location name='x'/></a>", "<b/>", "a"},
      {"root damaged: the disk's", "<a><location", "<b/>", "b"},
      {"root empty: the disk's", "", "<b/>", "b"},
      {"none", nullptr, nullptr, nullptr},
      {"both damaged", "<a", "text only", nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    // SetUp and the rows before leave files behind; removing one that does not exist is no error.
    std::filesystem::remove(Host("ServiceProviders.xml"));
    std::filesystem::remove(Host("_Disk/Data/ServiceProviders.xml"));
    if (c.m_pszRootFile) WriteHost("ServiceProviders.xml", c.m_pszRootFile);
    if (c.m_pszDiskFile) WriteHost("_Disk/Data/ServiceProviders.xml", c.m_pszDiskFile);
    tinyxml2::XMLDocument document;
    const bool loaded = LoadServiceProviders(document);
    EXPECT_EQ(loaded, c.m_pszRootElement != nullptr);
    if (loaded && c.m_pszRootElement) {
      EXPECT_STREQ(document.RootElement()->Name(), c.m_pszRootElement);
    }
  }
  // A folder of the file's name in the root: the disk's list.
  std::filesystem::remove(Host("ServiceProviders.xml"));
  // The name exists but cannot be read as a file, so the search must go on to the disk.
  MakeFolder("ServiceProviders.xml");
  WriteHost("_Disk/Data/ServiceProviders.xml", "<b/>");
  tinyxml2::XMLDocument document;
  EXPECT_TRUE(LoadServiceProviders(document));
  // Too large a file is refused unread.
  EXPECT_FALSE(ParseServiceProviders("<a>" + std::string(kMaxServiceProviderFileBytes, ' ') + "</a>", document));
}

TEST_F(ModemWizardTest, NoListShowsABoxAndRunsNoWizard) {
  // The disk's Data folder has no list in this test, so removing this one leaves none.
  std::filesystem::remove(Host("ServiceProviders.xml"));
  std::string box;
  // The box runs a modal loop inside the call below, so the script has to be ready beforehand and
  // close the box, or the call would not return.
  CModalScript script({{"box", [] { return CModalScript::FrontBox() != nullptr; },
                        [&] {
                          box = Caption();
                          CModalScript::Key(VK_RETURN);
                        }}});
  EXPECT_EQ(RunModemSettingsWizard(), 0);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(RASRequests().empty());
}

TEST_F(ModemWizardTest, TheProviderPageOnTheScreen) {
  // A stored provider gives the picture a selected row, the second.
  WriteString(kSection, MA::WirelessCommsProvider, "Tidelink", eLogNever);
  RunThrough({
      {"Custom", Next([] { SelectListItem(1); })},
      {"Location", Next([] { Choose("Riverside"); })},
      {"Provider",
       [] {
         CModalScript::Paint();
         // Messages still queued after the first paint may change the page, so it is painted again
         // before the comparison.
         ui::testing::PumpThroughChain();
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                "/kelvor/sync/modem_provider_page.png");
         CModalScript::Key(VK_ESCAPE);
       }},
  });
}

}  // namespace
}  // namespace modem
