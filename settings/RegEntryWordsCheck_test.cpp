// Typed registry entries held against their stored forms, range rules, validation results and
// log lines.

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "host/registry/testing/RawValue.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

const std::string kCommonPath = "Software\\Quenrix\\Kelvor\\Common";

void SetRaw(const std::string& name, std::vector<BYTE> data, DWORD type = REG_BINARY) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, kCommonPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr));
  RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

host::testing::CRawValue Raw(const std::string& name) { return host::testing::ReadRawValue(kCommonPath, name); }

class RegEntryWords : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_pCommon = m_root.CreateSubKey("Common");
};

TEST_F(RegEntryWords, TypeCodesAndNames) {
  CRegEntryID ids[] = {CRegEntryID("b"),  CRegEntryID("u8"),   CRegEntryID("l"),     CRegEntryID("ul"),
                       CRegEntryID("us"), CRegEntryID("d"),    CRegEntryID("s"),     CRegEntryID("yaw"),
                       CRegEntryID("dq"), CRegEntryID("c"),    CRegEntryID("u64"),   CRegEntryID("rec"),
                       CRegEntryID("kv"), CRegEntryID("blob"), CRegEntryID("tblob"), CRegEntryID("dev"),
                       CRegEntryID("nb"), CRegEntryID("nd")};
  std::vector<CRegEntryBase*> entries = {
      m_pCommon->AddEntry<bool>(ids[0], false),
      m_pCommon->AddEntry<BYTE>(ids[1], 0),
      m_pCommon->AddEntry<LONG>(ids[2], 0, 0, 0, 0, 0),
      m_pCommon->AddEntry<DWORD>(ids[3], 0),
      m_pCommon->AddEntry<WORD>(ids[4], 0),
      m_pCommon->AddEntry<double>(ids[5], 0),
      m_pCommon->AddEntry<std::string>(ids[6], std::string()),
      m_pCommon->AddEntry<CYawExtent>(ids[7], CYawExtent{}),
      m_pCommon->AddEntry<std::deque<C3DCoord>>(ids[8], std::deque<C3DCoord>{}),
      m_pCommon->AddEntry<C3DCoord>(ids[9], C3DCoord{}),
      m_pCommon->AddEntry<ULONGLONG>(ids[10], 0),
      m_pCommon->AddEntry<std::vector<CReceiverConfigurationRecord>>(ids[11], {}),
      m_pCommon->AddEntry<CKV655CalibrationObservations>(ids[12], CKV655CalibrationObservations{}),
      m_pCommon->AddEntry<CRegistryBlob>(ids[13], CRegistryBlob{}),
      m_pCommon->AddEntry<CRegistryTimestampedBlob>(ids[14], CRegistryTimestampedBlob{}),
      m_pCommon->AddEntry<CDeviceSet>(ids[15], CDeviceSet{}),
      m_pCommon->AddNullableValue(ids[16], 255, 0, 0, 0, 0),
      m_pCommon->AddNullableDouble(ids[17], 1e308, 0, 0, 0, 0),
  };
  const std::vector<std::pair<DWORD, std::string>> expected = {
      {1, "Boolean"},
      {2, "Unsigned Byte"},
      {3, "Signed Integer"},
      {4, "Unsigned Integer"},
      {5, "Unsigned Short"},
      {6, "Double"},
      {7, "String"},
      {9, "Yaw Extent"},
      {10, "C3DCoord Deque"},
      {11, "C3DCoord"},
      {12, "Unsigned Int64"},
      {13, "Receiver Configuration Records"},
      {14, "KV655 Calibration"},
      {15, "Registry Blob"},
      {16, "Registry Timestamped Blob"},
      {18, "Device Set"},
      {2, "Unsigned Byte"},
      {6, "Double"},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(expected[i].first, entries[i]->GetTypeCode()) << i;
    EXPECT_EQ(expected[i].second, entries[i]->GetTypeName()) << i;
    EXPECT_EQ(static_cast<WORD>(i), ids[i].m_wIndex) << i;
  }
}

TEST_F(RegEntryWords, RangeRulesByType) {
  CRegEntryID d("D"), nb("NB"), l("L"), ul("UL"), b("B"), nd("ND");
  auto* dbl = m_pCommon->AddEntry<double>(d, 1.0, 1e308, 2.0, -1e20, 1e20);
  EXPECT_FALSE(dbl->IsOutsideWarningRange(-1e10));  // no low warning bound
  EXPECT_TRUE(dbl->IsOutsideWarningRange(3.0));
  EXPECT_FALSE(dbl->IsOutsideWarningRange(2.0));
  auto* nullableByte = m_pCommon->AddNullableValue(nb, 5, 2, 8, 1, 10);
  EXPECT_TRUE(nullableByte->IsInRange(255));
  EXPECT_FALSE(nullableByte->IsOutsideWarningRange(255));
  EXPECT_FALSE(nullableByte->IsInRange(11));
  EXPECT_TRUE(nullableByte->IsOutsideWarningRange(9));
  auto* nullableDouble = m_pCommon->AddNullableDouble(nd, 1, 0, 5, 0, 10);
  EXPECT_TRUE(nullableDouble->IsInRange(1e308));
  EXPECT_FALSE(nullableDouble->IsOutsideWarningRange(1e308));
  auto* signedLong = m_pCommon->AddEntry<LONG>(l, 0, -5, 5, -10, 10);
  EXPECT_TRUE(signedLong->IsInRange(-10));
  EXPECT_FALSE(signedLong->IsInRange(-11));
  EXPECT_TRUE(signedLong->IsOutsideWarningRange(-6));
  auto* unsignedLong = m_pCommon->AddEntry<DWORD>(ul, 5, 1, 9, 0, 10);
  EXPECT_FALSE(unsignedLong->IsInRange(0xFFFFFFFFu));  // compared unsigned
  auto* flag = m_pCommon->AddEntry<bool>(b, false, false, false, false, false);
  EXPECT_TRUE(flag->IsInRange(true));  // limits of a bool are never used
  flag->SetValue(true, eLogNever);
  EXPECT_TRUE(flag->GetValue());
}

