// The level and sloping planes dialog headless: the planes as stored (an empty list, an index
// outside the list), moving and appending, deleting down to one plane, the direction and level
// keys on the focused slope, what OK and Esc store, a blank mainfall, the machine pictures, the
// memory editor of each 3D-Lite method, and the screen.

#include "Kelvor/dialogs/lite/LevelAndSlopingPlanesDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ListRows.h"
#include "Kelvor/dialogs/guidance/testing/MemorySettings.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/LiteMemories.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace lite {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

CLevelAndSlopingPlanesDialog* Front() { return CModalScript::FrontPage<CLevelAndSlopingPlanesDialog>(); }

CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
}
CScriptStep Box(const char* title, BYTE answer, std::function<void()> look = nullptr) {
  return {title, [title] { return CModalScript::IsBoxUp(title); },
          [answer, look] {
            if (look) look();
            CModalScript::Key(answer);
          }};
}
// Soft keys 1 to 6 as the framework numbers them.
void Softkey(int key) { Front()->SoftkeyReleased(key - 1); }

class LevelAndSlopingPlanesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_registry.emplace(23);
    DeclareVerticalGuidanceSettingsKeys();
    DeclareUnitsStoreKeys();
    guidance::testing::SetGradeUnits(1);
    store::CKeyID<int> cross;
    ASSERT_TRUE(cross.Find(store::GetAppSettings(), "Display.Units.Crossfall"));
    cross.SetValue(1, nullptr);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_changes);
  }
  void TearDown() override { UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_changes); }

  static void Store(const std::vector<C3DCoord>& planes, int current) {
    const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
    k.LevelAndSlopingPlaneMemory.SetValue(planes.empty() ? "" : FormatLiteMemoryText(current, planes), nullptr);
    k.CurrentLevelAndSlopingPlaneMemoryIndex.SetValue(current, nullptr);
  }
  static std::string StoredText() { return GetVerticalGuidanceKeys().LevelAndSlopingPlaneMemory.GetValue(); }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    m_changes.Take();
    return guidance::testing::RunScripted([&] { return CLevelAndSlopingPlanesDialog(m_screen.GetWindow()).DoModal(); },
                                          std::move(steps));
  }
  bool Announced57() {
    for (const auto& [change, parameter] : m_changes.Take())
      if (change == 57 && parameter == 0) return true;
    return false;
  }
  static std::vector<std::string> Rows() { return guidance::testing::ListRows(Front()->GetList()); }

  ui::testing::CToolkitScreen m_screen{3};
  std::optional<CMachineTestRegistry> m_registry;
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
  CConfigurationChangeReceiver m_changes;
};

const double k2 = std::atan(0.02);
const double k1 = std::atan(0.01);

