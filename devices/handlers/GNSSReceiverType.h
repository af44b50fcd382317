#pragma once
// What a GNSS receiver's reported type code selects: its family (which picks the application
// file, the elevation-mask setting and how the antenna phase-centre offset is found), the
// family's name (a string resource) and the software versions the receiver must have.

#include "devices/framework/SoftwareVersion.h"
#include "host/win/WinTypes.h"

class CGNSSReceiverType {
 public:
  enum EFamily : int { eUnknownFamily = 0, eFamilyA = 1, eFamilyB = 2 };
  // Family A receivers are not asked for the offset; this is theirs, and every receiver's when
  // it does not answer.
  static constexpr double kDefaultAntennaOffset = 0.0395;  // m
  static constexpr UINT kNameQWK09x = 4139;
  static constexpr UINT kNameKJ205 = 20380;
  static constexpr UINT kNameKJ225 = 20382;

  // The alternative receiver set-up raises the loader requirement of types 25, 26 and 42.
  static CGNSSReceiverType ForCode(int typeCode, bool alternativeReceiverSetup);

  // The receiver kind of the application file: family B 37 when the receiver was accepted
  // through the alternative NAME, else 11; family A (and an unknown type) 10.
  int GetApplicationFileKind(bool alternativeNameSeen) const;
  bool AsksForOffset() const { return m_eFamily == eFamilyB; }

  EFamily m_eFamily = eUnknownFamily;
  UINT m_nFamilyNameId = kNameKJ205;
  bool m_bHasRequiredVersions = false;  // false: the versions are left as they were
  CSoftwareVersionPair m_requiredVersions = CSoftwareVersionPair::UnknownTwoPart();
};
