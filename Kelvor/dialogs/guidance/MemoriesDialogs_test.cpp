// The depth, slope and dual slope memories dialogs headless: the lists as stored, moving and
// appending, deleting down to one memory, the slope steps on the grade ratio (by the arctangent
// in degrees), the dual slope stepping only the focused edit, typed values outside the limits,
// what OK and Esc store, the run-screen step events while open, and the three screens.

#include "Kelvor/dialogs/guidance/MemoriesDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ListRows.h"
#include "Kelvor/dialogs/guidance/testing/MemorySettings.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Kind = C2DHexMemoriesDialog::EKind;

// Takes degrees and returns radians, the unit in which the memories hold their angles: Degrees(5)
// is about 0.0873.
double Degrees(double d) { return d * M_PI / 180; }

// The pointer is valid only while a dialog is running. Script steps may use it, but after Run()
// returns the tests read the results from the settings through m_guidance.
C2DHexMemoriesDialog* Front() { return CModalScript::FrontPage<C2DHexMemoriesDialog>(); }

// Builds a step whose condition holds only when a memories dialog is in front with no message box
// over it. A step listed after a box step therefore acts once that box is gone and the dialog is
// still open, which is how "kept" and "still open" show that the dialog survived.
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
}

// Soft keys 1 to 6 as the framework numbers them.
void Softkey(int key) { Front()->SoftkeyReleased(key - 1); }

// Members are constructed before SetUp() and destroyed in reverse order, so the screen, registry,
// resources and units exist before the guidance settings object and outlive it. Keep m_screen
// first when adding members.
class MemoriesDialogsTest : public ::testing::Test {
 protected:
  // Runs before each test and declares the settings keys before any of them is written. It puts
  // units and increments back to known values, which matters because the slope test changes both.
  // It does not touch the memory lists, so each test stores the lists it needs.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    DeclareUnitsStoreKeys();
    SetGradeUnits(1);
    SetIncrements(0.01, 0.01);
  }
  static void SetIncrements(double depth, double slope) { testing::SetMemoryIncrements(depth, slope); }
  static void SetGradeUnits(int units) { testing::SetGradeUnits(units); }
  // Index and list go into one change set, as the dialog itself does on OK. Nothing here commits
  // explicitly, so the set should stay local: it goes out of scope before the caller opens a
  // dialog that reads the values.
  void StoreDepths(const std::vector<double>& depths, int current) {
    store::CChangeSet changes;
    m_guidance.SetCurrentDepthMemoryIndex(current, &changes);
    m_guidance.SetDepthMemories(depths, &changes);
  }
  // Takes angles in radians, not grade ratios; callers wrap a ratio in std::atan, so 2 % is passed
  // as atan(0.02).
  void StoreSlopes(const std::vector<double>& angles, int current) {
    store::CChangeSet changes;
    m_guidance.SetCurrentSlopeMemoryIndex(current, &changes);
    m_guidance.SetSlopeMemories(angles, &changes);
  }
  // In each pair the grade angle comes first and the cross-slope angle second, both in radians.
  void StoreDuals(const std::vector<SMemoryValue>& pairs, int current) {
    store::CChangeSet changes;
    m_guidance.SetCurrentDualSlopeMemoryIndex(current, &changes);
    m_guidance.SetDualSlopeMemories(pairs, &changes);
  }
  std::vector<double> StoredDepths() const {
    std::vector<double> depths;
    m_guidance.GetDepthMemories(&depths);
    return depths;
  }
  // The dialog is created inside the callable, so it lives only for its own DoModal() and is gone
  // when Run() returns. The result is the modal code: IDOK after a saving OK, IDCANCEL after Esc.
  INT_PTR Run(Kind kind, std::vector<CScriptStep> steps) {
    return testing::RunScripted(
        [&] {
          if (kind == Kind::eDepth) return C2DHexDepthMemoriesDialog(m_screen.GetWindow()).DoModal();
          if (kind == Kind::eSlope) return C2DHexSlopeMemoriesDialog(m_screen.GetWindow()).DoModal();
          return C2DHexDualSlopeMemoriesDialog(m_screen.GetWindow()).DoModal();
        },
        std::move(steps));
  }
  static std::vector<std::string> Rows() { return testing::ListRows(Front()->GetList()); }
  static std::string EditText(CWnd& edit) {
    CString text;
    edit.GetWindowText(text);
    return static_cast<const char*>(text);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
  // The object is const, yet the helpers store through it: the setters write to the change set
  // passed in, not to the object. The same object can therefore read back what a dialog saved.
  const CVerticalGuidanceSettings m_guidance{};
};

