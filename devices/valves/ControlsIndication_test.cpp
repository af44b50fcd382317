/*
 * Checks the indication rules with a table in which each row changes a few inputs of a common base
 * and lists the four expected fields. Rows that set two inputs pin down which rule wins.
 */
#include "devices/valves/ControlsIndication.h"

#include <gtest/gtest.h>

namespace {

// Each rule of the indication, in the order it is tested; the base is normal control with a good
// vertical fix and grade control method 2.
TEST(ControlsIndicationTest, EachRuleInItsOrder) {
  struct Row {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own change.
    void (*arrange)(CControlsIndicationInputs&);
    CControlsIndication expected;  // machine kind, method, indicator, setup flag
  } const rows[] = {
      {"normal, good fix", [](CControlsIndicationInputs&) {}, {1, 2, 0, 0}},
      {"vertical class 3", [](CControlsIndicationInputs& i) { i.m_nVerticalAccuracy = 3; }, {1, 2, 1, 0}},
      {"positioning status 0", [](CControlsIndicationInputs& i) { i.m_nPositioningStatus = 0; }, {1, 2, 1, 0}},
      {"engaged beats off grade",
       [](CControlsIndicationInputs& i) {
         i.m_bAutosEngaged = true;
         // Off grade alone would give indicator 2; the expected 1 shows that engaged automatics
         // are tested first.
         i.m_bOffGrade = true;
       },
       {1, 2, 1, 0}},
      {"off grade", [](CControlsIndicationInputs& i) { i.m_bOffGrade = true; }, {1, 2, 2, 0}},
      {"off design", [](CControlsIndicationInputs& i) { i.m_bOffDesign = true; }, {1, 2, 2, 0}},
      {"off grade in the valve test: no setup flag",
       [](CControlsIndicationInputs& i) {
         i.m_bOffGrade = true;
         // Mode 2 alone gives indicator 0 and flag 1. Off grade takes over both, while the method
         // still follows the mode and stays 0.
         i.m_nControlsMode = 2;
       },
       {1, 0, 2, 0}},
      {"setup", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 1; }, {1, 2, 1, 0}},
      {"valve test", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 2; }, {1, 0, 0, 1}},
      {"calibration", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 3; }, {1, 0, 0, 1}},
      {"benching with autos", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 4; }, {1, 0, 0, 1}},
      {"benching without autos", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 5; }, {1, 2, 1, 0}},
      {"mode above 5", [](CControlsIndicationInputs& i) { i.m_nControlsMode = 6; }, {1, 2, 2, 0}},
      {"GP_UI controller", [](CControlsIndicationInputs& i) { i.m_bGP_UI = true; }, {1, 3, 0, 0}},
      {"GP_UI in calibration",
       [](CControlsIndicationInputs& i) {
         i.m_bGP_UI = true;
         // The method is 0 and not 3, since the mode outranks the controller's kind.
         i.m_nControlsMode = 3;
       },
       {1, 0, 0, 1}},
      {"KWOBL TTT", [](CControlsIndicationInputs& i) { i.m_bKWOBLTTT = true; }, {2, 2, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CControlsIndicationInputs inputs;
    // The base must be set before the row's change, which may overwrite it. Class 4 is the lowest
    // that counts as good; the default 0 would give indicator 1.
    inputs.m_nPositioningStatus = 1;
    inputs.m_nVerticalAccuracy = 4;
    inputs.m_nGradeControlMethod = 2;
    row.arrange(inputs);
    const CControlsIndication got = ComputeControlsIndication(inputs);
    // Comparing field by field lets a failure name the field, and the trace above names the row.
    EXPECT_EQ(got.m_nMachineKind, row.expected.m_nMachineKind);
    EXPECT_EQ(got.m_nMethod, row.expected.m_nMethod);
    EXPECT_EQ(got.m_nIndicator, row.expected.m_nIndicator);
    EXPECT_EQ(got.m_nSetupFlag, row.expected.m_nSetupFlag);
  }
}

}  // namespace
