/*
 * Exercises the connection record through its public interface, mostly with tables in which each
 * row builds a fresh record, applies setters and compares the result. The setters are called in a
 * fixed order: reported versions first, then the state, because the state's text is worked out
 * from the versions already stored. The tables hold the finer rules of the record, such as which
 * shortfall is named first and which devices leave a version column blank. A changed expectation
 * here therefore means a changed rule for the screens that show the record.
 */
#include "devices/framework/DeviceHandlerConnectionInfo.h"

#include <gtest/gtest.h>

#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/DeviceTexts.h"

namespace {

using V = CSoftwareVersion;
using Pair = CSoftwareVersionPair;

// Leaves the build at kNoBuild, which marks the two-part form. The three-number style prints that
// marker as it is, so TwoPart(2, 5) gives "65534.2.5" there and "2.05" in the plain style.
constexpr V TwoPart(BYTE major, BYTE minor) { return V(V::kNoBuild, major, minor); }
constexpr V kUnknown = V::UnknownTwoPart();

// GoogleTest builds a new fixture for every test, so the texts object exists before each body
// starts and is destroyed after it ends.
class ConnectionInfoTest : public ::testing::Test {
  CDeviceTexts m_texts;
};

// The fixed arguments are preferred address 4, expectation 2, not assumed present and option flag
// 0. ConstructionByDeviceAndDefaultRecord asserts the address, the expectation and the name, so
// they cannot be changed here alone.
CDeviceHandlerConnectionInfo MakeInfo(int32_t device, const Pair& required) {
  return CDeviceHandlerConnectionInfo(device, required, 4, "UW755 - Left", 2, false, 0);
}

TEST_F(ConnectionInfoTest, FormatsEachKindOfVersionInEachStyle) {
  struct Case {
    V version;
    const char* withPrefix;
    const char* plain;
    const char* threeNumbers;
  };
  // The constructor takes build, major, minor, so V(1, 2, 5) reads "1-02.05". The minor number is
  // padded to two digits except in the three-number style. Versions that do not apply print
  // nothing, while unknown ones print question marks in the shape of their form.
  const Case cases[] = {
      {TwoPart(2, 5), "V2.05", "2.05", "65534.2.5"},
      {V(1, 2, 5), "V1-02.05", "1-02.05", "1.2.5"},
      {TwoPart(12, 0), "V12.00", "12.00", "65534.12.0"},
      {V::NotApplicable(), "", "", ""},
      {V::Marker(), "", "", ""},
      {V::UnknownTwoPart(), "V?.??", "?.??", "?.?.?"},
      {V::UnknownThreePart(), "V?-??.??", "?-??.??", "?.?.?"},
      {V(V::kNoBuild, 2, 255), "V?.??", "?.??", "?.?.?"},  // one part unknown: not known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(c.version.Format(V::eWithPrefix), c.withPrefix);
    EXPECT_EQ(c.version.Format(V::ePlain), c.plain);
    EXPECT_EQ(c.version.Format(V::eThreeNumbers), c.threeNumbers);
  }
}

TEST_F(ConnectionInfoTest, ComparesVersionsOnlyOfTheSameForm) {
  struct Case {
    V a, b;
    bool less, greater;
    const char* what;
  };
  // Numbers are compared in the order build, major, minor. Across the two forms both answers are
  // false, so "not less" must not be read as "equal or newer". An unknown version is less than
  // another unknown one, which means the comparison is not a strict ordering and does not suit
  // sorting or ordered containers.
  const Case cases[] = {
      {TwoPart(2, 28), TwoPart(2, 29), true, false, "older minor"},
      {TwoPart(2, 30), TwoPart(2, 29), false, true, "newer minor"},
      {TwoPart(3, 0), TwoPart(2, 99), false, true, "major decides before minor"},
      {TwoPart(2, 29), TwoPart(2, 29), false, false, "equal"},
      {V(2, 1, 0), V(1, 5, 0), false, true, "build decides first"},
      {V(1, 1, 0), V(1, 0, 9), false, true, "equal builds fall to major"},
      {V(1, 2, 5), TwoPart(2, 29), false, false, "three-part against two-part: not comparable"},
      {TwoPart(9, 9), V(1, 2, 5), false, false, "two-part against three-part: not comparable"},
      {kUnknown, TwoPart(2, 29), true, false, "unknown is older"},
      {TwoPart(2, 29), kUnknown, false, true, "anything is newer than unknown"},
      {kUnknown, kUnknown, true, false, "unknown against unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.IsLessThan(c.b), c.less);
    EXPECT_EQ(c.a.IsGreaterThan(c.b), c.greater);
  }
}

TEST_F(ConnectionInfoTest, AcceptsVersionsByRequirementAndReference) {
  struct Case {
    Pair required, reported;
    bool reference;  // a reference application version is present
    V referenceApp;
    bool acceptable;
    const char* what;
  };
  // An unknown half of the required pair means no requirement for that half, so this pair judges
  // the application only and the next one the loader only.
  const Pair app229{TwoPart(2, 29), kUnknown};
  const Pair loader431{kUnknown, TwoPart(4, 31)};
  const Pair both{TwoPart(2, 29), TwoPart(1, 0)};
  // Application and loader are judged separately and both must pass. With 2.29 required and 1.00
  // reported, a reference of 3.00 lets the application pass, but a reference of 2.29 does not,
  // because it has to be strictly newer. The reference never helps the loader, nor an application
  // version that was not reported. The first row needs its own rule: unknown compares as less than
  // unknown, so a plain comparison would reject it.
  const Case cases[] = {
      {Pair::UnknownTwoPart(), Pair::UnknownTwoPart(), false, kUnknown, true, "no requirement"},
      {loader431, {kUnknown, TwoPart(4, 31)}, false, kUnknown, true, "loader only: equal"},
      {loader431, {kUnknown, TwoPart(4, 30)}, false, kUnknown, false, "loader only: older"},
      {loader431, {TwoPart(9, 0), kUnknown}, false, kUnknown, false, "loader only: not reported"},
      {app229, {TwoPart(2, 30), kUnknown}, false, kUnknown, true, "App. 2.29 against 2.30"},
      {app229, {TwoPart(2, 28), kUnknown}, false, kUnknown, false, "App. 2.29 against 2.28"},
      {app229, {TwoPart(99, 99), kUnknown}, false, kUnknown, true, "no upper bound"},
      {app229, {V(1, 1, 0), kUnknown}, false, kUnknown, true, "three-part is not comparable, so not older"},
      {app229, Pair::UnknownTwoPart(), false, kUnknown, false, "unknown never meets a requirement"},
      {app229, Pair::UnknownTwoPart(), true, TwoPart(3, 0), false, "a reference does not stand in for no report"},
      {app229, {TwoPart(1, 0), kUnknown}, true, TwoPart(3, 0), true, "newer reference"},
      {app229, {TwoPart(1, 0), kUnknown}, true, TwoPart(2, 29), false, "reference only equal"},
      {app229, {TwoPart(1, 0), kUnknown}, false, TwoPart(3, 0), false, "reference not present"},
      {both, {TwoPart(2, 29), TwoPart(1, 0)}, false, kUnknown, true, "both met"},
      {both, {TwoPart(2, 29), TwoPart(0, 99)}, false, kUnknown, false, "loader short"},
      {both, {TwoPart(2, 28), TwoPart(1, 0)}, false, kUnknown, false, "application short"},
      {both, {TwoPart(1, 0), TwoPart(1, 0)}, true, TwoPart(3, 0), true, "reference with the loader met"},
      {both, {TwoPart(1, 0), TwoPart(0, 50)}, true, TwoPart(3, 0), false, "reference with the loader short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceHandlerConnectionInfo info = MakeInfo(49, c.required);
    info.SetSoftwareVersion(c.reported);
    // The reference is stored only when the row asks for it; in the "reference not present" row
    // the 3.00 never reaches the record.
    if (c.reference) info.SetReferenceVersion({c.referenceApp, kUnknown});
    EXPECT_EQ(info.IsSoftwareVersionAcceptable(), c.acceptable);
  }

  // Clearing only drops the presence flag and leaves 3.00 stored, so the second answer shows that
  // the flag decides and not the stored version.
  CDeviceHandlerConnectionInfo info = MakeInfo(49, app229);
  info.SetSoftwareVersion({TwoPart(1, 0), kUnknown});
  info.SetReferenceVersion({TwoPart(3, 0), kUnknown});
  EXPECT_TRUE(info.IsSoftwareVersionAcceptable());
  info.ClearReferenceVersion();
  EXPECT_FALSE(info.IsSoftwareVersionAcceptable());
}

TEST_F(ConnectionInfoTest, ConstructionByDeviceAndDefaultRecord) {
  const Pair required{TwoPart(2, 29), TwoPart(1, 0)};
  // Device 0 is complete from construction: its software versions are copied from the required
  // ones, so it meets its own requirement without any report.
  const CDeviceHandlerConnectionInfo none = MakeInfo(0, required);
  EXPECT_EQ(none.m_nConnectionState, 3);
  EXPECT_EQ(none.m_strStatusText, "Connected");
  EXPECT_EQ(none.m_softwareVersions, required);
  EXPECT_TRUE(none.IsStateSet());

  // A real device starts with its requirement stored but nothing reported, and with address 254,
  // the value for none.
  const CDeviceHandlerConnectionInfo mast = MakeInfo(49, required);
  EXPECT_EQ(mast.m_nConnectionState, 0);
  EXPECT_EQ(mast.m_strStatusText, "Not Found");
  EXPECT_EQ(mast.m_softwareVersions, Pair::UnknownTwoPart());
  EXPECT_EQ(mast.m_requiredVersions, required);
  EXPECT_FALSE(mast.IsStateSet());
  EXPECT_EQ(mast.m_bCurrentAddress, 254);
  EXPECT_EQ(mast.m_dwNAMELow, 0xFFFFFFFFu);
  EXPECT_EQ(mast.m_dwNAMEHigh, 0xFFFFFFFFu);
  EXPECT_EQ(mast.m_bPreferredAddress, 4);
  EXPECT_EQ(mast.m_nExpectation, 2);
  EXPECT_EQ(mast.m_strSystemDeviceName, "UW755 - Left");

  // The default record is also in state 0 but differs from a new handler's record: its address is
  // 0 instead of 254 and its status text is empty instead of "Not Found".
  const CDeviceHandlerConnectionInfo record;
  EXPECT_EQ(record.m_nSystemDevice, 95);
  EXPECT_EQ(record.m_nConnectionState, 0);
  EXPECT_EQ(record.m_bCurrentAddress, 0);
  EXPECT_EQ(record.m_softwareVersions, Pair::UnknownTwoPart());
  EXPECT_EQ(record.m_requiredVersions, Pair::UnknownTwoPart());
  EXPECT_TRUE(record.m_strStatusText.empty());
  EXPECT_FALSE(record.m_bDataValid || record.m_bAssumedPresent || record.m_bSoftwareVersionLocked);
}

TEST_F(ConnectionInfoTest, StateTextsNameTheMissingRequirement) {
  struct Case {
    int32_t state;
    Pair required, reported;
    const char* text;
  };
  const Pair any = Pair::UnknownTwoPart();
  // In state 4 the loader is named first when both halves fall short: 1.00 and 4.00 against 2.29
  // and 4.31 give "Loader 4.31 required". The application is named once the loader is met. A state
  // outside the known range is still stored, with an empty text.
  const Case cases[] = {
      {0, any, any, "Not Found"},
      {1, any, any, "Configuring"},
      {2, any, any, "Configuration failed"},
      {3, any, any, "Connected"},
      {5, any, any, "Waiting For Start"},
      {4, {TwoPart(2, 29), kUnknown}, {TwoPart(2, 28), kUnknown}, "App. 2.29 required"},
      {4, {TwoPart(2, 29), TwoPart(4, 31)}, {TwoPart(1, 0), TwoPart(4, 0)}, "Loader 4.31 required"},
      {4, {TwoPart(2, 29), TwoPart(4, 31)}, {TwoPart(1, 0), TwoPart(4, 31)}, "App. 2.29 required"},
      {6, any, any, ""},
      {-1, any, any, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDeviceHandlerConnectionInfo info = MakeInfo(49, c.required);
    // Has to come before the state is set. With the loader version still unknown, the row that
    // reports loader 4.31 would name the loader instead of the application.
    info.SetSoftwareVersion(c.reported);
    info.SetConnectionState(c.state);
    EXPECT_EQ(info.m_nConnectionState, c.state);
    EXPECT_EQ(info.m_strStatusText, c.text);
  }
}

TEST_F(ConnectionInfoTest, LockedVersionsIgnoreReportsAndSurviveNotFound) {
  const Pair reported{TwoPart(2, 30), TwoPart(1, 1)};
  CDeviceHandlerConnectionInfo info = MakeInfo(49, {TwoPart(2, 29), kUnknown});
  info.SetSoftwareVersion(reported);
  info.SetStateAndText(3, "Connected");
  EXPECT_EQ(info.m_softwareVersions, reported);
  // The caller's text replaces the state's own, so the record shows "gone" and not "Not Found".
  info.SetStateAndText(0, "gone");
  EXPECT_EQ(info.m_softwareVersions, Pair::UnknownTwoPart()) << "state 0 forgets the reported versions";
  EXPECT_EQ(info.m_strStatusText, "gone");

  // Locking overwrites the versions at once. After that neither a new report nor a return to state
  // 0 may change them, although the same call with state 0 has just cleared the unlocked versions
  // above.
  info.LockSoftwareVersion(true);
  EXPECT_EQ(info.m_softwareVersions, Pair::NoRequirement());
  info.SetSoftwareVersion(reported);
  EXPECT_EQ(info.m_softwareVersions, Pair::NoRequirement());
  info.SetStateAndText(0, "gone");
  EXPECT_EQ(info.m_softwareVersions, Pair::NoRequirement());
  // Unlocking is checked through the next report only; what the record holds between these two
  // calls is not asserted.
  info.LockSoftwareVersion(false);
  info.SetSoftwareVersion(reported);
  EXPECT_EQ(info.m_softwareVersions, reported);
}

TEST_F(ConnectionInfoTest, ApplicationVersionStyleByDevice) {
  struct Case {
    int32_t device;
    V app;
    const char* text;
  };
  // The plain style is requested in every row, yet the device can override it. Device 8 uses three
  // numbers even for a two-part version, device 24 only for a three-part one, and device 49 keeps
  // the plain form.
  const Case cases[] = {
      {8, TwoPart(2, 5), "65534.2.5"}, {24, V(1, 2, 5), "1.2.5"},   {24, TwoPart(2, 5), "2.05"},
      {25, V(1, 2, 5), "1.2.5"},       {49, V(1, 2, 5), "1-02.05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    CDeviceHandlerConnectionInfo info = MakeInfo(c.device, Pair::UnknownTwoPart());
    info.SetSoftwareVersion({c.app, kUnknown});
    EXPECT_EQ(info.FormatApplicationVersion(V::ePlain), c.text);
    EXPECT_EQ(info.FormatLoaderVersion(V::ePlain), "");
  }
}

TEST_F(ConnectionInfoTest, DiagnosticsRowsByDeviceAndState) {
  using Row = std::vector<std::string>;
  struct Case {
    int32_t device, state;
    bool firmwareNotMatched, conflicting;
    Row row;
  };
  // A conflict outranks a firmware mismatch in the status column. Every row stores 2.30 and 1.00,
  // so a blank cell comes from the rule for the device or its state: device 3 shows its versions
  // in state 3 but not in state 5, and devices 35 and 80 show no loader. The row for device 57 has
  // three cells, not four.
  const Case cases[] = {
      {49, 3, false, false, {"D", "Connected", "2.30", "1.00"}},
      {49, 0, false, false, {"D", "Not Found", "", ""}},  // state not set: padded to four columns
      {49, 3, true, false, {"D", "FW Not Matched", "2.30", "1.00"}},
      {49, 3, true, true, {"D", "Conflicting", "2.30", "1.00"}},
      {0, 3, false, false, {"D", "Connected", "V2.30", ""}},
      {3, 5, false, false, {"D", "Waiting For Start", "", ""}},
      {3, 3, false, false, {"D", "Connected", "2.30", "1.00"}},
      {12, 5, false, false, {"D", "Waiting For Start", "", ""}},
      {35, 3, false, false, {"D", "Connected", "2.30", ""}},
      {80, 3, false, false, {"D", "Connected", "2.30", ""}},
      {57, 3, false, false, {"D", "Connected", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.device << "/" << c.state);
    CDeviceHandlerConnectionInfo info(c.device, Pair::UnknownTwoPart(), 255, "D", 1, false, 0);
    info.SetSoftwareVersion({TwoPart(2, 30), TwoPart(1, 0)});
    // State 0 is left as the constructor set it. The reported versions are then still stored, so
    // the blank cells of that row come from the formatting and not from forgotten versions.
    if (c.state != 0) info.SetConnectionState(c.state);
    info.m_bFirmwareNotMatched = c.firmwareNotMatched;
    info.m_bConflicting = c.conflicting;
    // The existing row shows that the call appends and does not replace the table.
    std::vector<Row> table{{"header"}};
    info.AppendDiagnosticsRow(&table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1], c.row);
  }
}

TEST_F(ConnectionInfoTest, DataValidPublishesOnlyAChangeWhenAsked) {
  CConnectionInfoLog sink;
  CDeviceHandlerConnectionInfo info = MakeInfo(49, Pair::UnknownTwoPart());
  // Publishing is requested but the flag is already false, so nothing may be sent. The next call
  // changes the flag without asking to publish, which leaves the count at 0 as well.
  EXPECT_FALSE(info.SetDataValid(false, true));
  EXPECT_TRUE(info.SetDataValid(true, false));
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_TRUE(info.SetDataValid(false, true));
  // Stops the test on a wrong count, since the lines below index the first message.
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_FALSE(sink.Messages()[0].m_bDataValid);
  info.m_strDetailText = "later";
  EXPECT_TRUE(sink.Messages()[0].m_strDetailText.empty()) << "subscribers keep a copy";
}

}  // namespace
