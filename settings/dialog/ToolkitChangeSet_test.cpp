/*
 * Checks that edits made through the toolkit reach the settings store as one revision. The fixture
 * swaps in string resources and the store's change-set factory and puts the earlier ones back
 * afterwards. A small setting object carries a list item's value into the store's change set; the
 * second test drives a change set directly by key name, without a list.
 */
#include "settings/dialog/ToolkitChangeSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SharedLib/ui/entries/GenericList.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/resources/ResourceModule.h"
#include "settings/KeyID.h"

namespace {

// A setting object over a key of a store, as the settings dialogs make them.
class CKeySetting : public UI::CSettingObjectBase<int> {
 public:
  CKeySetting(store::CKeyID<int> key, int min, int max) : m_key(key), m_limits{min, max} {}
  void Set(int value, UI::CSettingsChangeSet& changeSet) override {
    // For a change set of another kind the cast gives null and nothing is written.
    if (store::CChangeSet* set = store::GetStoreChangeSet(changeSet)) m_key.SetValue(value, set);
  }
  int Get() override { return m_key.GetValue(); }
  CLimits GetLimits() override { return m_limits; }

 private:
  store::CKeyID<int> m_key;
  CLimits m_limits;
};

class ToolkitChangeSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousModule = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(
        ui::testing::MakeStringModule({{31001, "Lines"}, {31002, "Rows"}, {31003, "Depth"}}));
    // Keeps the factory that was active, so that TearDown can hand it back.
    m_previousFactory = store::RegisterToolkitChangeSets();
  }
  void TearDown() override {
    UI::SetSettingsChangeSetFactory(std::move(m_previousFactory));
    host::SetCurrentResourceModule(m_previousModule);
  }
  std::shared_ptr<host::CResourceModule> m_previousModule;
  UI::SettingsChangeSetFactory m_previousFactory;
};

TEST_F(ToolkitChangeSetTest, AGenericListWritesItsChangedValuesAsOneStoreRevision) {
  // A local store serves although the fixture registered the program's own: the keys carry their
  // store with them, and the factory's store matters just for names given to SetToDefault.
  store::CAppSettings settings;
  store::CKeyID<int> lines, rows, depth;
  lines.Initialise(settings, "Display.Lines", store::MakeIntegerKeyAttributes(2, 0, 9));
  rows.Initialise(settings, "Display.Rows", store::MakeIntegerKeyAttributes(5, 0, 9));
  depth.Initialise(settings, "Display.Depth", store::MakeIntegerKeyAttributes(1, 0, 9));
  const LONG before = settings.GetRevision();
  {
    UI::CGenericList list(40, 0, 0, 0);
    list.AddItem(std::make_unique<UI::CGenericListIntSettingItem>(31001, std::make_unique<CKeySetting>(lines, 0, 9)));
    list.AddItem(std::make_unique<UI::CGenericListIntSettingItem>(31002, std::make_unique<CKeySetting>(rows, 0, 9)));
    list.AddItem(std::make_unique<UI::CGenericListIntSettingItem>(31003, std::make_unique<CKeySetting>(depth, 0, 9)));
    // Right adds one and Left takes one away: Lines goes from 2 to 3, Rows from 5 to 4.
    list.GetItem(0)->OnKey(VK_RIGHT);
    list.GetItem(1)->OnKey(VK_LEFT);
    list.GetItem(2)->OnKey(VK_RIGHT);  // up and down again: unchanged
    list.GetItem(2)->OnKey(VK_LEFT);
    EXPECT_EQ(settings.GetRevision(), before);  // nothing before OK
    list.Apply();
  }
  // Two keys changed, yet the count moves by one, because both writes share a change set.
  EXPECT_EQ(settings.GetRevision(), before + 1);
  EXPECT_EQ(lines.GetValue(), 3);
  EXPECT_EQ(rows.GetValue(), 4);
  EXPECT_EQ(depth.GetValue(), 1);
  EXPECT_FALSE(depth.ChangedInRevision(before + 1));
}

}  // namespace

namespace {

TEST(ToolkitChangeSetDefaults, KeysReturnToTheirDefaultsInOneRevisionAlsoWhenAlreadyThere) {
  store::CAppSettings settings;
  store::CKeyID<double> lift, tilt;
  lift.Initialise(settings, "Machine.GNC.GlobalMasterGainLift", store::MakeKeyAttributes(1.0, 0.0, 10.0, 0.0, 10.0));
  tilt.Initialise(settings, "Machine.GNC.GlobalMasterGainTilt", store::MakeKeyAttributes(1.0, 0.0, 10.0, 0.0, 10.0));
  // Moves this key off its default before the count is read, so the write is not part of the
  // revision measured.
  lift.SetValue(4.5, nullptr);
  const LONG before = settings.GetRevision();
  const UI::SettingsChangeSetFactory previous = store::RegisterToolkitChangeSets(settings);
  {
    // The set commits when it is destroyed at the closing brace, so the results are read after the
    // block.
    auto changeSet = UI::CreateSettingsChangeSet();
    EXPECT_TRUE(changeSet->SetToDefault("Machine.GNC.GlobalMasterGainLift"));
    EXPECT_TRUE(changeSet->SetToDefault("Machine.GNC.GlobalMasterGainTilt"));  // already at its default
    EXPECT_FALSE(changeSet->SetToDefault("Machine.GNC.NoSuchGain"));
  }
  UI::SetSettingsChangeSetFactory(previous);
  EXPECT_EQ(settings.GetRevision(), before + 1);
  EXPECT_EQ(lift.GetValue(), 1.0);
  EXPECT_EQ(tilt.GetValue(), 1.0);
  // The key already held 1.0, yet restoring its default still marks it as changed.
  EXPECT_TRUE(tilt.ChangedInRevision(before + 1));
}

}  // namespace
