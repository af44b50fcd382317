// The profile selection dialog and the editor headless, keys injected, on a fake profile model
// whose every call is logged; bucket positions arrive as CMachinePosition messages.

#include "SharedLib/ui/dialogs/ProfileDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/ui/dialogs/ProfileNameDialog.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::MakeControl;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

std::string TestData(const std::string& name) { return std::string(QUENRIX_TESTDATA_DIR) + "/" + name; }

// A profile that logs what the dialogs do with it: "move 0.01,0", "origin 1,2,3" …
class CFakeProfile : public CProfileEditingModel {
 public:
  // The log is passed in and shared, so the lines of several fakes form one sequence in call
  // order.
  CFakeProfile(std::string name, std::shared_ptr<std::vector<std::string>> log, int points)
      : m_strName(std::move(name)), m_pLog(std::move(log)), m_nPoints(points) {}
  std::string GetName() const override { return m_strName; }
  void SetName(const std::string& name) override { m_strName = name; }
  // Reports success without reading anything, so the contents of a profile file have no effect on
  // a test.
  bool Load(const std::string&) override { return true; }
  // Records the path and creates no file. Tests therefore check a save by its log line, which
  // holds both the folder and the final profile name.
  bool Save(const std::string& path) override {
    Log("save " + path);
    return true;
  }
  int GetPointCount() const override { return m_nPoints; }
  bool CanMirror() const override { return true; }
  void Mirror() override { Log("mirror"); }
  void SelectNextPoint() override { Log("next"); }
  void SelectPreviousPoint() override { Log("previous"); }
  void InsertPoint() override {
    ++m_nPoints;
    Log("insert");
  }
  // DeleteSelectedPoint lowers the count without checking it, so a caller has to ask here first.
  // With no points this returns false and the count can't go below zero.
  bool CanDeleteSelectedPoint() const override { return m_nPoints > 0; }
  void DeleteSelectedPoint() override {
    --m_nPoints;
    Log("delete");
  }
  // The log line carries no coordinates. The point that would be added is the one in the latest
  // "bucket" line before it.
  bool AddPointAtBucket() override {
    ++m_nPoints;
    Log("add at bucket");
    return true;
  }
  // %g keeps six significant digits and drops trailing zeros, so a step computed as
  // 0.030000000000000002 is still logged as "0.03" and the text can be compared exactly.
  void MoveSelectedPoint(double dx, double dy) override {
    char text[64];
    std::snprintf(text, sizeof text, "move %g,%g", dx, dy);
    Log(text);
  }
  void SetOrigin(const C3DCoord& p) override { Log(Point("origin", p)); }
  void SetBucketPosition(const C3DCoord& p) override { Log(Point("bucket", p)); }
  // The clone takes the current name and point count but shares the log. Work done on a copy thus
  // appears in the same sequence as work on the original, and a test need not know which of them
  // the dialog used.
  std::shared_ptr<CProfileEditingModel> Clone() const override {
    return std::make_shared<CFakeProfile>(m_strName, m_pLog, m_nPoints);
  }
  // Takes over the point count alone and logs nothing; the name and the log stay those of this
  // object.
  void CopyFrom(const CProfileEditingModel& other) override { m_nPoints = other.GetPointCount(); }
  // Draws a grey bar across the middle of the area. FillRect leaves out the bottom edge, so the
  // bar is two pixel rows high. It depends on the area alone and not on the points, which keeps
  // the reference pictures stable. The brush is created on each call and has to be deleted again.
  void Draw(HDC dc, const RECT& area) const override {
    HBRUSH brush = CreateSolidBrush(0x808080);
    RECT line{area.left, (area.top + area.bottom) / 2, area.right, (area.top + area.bottom) / 2 + 2};
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
  std::string Describe() const override { return m_strName + ": " + std::to_string(m_nPoints) + " points"; }

 private:
  // Can be const because the list is reached through a pointer: the pointer stays the same while
  // the list it refers to grows.
  void Log(const std::string& line) const { m_pLog->push_back(line); }
  // Gives for example "bucket 1,2.5,3.5"; whole numbers appear without a decimal point, which the
  // expected logs rely on.
  static std::string Point(const char* what, const C3DCoord& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %g,%g,%g", what, p.x, p.y, p.z);
    return text;
  }
  std::string m_strName;
  std::shared_ptr<std::vector<std::string>> m_pLog;
  int m_nPoints;
};

// The scripts use a null result as "a page of this type is not in front", so the same call serves
// both to wait for a dialog and to reach it.
template <class T>
T* Front() {
  return CModalScript::FrontPage<T>();
}
// Positions count from zero while the function keys count from one: position 0 is the key pressed
// with VK_F1, and position 5, the bucket key, is pressed with VK_F6. A blank key gives an empty
// string.
std::string Key(int position) { return CModalScript::SoftkeyCaption(position); }
// Keeps the order of the list box, so comparing the result also checks the sorting and that
// "[None]" comes last.
std::vector<std::string> ListTexts(CListBox& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetCount(); ++i) {
    char text[128] = {};
    list.GetText(i, text);
    texts.push_back(text);
  }
  return texts;
}
// Either callback may be null: the "settled" step has no condition of its own, and some steps wait
// for a state without acting on it.
CScriptStep Step(std::string name, std::function<bool()> ready, std::function<void()> act) {
  return CScriptStep{std::move(name), std::move(ready), std::move(act)};
}
bool BoxUp(const std::string& title) { return CModalScript::IsBoxUp(title); }
// Paints before comparing, so that changes made by the preceding keys are in the picture.
void Screen(const std::string& reference) {
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(reference);
}

