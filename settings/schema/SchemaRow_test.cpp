#include "settings/schema/SchemaRow.h"

#include <gtest/gtest.h>

#include "settings/testing/SettingsTestSupport.h"

namespace {

CRegEntryID g_flag("Flag"), g_port("Port"), g_length("Length"), g_pageKey("PageKey"), g_optional("Optional"),
    g_point("Point"), g_name("Name"), g_ruled("Ruled"), g_only24("Only24"), g_angle("Angle");

SchemaNumber RuledDefault(CSectionBuildContext& context) { return context.StoredMachineType() == 24 ? 7 : 3; }
bool IsGrader(CSectionBuildContext& context) { return context.StoredMachineType() == 24; }

const SchemaRow kRows[] = {
    {&g_flag, ERegType::Bool, 1, kNoLimits, eResetGroupB},
    {&g_port, ERegType::Byte, 2, Limits(0, 6, 0, 6), eJxoPort},
    {&g_length, ERegType::Double, Units(0.05, 0.2), Limits(0, 12.5, 0, 12.5)},
    {&g_pageKey, ERegType::UInt64, 0, Limits(0, kSchemaUInt64Max, 0, kSchemaUInt64Max)},
    {&g_optional, ERegType::NullableDouble, kNoValueDefault, Limits(-10, 10, -10, 10), eResetGroupA},
    {&g_point, ERegType::Coord, kNoValueDefault, kNoLimits, eResetGroupC},
    {&g_name, ERegType::String, Text("*99***1#")},
    {&g_ruled, ERegType::Byte, Rule(RuledDefault), Limits(0, 9, 0, 9)},
    {&g_only24, ERegType::UInt32, 5, kNoLimits, 0, nullptr, IsGrader},
    {&g_angle, ERegType::Double, 0, Limits(-SchemaPi() / 2, SchemaPi() / 2, -SchemaPi() / 2, SchemaPi() / 2)},
};

struct Case {
  BYTE machineType;
  bool jxo;
  int units;
};

class SchemaRows : public ::testing::TestWithParam<Case> {
 protected:
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
};

TEST_P(SchemaRows, DeclareEntriesFromTheRowsAndTheContext) {
  const Case c = GetParam();
  CSectionBuildContext::Facts facts;
  int reads = 0;
  facts.m_readMachineType = [&] {
    ++reads;
    return c.machineType;
  };
  facts.m_bJxoMode = c.jxo;
  facts.m_languageDistanceUnits = c.units;
  CResetGroups groups;
  CSectionBuildContext context(facts, &groups);
  CKelvorRegKey* key = m_root.CreateSubKey("Section");
  DeclareRows(key, context, kRows);

  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  ASSERT_EQ(entries.size(), c.machineType == 24 ? 10u : 9u);
  EXPECT_EQ(reads, 1) << "the machine type is read once per context";

  EXPECT_TRUE(key->GetBoolEntry(g_flag)->GetDefault());
  auto* port = key->GetByteEntry(g_port);
  EXPECT_EQ(port->IsInRange(6), !c.jxo);
  EXPECT_TRUE(port->IsInRange(3));
  const double expectedLength = c.units == 1 ? 0.05 : c.units == 0 ? 0.2 / 3.28083333333 : 0.2 / 3.28083989501;
  EXPECT_DOUBLE_EQ(key->GetDoubleEntry(g_length)->GetDefault(), expectedLength);
  auto* pageKey = key->GetTypedEntry<ULONGLONG>(g_pageKey);
  EXPECT_TRUE(pageKey->IsInRange(18446744073709551615ull));
  auto* optional = key->GetDoubleEntry(g_optional);
  EXPECT_EQ(optional->GetDefault(), 1e308);
  EXPECT_TRUE(optional->IsInRange(1e308));
  EXPECT_FALSE(optional->IsInRange(11));
  EXPECT_EQ(key->GetTypedEntry<C3DCoord>(g_point)->GetDefault().z, 1e308);
  EXPECT_EQ(key->GetStringEntry(g_name)->GetDefault(), "*99***1#");
  EXPECT_EQ(key->GetByteEntry(g_ruled)->GetDefault(), c.machineType == 24 ? 7 : 3);
  EXPECT_EQ(key->FindEntry(g_only24) != nullptr, c.machineType == 24);
  auto* angle = key->GetDoubleEntry(g_angle);
  EXPECT_TRUE(angle->IsInRange(1.5707963267948966));
  EXPECT_FALSE(angle->IsInRange(1.5707963267948968));

  ASSERT_EQ(groups.m_groupA.size(), 1u);
  EXPECT_STREQ(groups.m_groupA[0]->GetName(), "Optional");
  ASSERT_EQ(groups.m_groupB.size(), 1u);
  EXPECT_STREQ(groups.m_groupB[0]->GetName(), "Flag");
  ASSERT_EQ(groups.m_groupC.size(), 1u);
  EXPECT_STREQ(groups.m_groupC[0]->GetName(), "Point");
}

INSTANTIATE_TEST_SUITE_P(Contexts, SchemaRows,
                         ::testing::Values(Case{23, false, 1}, Case{24, true, 0}, Case{25, false, 2},
                                           Case{24, false, 1}));

}  // namespace
