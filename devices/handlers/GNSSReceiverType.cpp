/*
 * Turns a receiver's type code into its family, name resource and required software versions by
 * looking it up in one constant table. ForCode starts from a default-constructed object and
 * overwrites it only on a match, so an unlisted code keeps the unknown family, kNameKJ205 and
 * m_bHasRequiredVersions false. The family chosen there then decides what GetApplicationFileKind
 * returns.
 */
#include "devices/handlers/GNSSReceiverType.h"

namespace {

// The minor part is a plain number, not decimal digits: TwoPart(0, 4) is minor 4, not 40.
constexpr CSoftwareVersion TwoPart(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

// The rows of kTypes are filled by position, so the members must keep this order.
struct CTypeRow {
  int m_nCode;
  CGNSSReceiverType::EFamily m_eFamily;
  UINT m_nName;
  CSoftwareVersion m_application;
  CSoftwareVersion m_loader;
};

// Type code, family, family name, required application and loader versions.
const CTypeRow kTypes[] = {
    {20, CGNSSReceiverType::eFamilyB, CGNSSReceiverType::kNameQWK09x, TwoPart(3, 80), TwoPart(0, 42)},
    {25, CGNSSReceiverType::eFamilyA, CGNSSReceiverType::kNameKJ205, TwoPart(1, 50), TwoPart(0, 4)},
    {26, CGNSSReceiverType::eFamilyA, CGNSSReceiverType::kNameKJ205, TwoPart(1, 50), TwoPart(0, 4)},
    {42, CGNSSReceiverType::eFamilyA, CGNSSReceiverType::kNameKJ205, TwoPart(1, 50), TwoPart(0, 4)},
    {43, CGNSSReceiverType::eFamilyA, CGNSSReceiverType::kNameKJ205, TwoPart(1, 50), TwoPart(1, 10)},
    {49, CGNSSReceiverType::eFamilyB, CGNSSReceiverType::kNameKJ225, TwoPart(3, 90), TwoPart(0, 42)},
    {50, CGNSSReceiverType::eFamilyB, CGNSSReceiverType::kNameKJ225, TwoPart(3, 90), TwoPart(0, 42)},
    {51, CGNSSReceiverType::eFamilyB, CGNSSReceiverType::kNameKJ225, TwoPart(3, 90), TwoPart(0, 42)},
    {52, CGNSSReceiverType::eFamilyB, CGNSSReceiverType::kNameKJ225, TwoPart(3, 90), TwoPart(0, 42)},
};

// The loader the alternative receiver set-up requires of types 25, 26 and 42.
constexpr CSoftwareVersion kAlternativeSetupLoader = TwoPart(1, 10);

}  // namespace

CGNSSReceiverType CGNSSReceiverType::ForCode(int typeCode, bool alternativeReceiverSetup) {
  CGNSSReceiverType type;
  // The codes in the table are unique, so at most one row matches although the loop runs to the
  // end.
  for (const CTypeRow& row : kTypes) {
    if (row.m_nCode != typeCode) continue;
    type.m_eFamily = row.m_eFamily;
    type.m_nFamilyNameId = row.m_nName;
    type.m_bHasRequiredVersions = true;
    type.m_requiredVersions = {row.m_application, row.m_loader};
    // Must come after the row's versions are copied, or they would overwrite it. Code 25 goes from
    // loader 0.4 to 1.10 and keeps application 1.50.
    if (alternativeReceiverSetup && (typeCode == 25 || typeCode == 26 || typeCode == 42))
      type.m_requiredVersions.m_loader = kAlternativeSetupLoader;
  }
  return type;
}

int CGNSSReceiverType::GetApplicationFileKind(bool alternativeNameSeen) const {
  if (m_eFamily == eFamilyB) return alternativeNameSeen ? 37 : 11;
  return 10;
}