// Runs the dialogs against a temporary folder, a clock moved by the test, hand-made templates and
// fake services. The root folder, the resource module and the services are global, so SetUp keeps
// the previous ones and TearDown puts them back; otherwise later tests would run with this
// fixture's settings.
class ProfileDialogsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The ages of positions and the waiting in the tests are measured on this clock, so nothing
    // further is set up unless it runs.
    ASSERT_TRUE(m_timers.IsRunning());
    // The action message's two fonts.
    SetFontFromSpec(5, "Tahoma:16:1:0:0");
    SetFontFromSpec(6, "Tahoma:12:0:0:0");
    m_savedRoot = GetRootFolder();
    // Corresponds to the "JXData" folder that Profiles fills below the temporary root, and is the
    // reason why the logged save paths begin with "\JXData\.Profile\".
    SetRootFolder("\\JXData");
    m_previousModule = host::GetCurrentResourceModule();
    // Has to be in place before a dialog opens, because the dialogs look up their templates by
    // number. The number 4313 is both the editor's template and the selection dialog's list;
    // template and control numbers are separate sets, so the two don't clash.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {{4277, "Profile"}},
        {ui::testing::MakePageTemplate(CProfileSelectionDialog::kTemplate, 257, 131, "Select Profile",
                                       {MakeControl("listbox", CProfileSelectionDialog::kList, 5, 5, 80, 120, "",
                                                    LBS_NOTIFY | WS_TABSTOP | WS_BORDER | WS_VSCROLL),
                                        MakeControl("static", CProfileSelectionDialog::kView, 90, 5, 160, 120, "", 0)}),
         ui::testing::MakePageTemplate(CProfileEditor::kTemplate, 257, 131, "Profile Definition",
                                       {MakeControl("static", CProfileEditor::kView, 5, 5, 245, 90, "", 0),
                                        MakeControl("static", CProfileEditor::kDescription, 5, 100, 245, 25, "", 0)}),
         ui::testing::MakePageTemplate(
             CVGS_ProfileNameDialog::kTemplate, 200, 60, "Profile Name",
             {MakeControl("edit", CVGS_ProfileNameDialog::kEdit, 10, 20, 180, 14, "", WS_TABSTOP | WS_BORDER)})}));
    CProfileDialogServices services;
    // A model made without a name starts with no points and a named one with two, so a new profile
    // can be told from an existing one by its count. The lambdas hold this fixture's pointer and
    // must not stay installed after the test.
    services.m_createProfile = [this](const std::string& name) {
      return std::make_shared<CFakeProfile>(name, m_pLog, name.empty() ? 0 : 2);
    };
    services.m_getActiveProfile = [this] { return m_strActive; };
    // Keeps a history beside the current value. Storing the empty name, which stands for "[None]",
    // is thus distinct from storing nothing, and a repeated write would show up as well.
    services.m_setActiveProfile = [this](const std::string& name) {
      m_strActive = name;
      m_vecActiveWrites.push_back(name);
    };
    services.m_backupSettings = [this] { ++m_nBackups; };
    services.m_getBucketFocus = [] { return 2; };
    m_previousServices = SetProfileDialogServices(std::move(services));
  }
  // The services go first, since their lambdas refer to this fixture. The base class comes last,
  // after the steps that may still need the temporary root.
  void TearDown() override {
    SetProfileDialogServices(m_previousServices);
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // May be called again during a test to add files to those already there. An empty list still
  // creates the folder, which gives a profile folder without profiles.
  void Profiles(const std::vector<std::string>& names) {
    MakeFolder("JXData/.Profile");
    for (const std::string& name : names) WriteHost("JXData/.Profile/" + name + ".profile", "<profile/>");
  }
  // A fresh excavator position with the bucket's centre at the point and a status good enough
  // for automatic control (or not).
  void Position(const C3DCoord& bucket, bool good = true, DWORD age = 0, uint32_t errors = 0) {
    // The time stamp is taken from the driven clock. With an age of 1001 the subtraction may wrap
    // below zero when the clock has just started, but an unsigned difference of the two ticks
    // still gives 1001.
    auto position = std::make_shared<CExcavatorMachinePosition>(m_timers.Now() - age, 2);
    position->CentrePosition = bucket;
    // A set bit marks a sensor in error. The value 0x4 used below lies within kArmSensorErrors
    // (0x1FF), so such a position must be refused even when its status is good and it is fresh.
    position->m_uSensorErrorMask = errors;
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(good ? 4 : 1, good ? 5 : 1);
    position->SetStatus(status);
    (new CMessage<CMachinePosition>(std::shared_ptr<const CMachinePosition>(std::move(position))))->Publish();
  }

  ui::testing::CDrivenWindowTimers m_timers;
  ui::testing::CToolkitScreen m_screen;
  std::string m_savedRoot;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  CProfileDialogServices m_previousServices;
  // Handed to the fakes that the services create and to those a test makes itself, so one
  // comparison covers the whole run.
  std::shared_ptr<std::vector<std::string>> m_pLog = std::make_shared<std::vector<std::string>>();
  std::string m_strActive;
  std::vector<std::string> m_vecActiveWrites;
  int m_nBackups = 0;
  CPublishedMessages<CConfigurationChange> m_changes;
};

