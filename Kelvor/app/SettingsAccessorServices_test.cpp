#include "Kelvor/app/SettingsAccessorServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "SharedLib/testing/KeptMessage.h"
#include "settings/schema/MachineSections.h"

namespace {

// A 3D dozer whose left mast leans in 10 degrees: the program's accessors see the machine object
// and so the lean; without the services they answer as for no machine (upright).
TEST(SettingsAccessorServicesTest, TheAccessorsReadTheProgramsMachineObject) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  WriteDouble(ESection::eDimensions, regid::Dimensions::LeftUW755LeanInFromBladeTip_n[0], 10, eLogNever);
  RecreateMachine();
  const C3DCoord upright{0, 0, 1};

  EXPECT_EQ(GetMastDirection(true), upright);
  RegisterSettingsAccessorServices();
  const CAccessorMachineFacts facts = MakeAccessorMachineFacts(GetMachine().get());
  EXPECT_EQ(facts.m_nMachineType, 23);
  EXPECT_TRUE(facts.m_bIs3DSystem);
  const C3DCoord leaning = GetMastDirection(true);
  EXPECT_GT(leaning.x, 0.17);
  EXPECT_LT(leaning.z, 0.99);

  // The information screens' alignment labels come from the newest named-alignment list.
  auto names = std::make_shared<CNamedAlignmentNameList>();
  names->m_vecEntries.push_back({7, false, false, "Kerb line", 1e308, 1e308});
  KeepAsLatest<CNamedAlignmentNameList>(names);
  SetSelectedElementID(7, 2);
  EXPECT_EQ(GetSelectedElementText(), "Kerb line");
  KeepAsLatest<CNamedAlignmentNameList>(nullptr);

  UnregisterSettingsAccessorServices();
  EXPECT_EQ(GetMastDirection(true), upright);
  EXPECT_EQ(MakeAccessorMachineFacts(nullptr).m_nMachineType, 0);
}

}  // namespace
