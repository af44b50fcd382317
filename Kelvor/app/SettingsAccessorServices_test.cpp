#include "Kelvor/app/SettingsAccessorServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/navigation/KelvorNavigationServices.h"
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

// An excavator's blade width is its current bucket's width; a bucket has no height, so the
// blade height stays absent. Other machines read their own dimensions.
TEST(SettingsAccessorServicesTest, AnExcavatorsBladeIsItsCurrentBucket) {
  CMachineTestRegistry registry(25);
  WriteDouble(ESection::eDimensions, regid::Dimensions::BladeWidth, 3.5, eLogNever);
  RecreateMachine();
  RegisterSettingsAccessorServices();
  CExcavatorBucket bucket("Machine.Dimensions.Hex.Buckets.Ditch", "Ditch");
  bucket.m_Width.SetValue(1.8, nullptr);

  SelectExcavatorBucket("Ditch");
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeWidth), 1.8);
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeHeight), kNoValue);
  // The navigation processor sections twenty bucket widths either side, and lays out the arm's
  // joints for a two-piece boom when the machine has one.
  const auto facts = [] { return CreateKelvorNavigationServices({})->GetMachineFacts(); };
  EXPECT_EQ(facts().m_dBladeWidth, 1.8);
  EXPECT_FALSE(facts().m_bSecondBucketEdge);
  store::CKeyID<int> boomType;
  if (!boomType.Find(store::GetAppSettings(), "Machine.Application.Hex.VABoomType"))
    boomType.Initialise(store::GetAppSettings(), "Machine.Application.Hex.VABoomType",
                        store::MakeIntegerKeyAttributes(0, 0, 9));
  boomType.SetValue(1, nullptr);
  RecreateMachine();
  EXPECT_TRUE(facts().m_bSecondBucketEdge);
  boomType.SetValue(0, nullptr);
  SelectExcavatorBucket("");
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeWidth), kNoValue) << "no bucket selected";

  registry.SetMachineType(23);
  WriteDouble(ESection::eDimensions, regid::Dimensions::BladeWidth, 3.5, eLogNever);
  RecreateMachine();
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeWidth), 3.5);
  UnregisterSettingsAccessorServices();
}

}  // namespace