TEST_F(ProfileDialogsTest, WithoutProfilesOnlyNoneIsListedAndEditAndDeleteAreBlank) {
  std::vector<std::string> texts, keys;
  // Declared outside the inner block, so the results outlive the script and are checked after the
  // dialog has closed.
  CProfileSelectionDialog dialog;
  {
    // The script must exist before DoModal, which doesn't return until the dialog closes; its
    // steps run while the dialog is open.
    CModalScript script({Step(
        "up", [] { return Front<CProfileSelectionDialog>() != nullptr; },
        [&] {
          texts = ListTexts(Front<CProfileSelectionDialog>()->GetList());
          keys = {Key(0), Key(1), Key(2)};
          CModalScript::Key(VK_RETURN);
        })});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Without this check a dialog that closed too early would leave later steps undone, and the
    // test could pass on values that were never read.
    EXPECT_TRUE(script.IsDone());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"[None]"}));
  // Only the first key has a caption, since "[None]" is no profile that could be edited or
  // deleted.
  EXPECT_EQ(keys, (std::vector<std::string>{"Create\nNew", "", ""}));
  // "[None]" was already the active choice: nothing to store, the backup is written.
  EXPECT_TRUE(m_vecActiveWrites.empty());
  EXPECT_EQ(m_changes.Count(), 0u);
  EXPECT_EQ(m_nBackups, 1);
}

