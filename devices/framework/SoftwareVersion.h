#pragma once
// A device's software version as the device reports it: a 16-bit build and an 8-bit major and
// minor number, copied and compared by value. A version without a build part (a two-part
// version, "2.29") carries build 0xFFFE; 0xFFFF and 255 mark parts that are not known.
//
// Versions come in pairs, application first and loader second, for what a device must have
// (required), what it reported (software) and a reference version it reported.

#include <string>

#include "host/win/WinTypes.h"

class CSoftwareVersion {
 public:
  static constexpr WORD kNoBuild = 0xFFFE;
  static constexpr WORD kUnknownBuild = 0xFFFF;
  static constexpr BYTE kUnknownPart = 255;

  // How Format writes a version.
  enum EStyle : int {
    eWithPrefix = 0,    // "V2.29", "V1-02.05"
    ePlain = 1,         // "2.29", "1-02.05"
    eThreeNumbers = 2,  // "1.2.5"
  };

  constexpr CSoftwareVersion() = default;
  constexpr CSoftwareVersion(WORD build, BYTE major, BYTE minor) : m_wBuild(build), m_bMajor(major), m_bMinor(minor) {}

  static constexpr CSoftwareVersion UnknownTwoPart() { return {kNoBuild, kUnknownPart, kUnknownPart}; }
  static constexpr CSoftwareVersion UnknownThreePart() { return {kUnknownBuild, kUnknownPart, kUnknownPart}; }
  static constexpr CSoftwareVersion NotApplicable() { return {kNoBuild, kUnknownPart, 254}; }
  // A marker that some requirement tables carry; it formats like NotApplicable.
  static constexpr CSoftwareVersion Marker() { return {999, 99, 99}; }

  bool IsKnown() const { return m_bMajor != kUnknownPart && m_bMinor != kUnknownPart && m_wBuild != kUnknownBuild; }
  bool HasBuildPart() const { return m_wBuild != kNoBuild; }

  std::string Format(int style) const;
  // Older than `other`. A two-part and a three-part version are not comparable (false either
  // way); an unknown version is older than any other.
  bool IsLessThan(const CSoftwareVersion& other) const;
  // Newer than `other`, by the same rules.
  bool IsGreaterThan(const CSoftwareVersion& other) const;

  bool operator==(const CSoftwareVersion&) const = default;

  WORD m_wBuild = kNoBuild;
  BYTE m_bMajor = kUnknownPart;
  BYTE m_bMinor = kUnknownPart;
};

// Application version first, loader version second.
struct CSoftwareVersionPair {
  CSoftwareVersion m_application = CSoftwareVersion::UnknownTwoPart();
  CSoftwareVersion m_loader = CSoftwareVersion::UnknownTwoPart();

  static constexpr CSoftwareVersionPair UnknownTwoPart() {
    return {CSoftwareVersion::UnknownTwoPart(), CSoftwareVersion::UnknownTwoPart()};
  }
  static constexpr CSoftwareVersionPair UnknownThreePart() {
    return {CSoftwareVersion::UnknownThreePart(), CSoftwareVersion::UnknownThreePart()};
  }
  // What a device with no version requirement reports while its version is locked.
  static constexpr CSoftwareVersionPair NoRequirement() {
    return {CSoftwareVersion::NotApplicable(), CSoftwareVersion::UnknownTwoPart()};
  }

  bool operator==(const CSoftwareVersionPair&) const = default;
};
