#pragma once
// The cross-section view's design entities: the section's direction and the design profiles cut
// across a guidance corridor at the machine, each a list of section points (position along the
// section and height, metres) in the order the view joins them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "NavigationEngineLib/guidance/SectionDesignEntities.h"

using SectionProfile = std::vector<CSectionPoint>;

class CCrossSectionDesignEntities : public CSectionDesignEntities {
 public:
  // The empty record.
  CCrossSectionDesignEntities() : m_dSectionDirection(kNoValue) {}
  // The direction is an azimuth in radians (0 along +y, clockwise).
  explicit CCrossSectionDesignEntities(double sectionDirection) : m_dSectionDirection(sectionDirection) {
    m_bEmpty = false;
    m_dDirection = sectionDirection;
  }

  // The record CCrossSectionDesignEntities(1e308) makes, for the position of that tick, on the
  // buffers this one holds.
  void Recycle(DWORD timeStamp) {
    CSectionDesignEntities::Recycle(timeStamp);
    m_dSectionDirection = kNoValue;
    m_vecProfiles.clear();
  }

  double GetSectionDirection() const { return m_dSectionDirection; }
  // For a recycled record: the direction its constructor would have been given.
  void SetSectionDirection(double sectionDirection) { m_dSectionDirection = sectionDirection; }
  void AddProfile(SectionProfile profile) { m_vecProfiles.push_back(std::move(profile)); }
  const std::vector<SectionProfile>& GetProfiles() const { return m_vecProfiles; }

 private:
  double m_dSectionDirection;
  std::vector<SectionProfile> m_vecProfiles;
};
