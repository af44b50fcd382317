// The machine dimensions sheet: the pages per machine type, the cutting-edge conversions, and the
// sheet headless in metres and feet (the page keys, a value written on OK only when its text
// changed, the cutting-edge form switched by F6 counted as a change, a value out of range keeping
// the sheet, Esc right after opening closing at once), and the "Machine Dimensions" choice.

#include "Kelvor/dialogs/dimensions/BladeAndAntennaDetailsDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/dimensions/MastMeasurementWizard.h"
#include "Kelvor/dialogs/kwobl/KWOBLScreens.h"
#include "Kelvor/dialogs/testing/PaintSettled.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace dimensions {
namespace {

namespace d = regid::Dimensions;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

std::vector<std::string> Captions(int type, int location, int sensor) {
  std::vector<std::string> captions;
  for (const DimensionPageChoice& choice : GetDimensionPages(type, location, sensor))
    captions.push_back(choice.m_strCaption);
  return captions;
}

TEST(BladeAndAntennaPagesTest, EachMachineGetsItsPages) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Captions(eDozer, 4, 0), (V{"Antenna", "Blade", "Ripper", "Machine\nBody"}));
  EXPECT_EQ(Captions(eDozer, 4, 3), (V{"Machine\nTarget", "Blade", "Ripper", "Machine\nBody"}));
  EXPECT_EQ(Captions(eGrader, 5, 0), (V{"Blade", "Cutting\nEdge", "Ripper", "Machine\nBody"}));
  EXPECT_EQ(Captions(eMillerPlaner, 5, 0), (V{"Blade", "Cutting Tool\nLength", "Machine\nBody"}));
  EXPECT_EQ(Captions(eForemansTruck, 4, 1), (V{"Receiver", "Vehicle", "Ripper", "Machine\nBody"}));
  EXPECT_EQ(Captions(eScraper, 1, 0), (V{"Blade", "Machine\nBody"}));
  // The ripper page: every type but the scrapers, compactors and the milling machine.
  EXPECT_EQ(Captions(25, 1, 0), (V{"Blade", "Ripper", "Machine\nBody"}));
  EXPECT_EQ(Captions(27, 1, 0), (V{"Blade", "Machine\nBody"}));
  EXPECT_EQ(Captions(32, 1, 0), (V{"Blade", "Machine\nBody"}));
  EXPECT_EQ(Captions(39, 1, 0), (V{"Blade", "Machine\nBody"}));
  EXPECT_EQ(Captions(30, 1, 0), (V{"Blade", "Ripper", "Machine\nBody"}));
}

TEST(BladeAndAntennaPagesTest, CuttingEdgeForms) {
  double angle = 0, height = 0;
  ASSERT_TRUE(CutEdgeFromHorizontalVertical(0.1, 0, &angle, &height));
  EXPECT_DOUBLE_EQ(angle, 90);
  EXPECT_DOUBLE_EQ(height, 0.1);
  ASSERT_TRUE(CutEdgeFromHorizontalVertical(0, 0, &angle, &height));
  EXPECT_EQ(angle, 0);
  double h = 0, v = 0;
  ASSERT_TRUE(CutEdgeToHorizontalVertical(30, 0.2, &h, &v));
  EXPECT_NEAR(h, 0.1, 1e-12);
  EXPECT_NEAR(v, 0.2 * std::cos(3.14159265358979323846 / 6), 1e-12);
  EXPECT_FALSE(CutEdgeFromHorizontalVertical(1e308, 0, &angle, &height));
  EXPECT_FALSE(CutEdgeToHorizontalVertical(10, 1e308, &h, &v));
}

class BladeAndAntennaDetailsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    m_units.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    m_nPreviousUnits = m_units.GetValue();
  }
  void TearDown() override { m_units.SetValue(m_nPreviousUnits, nullptr); }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    CBladeAndAntennaDetailsDialog sheet;
    const INT_PTR result = sheet.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  static CDimensionRowsPage* Page() { return CModalScript::FrontPage<CDimensionRowsPage>(); }
  static CCuttingEdgePage* EdgePage() { return CModalScript::FrontPage<CCuttingEdgePage>(); }
  // A box with that title answered with a key; `count` counts how often it came up.
  // The box answered with the key; counted and its text kept where asked.
  static CScriptStep Box(const std::string& title, UINT key, int* count = nullptr, std::string* text = nullptr) {
    return {"box " + title, [title] { return CModalScript::IsBoxUp(title); },
            [key, count, text] {
              if (count) ++*count;
              if (text) *text = CModalScript::FrontBox()->GetMessageText();
              CModalScript::Key(key);
            }};
  }
  static CScriptStep Up(std::function<void()> act) {
    return {"the sheet", [] { return Page() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
            std::move(act)};
  }
  void Machine(int type) {
    m_registry.SetMachineType(type);
    m_registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, 1);
    WriteDouble(ESection::eDimensions, d::BladeWidth, 3.5, eLogNever);
    WriteDouble(ESection::eDimensions, d::CuttingEdgeDepth, 0.1, eLogNever);
    WriteDouble(ESection::eDimensions, d::CuttingEdgeAngle, 0, eLogNever);
  }
  // A dozer with its receiver on the cab: 2 m above the bolts, 0.5 m back, 1 m in from the tip.
  void CabReceiverDozer() {
    Machine(eDozer);
    m_registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, 4);
    WriteDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0], 2.0, eLogNever);
    WriteDouble(ESection::eDimensions, d::LeftAntennaBackFromCuttingEdgeBolts_n[0], 0.5, eLogNever);
    WriteDouble(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[0], 1.0, eLogNever);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  store::CKeyID<int> m_units;
  int m_nPreviousUnits = 1;
};

TEST_F(BladeAndAntennaDetailsDialogTest, OkWritesWhatChangedAndTheFormSwitchCounts) {
  Machine(eDozer);
  m_units.SetValue(1, nullptr);  // metres
  const INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Blade");
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Ripper");
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Edge:\nH. / V.");
        EXPECT_EQ(Page()->GetText(503), "3.500");
        dialogs::testing::PaintSettled();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/dimensions/dimensions_blade_metres.png");
        Page()->SetText(503, "3.75");
        CModalScript::Key(VK_F6);
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Edge:\nAngle");
        Page()->SetText(258, "10");
        CModalScript::Key(VK_RETURN);
      }),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::BladeWidth), 3.75);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle), 10);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.1, 1e-9);
}

// Switching the cutting-edge form without typing converts nothing: the stored edge stays as it
// was, in metres and in feet, after one switch or two. Typed values are converted.
TEST_F(BladeAndAntennaDetailsDialogTest, TheFormSwitchConvertsOnlyTypedValues) {
  const struct {
    const char* name;
    int units;  // 1 metres, 2 feet
    int switches;
  } cases[] = {{"metres, one switch", 1, 1},
               {"feet, one switch", 2, 1},
               {"metres, two switches", 1, 2},
               {"feet, two switches", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(eDozer);
    WriteDouble(ESection::eDimensions, d::CuttingEdgeAngle, 30, eLogNever);
    m_units.SetValue(c.units, nullptr);
    const int switches = c.switches;
    EXPECT_EQ(Run({Up([switches] {
                for (int i = 0; i < switches; ++i) CModalScript::Key(VK_F6);
                CModalScript::Key(VK_RETURN);
              })}),
              IDOK);
    EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle), 30);
    EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.1);
  }

  Machine(eDozer);
  m_units.SetValue(1, nullptr);
  EXPECT_EQ(Run({Up([] {
              Page()->SetText(510, "0.1");  // horizontal
              Page()->SetText(509, "0");    // vertical
              CModalScript::Key(VK_F6);
              EXPECT_EQ(Page()->GetText(260), "0.100");
              EXPECT_EQ(Page()->GetText(258), "90.00");
              CModalScript::Key(VK_RETURN);
            })}),
            IDOK);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle), 90);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.1, 1e-12);
}

