// The guide to alignment dialog headless: the rows the design's cross section, the dynamic lift
// and the named alignments near the machine give, the row of the stored choice, OK by row, the
// graphical selection inside the dialog, Esc and a design unload.

#include "Kelvor/dialogs/guidance/GuideToElementDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/guidance/testing/ListRows.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/NamedAlignments.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CGuideToElementDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

constexpr int32_t kUnits = 10000;  // integer units per metre of the default integer space

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
std::vector<std::string> Rows() { return testing::ListRows(Front()->GetList()); }
// Selects by the full row text, tabs included; a text not in the list leaves the selection alone.
// SetCurSel sends no LBN_SELCHANGE, so a test that needs the notification must send it itself.
void SelectRow(const std::string& text) {
  const std::vector<std::string> rows = Rows();
  for (size_t row = 0; row < rows.size(); ++row)
    if (rows[row] == text) Front()->GetList().SetCurSel(static_cast<int>(row));
}

// What the dialog announces, in order: UI events as "e<n>", configuration changes as "c<n>",
// selection modes as "m<mode>/<result>" and guidable lines as "g<kind>".
class CAnnouncements : public CMessageTrigger {
 public:
  // Subscribes on construction, so everything published from then on is recorded, including what a
  // test's own script publishes.
  CAnnouncements() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CConfigurationChange>(this);
    SubscribeToMessage<CSelectionMode>(this);
    SubscribeToMessage<CGuidableLine>(this);
  }
  ~CAnnouncements() override {
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CConfigurationChange>(this);
    UnsubscribeFromMessage<CSelectionMode>(this);
    UnsubscribeFromMessage<CGuidableLine>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> m) override { Add("e", m->GetEvent()); }
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> m) override { Add("c", m->GetEvent()); }
  void ProcessMessage(std::shared_ptr<const CSelectionMode> m) override {
    Add("m", m->GetEvent(), "/" + std::to_string(m->GetParam()));
  }
  void ProcessMessage(std::shared_ptr<const CGuidableLine> m) override { Add("g", m->GetLineKind()); }

  // Hands over the record and empties it, so the next expectation covers just what was announced
  // since this call.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_seen, {});
  }

 private:
  template <class E>
  void Add(const char* kind, E value, const std::string& more = std::string()) {
    // Messages can arrive on the publishing thread while the test thread reads the record.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back(kind + std::to_string(static_cast<int>(value)) + more);
  }
  std::mutex m_mutex;
  std::vector<std::string> m_seen;
};