TEST_F(ProfileDialogsTest, DeletingTheActiveProfileStoresTheNewSelectionAtOnce) {
  Profiles({"Bank", "Trench"});
  m_strActive = "trench";  // names match without regard to case
  std::vector<std::string> before, after;
  std::string question;
  CProfileSelectionDialog dialog;
  {
    CModalScript script({
        Step(
            "up", [] { return Front<CProfileSelectionDialog>() != nullptr; }, nullptr),
        Step("settled", nullptr,
             [&] {
               before = ListTexts(Front<CProfileSelectionDialog>()->GetList());
               Screen(TestData("ui/dialogs/profile_selection_480x272.png"));
               // No key has moved the selection, so F3 acts on the profile selected at the start.
               // That is Trench, found through the active name "trench" in spite of its different
               // case.
               CModalScript::Key(VK_F3);
             }),
        Step(
            "question", [] { return BoxUp("Select Profile"); },
            [&] {
              // The text has to be read before Return confirms the question and closes the box.
              question = CModalScript::FrontBox()->GetMessageText();
              CModalScript::Key(VK_RETURN);
            }),
        Step(
            "deleted", [] { return Front<CProfileSelectionDialog>() && !CModalScript::FrontBox(); },
            [&] {
              after = ListTexts(Front<CProfileSelectionDialog>()->GetList());
              CModalScript::Key(VK_ESCAPE);
            }),
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.IsDone());
  }
  EXPECT_EQ(before, (std::vector<std::string>{"Bank", "Trench", "[None]"}));
  EXPECT_EQ(question, "Are you sure you want to delete the profile Trench?");
  EXPECT_EQ(after, (std::vector<std::string>{"Bank", "[None]"}));
  EXPECT_FALSE(ProfileFileExists("Trench"));
  EXPECT_TRUE(ProfileFileExists("Bank"));
  // Exactly one write, of the empty name: after the deletion the active choice is "[None]" and not
  // the remaining Bank. Leaving with Esc doesn't undo it.
  EXPECT_EQ(m_vecActiveWrites, (std::vector<std::string>{""}));
  // The 72 is kActiveProfileChanged, published once for the one change.
  EXPECT_EQ(EventsAndParams(m_changes), (std::vector<std::pair<unsigned int, unsigned int>>{{72, 1}}));
}

TEST_F(ProfileDialogsTest, ANewProfileTakesTheNextNumberedNameAndBecomesTheActiveOneOnOk) {
  // The numbers leave a gap on purpose: the proposal expected below is one above the highest, 7 +
  // 1 = 08, and not the free 02.
  Profiles({"Profile 01", "Profile 07"});
  std::string proposed;
  std::vector<std::string> listed;
  CProfileSelectionDialog dialog;
  {
    CModalScript script({
        Step(
            "up", [] { return Front<CProfileSelectionDialog>() != nullptr; }, [] { CModalScript::Key(VK_F1); }),
        Step(
            "editor", [] { return Front<CProfileEditor>() != nullptr; },
            [] {
              CModalScript::Key(VK_F4);  // a first point
              // For a new profile Return leads to the name dialog; an existing one such as Bank in
              // the editor tests is saved without that question.
              CModalScript::Key(VK_RETURN);
            }),
        Step(
            "name", [] { return Front<CVGS_ProfileNameDialog>() != nullptr; },
            [&] {
              char text[64] = {};
              Front<CVGS_ProfileNameDialog>()->GetDlgItemText(CVGS_ProfileNameDialog::kEdit, text, sizeof text);
              proposed = text;
              CModalScript::Key(VK_RETURN);
            }),
        Step(
            "listed", [] { return Front<CProfileSelectionDialog>() != nullptr && !CModalScript::FrontBox(); },
            [&] {
              listed = ListTexts(Front<CProfileSelectionDialog>()->GetList());
              CModalScript::Key(VK_RETURN);
            }),
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.IsDone());
  }
  EXPECT_EQ(proposed, "Profile 08");
  EXPECT_EQ(listed, (std::vector<std::string>{"Profile 01", "Profile 07", "Profile 08", "[None]"}));
  // The path already contains the accepted name, so the name is set before the save. A single
  // "save" line also shows that the profile isn't stored first under a provisional name.
  EXPECT_EQ(*m_pLog, (std::vector<std::string>{"insert", "save \\JXData\\.Profile\\Profile 08.profile"}));
  EXPECT_EQ(m_strActive, "Profile 08");
  EXPECT_EQ(EventsAndParams(m_changes), (std::vector<std::pair<unsigned int, unsigned int>>{{72, 1}}));
}

TEST_F(ProfileDialogsTest, ACardThatComesBackReloadsTheList) {
  Profiles({"Bank"});
  std::vector<std::string> reloaded;
  CProfileSelectionDialog dialog;
  {
    CModalScript script({
        Step(
            "up", [] { return Front<CProfileSelectionDialog>() != nullptr; },
            [&] {
              // Trench is written after the dialog has filled its list, so it can appear there
              // only if the folder is read again. Bank is simply written a second time.
              Profiles({"Bank", "Trench"});
              auto event = std::make_shared<CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable);
              (new CMessage<CRemovableStorageDeviceEvent>(std::shared_ptr<const CRemovableStorageDeviceEvent>(event)))
                  ->Publish();
            }),
        Step(
            "reloaded", [] { return Front<CProfileSelectionDialog>()->GetProfileCount() == 2; },
            [&] {
              // The step waits for two profiles, while the list then has three entries: "[None]"
              // is a line of the list but isn't counted as a profile.
              reloaded = ListTexts(Front<CProfileSelectionDialog>()->GetList());
              CModalScript::Key(VK_ESCAPE);
            }),
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.IsDone());
  }
  EXPECT_EQ(reloaded, (std::vector<std::string>{"Bank", "Trench", "[None]"}));
}

// Opens the editor directly on a fake profile, without going through the selection dialog.
class ProfileEditorTest : public ProfileDialogsTest {
 protected:
  // Runs the editor on a profile under the script; its result.
  INT_PTR Edit(std::shared_ptr<CProfileEditingModel> profile, std::vector<CScriptStep> steps, bool* done) {
    // Taken before the editor exists, as the level to which the number of windows must return
    // after it has closed.
    const size_t windows = host::CountLiveWindows();
    INT_PTR result = 0;
    {
      // The editor lives in the inner block so that it is destroyed before the wait below. The
      // origin message may outlast it, and that window must be gone before the next test counts
      // windows.
      CProfileEditor editor(std::move(profile));
      CModalScript script(std::move(steps));
      result = editor.DoModal();
      *done = script.IsDone();
      m_bChanged = editor.IsChanged();
    }
    // The origin message goes at the end of its minimum time.
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      // The clock is moved inside the condition, 100 ms per check, because the message's minimum
      // time runs on the driven clock.
      m_timers.Advance(100);
      return host::CountLiveWindows() <= windows;
    }));
    return result;
  }
  // Requires that no message box lies over the editor, so a step that waits for this after a
  // question also proves that the question is gone.
  static bool EditorUp() { return Front<CProfileEditor>() != nullptr && !CModalScript::FrontBox(); }
  bool m_bChanged = false;
};