// The blade page's rows by machine: a scraper has the cutting edge and no blade height (the width
// moves up into the first row), a compactor the blade height and no cutting edge (F6 blank).
TEST_F(BladeAndAntennaDetailsDialogTest, TheBladePageRowsFollowTheMachine) {
  const struct {
    const char* name;
    int type;
    bool height, edge;
  } cases[] = {{"dozer", eDozer, true, true},
               {"scraper", eScraper, false, true},
               {"soil compactor", eSoilCompactor, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(c.type);
    m_units.SetValue(1, nullptr);
    const bool height = c.height, edge = c.edge;
    Run({Up([height, edge] {
      HWND page = Page()->m_hWnd;
      const auto shown = [page](int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; };
      const auto top = [page](int id) {
        RECT rect{};
        ::GetWindowRect(::GetDlgItem(page, id), &rect);
        return rect.top;
      };
      EXPECT_EQ(shown(502), height);
      EXPECT_EQ(shown(510), edge);
      EXPECT_EQ(shown(437), edge);
      EXPECT_EQ(CModalScript::SoftkeyCaption(5), edge ? "Edge:\nH. / V." : "");
      if (height) {
        EXPECT_EQ(Page()->GetText(421), "Blade height:");
        EXPECT_LT(top(502), top(503));
      } else {
        EXPECT_EQ(top(503), top(502)) << "the width in the first row";
        EXPECT_LT(top(503), top(510));
      }
      CModalScript::Key(VK_ESCAPE);
    })});
  }
}

// An antenna set further in than the blade is wide: the warning names -w and w; Esc keeps the page
// with nothing written, and the next OK, not asked again, writes the value.
TEST_F(BladeAndAntennaDetailsDialogTest, AnAntennaInBeyondTheBladeWidthIsQuestionedOnce) {
  CabReceiverDozer();
  m_units.SetValue(1, nullptr);
  int warnings = 0;
  std::string text;
  const INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Receiver");  // the cab-mounted receiver's page
        Page()->SetText(504, "4.5");
        CModalScript::Key(VK_RETURN);
      }),
      Box("Warning", VK_ESCAPE, &warnings, &text),
      {"the sheet again", [&] { return warnings == 1 && !CModalScript::FrontBox() && Page(); },
       [] {
         EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[0]), 1.0);
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(text, "The in from blade tip measurement is usually less than the blade width (between -3.500 and 3.500).");
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[0]), 4.5);
}

// The cab antenna's height: outside its usual range it is questioned like every other value
// (the range shown as heights of the point measured to); on a KWOBL machine the page only shows
// values the machine's own software holds, so none of them is checked or written.
TEST_F(BladeAndAntennaDetailsDialogTest, TheAntennaHeightIsQuestionedAndAKWOBLPageIsOnlyShown) {
  CabReceiverDozer();
  // The same offset whichever receiver housing the machine has.
  WriteDouble(ESection::eGPS, regid::GPS::MastTopToDessekOffset, 0.1, eLogNever);
  WriteDouble(ESection::eGPS, regid::GPS::MastTopToQWKHousingOffset, 0.1, eLogNever);
  m_units.SetValue(1, nullptr);
  int warnings = 0;
  std::string text;
  INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(Page()->GetText(502), "2.100");
        Page()->SetText(502, "25");
        CModalScript::Key(VK_RETURN);
      }),
      Box("Warning", VK_ESCAPE, &warnings),
      {"the sheet after the question", [&] { return warnings == 1 && !CModalScript::FrontBox() && Page(); },
       [&] {
         EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0]), 2.0);
         CModalScript::Key(VK_RETURN);
       }},
      Box("Warning", VK_RETURN, &warnings, &text),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(text,
            "You have entered a value of 25.000 for this item but it usually lies between the range 0.100 and "
            "20.100.");
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0]), 24.9, 1e-9);

  // A KWOBL machine whose software left the height empty: OK closes at once and writes nothing.
  m_registry.SetMachineType(eKWOBLTTT);
  m_registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, 4);
  WriteDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0], 1e308, eLogNever);
  result = Run({Up([] {
    EXPECT_EQ(Page()->GetText(419), "GPS Antenna to Cutting Edge Bolts");
    EXPECT_EQ(Page()->GetText(421), "Height to cutting edge bolts:");
    EXPECT_EQ(Page()->GetText(436), "Back from cutting edge bolts:");
    EXPECT_EQ(Page()->GetText(437), "In from left blade tip:");
    EXPECT_EQ(Page()->GetText(506), "Brackentide's Varnostic must be used to enter these dimensions.");
    for (int edit : {502, 503, 504, 505}) EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Page()->m_hWnd, edit))) << edit;
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0]), 1e308);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[0]), 1.0);
}

