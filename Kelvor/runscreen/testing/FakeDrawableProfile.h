#pragma once
// Test support: a profile the drawers can draw, held as plain segments in metres.

#include <string>
#include <vector>

#include "Kelvor/runscreen/DrawableProfile.h"

namespace runscreen::testing {

class CFakeDrawableProfile : public CDrawableProfile {
 public:
  explicit CFakeDrawableProfile(std::string name = "Profile", double unitsFactor = 1.0)
      : m_strName(std::move(name)), m_dFactor(unitsFactor) {}

  std::string GetName() const override { return m_strName; }
  void SetName(const std::string& name) override { m_strName = name; }
  size_t GetSegmentCount() const override { return m_vecSegments.size(); }
  CProfileVector GetSegment(size_t k) const override { return m_vecSegments.at(k - 1); }
  size_t GetActiveIndex() const override { return m_nActive; }
  void SetActiveIndex(size_t index) override { m_nActive = index; }
  bool IsAtStart() const override { return m_bAtStart; }
  CProfileVector GetBucketPosition() const override { return m_bucket; }
  CProfileVector GetReferenceOrigin() const override { return m_origin; }
  double GetUnitsFactor() const override { return m_dFactor; }
  void AddSegmentFromDisplay(double dx, double dy) override {
    if (dx == 0.0 && dy == 0.0) return;
    m_vecSegments.push_back({dx / m_dFactor, dy / m_dFactor});
  }
  void ClearSegments() override { m_vecSegments.clear(); }

  std::string m_strName;
  double m_dFactor;
  std::vector<CProfileVector> m_vecSegments;
  size_t m_nActive = 0;
  bool m_bAtStart = false;
  CProfileVector m_bucket{kNoValue, kNoValue};
  CProfileVector m_origin{0, 0};
};

}  // namespace runscreen::testing