// The navigation processor's part: the design's cross section published again and again while
// the test runs (null publishes nothing).
class CCrossSectionSource {
 public:
  // The dialog takes a section published after it has subscribed, so one message sent before it
  // opens would be missed; repeating it ensures that one falls within the wait. Without entities
  // no thread starts and the dialog waits out its full time.
  explicit CCrossSectionSource(std::shared_ptr<const CCrossSectionDesignEntities> entities)
      : m_pEntities(std::move(entities)) {
    if (!m_pEntities) return;
    m_thread = std::thread([this] {
      while (!m_bStop) {
        (new CMessage<CCrossSectionDesignEntities>(m_pEntities))->Publish();
        // The source's own period, as the processor publishes sections over and over: nothing
        // waits on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~CCrossSectionSource() {
    // The flag must be set before the join, or the loop would run on and the join would not
    // return. A source without entities has no thread to join.
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::shared_ptr<const CCrossSectionDesignEntities> m_pEntities;
  // Written by the test thread and read by the publishing one, hence atomic.
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// Builds a section with one polyline for each inner list. With single set the points go to
// m_pSelectedPoints instead, where a later list replaces an earlier one, so pass just one.
std::shared_ptr<CCrossSectionDesignEntities> Section(std::vector<std::vector<std::pair<int32_t, const char*>>> lists,
                                                     bool single = false) {
  auto section = std::make_shared<CCrossSectionDesignEntities>(0.0);
  for (const auto& list : lists) {
    std::vector<CSectionPoint> points;
    for (const auto& [id, name] : list) points.push_back({0, 0, id, name, 0, 18});
    if (single) {
      section->m_pSelectedPoints = points;
    } else {
      section->m_Polylines.emplace_back();
      section->m_Polylines.back().m_vecPoints = points;
    }
  }
  return section;
}

// A north-running named alignment at the easting (metres).
std::shared_ptr<CNamedAlignmentEntities> NorthAlignment(uint16_t id, double easting, bool hidden = false) {
  // Metres to integer units: easting 13 becomes 130000. The line runs from northing 0 to 40 m, so
  // it passes the machine's northing of 5.
  const auto x = static_cast<int32_t>(easting * kUnits);
  auto set = MakeNamedAlignment(id, {{{x, 0}, {x, 40 * kUnits}}});
  set->SetHidden(hidden);
  return set;
}

class GuideToElementDialogTest : public ::testing::Test {
 protected:
  // Every test starts from model 1 with the [None] code stored and automatic selection off; tests
  // that need something else set it before they run the dialog.
  void SetUp() override {
    SetModel(1);
    SetSelectedElementID(0x7FFFFFFF, 3);
    Key()->SetBool(regid::OnlineGuidance::AutoSelectElement, false, eLogNever);
  }
  // The latest messages outlive a test, so they are cleared here; otherwise the next one could
  // find named alignments or dynamic-lift rows it did not ask for.
  void TearDown() override {
    KeepAsLatest<CNamedAlignmentNameList>(nullptr);
    KeepAsLatest<CStationingAndOffset>(nullptr);
    KeepAsLatest<CMachinePosition>(nullptr);
    KeepAsLatest<CDynamicLiftOffsets>(nullptr);
  }
  static CKelvorRegKey* Key() { return GetGuidanceSettingsRegKey(); }
  void SetModel(int model) { m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, model); }
  // The raw stored code: for a named alignment it still includes the base, 0x8002 for id 2.
  static LONG StoredElement() { return Key()->GetLong(regid::OnlineGuidance::ElementID); }
  static bool StoredAutoSelect() { return Key()->GetBool(regid::OnlineGuidance::AutoSelectElement); }

  // Two named alignments east (13 m) and west (4 m) of the machine at (10, 5), which stands 2 m
  // right of its northward guided line, and a hidden one between.
  void KeepNamedAlignments() {
    auto names = std::make_shared<CNamedAlignmentNameList>();
    for (const auto& [id, name] : {std::pair<uint16_t, const char*>{1, "East"}, {2, "West"}, {3, "Hidden"}}) {
      CNamedAlignmentNameList::CEntry entry;
      entry.m_nIdentifier = id;
      entry.m_strName = name;
      names->m_vecEntries.push_back(entry);
    }
    KeepAsLatest<CNamedAlignmentNameList>(names);
    // Offset 2 to the right at bearing 0, so the point beside the machine on the guided line is
    // (8, 5).
    CStationingAndOffset stationing(12.0, 2.0, 0.0, 0);
    KeepAsLatest<CStationingAndOffset>(std::make_shared<const CStationingAndOffset>(stationing));
    auto position = std::make_shared<CMachinePosition>(0);
    position->LeftPosition = {10, 5, 100};
    KeepAsLatest<CMachinePosition>(position);
    m_alignments.Add(NorthAlignment(1, 13));
    m_alignments.Add(NorthAlignment(2, 4));
    // At 8.5 it is just 0.5 m from that point and would head the alignments if hidden ones were
    // not skipped.
    m_alignments.Add(NorthAlignment(3, 8.5, true));
  }

  // Runs a new dialog modally and returns its result. The action becomes the first step, taken
  // once the sheet is visible with no message box over it; further steps follow in order. As each
  // run has its own dialog, just the stored settings and the kept messages carry over to the next.
  INT_PTR Run(std::function<void()> act, std::vector<CScriptStep> more = {}) {
    Dialog dialog(m_screen.GetWindow());
    // Has to come before DoModal, because the rows are made while the dialog opens.
    dialog.SetNamedAlignments(&m_alignments);
    more.insert(
        more.begin(),
        {"up",
         [] { return Front() && !CModalScript::FrontBox() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
         std::move(act)});
    return testing::RunScripted([&] { return dialog.DoModal(); }, std::move(more));
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  CNamedAlignmentCollection m_alignments;
  CAnnouncements m_announced;
};

// These are the row texts; the codes of the same rows are constants of the dialog, such as
// Dialog::kNone.
const char* const kNone = "[None]";
const char* const kPlan = "[Plan Line]";
const char* const kAuto = "[Auto Select Road Alignment]";

// Walks through the outcomes of AddElementRows by what the section holds. The case with signed
// indexes also has a point with the no-element identifier, which must not give a row, and
// dynamic-lift rows on both sides of the elements. The single list shows signs as well, yet has no
// note.
TEST_F(GuideToElementDialogTest, TheCrossSectionGivesTheElementRowsAndTheirNote) {
  const struct {
    const char* name;
    std::shared_ptr<const CCrossSectionDesignEntities> section;
    bool dynamicLift;
    std::vector<std::string> rows;
    const char* note;
  } cases[] = {
      {"nothing arrives", nullptr, false, {kPlan, kNone}, "Alignments are unavailable."},
      {"still loading",
       std::make_shared<CCrossSectionDesignEntities>(),
       false,
       {kPlan, kNone},
       "Alignments are unavailable."},
      {"no element lists", Section({}), false, {kPlan, kNone}, "No alignments are available."},
      {"element lists with signed indexes",
       Section({{{-1, "Left"}, {0, "CL"}, {0x7FFFFFFF, ""}}, {{2, "Right"}}}),
       true,
       {kPlan, "-DL\t:\tDynamic Lift Alignment", "-1 \t:\tLeft", "0 \t:\tCL", "+2 \t:\tRight",
        "+DL\t:\tDynamic Lift Alignment", kNone},
       "- True left of road;  + True right of road."},
      {"only the centre line", Section({{{0, "CL"}}}), false, {kPlan, "0 \t:\tCL", kNone}, ""},
      {"the single element list",
       Section({{{-1, "Offset L"}, {1, "Offset R"}}}, true),
       false,
       {kPlan, "-1 \t:\tOffset L", "+1 \t:\tOffset R", kNone},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Null clears the offsets kept by the case before, so their rows do not turn up in this one.
    KeepAsLatest<CDynamicLiftOffsets>(c.dynamicLift ? std::make_shared<const CDynamicLiftOffsets>(1.0, 2.0) : nullptr);
    CCrossSectionSource source(c.section);
    EXPECT_EQ(Run([&] {
                EXPECT_EQ(Rows(), c.rows);
                EXPECT_EQ(Front()->GetStaticText(), c.note);
                EXPECT_EQ(Front()->GetCaption(), "Guide to Horizontal Alignment");
                // The [None] row comes last in each case; with seven rows it is row 6.
                EXPECT_EQ(Front()->GetList().GetCurSel(), static_cast<int>(c.rows.size()) - 1) << "[None] is stored";
                CModalScript::Key(VK_ESCAPE);
              }),
              IDCANCEL);
  }
}

// Three runs build on each other: the first turns automatic selection on, the second replaces it
// with a named alignment, the third finds that alignment stored.
TEST_F(GuideToElementDialogTest, NamedAlignmentsAreListedNearestFirstAndAutoSelectStoresNone) {
  SetModel(2);
  KeepNamedAlignments();
  CCrossSectionSource source(Section({{{0, "CL"}}}));
  // West is 4 m from the point abreast of the machine on its line, East 5 m; the hidden one is
  // not listed.
  const std::vector<std::string> rows = {kAuto, kPlan, "0 \t:\tCL", "West", "East", kNone};
  EXPECT_EQ(
      Run([&] {
        EXPECT_EQ(Rows(), rows);
        // The codes behind the same rows: the element carries its index 0, the alignments their
        // ids 2 and 1 plus 0x8000.
        EXPECT_EQ(Front()->GetRowCodes(), (std::vector<LONG>{0x7FFFFFFC, 0x7FFFFFFE, 0, 0x8002, 0x8001, 0x7FFFFFFF}));
        EXPECT_EQ(Front()->GetStaticText(), "");
        SelectRow(kAuto);
        CModalScript::Key(VK_RETURN);
      }),
      IDOK);
  EXPECT_TRUE(StoredAutoSelect());
  EXPECT_EQ(StoredElement(), 0x7FFFFFFF);
  // The two empty guidable lines come first, then the configuration change; event 50 follows
  // because automatic selection stores the none code.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"g0", "g3", "c7", "e50"}));

  // Auto-select on: its row is the current one, whatever the element; a named alignment turns it off.
  SetSelectedElementID(2, 2);
  EXPECT_EQ(Run([&] {
              // Row 0 is the automatic row; the stored alignment West is passed over while the
              // setting is on.
              EXPECT_EQ(Front()->GetList().GetCurSel(), 0);
              SelectRow("West");
              CModalScript::Key(VK_RETURN);
            }),
            IDOK);
  EXPECT_FALSE(StoredAutoSelect());
  EXPECT_EQ(StoredElement(), 0x8002);
  // No event 50 this time, as a real alignment was stored.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"g0", "g3", "c7"}));
  EXPECT_EQ(Run([&] {
              // Automatic, plan line and CL take rows 0 to 2, so West is row 3.
              EXPECT_EQ(Front()->GetList().GetCurSel(), 3) << "the stored named alignment";
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
}

// The first run leaves the selection as it was and Esc closes at once; the second changes it and
// has to get through the question; the third stores the change.
TEST_F(GuideToElementDialogTest, TheStoredElementIsSelectedAndEscAsksOnlyAfterAChange) {
  CCrossSectionSource source(Section({{{-1, "Left"}, {0, "CL"}, {1, "Right"}}}));
  SetSelectedElementID(1, 0);
  EXPECT_EQ(Run([] {
              // The plan line is row 0 and the elements follow, so index 1 is row 3.
              EXPECT_EQ(Front()->GetList().GetCurSel(), 3);
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
  bool asked = false;
  EXPECT_EQ(Run(
                [] {
                  // Moving off the row selected at the start is what makes Esc ask.
                  SelectRow("-1 \t:\tLeft");
                  CModalScript::Key(VK_ESCAPE);
                },
                {{"abandon", [] { return CModalScript::IsBoxUp(" "); },
                  [&] {
                    asked = true;
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDCANCEL);
  EXPECT_TRUE(asked);
  // Abandoning the change leaves the stored element alone.
  EXPECT_EQ(StoredElement(), 1);
  // OK on an element stores its offset index.
  EXPECT_EQ(Run([] {
              SelectRow("-1 \t:\tLeft");
              CModalScript::Key(VK_RETURN);
            }),
            IDOK);
  // The negative index has come back whole from the row's item data.
  EXPECT_EQ(StoredElement(), -1);
  // The record was not taken before, so this also shows that the two cancelled runs announced
  // nothing.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"g0", "g3", "c7"}));
}

// The plan line opens the graphical selection inside the dialog: Esc there goes back to the list.
// Opened straight into it (no named alignments, model 2), Esc closes the dialog.
TEST_F(GuideToElementDialogTest, TheGraphicalSelectionReturnsToTheListOrClosesWhenItWasTheOnlyWay) {
  CCrossSectionSource source(Section({{{0, "CL"}}}));
  bool back = false;
  EXPECT_EQ(Run(
                [] {
                  // Enter on this row keeps the dialog open, so the next step waits for the plan
                  // view to show.
                  SelectRow(kPlan);
                  CModalScript::Key(VK_RETURN);
                },
                {{"graphical", [] { return Front() && Front()->IsGraphicalSelectionShown(); },
                  [] {
                    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Select");
                    EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Deselect");
                    EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Zoom\nTarget");
                    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Zoom All");
                    // F1 releases the first softkey, which marks the selection as changed; that is
                    // why the Esc after it brings up the question.
                    CModalScript::Key(VK_F1);
                    CModalScript::Key(VK_ESCAPE);
                  }},
                 {"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
                 {"list", [] { return Front() && !CModalScript::FrontBox() && !Front()->IsGraphicalSelectionShown(); },
                  [&] {
                    back = true;
                    // The rows are the plan line, CL and [None], so the stored [None] is row 2.
                    EXPECT_EQ(Front()->GetList().GetCurSel(), 2) << "the stored row again";
                    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                    // No question step follows: the change was already dropped and the stored row
                    // is selected again, so this Esc closes the dialog.
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  EXPECT_TRUE(back);
  // Entering publishes mode 1, the key event 27, and leaving by Esc mode 0 with result 1.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"m1/0", "e27", "m0/1"}));

  SetModel(2);
  // Nothing was selected or deselected here, so Esc closes without asking.
  EXPECT_EQ(Run([] {
              EXPECT_TRUE(Front()->IsGraphicalSelectionShown());
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"m1/0", "m0/1"}));

  // OK in the graphical selection: the plan view's line, auto-select off.
  Key()->SetBool(regid::OnlineGuidance::AutoSelectElement, true, eLogNever);
  EXPECT_EQ(Run([] { CModalScript::Key(VK_RETURN); }), IDOK);
  EXPECT_FALSE(StoredAutoSelect());
  // Event 29 goes out before the mode ends, and the result is 0 where Esc gives 1. There is no
  // configuration change 7, as this path stores no element.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"m1/0", "e29", "m0/0"}));
}

TEST_F(GuideToElementDialogTest, NoDesignOrItsUnloadEndsTheDialog) {
  SetModel(0);
  {
    Dialog dialog(m_screen.GetWindow());
    // Run is not used because the dialog ends itself while opening and no script step would find
    // it on screen.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  SetModel(2);
  EXPECT_EQ(Run([&] {
              // The model must be 0 before the change is published, since the dialog reads it when
              // the message is handled and otherwise stays open.
              SetModel(0);
              PublishConfigurationChange(6, 0);
            }),
            IDCANCEL);
  // Model 2 without named alignments opens in the plan view, so the unload has to end that
  // selection as abandoned before the dialog closes.
  EXPECT_EQ(m_announced.Take(), (std::vector<std::string>{"m1/0", "c6", "m0/1"}));
  SetModel(1);
  // The list view closes on event 62 whatever the model; nobody is asked, as the script has no
  // step for a question.
  EXPECT_EQ(Run([] { design::PublishDesignUIEvent(62); }), IDCANCEL);
}

// Compares the painted dialog with stored pictures, first the list with dynamic-lift and element
// rows, then the plan view.
TEST_F(GuideToElementDialogTest, Screen) {
  KeepAsLatest<CDynamicLiftOffsets>(std::make_shared<const CDynamicLiftOffsets>(1.0, 2.0));
  CCrossSectionSource source(Section({{{-1, "Left Edge"}, {0, "Centre Line"}, {1, "Right Edge"}}}));
  // Index 0 makes the Centre Line row the selected one in the picture.
  SetSelectedElementID(0, 0);
  Run([] {
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/dialogs/guidance/guide_to_alignment.png");
    CModalScript::Key(VK_ESCAPE);
  });
  // Straight into the graphical selection: the plan view's area and its keys.
  SetModel(2);
  // No named alignments are kept, so model 2 skips the list.
  Run([] {
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/dialogs/guidance/guide_to_alignment_plan_line.png");
    CModalScript::Key(VK_ESCAPE);
  });
}

// Model 7: the 3D line row above the plan line, the auto-select row on top, the two-line static
// that describes the row in hand and the caption of that model.
TEST_F(GuideToElementDialogTest, ModelSevenOffersTheThreeDLineAndDescribesEachRow) {
  // Model 7 switches to the short list and the two-line static; the named alignments are needed
  // too, because without them this model has no element rows and no automatic row.
  SetModel(7);
  KeepNamedAlignments();
  CCrossSectionSource source(Section({{{0, "CL"}}}));
  EXPECT_EQ(
      Run([&] {
        EXPECT_EQ(Rows(), (std::vector<std::string>{kAuto, "[3D Line]", kPlan, "0 \t:\tCL", "West", "East", kNone}));
        EXPECT_EQ(Front()->GetCaption(), "Guide to Alignment");
        // Shown without any selection change, as opening the dialog describes the row it selects.
        EXPECT_EQ(Front()->GetStaticText(), "No horizontal guidance.") << "[None] is stored";
        const struct {
          const char* row;
          const char* description;
        } rows[] = {
            {"[3D Line]", "Graphically select a 3D line for horizontal and vertical guidance."},
            {kPlan, "Graphically select a line for horizontal guidance."},
            {"0 \t:\tCL", ""},
            {kNone, "No horizontal guidance."},
        };
        // Each row is selected and the notification sent by hand, as the list would do for a user.
        // The CL row has no description, so it also shows that the text of the row before is
        // cleared.
        for (const auto& r : rows) {
          SelectRow(r.row);
          ::SendMessage(Front()->m_hWnd, WM_COMMAND, MAKEWPARAM(Dialog::kShortList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(Front()->GetList().m_hWnd));
          EXPECT_EQ(Front()->GetStaticText(), r.description) << r.row;
        }
        // Back to the row selected at the start, so that Esc does not ask.
        SelectRow(kNone);
        CModalScript::Key(VK_ESCAPE);
      }),
      IDCANCEL);
}

// The latest dynamic-lift offsets count only under 500 ms old; the named alignments need a
// stationing answer for point 0 and a machine position under 1000 ms old.
TEST_F(GuideToElementDialogTest, StaleOrForeignLatestMessagesLeaveTheirRowsOut) {
  SetModel(2);
  KeepNamedAlignments();
  CCrossSectionSource source(Section({{{0, "CL"}}}));
  // Makes a kept message look older by setting its tick back, so the test need not wait. The
  // pointer argument just names the message type and is not dereferenced, which is why the callers
  // pass null.
  const auto age = [](auto* dummy, DWORD ms) {
    using T = std::remove_pointer_t<decltype(dummy)>;
    using Reader = SubscribeMessage::GetLatest<T>;
    std::lock_guard<CCriticalSection> guard(Reader::GetLock());
    Reader::GetRecord().m_dwTick = GetCurrentTickCount() - ms;
  };
  KeepAsLatest<CDynamicLiftOffsets>(std::make_shared<const CDynamicLiftOffsets>(1.0, 2.0));
  // 600 ms is past the 500 ms limit, so both dynamic-lift rows stay out.
  age(static_cast<CDynamicLiftOffsets*>(nullptr), 600);
  CStationingAndOffset otherPoint(12.0, 2.0, 0.0, 0);
  // The stationing is fresh here; its kind alone rules it out.
  otherPoint.m_nKind = 1;
  KeepAsLatest<CStationingAndOffset>(std::make_shared<const CStationingAndOffset>(otherPoint));
  EXPECT_EQ(Run([] {
              // The automatic row is still offered, because it depends on the list of names and
              // not on finding an alignment nearby.
              EXPECT_EQ(Rows(), (std::vector<std::string>{kAuto, kPlan, "0 \t:\tCL", kNone}));
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
  // Puts back a usable stationing and a fresh position, so that in the second run the age of the
  // position is the sole reason for the missing rows.
  KeepNamedAlignments();
  age(static_cast<CMachinePosition*>(nullptr), 1500);
  EXPECT_EQ(Run([] {
              EXPECT_EQ(Rows(), (std::vector<std::string>{kAuto, kPlan, "0 \t:\tCL", kNone}));
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
}

// An east-running guided line (bearing 90 degrees) with the machine 3 m right of it, at (10, 5):
// the point abreast on the line is (10, 8). Alignments running east 40 m and 5 m north of it are
// listed 5 m first; one 150 m away lies beyond the 100 m search line.
TEST_F(GuideToElementDialogTest, NamedAlignmentsAreFoundAcrossALineOfAnyBearing) {
  SetModel(2);
  auto names = std::make_shared<CNamedAlignmentNameList>();
  for (const auto& [id, name] : {std::pair<uint16_t, const char*>{1, "Far"}, {2, "Near"}, {3, "Beyond"}}) {
    CNamedAlignmentNameList::CEntry entry;
    entry.m_nIdentifier = id;
    entry.m_strName = name;
    names->m_vecEntries.push_back(entry);
  }
  KeepAsLatest<CNamedAlignmentNameList>(names);
  // With this bearing across is pi, sine 0 and cosine -1, so the point beside the machine has y =
  // 5 - 3 * -1 = 8.
  KeepAsLatest<CStationingAndOffset>(std::make_shared<const CStationingAndOffset>(12.0, 3.0, M_PI / 2, 0));
  auto position = std::make_shared<CMachinePosition>(0);
  position->LeftPosition = {10, 5, 100};
  KeepAsLatest<CMachinePosition>(position);
  const auto east = [](uint16_t id, double northing) {
    // The lines span eastings -50 to 50 m, so the search line at easting 10 meets those within its
    // reach: northing 13 is 5 m off, 48 is 40 m and 158 is 150 m.
    const auto y = static_cast<int32_t>(northing * kUnits);
    return MakeNamedAlignment(id, {{{-50 * kUnits, y}, {50 * kUnits, y}}});
  };
  m_alignments.Add(east(1, 48));
  m_alignments.Add(east(2, 13));
  m_alignments.Add(east(3, 158));
  CCrossSectionSource source(Section({{{0, "CL"}}}));
  EXPECT_EQ(Run([] {
              // Far has the lower id and was added first, so this order can come from the
              // distances alone.
              EXPECT_EQ(Rows(), (std::vector<std::string>{kAuto, kPlan, "0 \t:\tCL", "Near", "Far", kNone}));
              CModalScript::Key(VK_ESCAPE);
            }),
            IDCANCEL);
}

}  // namespace
}  // namespace guidance