// A milling machine's cutting tool stands straight under the drum at the one reference hole:
// writing its length also sets the edge angle to 0 and the reference bolt hole to 1.
TEST_F(BladeAndAntennaDetailsDialogTest, TheCuttingToolLengthPageSetsTheAngleAndBoltHoleWithIt) {
  Machine(eMillerPlaner);
  WriteDouble(ESection::eDimensions, d::CuttingEdgeAngle, 10, eLogNever);
  WriteByte(ESection::eDimensions, d::ReferenceBoltHole, 3, eLogNever);
  m_units.SetValue(1, nullptr);
  const INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Cutting Tool\nLength");
        CModalScript::Key(VK_F2);
      }),
      {"the cutting tool page",
       [] { return Page() && Page()->GetText(279).find("cutting tool length") != std::string::npos; },
       [] {
         Page()->SetText(235, "0.2");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.2);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle), 0);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::ReferenceBoltHole), 1);
}

// Page kind 1 hosts the machine controller's antenna-to-track page on its own.
TEST_F(BladeAndAntennaDetailsDialogTest, PageKindOneHostsTheAntennaToTrackPage) {
  Machine(eDozer);
  CModalScript script({{"the track page",
                        [] {
                          return CModalScript::FrontPage<kwobl::CAntennatoTrackDetailsPage>() &&
                                 ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
                        },
                        [] { CModalScript::Key(VK_ESCAPE); }}});
  CBladeAndAntennaDetailsDialog sheet(1);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.GetStuckStep(), "");
}

// A grader in feet: the cutting-edge page shows the measurement bolt hole, which OK writes; Esc
// after any change asks, and Esc at the question keeps the sheet.
TEST_F(BladeAndAntennaDetailsDialogTest, TheGraderCuttingEdgePageKeepsItsBoltHoleAndEscAfterAChangeAsks) {
  Machine(eGrader);
  m_registry.SetByte(ESection::eDimensions, d::ReferenceBoltHole, 3);
  m_units.SetValue(2, nullptr);  // feet
  int questions = 0;
  const INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Blade");
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Cutting\nEdge");
        CModalScript::Key(VK_F2);
      }),
      {"the cutting-edge page", [] { return EdgePage() && EdgePage()->GetBoltHoleEdit(); },
       [] {
         CEnumEdit* hole = EdgePage()->GetBoltHoleEdit();
         EXPECT_EQ(hole->GetValue(), 3);
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Edge:\nH. / V.");
         dialogs::testing::PaintSettled();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                "/dialogs/dimensions/dimensions_grader_edge_feet.png");
         hole->SetValue(5);
         CModalScript::Key(VK_ESCAPE);
       }},
      Box(" ", VK_ESCAPE, &questions),
      {"the sheet kept", [&] { return questions == 1 && EdgePage(); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::ReferenceBoltHole), 5);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.1, 1e-9) << "the edge untouched";
}

