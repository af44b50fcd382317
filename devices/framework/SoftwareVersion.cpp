/*
 * Formats a software version as text and compares two versions by build, then major, then minor
 * number. Versions can be ordered only when both have a build number or both lack one; otherwise
 * both comparisons return false, so two false answers do not mean equal versions.
 */
#include "devices/framework/SoftwareVersion.h"

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/text/StringFormat.h"

namespace {

constexpr UINT kVersionPrefixText = 20007;  // "V"

}  // namespace

std::string CSoftwareVersion::Format(int style) const {
  // Returns before the prefix is added, so these two give an empty text in each style, not a lone
  // prefix.
  if (*this == NotApplicable() || *this == Marker()) return {};
  std::string text;
  if (!IsKnown()) {
    text = style == eThreeNumbers ? "?.?.?" : (m_wBuild == kNoBuild ? "?.??" : "?-??.??");
  } else if (style == eThreeNumbers) {
    AssignFormattedString(&text, "%u.%u.%u", unsigned{m_wBuild}, unsigned{m_bMajor}, unsigned{m_bMinor});
  } else if (m_wBuild == kNoBuild) {
    AssignFormattedString(&text, "%1u.%02u", unsigned{m_bMajor}, unsigned{m_bMinor});
  } else {
    // Build 1, major 2, minor 3 gives 1-02.03 here, 1.2.3 in the three-number style and, without
    // the build, 2.03.
    AssignFormattedString(&text, "%1u-%02u.%02u", unsigned{m_wBuild}, unsigned{m_bMajor}, unsigned{m_bMinor});
  }
  if (style == eWithPrefix) text = LoadResourceString(kVersionPrefixText) + text;
  return text;
}

bool CSoftwareVersion::IsLessThan(const CSoftwareVersion& other) const {
  if ((m_wBuild == kNoBuild) != (other.m_wBuild == kNoBuild)) return false;
  if (!IsKnown()) return true;
  if (!other.IsKnown()) return false;
  if (HasBuildPart() && m_wBuild != other.m_wBuild) return m_wBuild < other.m_wBuild;
  if (m_bMajor != other.m_bMajor) return m_bMajor < other.m_bMajor;
  return m_bMinor < other.m_bMinor;
}

bool CSoftwareVersion::IsGreaterThan(const CSoftwareVersion& other) const {
  if ((m_wBuild == kNoBuild) != (other.m_wBuild == kNoBuild)) return false;
  if (!IsKnown()) return false;
  if (!other.IsKnown()) return true;
  // The first number that differs decides: 2-01.00 is greater than 1-09.50.
  if (HasBuildPart() && m_wBuild != other.m_wBuild) return m_wBuild > other.m_wBuild;
  if (m_bMajor != other.m_bMajor) return m_bMajor > other.m_bMajor;
  return m_bMinor > other.m_bMinor;
}
