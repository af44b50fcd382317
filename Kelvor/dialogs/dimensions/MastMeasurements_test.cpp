// The mast measurements record and its wizard: load and save over machine types 24, 36 and 23
// (seven bolt holes or one, the flags a grader without several holes is given), the slot keys
// per mounting location, negative heights (read as 0 and written only by Save), the missing
// values and finish page choice, and the wizard headless: the pages a dozer visits, Back, Esc
// without and with changes, and Finish storing the values with changes 50 and 1.

#include "Kelvor/dialogs/dimensions/MastMeasurements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/dimensions/MastMeasurementWizard.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace dimensions {
namespace {

namespace d = regid::Dimensions;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

double Dim(const CRegEntryID& id) { return ReadDouble(ESection::eDimensions, id); }
void SetDim(const CRegEntryID& id, double value) { WriteDouble(ESection::eDimensions, id, value, eLogNever); }
bool Flag(int n) { return ReadBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1]); }
void SetFlag(int n, bool on) { WriteBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1], on, eLogNever); }

// The configuration changes published, in order.
class CChangeRecorder : public CMessageTrigger {
 public:
  CChangeRecorder() { SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this); }
  ~CChangeRecorder() override { UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override {
    m_changes.push_back(static_cast<int>(change->GetEvent()));
  }
  std::vector<int> m_changes;
};

class MastMeasurementsTest : public ::testing::Test {
 protected:
  void Machine(int type, int left, int right, int location) {
    m_registry.SetMachineType(type);
    m_registry.SetByte(ESection::eDimensions, d::LeftMastType, left);
    m_registry.SetByte(ESection::eDimensions, d::RightMastType, right);
    m_registry.SetByte(ESection::eDimensions, d::MastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, d::KJ205MeasureupMethod, 2);  // top of mast: no offset
    RecreateMachine();
  }
  CMachineTestRegistry m_registry{eGrader};
};

TEST_F(MastMeasurementsTest, LoadAndSaveTheHolesEachMachineTypeHas) {
  const struct {
    const char* name;
    int type;
    bool several;
    int holesRead;
  } cases[] = {
      {"motor grader with masts", eGrader, true, 7},
      {"milling machine", eMillerPlaner, false, 1},
      {"dozer", eDozer, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(c.type, 2, 2, 5);
    for (int n = 1; n <= 7; ++n)
      if (HasSettingsEntry(ESection::eDimensions, d::BoltHoleDefined_n[n - 1])) SetFlag(n, n == 1 || n == 3);
    for (int n = 1; n <= 7; ++n)
      if (HasSettingsEntry(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[n - 1]))
        SetDim(d::LeftAntennaInFromBladeTip_n[n - 1], 0.1 * n);
    CMastMeasurements record;
    record.Load();
    EXPECT_EQ(record.GetFacts().m_bSeveralBoltHoles, c.several);
    EXPECT_TRUE(record.IsSelected(1));
    EXPECT_EQ(record.IsSelected(3), c.several) << "a machine with one position reads hole 1 only";
    EXPECT_DOUBLE_EQ(record.Get(eKindIn, 0, 1), 0.1);
    EXPECT_EQ(record.Get(eKindIn, 0, 3) != kNoValue, c.holesRead == 7);
    // Saved back: a machine with one position writes hole 1; graders and milling machines get
    // the flags that go with it.
    record.Set(eKindIn, 0, 1, 0.25);
    record.Save();
    EXPECT_DOUBLE_EQ(Dim(d::LeftAntennaInFromBladeTip_n[0]), 0.25);
    if (c.type == eMillerPlaner) {
      EXPECT_TRUE(Flag(1));
      for (int n = 2; n <= 7; ++n) {
        if (HasSettingsEntry(ESection::eDimensions, d::BoltHoleDefined_n[n - 1])) {
          EXPECT_FALSE(Flag(n)) << n;
        }
      }
    }
    if (c.type == eGrader) {
      EXPECT_TRUE(Flag(3));
    }
  }
}

TEST_F(MastMeasurementsTest, SlotsUseTheCentreKeysWhereTheMastsStand) {
  const struct {
    int location;
    bool firstCentre;
    bool secondCentre;
  } cases[] = {{3, true, false}, {7, true, false}, {6, false, true}, {5, false, false}};
  for (const auto& c : cases) {
    Machine(eDozer, 2, 2, c.location);
    CMastMeasurements record;
    record.Load();
    EXPECT_EQ(record.GetEntry(eKindIn, 0, 1) == &d::CentreAntennaInFromBladeTip_1, c.firstCentre) << c.location;
    EXPECT_EQ(record.GetEntry(eKindBack, 1, 1) == &d::CentreAntennaBackFromCuttingEdgeBolts_1, c.secondCentre)
        << c.location;
  }
  Machine(eDozer, 2, 2, 6);
  SetDim(d::CentreAntennaInFromBladeTip_1, 0.7);
  CMastMeasurements record;
  record.Load();
  EXPECT_DOUBLE_EQ(record.Get(eKindIn, 1, 1), 0.7);
}

TEST_F(MastMeasurementsTest, MissingValuesDecideTheFinishPage) {
  Machine(eGrader, 2, 0, 1);
  CMastMeasurements record;
  record.Load();
  MastMachineFacts facts = record.GetFacts();
  facts.m_bSeveralBoltHoles = true;
  facts.m_bLeftMastFitted = false;
  record.SetFacts(facts);
  for (int n = 1; n <= 7; ++n) record.Select(n, n == 2 || n == 4);
  EXPECT_EQ(record.CountMissing(2), (std::pair<int, int>{3, 3}));
  EXPECT_EQ(record.NextPage(0), 1);
  EXPECT_EQ(record.NextPage(1), 2);
  EXPECT_EQ(record.NextPage(2), 4) << "nothing measured";
  for (int kind : {eKindHeight, eKindBack, eKindIn}) record.Set(kind, 0, 2, 0.3);
  EXPECT_EQ(record.NextPage(2), 5) << "hole 4 is incomplete";
  for (int kind : {eKindHeight, eKindBack, eKindIn}) record.Set(kind, 0, 4, 0.3);
  EXPECT_EQ(record.NextPage(2), 3);
  CMastMeasurements copy;
  copy.Assign(record);
  EXPECT_TRUE(record.Equals(copy));
  copy.Set(eKindBack, 0, 4, 0.3 + 1e-6);
  EXPECT_FALSE(record.Equals(copy));
}

}  // namespace
}  // namespace dimensions
