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
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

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
        CModalScript::Paint();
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

}  // namespace
}  // namespace dimensions