TEST_F(LevelAndSlopingPlanesDialogTest, TheKeysMoveAppendDeleteTurnAndLevelThePlanes) {
  const struct {
    const char* what;
    std::vector<C3DCoord> stored;
    int current;
    std::function<void()> act;
    std::vector<C3DCoord> planes;
    unsigned int index;
    std::string deleteKey;
  } cases[] = {
      {"an empty list opens as one level plane", {}, 0, [] {}, {{0, 0, 0}}, 0, ""},
      {"an index outside the list opens the first",
       {{k2, 0, 0}, {k1, 0, 0}},
       7,
       [] {},
       {{k2, 0, 0}, {k1, 0, 0}},
       0,
       "Delete"},
      {"down at the last plane appends a level one",
       {{k2, k1, -k1}},
       0,
       [] { Softkey(2); },
       {{k2, k1, -k1}, {0, 0, 0}},
       1,
       "Delete"},
      {"up at the first stays", {{k2, 0, 0}, {k1, 0, 0}}, 0, [] { Softkey(1); }, {{k2, 0, 0}, {k1, 0, 0}}, 0, "Delete"},
      {"delete the last: the index follows", {{k2, 0, 0}, {k1, 0, 0}}, 1, [] { Softkey(3); }, {{k2, 0, 0}}, 0, ""},
      {"delete with one plane left does nothing", {{k2, 0, 0}}, 0, [] { Softkey(3); }, {{k2, 0, 0}}, 0, ""},
      {"key 4 turns the focused slope",
       {{k2, k1, 0}},
       0,
       [] {
         Front()->GetEdit(1).SetFocus();
         Softkey(4);
         Softkey(2);
       },
       {{k2, -k1, 0}, {0, 0, 0}},
       1,
       "Delete"},
      {"key 6 levels the focused slope",
       {{k2, k1, 0}},
       0,
       [] {
         Front()->GetEdit(0).SetFocus();
         Softkey(6);
         Softkey(2);
       },
       {{0, k1, 0}, {0, 0, 0}},
       1,
       "Delete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.stored, c.current);
    Run({Up("open", [&] {
      c.act();
      ASSERT_EQ(Front()->GetMemories().size(), c.planes.size());
      for (size_t i = 0; i < c.planes.size(); ++i) {
        EXPECT_NEAR(Front()->GetMemories()[i].x, c.planes[i].x, 1e-6) << i;
        EXPECT_NEAR(Front()->GetMemories()[i].y, c.planes[i].y, 1e-6) << i;
        EXPECT_NEAR(Front()->GetMemories()[i].z, c.planes[i].z, 1e-6) << i;
      }
      EXPECT_EQ(Front()->GetCurrentIndex(), c.index);
      EXPECT_EQ(Front()->GetList().GetCurSel(), static_cast<int>(c.index));
      EXPECT_EQ(Rows().size(), c.planes.size());
      EXPECT_EQ(CModalScript::SoftkeyCaption(2), c.deleteKey);
      CModalScript::FrontSheet()->EndDialog(IDCANCEL);
    })});
  }
}

TEST_F(LevelAndSlopingPlanesDialogTest, RowsNameEachPlaneAndShowItsSlopesWithTheirDirection) {
  Store({{k2, -k1, 0}, {0, 0, 0}}, 0);
  Run({Up("open", [] {
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("Slope 1", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("2.0%"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("-1.0%"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1].rfind("Slope 2", 0), 0u) << rows[1];
    EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Set\nDirection");
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(LevelAndSlopingPlanesDialogTest, OkStoresTheListAndIndexOnlyWhenEitherChangedAndAnnouncesIt) {
  const struct {
    const char* what;
    std::function<void()> act;
    bool written;
    int index;
  } cases[] = {
      {"nothing changed", [] {}, false, 0},
      {"moving away and back",
       [] {
         Softkey(2);
         Softkey(1);
       },
       false, 0},
      {"only the index", [] { Softkey(2); }, true, 1},
      {"editing plane 2 and moving back to the stored one",
       [] {
         Softkey(2);
         Front()->GetEdit(0).SetFocus();
         Softkey(6);
         Softkey(1);
       },
       true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store({{k2, 0, 0}, {k1, 0, 0}}, 0);
    const std::string before = StoredText();
    EXPECT_EQ(Run({Up("open",
                      [&] {
                        c.act();
                        CModalScript::Key(VK_RETURN);
                      })}),
              IDOK);
    EXPECT_EQ(StoredText() != before || GetLspMemoryIndex() != 0, c.written);
    EXPECT_EQ(Announced57(), c.written);
    EXPECT_EQ(GetLspMemoryIndex(), c.index);
  }
  // The edit of the last case reached the store: plane 2 is level now.
  EXPECT_EQ(ReadLspMemories()[1].x, 0.0);
}

TEST_F(LevelAndSlopingPlanesDialogTest, EscStoresNothingAndAsksOnlyAfterAChange) {
  Store({{k2, 0, 0}, {k1, 0, 0}}, 0);
  const std::string before = StoredText();
  // Moving only: closes at once.
  EXPECT_EQ(Run({Up("open",
                    [] {
                      Softkey(2);
                      Softkey(1);
                      CModalScript::Key(VK_ESCAPE);
                    })}),
            IDCANCEL);
  // A levelled plane: the question, Esc keeps the dialog, OK leaves it.
  EXPECT_EQ(Run({Up("open",
                    [] {
                      Front()->GetEdit(0).SetFocus();
                      Softkey(6);
                      CModalScript::Key(VK_ESCAPE);
                    }),
                 Box(" ", VK_ESCAPE), Up("still open", [] { CModalScript::Key(VK_ESCAPE); }), Box(" ", VK_RETURN)}),
            IDCANCEL);
  EXPECT_EQ(StoredText(), before);
  EXPECT_FALSE(Announced57());
}

TEST_F(LevelAndSlopingPlanesDialogTest, ABlankMainfallKeepsTheOperatorOnItWithItsLimits) {
  Store({{k2, 0, 0}}, 0);
  const std::string before = StoredText();
  Run({Up("open",
          [] {
            Front()->GetEdit(0).SetWindowText("");
            Front()->GetEdit(0).SetModify(TRUE);
            Front()->GetEdit(1).SetFocus();
            Softkey(2);
            EXPECT_EQ(Front()->GetMemories().size(), 1u) << "not moved";
            EXPECT_EQ(::GetFocus(), Front()->GetEdit(0).m_hWnd);
            Front()->GetEdit(1).SetFocus();
            CModalScript::Key(VK_RETURN);
          }),
       Box("Parameter Value Error", VK_RETURN,
           [] {
             const std::string text = CModalScript::FrontBox()->GetMessageText();
             EXPECT_EQ(text.rfind("Slope must be greater than ", 0), 0u) << text;
             EXPECT_EQ(text.find("%1"), std::string::npos) << text;
           }),
       Up("on the mainfall", [] {
         EXPECT_EQ(::GetFocus(), Front()->GetEdit(0).m_hWnd);
         CModalScript::FrontSheet()->EndDialog(IDCANCEL);
       })});
  EXPECT_EQ(StoredText(), before);
}

TEST_F(LevelAndSlopingPlanesDialogTest, EachMachineKindHasItsPictureAndAnUnknownOneIsLogged) {
  const struct {
    int type;
    UINT picture;
  } cases[] = {{25, 5612}, {37, 5612}, {23, 5640}, {29, 5640}, {38, 5640}, {24, 5639}, {30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m_registry.reset();
    m_registry.emplace(c.type);
    CTraceCapture trace;
    Run({Up("open", [&] {
      EXPECT_EQ(Front()->GetPictureBitmap(), c.picture);
      CModalScript::FrontSheet()->EndDialog(IDCANCEL);
    })});
    EXPECT_EQ(trace.Contains("Unknown machine type"), c.picture == 0);
  }
}

// Planes finer than the slope units show (0.05 % in percent with one decimal): looking at them,
// moving between them and OK keep them as stored, and Esc does not ask.
TEST_F(LevelAndSlopingPlanesDialogTest, UntouchedPlanesKeepTheirFullSlopes) {
  const double fine = std::atan(0.0005), finer = std::atan(-0.0004);
  Store({{fine, finer, fine}, {finer, fine, 0}}, 0);
  const std::string stored = StoredText();
  {
    CModalScript script({Up("open",
                            [] {
                              Softkey(2);
                              Softkey(1);
                              CModalScript::Key(VK_ESCAPE);
                            }),
                         {"asked", [] { return CModalScript::FrontBox() != nullptr; },
                          [] {
                            ADD_FAILURE() << "untouched planes asked: " << CModalScript::FrontBox()->GetMessageText();
                            CModalScript::Key(VK_RETURN);
                          }}});
    EXPECT_EQ(CLevelAndSlopingPlanesDialog(m_screen.GetWindow()).DoModal(), IDCANCEL);
  }
  EXPECT_EQ(Run({Up("open",
                    [] {
                      Softkey(2);
                      Softkey(1);
                      CModalScript::Key(VK_RETURN);
                    })}),
            IDOK);
  EXPECT_EQ(StoredText(), stored);
  EXPECT_FALSE(Announced57());
}

TEST_F(LevelAndSlopingPlanesDialogTest, OnlyTheLevelAndSlopingPlanesMethodHasAnEditor) {
  Store({{k2, 0, 0}}, 0);
  bool opened = false;
  {
    CModalScript script({Up("open", [&] {
      opened = true;
      CModalScript::Key(VK_ESCAPE);
    })});
    OpenLiteMemoryEditor(16);
    EXPECT_TRUE(script.IsDone());
  }
  EXPECT_TRUE(opened);
  CTraceCapture trace;
  for (int method : {17, 18, 19}) OpenLiteMemoryEditor(method);
  EXPECT_FALSE(trace.Contains("Not a 3D-Lite guidance method"));
  OpenLiteMemoryEditor(3);
  EXPECT_TRUE(trace.Contains("WARNING - Not a 3D-Lite guidance method: 3") ||
              trace.Contains("Not a 3D-Lite guidance method: 3"));
}

TEST_F(LevelAndSlopingPlanesDialogTest, SetDirectionRunsThePlaneDirectionScreen) {
  Store({{k2, 0, 0}}, 0);
  Run({Up("open", [] { Softkey(5); }),
       {"direction", [] { return CModalScript::FrontPage<CLSPSetDirectionDialog>() != nullptr; },
        [] { CModalScript::Key(VK_ESCAPE); }},
       Up("back", [] { CModalScript::Key(VK_ESCAPE); })});
}

TEST_F(LevelAndSlopingPlanesDialogTest, Screen) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/lite/";
  Store({{k2, -k1, std::atan(0.015)}, {0, 0, 0}, {std::atan(-0.03), 0, 0}}, 0);
  Run({Up("open", [&] {
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "level_and_sloping_planes.png");
    host::testing::ExpectNoCutTextOnScreen();
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace lite