TEST_F(ProfileEditorTest, AnUnchangedProfileStaysOpenOnOkAndHeldArrowsMoveFurtherEveryFifthRepeat) {
  Profiles({"Bank"});
  bool stayed = false, done = false;
  auto profile = std::make_shared<CFakeProfile>("Bank", m_pLog, 2);
  const INT_PTR result = Edit(profile,
                              {Step("unchanged ok", EditorUp,
                                    [&] {
                                      // Nothing has been changed yet, so Return must neither close
                                      // the editor nor save; the expected log accordingly has no
                                      // "save" before the moves.
                                      CModalScript::Key(VK_RETURN);
                                      stayed = EditorUp();
                                      // Held: one press and ten repeats.
                                      for (int i = 0; i < 11; ++i) host::InjectKey(VK_RIGHT, true);
                                      // The release ends the hold, so the following Up key begins
                                      // again with the small step of 0.01.
                                      host::InjectKey(VK_RIGHT, false);
                                      CModalScript::Key(VK_UP);
                                      // The moves have changed the profile, so the same key that
                                      // was refused above now saves and closes.
                                      CModalScript::Key(VK_RETURN);
                                    })},
                              &done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, IDOK);
  std::vector<std::string> expected;
  // Index 0 is the press and 1 to 10 are the repeats. The fifth repeat moves 0.02 and the tenth
  // 0.03, the others 0.01, which makes 9 x 0.01 + 0.02 + 0.03 = 0.14 in total.
  for (int i = 0; i < 11; ++i) expected.push_back(i == 5 ? "move 0.02,0" : i == 10 ? "move 0.03,0" : "move 0.01,0");
  expected.push_back("move 0,0.01");
  expected.push_back("save \\JXData\\.Profile\\Bank.profile");
  EXPECT_EQ(*m_pLog, expected);
}

