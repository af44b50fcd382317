/*
 * Checks two table-like rules row by row: what a receiver type code selects, and when a change of
 * accuracy mode or SBAS permission calls for a new application file. Each test loops over a local
 * array of cases and puts the inputs into a scoped trace number, so a failure shows which row it
 * came from.
 */
#include "devices/handlers/GNSSReceiverType.h"

#include <gtest/gtest.h>

#include "devices/handlers/GNSSAccuracyMode.h"

namespace {

using T = CGNSSReceiverType;

constexpr CSoftwareVersion V(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

TEST(GNSSReceiverType, TypeCodes) {
  struct Case {
    int code;
    bool alternativeSetup;
    T::EFamily family;
    UINT name;
    bool versions;
    CSoftwareVersion application, loader;
    int kind, alternativeNameKind;
  };
  // Columns follow Case: code, set-up flag, family, name, versions present, application, loader,
  // then the file kind without and with the alternative name. The pairs for 25 and 42 differ only
  // in the loader. Code 44 is in no table row and so shows the defaults.
  const Case cases[] = {
      {20, false, T::eFamilyB, T::kNameQWK09x, true, V(3, 80), V(0, 42), 11, 37},
      {25, false, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(0, 4), 10, 10},
      {26, false, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(0, 4), 10, 10},
      {42, false, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(0, 4), 10, 10},
      {25, true, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(1, 10), 10, 10},
      {42, true, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(1, 10), 10, 10},
      {43, false, T::eFamilyA, T::kNameKJ205, true, V(1, 50), V(1, 10), 10, 10},
      {49, false, T::eFamilyB, T::kNameKJ225, true, V(3, 90), V(0, 42), 11, 37},
      {52, true, T::eFamilyB, T::kNameKJ225, true, V(3, 90), V(0, 42), 11, 37},
      {44, false, T::eUnknownFamily, T::kNameKJ205, false, CSoftwareVersion::UnknownTwoPart(),
       CSoftwareVersion::UnknownTwoPart(), 10, 10},
  };
  for (const Case& c : cases) {
    // Code and flag as one number: code 25 with the alternative set-up reads 251.
    SCOPED_TRACE(c.code * 10 + c.alternativeSetup);
    const T type = T::ForCode(c.code, c.alternativeSetup);
    EXPECT_EQ(type.m_eFamily, c.family);
    EXPECT_EQ(type.m_nFamilyNameId, c.name);
    EXPECT_EQ(type.m_bHasRequiredVersions, c.versions);
    EXPECT_EQ(type.m_requiredVersions.m_application, c.application);
    EXPECT_EQ(type.m_requiredVersions.m_loader, c.loader);
    // Has no column of its own, since it follows from the family.
    EXPECT_EQ(type.AsksForOffset(), c.family == T::eFamilyB);
    EXPECT_EQ(type.GetApplicationFileKind(false), c.kind);
    EXPECT_EQ(type.GetApplicationFileKind(true), c.alternativeNameKind);
  }
}

// In these rows a rebuild is expected exactly when the combination "mode 2 and SBAS allowed"
// starts or stops holding. Changing just one of the two inputs is not enough: 1 to 2 without SBAS
// leaves it false before and after.
TEST(GNSSAccuracyMode, ApplicationFileRebuilds) {
  struct Case {
    BYTE lastMode;
    bool lastSBAS;
    BYTE mode;
    bool sbas;
    bool rebuild;
  };
  const Case cases[] = {
      {1, true, 2, true, true},     // into coarse with SBAS allowed
      {2, true, 0, true, true},     // out of coarse with SBAS allowed
      {1, false, 2, false, false},  // into coarse without SBAS
      {0, true, 1, true, false},    // fine to medium never crosses
      {2, false, 2, true, true},    // SBAS allowed while coarse
      {2, true, 2, false, true},    // SBAS withdrawn while coarse
      {1, false, 1, true, false},   // SBAS toggled outside coarse
      {2, true, 2, true, false},    // nothing changed
  };
  for (const Case& c : cases) {
    // One decimal digit per input, in column order: the first row reads 1121.
    SCOPED_TRACE(c.lastMode * 1000 + c.lastSBAS * 100 + c.mode * 10 + c.sbas);
    EXPECT_EQ(CGNSSAccuracyMode::NeedsNewApplicationFile({c.lastMode, c.lastSBAS}, {c.mode, c.sbas}), c.rebuild);
  }
}

}  // namespace