TEST_F(RegEntryWords, ResetToDefaultAlwaysLogs) {
  CRegEntryID byteId("Small");
  auto* small = m_pCommon->AddEntry<BYTE>(byteId, 2, 1, 4, 1, 4);
  m_root.CreateAndValidate(false);
  CTraceCapture trace;

  SetRaw("Small", {1});  // written behind the entry's back: the cache does not see it
  small->ResetToDefault();
  EXPECT_TRUE(trace.Contains("Registry: Common\\Small set to 2"));
  small->ResetToDefault();
  EXPECT_EQ(2u, trace.Count("Registry: Common\\Small set to 2"));
}

TEST_F(RegEntryWords, FormattedValues) {
  CRegEntryID c("C"), d("D"), b("B"), us("US"), t("T"), ub("UB");
  auto* coord = m_pCommon->AddEntry<C3DCoord>(c, C3DCoord{0.1, -2, 3.25});
  auto* dbl = m_pCommon->AddEntry<double>(d, 0.1);
  auto* flag = m_pCommon->AddEntry<bool>(b, true);
  auto* shortEntry = m_pCommon->AddEntry<WORD>(us, 65535);
  auto* byteEntry = m_pCommon->AddEntry<BYTE>(ub, 200);
  auto* stamp = m_pCommon->AddEntry<CRegistryTimestampedBlob>(t, CRegistryTimestampedBlob{});
  EXPECT_EQ("0.1 -2 3.25", coord->FormatValue(C3DCoord{0.1, -2, 3.25}));
  EXPECT_EQ("123456.789012345", dbl->FormatValue(123456.789012345));
  EXPECT_EQ("true", flag->FormatValue(true));
  EXPECT_EQ("false", flag->FormatValue(false));
  EXPECT_EQ("65535", shortEntry->FormatValue(65535));
  EXPECT_EQ("200", byteEntry->FormatValue(200));

  std::tm local{};
  local.tm_year = 2010 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_isdst = -1;
  CRegistryTimestampedBlob blob;
  const BYTE data[] = {1};
  blob.SetData(1, data);
  blob.SetTimestamp(static_cast<LONG>(std::mktime(&local)));
  EXPECT_EQ("2010/3/7 09:05", stamp->FormatValue(blob));
}

TEST_F(RegEntryWords, CompositeRemaindersAndExtentEquality) {
  CRegEntryID dq("Points"), kv("KV"), yaw("Yaw");
  auto* points = m_pCommon->AddEntry<std::deque<C3DCoord>>(dq, std::deque<C3DCoord>{});
  auto* observations = m_pCommon->AddEntry<CKV655CalibrationObservations>(kv, CKV655CalibrationObservations{});
  auto* extent = m_pCommon->AddEntry<CYawExtent>(yaw, CYawExtent{});
  m_root.CreateAndValidate(false);

  // A stored size below 16 holds no observation; a remainder is ignored.
  SetRaw("KV", std::vector<BYTE>(15, 1));
  points->MarkNotLoaded();
  observations->MarkNotLoaded();
  EXPECT_TRUE(observations->GetValue().m_observations.empty());
  SetRaw("KV", std::vector<BYTE>(40, 0));
  observations->MarkNotLoaded();
  EXPECT_EQ(2u, observations->GetValue().m_observations.size());
  SetRaw("Points", std::vector<BYTE>(50, 0));
  EXPECT_EQ(2u, points->GetValue().size());

  const CYawExtent fresh;
  CYawExtent other = fresh;
  other.m_dScale = 9;
  EXPECT_TRUE(other == fresh);
  extent->SetValue(fresh, eLogNever);
  EXPECT_EQ(72u, Raw("Yaw").m_data.size());
}

TEST_F(RegEntryWords, ValidateResultsAndLogLines) {
  CRegEntryID four("Four"), small("Small"), dev("Devices");
  m_pCommon->AddEntry<LONG>(four, 7, 0, 10, 0, 10);
  m_pCommon->AddEntry<BYTE>(small, 2, 1, 4, 1, 4);
  m_pCommon->AddEntry<CDeviceSet>(dev, CDeviceSet{});
  SetRaw("Other", {0});  // the section key exists
  CTraceCapture trace;
  EXPECT_EQ(1, m_pCommon->FindEntry(four)->Validate(true));
  EXPECT_TRUE(trace.Contains("Creating (with default value) registry entry 'Four' of key 'Common'"));
  EXPECT_EQ((std::vector<BYTE>{7, 0, 0, 0}), Raw("Four").m_data);
  EXPECT_EQ(0, m_pCommon->FindEntry(four)->Validate(true));

  SetRaw("Small", {9});
  EXPECT_EQ(2, m_pCommon->FindEntry(small)->Validate(true));
  EXPECT_TRUE(trace.Contains("Writing default value to registry entry 'Small' of key 'Common'"));
  SetRaw("Small", {2, 0});
  EXPECT_EQ(1, m_pCommon->FindEntry(small)->Validate(false));
  EXPECT_EQ((std::vector<BYTE>{2}), Raw("Small").m_data);

  SetRaw("Devices", {41, 0, 0, 0});
  EXPECT_EQ(1, m_pCommon->FindEntry(dev)->Validate(false));
  EXPECT_EQ((std::vector<BYTE>{40, 0, 0, 0}), Raw("Devices").m_data);
}

}  // namespace