TEST_F(MemoriesDialogsTest, DepthListAppendsAtTheLastMemoryAndDeletesDownToOne) {
  const struct {
    const char* what;
    std::vector<double> stored;
    int current;
    // Soft keys pressed in order, numbered from 1. For {4, 4, 5} the depth goes 0.50, 0.51, 0.52
    // and back to 0.51.
    std::vector<int> keys;
    std::vector<double> memories;
    // Expected current index after the keys. Deleting at index 2 of three leaves two memories, so
    // the index has to drop to 1 to stay inside the list.
    unsigned int index;
    // Caption expected on soft key 3, empty when a single memory is left and there is nothing to
    // delete.
    std::string deleteKey;
  } cases[] = {
      {"an empty list opens as one zero memory", {}, 0, {}, {0.0}, 0, ""},
      {"down at the last memory appends a zero one", {0.5}, 0, {2}, {0.5, 0.0}, 1, "Delete"},
      {"up at the first memory stays", {0.5, 1.25}, 0, {1}, {0.5, 1.25}, 0, "Delete"},
      {"delete the first of two", {0.5, 1.25}, 0, {3}, {1.25}, 0, ""},
      {"delete the last: the index follows", {0.5, 1.25, 2.0}, 2, {3}, {0.5, 1.25}, 1, "Delete"},
      {"delete with one memory left does nothing", {0.5}, 0, {3}, {0.5}, 0, ""},
      {"plus and minus step by the increment", {0.5}, 0, {4, 4, 5}, {0.51}, 0, ""},
      {"soft key 6 sets 0.00", {0.5}, 0, {6}, {0.0}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends with OK and so saves its result; storing the list again keeps one case from
    // leaking into the next.
    StoreDepths(c.stored, c.current);
    Run(Kind::eDepth, {Up("open", [&] {
          for (const int key : c.keys) Softkey(key);
          const auto& memories = Front()->GetMemories();
          // A fatal check, because it returns from the lambda before the loop below could index
          // past the shorter list.
          ASSERT_EQ(memories.size(), c.memories.size());
          for (size_t i = 0; i < memories.size(); ++i) EXPECT_NEAR(memories[i].first, c.memories[i], 1e-9) << i;
          EXPECT_EQ(Front()->GetCurrentIndex(), c.index);
          EXPECT_EQ(Front()->GetList().GetCount(), static_cast<int>(c.memories.size()));
          // The list box selection has to move together with the current index, also after an
          // append or a delete.
          EXPECT_EQ(Front()->GetList().GetCurSel(), static_cast<int>(c.index));
          // SoftkeyCaption() counts from 0 while Softkey() counts from 1, so index 2 here is soft
          // key 3.
          EXPECT_EQ(CModalScript::SoftkeyCaption(2), c.deleteKey);
          CModalScript::Key(VK_RETURN);
        })});
  }
  StoreDepths({}, 0);
  // The script has no message box step, so the zero memory the dialog adds to an empty list must
  // not count as a change when Esc is pressed.
  Run(Kind::eDepth, {Up("rows", [] {
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Depth   1\t0.000m"}));
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.010");
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set\n0.00");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// The depth dialog tells the run screen it is open (155, 0) and closed (155, 1); its rows are
// numbered from 1 in three places.
TEST_F(MemoriesDialogsTest, TheDepthDialogAnnouncesItsRunAndNumbersItsRows) {
  // Has to exist before the dialog runs in order to collect the opening event as well as the
  // closing one.
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> uiEvents;
  StoreDepths({0.5, 1.25}, 1);
  EXPECT_EQ(
      Run(Kind::eDepth, {Up("rows",
                            [] {
                              EXPECT_EQ(Rows(), (std::vector<std::string>{"Depth   1\t0.500m", "Depth   2\t1.250m"}));
                              EXPECT_EQ(Front()->GetCurrentIndex(), 1u);
                              EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.010");
                              CModalScript::Key(VK_ESCAPE);
                            })}),
      IDCANCEL);
  // The events may arrive after Run() has returned, so the test waits for both before comparing
  // the exact sequence.
  ASSERT_NE(uiEvents.WaitFor(2), nullptr);
  EXPECT_EQ(EventsAndParams(uiEvents), (std::vector<std::pair<unsigned int, unsigned int>>{{155u, 0u}, {155u, 1u}}));
}

TEST_F(MemoriesDialogsTest, SlopeKeysStepTheGradeRatioOrTheAngleInDegrees) {
  const struct {
    const char* what;
    int units;
    // A grade ratio in every unit, also in degrees: a step of 0.1 degrees is stored as tan(0.1°),
    // about 0.001745, and its arctangent gives the 0.1 degrees back, so 5° becomes 4.9°.
    double increment;
    double angle;
    int key;
    // Expected grade ratio after the key. The 100 % case tells the two ways of stepping apart:
    // adding 0.01 to the ratio gives 1.01, while adding atan(0.01) to the 45° angle would give
    // 1.01 / 0.99, about 1.0202.
    double tangent;
  } cases[] = {
      {"percent: 2.00 % plus 0.01 gives 3.00 %", 1, 0.01, std::atan(0.02), 4, 0.03},
      {"percent on a steep grade: 100 % plus 1 % gives 101 %", 2, 0.01, std::atan(1.0), 4, 1.01},
      {"ratio: minus the increment", 0, 0.01, std::atan(0.02), 5, 0.01},
      {"degrees: minus lowers the angle by the arctangent", 3, std::tan(Degrees(0.1)), Degrees(5), 5,
       std::tan(Degrees(4.9))},
      {"degrees: plus raises it", 3, std::tan(Degrees(0.1)), Degrees(5), 4, std::tan(Degrees(5.1))},
      {"set level", 1, 0.01, std::atan(0.02), 6, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetGradeUnits(c.units);
    SetIncrements(0.01, c.increment);
    StoreSlopes({c.angle}, 0);
    // The result is compared as a tangent, which magnifies the rounding of the stored angle. Half
    // of the sixth decimal is 5e-7 radians, and near 45° the tangent changes about twice as fast
    // as the angle, so the error reaches about 1e-6, inside the 2e-6 allowed.
    EXPECT_EQ(Run(Kind::eSlope, {Up("open",
                                    [&] {
                                      Softkey(c.key);
                                      CModalScript::Key(VK_RETURN);
                                    })}),
              IDOK);
    // The stored text keeps six decimals of the angle.
    EXPECT_NEAR(std::tan(m_guidance.GetCurrentSlopeMemoryValue()), c.tangent, 2e-6);
  }
}

TEST_F(MemoriesDialogsTest, DualSlopeStepsOnlyTheFocusedEdit) {
  // Both collectors are created outside the loop because the checks at the end count the messages
  // of all four runs together.
  CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> uiEvents;
  const struct {
    const char* what;
    bool crossFocused;
    int key;
    double grade;
    double cross;
  } cases[] = {
      {"grade focused: plus moves the grade", false, 4, 0.06, -0.02},
      {"cross slope focused: plus moves the cross slope", true, 4, 0.05, -0.01},
      {"cross slope focused: level clears the cross slope", true, 6, 0.05, 0.0},
      {"grade focused: level clears the grade", false, 6, 0.0, -0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second pair is the current one, so every case starts from a grade of 0.05 and a cross
    // slope of -0.02. Plus raises the signed value: the cross slope goes from -0.02 to -0.01 and
    // becomes flatter.
    StoreDuals({{0, 0}, {std::atan(0.05), std::atan(-0.02)}}, 1);
    EXPECT_EQ(
        Run(Kind::eDualSlope, {Up("open",
                                  [&] {
                                    (c.crossFocused ? *Front()->GetCrossEdit() : *Front()->GetGradeEdit()).SetFocus();
                                    // The focus must be set before the key, since the dialog picks
                                    // the slope to change from the focused edit at that moment.
                                    Softkey(c.key);
                                    CModalScript::Key(VK_RETURN);
                                  })}),
        IDOK);
    const SMemoryValue stored = m_guidance.GetCurrentDualSlopeMemory();
    EXPECT_NEAR(std::tan(stored.first), c.grade, 2e-6);
    EXPECT_NEAR(std::tan(stored.second), c.cross, 2e-6);
  }
  // Each saving OK announces change 55; each run tells the run screen it is open (156, 0) and
  // closed (156, 1).
  // (The settings' own change announcements come in between.)
  const auto announced = [&] {
    // Counts afresh over everything collected so far, so it can be called repeatedly while
    // messages still come in. Each matching message adds 1, the others 0.
    int count = 0;
    for (const auto& [event, parameter] : EventsAndParams(changes)) count += event == 55 && parameter == 0;
    return count;
  };
  // Waits for at least four, so that a surplus message ends the wait and is then reported by the
  // exact check that follows.
  EXPECT_TRUE(host::testing::Eventually([&] { return announced() >= 4; }));
  EXPECT_EQ(announced(), 4);
  ASSERT_NE(uiEvents.WaitFor(8), nullptr);
  std::vector<std::pair<unsigned int, unsigned int>> runs;
  // The four runs must appear one after another, each closed before the next opens, which makes
  // eight events in this order.
  for (int i = 0; i < 4; ++i) runs.insert(runs.end(), {{156u, 0u}, {156u, 1u}});
  EXPECT_EQ(EventsAndParams(uiEvents), runs);
}

TEST_F(MemoriesDialogsTest, OkStoresMovesAndEditsEscStoresNothing) {
  // OK after only moving stores the new current index.
  StoreDepths({0.5, 1.25}, 0);
  EXPECT_EQ(Run(Kind::eDepth, {Up("move",
                                  [] {
                                    // From index 0 of two memories this moves to index 1 without
                                    // appending, so the stored list must come back unchanged.
                                    Softkey(2);
                                    CModalScript::Key(VK_RETURN);
                                  })}),
            IDOK);
  EXPECT_EQ(m_guidance.GetCurrentDepthMemoryIndex(), 1);
  EXPECT_EQ(StoredDepths(), (std::vector<double>{0.5, 1.25}));

  // Esc after only moving: no question, the stored index stays.
  EXPECT_EQ(Run(Kind::eDepth, {Up("move",
                                  [] {
                                    Softkey(1);
                                    CModalScript::Key(VK_ESCAPE);
                                  })}),
            IDCANCEL);
  EXPECT_EQ(m_guidance.GetCurrentDepthMemoryIndex(), 1);

  // A typed value is taken on moving; Esc then asks, Esc on the question keeps the dialog, OK
  // on it drops the change.
  EXPECT_EQ(Run(Kind::eDepth, {Up("type",
                                  [] {
                                    Front()->GetValueEdit().SetWindowText("2.000");
                                    // Marks the text as typed by the user; it comes after the text
                                    // is set, because replacing an edit's text can clear the flag.
                                    Front()->GetValueEdit().SetModify(TRUE);
                                    Softkey(1);
                                    // The dialog opened on index 1, the index stored by the first
                                    // run. Moving up reads the edit into that memory before
                                    // leaving it, so the 2.0 belongs at index 1 although the
                                    // current index is now 0.
                                    EXPECT_NEAR(Front()->GetMemories()[1].first, 2.0, 1e-9);
                                    CModalScript::Key(VK_ESCAPE);
                                  }),
                               BoxTitled(" ", VK_ESCAPE), Up("kept", [] { CModalScript::Key(VK_ESCAPE); }),
                               BoxTitled(" ", VK_RETURN)}),
            IDCANCEL);
  EXPECT_EQ(StoredDepths(), (std::vector<double>{0.5, 1.25}));
}

TEST_F(MemoriesDialogsTest, ValuesOutsideTheLimitsAreRefused) {
  StoreDepths({0.5}, 0);
  EXPECT_EQ(Run(Kind::eDepth, {Up("type",
                                  [] {
                                    // One metre beyond kDepthLimit, so OK has to show the error
                                    // and leave the dialog open.
                                    Front()->GetValueEdit().SetWindowText("33001");
                                    Front()->GetValueEdit().SetModify(TRUE);
                                    CModalScript::Key(VK_RETURN);
                                  }),
                               BoxTitled("Parameter Value Error", VK_RETURN),
                               Up("still open",
                                  [] {
                                    // An exact comparison is right here: a refused value must
                                    // leave the memory untouched, not merely close to what it was.
                                    EXPECT_EQ(Front()->GetMemories()[0].first, 0.5);
                                    // Just inside the limit on the negative side, showing that the
                                    // range runs both ways and that the dialog can still save
                                    // after a refusal.
                                    Front()->GetValueEdit().SetWindowText("-32999");
                                    Front()->GetValueEdit().SetModify(TRUE);
                                    CModalScript::Key(VK_RETURN);
                                  })}),
            IDOK);
  EXPECT_EQ(StoredDepths(), (std::vector<double>{-32999}));

  StoreSlopes({0.0}, 0);
  EXPECT_EQ(Run(Kind::eSlope, {Up("type",
                                  [&] {
                                    Front()->GetValueEdit().SetWindowText("abc");
                                    Front()->GetValueEdit().SetModify(TRUE);
                                    // A step first reads the edit into the memory. As "abc" is no
                                    // number, the error appears and the step is dropped, leaving
                                    // 0.0 instead of 0.01.
                                    Softkey(4);
                                  }),
                               BoxTitled("Parameter Value Error", VK_RETURN),
                               Up("not stepped",
                                  [] {
                                    EXPECT_EQ(Front()->GetMemories()[0].first, 0.0);
                                    // The script expects a question after this Esc although the
                                    // memory still holds 0.0, so typed text that was never
                                    // accepted is enough to make the dialog ask.
                                    CModalScript::Key(VK_ESCAPE);
                                  }),
                               BoxTitled(" ", VK_RETURN)}),
            IDCANCEL);
  EXPECT_EQ(m_guidance.GetCurrentSlopeMemoryValue(), 0.0);
}

TEST_F(MemoriesDialogsTest, RunScreenStepEventsStepTheOpenDialogsList) {
  using CEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  StoreDepths({0.5}, 0);
  Run(Kind::eDepth, {Up("open", [] {
        // Calls the handler directly, so the step has taken effect when the call returns. The
        // parameter is a signed step count carried as unsigned: 3 adds 0.03, and the wrapped -1 in
        // the next event takes 0.01 off, giving 0.52.
        Front()->ProcessMessage(std::make_shared<const CEvent>(CEvent{static_cast<ESimpleUIEvent>(153), 3u}));
        Front()->ProcessMessage(
            std::make_shared<const CEvent>(CEvent{static_cast<ESimpleUIEvent>(153), static_cast<unsigned>(-1)}));
        Front()->ProcessMessage(std::make_shared<const CEvent>(CEvent{static_cast<ESimpleUIEvent>(154), 5u}));
        EXPECT_NEAR(Front()->GetMemories()[0].first, 0.52, 1e-9) << "two steps; the slope event is not its own";
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(m_guidance.GetCurrentDepthMemoryValue(), 0.52, 1e-9);
}

TEST_F(MemoriesDialogsTest, Screens) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/guidance/";
  // Stored once for all three screens, since each run ends with Esc and leaves the settings as
  // they are.
  StoreDepths({0.5, 1.25, 2.0}, 1);
  StoreSlopes({std::atan(0.02), std::atan(-0.015)}, 0);
  StoreDuals({{std::atan(0.05), std::atan(-0.02)}, {0, std::atan(0.01)}}, 0);
  const struct {
    Kind kind;
    const char* file;
  } screens[] = {{Kind::eDepth, "depth_memories.png"},
                 {Kind::eSlope, "slope_memories.png"},
                 {Kind::eDualSlope, "dual_slope_memories.png"}};
  for (const auto& s : screens) {
    Run(s.kind, {Up("open", [&] {
          // The comparison looks at what is on the screen, so the dialog has to be painted first.
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(folder + s.file);
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace guidance