// Esc right after opening closes without a question; a value out of range shows its box once and
// keeps the sheet; a width outside the usual range asks, Esc there keeps the sheet, OK takes it.
TEST_F(BladeAndAntennaDetailsDialogTest, RangeAndUsualRangeChecksOnOk) {
  Machine(eDozer);
  m_units.SetValue(1, nullptr);
  EXPECT_EQ(Run({Up([] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);

  int errors = 0;
  int warnings = 0;
  const INT_PTR result = Run({
      Up([] {
        Page()->SetText(503, "120");  // beyond the hard limit
        CModalScript::Key(VK_RETURN);
      }),
      Box("Parameter Value Error", VK_RETURN, &errors),
      {"the sheet after the error", [&] { return errors == 1 && Page(); },
       [] {
         Page()->SetText(503, "20");  // beyond the usual width
         CModalScript::Key(VK_RETURN);
       }},
      Box("Warning", VK_ESCAPE, &warnings),
      {"the sheet after the question", [&] { return warnings == 1 && Page(); }, [] { CModalScript::Key(VK_RETURN); }},
      Box("Warning", VK_RETURN, &warnings),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(errors, 1) << "one box for one value out of range";
  EXPECT_EQ(warnings, 2);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::BladeWidth), 20);
}

// A narrower blade that no longer holds the guidance points' insets: the method falls back to the
// centre point and the operator is told.
TEST_F(BladeAndAntennaDetailsDialogTest, ANarrowerBladeAdjustsTheGuidancePointInsets) {
  Machine(eDozer);
  m_units.SetValue(1, nullptr);
  CRegisteredVerticalGuidanceFakes fakes;
  fakes.Machine().m_b3DSystem = true;
  const CVerticalGuidanceSettings guidance;
  {
    store::CChangeSet set;
    guidance.SetVerticalGuidanceMethod(eVGM3DCustomTwo, &set);
    guidance.SetCrossSlopeFocusInset(2.0, &set);
    guidance.SetCrossSlopeNonFocusInset(1.0, &set);
  }
  ASSERT_EQ(CVerticalGuidanceSettings().GetVerticalGuidanceMethod(), eVGM3DCustomTwo);
  int boxes = 0;
  const INT_PTR result = Run({
      Up([] {
        Page()->SetText(503, "2.5");
        CModalScript::Key(VK_RETURN);
      }),
      Box("Warning", VK_RETURN, &boxes),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(CVerticalGuidanceSettings().GetVerticalGuidanceMethod(), eVGM3DCentre);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::BladeWidth), 2.5);
}

// The choice opens the masts' wizard or the sheet, and comes back to its list with the same item
// selected whether the screen ended with Esc or OK.
TEST_F(BladeAndAntennaDetailsDialogTest, TheSelectionComesBackToItsListAfterEitherScreen) {
  Machine(eDozer);
  m_units.SetValue(1, nullptr);
  using Selection = CDimensionsSelectionDialog;
  const auto list = [] { return CModalScript::FrontPage<Selection>(); };
  const auto listShown = [list] { return list() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); };
  int sheets = 0;
  int wizards = 0;
  CModalScript script({
      {"the list", listShown,
       [list] {
         CListBox& items = list()->GetList();
         ASSERT_EQ(items.GetCount(), 2);
         EXPECT_EQ(items.GetItemData(0), static_cast<DWORD_PTR>(Selection::kMasts));
         EXPECT_EQ(items.GetItemData(1), static_cast<DWORD_PTR>(Selection::kDimensions));
         EXPECT_EQ(items.GetCurSel(), 0);
         items.SetCurSel(1);
         CModalScript::Key(VK_RETURN);
       }},
      {"the sheet", [] { return Page() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         ++sheets;
         CModalScript::Key(VK_ESCAPE);
       }},
      {"the list again", [&] { return sheets == 1 && listShown(); },
       [list] {
         EXPECT_EQ(list()->GetList().GetCurSel(), 1);
         list()->GetList().SetCurSel(0);
         CModalScript::Key(VK_RETURN);
       }},
      {"the masts' wizard", [] { return CModalScript::FrontPage<CWelcomeDialog>() != nullptr; },
       [&] {
         ++wizards;
         CModalScript::Key(VK_ESCAPE);
       }},
      {"the list at last", [&] { return wizards == 1 && listShown(); },
       [list] {
         EXPECT_EQ(list()->GetList().GetCurSel(), 0);
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  Selection selection(m_screen.GetWindow());
  EXPECT_EQ(selection.DoModal(), IDCANCEL);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
}

// The list's texts; OK on an item of no known screen does nothing, and on an empty list it ends
// the selection with OK.
TEST_F(BladeAndAntennaDetailsDialogTest, TheSelectionNamesItsScreensAndAnEmptyListEndsWithOk) {
  Machine(eDozer);
  using Selection = CDimensionsSelectionDialog;
  const auto list = [] { return CModalScript::FrontPage<Selection>(); };
  const auto listShown = [list] { return list() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); };
  bool opened = false;
  CModalScript script({
      {"the list", listShown,
       [&] {
         CListBox& items = list()->GetList();
         CString text;
         items.GetText(0, text);
         EXPECT_EQ(std::string(text), "Mast Measurements");
         items.GetText(1, text);
         EXPECT_EQ(std::string(text), "Machine Dimensions");
         items.SetItemData(0, 999);
         CModalScript::Key(VK_RETURN);
         opened = Page() != nullptr || CModalScript::FrontPage<CWelcomeDialog>() != nullptr;
       }},
      {"still the list", listShown,
       [&] {
         EXPECT_FALSE(opened);
         list()->GetList().ResetContent();
         CModalScript::Key(VK_RETURN);
       }},
  });
  Selection selection(m_screen.GetWindow());
  EXPECT_EQ(selection.DoModal(), IDOK);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
}

}  // namespace
}  // namespace dimensions