TEST_F(ProfileEditorTest, TheBucketSetsTheOriginThenPointsAndAStalePositionBlanksItsKey) {
  Profiles({});
  bool done = false;
  std::vector<std::string> keys;
  auto profile = std::make_shared<CFakeProfile>("Bank", m_pLog, 2);
  const INT_PTR result =
      Edit(profile,
           {
               Step("no position yet", EditorUp,
                    [&] {
                      // Before any position has arrived the key must be blank; this is the empty
                      // first entry of the expected captions.
                      keys.push_back(Key(5));
                      Position({1, 2, 3});
                    }),
               Step(
                   "use bucket", [] { return EditorUp() && Key(5) == "Use\nBucket"; },
                   [&] {
                     keys.push_back(Key(5));
                     CModalScript::Paint();  // the editor is on the screen before the message covers it
                     CModalScript::Key(VK_F6);
                   }),
               Step(
                   "origin message",
                   [] { return Front<CProfileEditor>() && Front<CProfileEditor>()->IsOriginMessageShown(); },
                   [&] {
                     Screen(TestData("ui/dialogs/profile_origin_480x272.png"));
                     // This Return goes to the origin message and not to the editor: the log has a
                     // single "save", from the Return at the end. Afterwards the key reads
                     // "Point\nHere", as the origin is set.
                     CModalScript::Key(VK_RETURN);
                     keys.push_back(Key(5));
                     // The same point as the origin; the expected log has no "bucket 1,2,3" for
                     // it.
                     Position({1, 2, 3});
                     Position({1, 2.5, 3.5});
                     Position({1, 9, 9}, true, 0, 0x4);  // an arm sensor in error: not taken
                   }),
               Step(
                   "points", [&] { return m_pLog->size() == 2; },
                   [&] {
                     CModalScript::Key(VK_F6);
                     // One millisecond past the limit, 1001 against 1000. The position must blank
                     // the key and must not reach the profile, so no "bucket 1,3,3" is expected.
                     Position({1, 3, 3}, true, CProfileEditor::kBucketMaxAgeMs + 1);  // stale
                   }),
               Step(
                   "stale", [] { return Key(5).empty(); },
                   [&] {
                     CModalScript::Key(VK_F6);  // blank: nothing recorded
                     CModalScript::Key(VK_RETURN);
                   }),
           },
           &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Use\nBucket", "Point\nHere"}));
  EXPECT_EQ(*m_pLog, (std::vector<std::string>{"origin 1,2,3", "bucket 1,2.5,3.5", "add at bucket",
                                               "save \\JXData\\.Profile\\Bank.profile"}));
}

TEST_F(ProfileEditorTest, EscOverTheOriginMessageAsksBeforeChangesAreLost) {
  bool done = false, asked = false;
  auto profile = std::make_shared<CFakeProfile>("Bank", m_pLog, 2);
  const INT_PTR result = Edit(
      profile,
      {
          Step("change", EditorUp,
               [&] {
                 // Inserting a point makes the profile changed; without a change there would be
                 // nothing to ask about on Esc.
                 CModalScript::Key(VK_F4);  // a new point
                 Position({1, 2, 3});
               }),
          Step(
              "use bucket", [] { return EditorUp() && Key(5) == "Use\nBucket"; }, [&] { CModalScript::Key(VK_F6); }),
          Step(
              "esc", [] { return Front<CProfileEditor>()->IsOriginMessageShown(); },
              [&] { CModalScript::Key(VK_ESCAPE); }),
          Step(
              "question", [] { return BoxUp(" "); },
              [&] {
                asked = true;
                // Esc in the question means staying in the editor, which the next step checks;
                // Return in the second question gives the changes up.
                CModalScript::Key(VK_ESCAPE);
              }),
          Step("still open", EditorUp, [&] { CModalScript::Key(VK_ESCAPE); }),
          Step(
              "again", [] { return BoxUp(" "); }, [&] { CModalScript::Key(VK_RETURN); }),
      },
      &done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(asked);
  EXPECT_EQ(result, IDCANCEL);
  // Neither a "save" nor an "origin 1,2,3" is expected. F6 alone therefore doesn't set the origin,
  // and Esc over the message drops it.
  EXPECT_EQ(*m_pLog, (std::vector<std::string>{"insert"}));
}

TEST_F(ProfileEditorTest, WhenPositionsStopComingTheBucketKeyGoesBlank) {
  bool done = false;
  auto profile = std::make_shared<CFakeProfile>("Bank", m_pLog, 2);
  Edit(profile,
       {
           Step("position", EditorUp,
                [&] {
                  // The step after this one waits for the caption to appear. Without it the key,
                  // blank at the start anyway, could satisfy the final condition before the
                  // position had been taken.
                  Position({1, 2, 3});
                }),
           Step(
               "use bucket", [] { return EditorUp() && Key(5) == "Use\nBucket"; }, nullptr),
           // The tick runs on with no position until the key goes blank.
           Step(
               "blank",
               [&] {
                 // Each check moves the clock by 100 ms and sends no position, so the blanking
                 // must come from the editor's own timer and not from an arriving message.
                 m_timers.Advance(100);
                 return Key(5).empty() && m_timers.Now() >= CProfileEditor::kBucketMaxAgeMs;
               },
               [] { CModalScript::Key(VK_ESCAPE); }),
       },
       &done);
  EXPECT_TRUE(done);
}

}  // namespace
