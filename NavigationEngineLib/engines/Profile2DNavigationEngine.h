#pragma once
// CProfile2DNavigationEngine (design kind 8): guides an excavator bucket to a 2D profile placed
// in the machine's vertical plane. The plane's horizontal axis is a point's y, its vertical axis
// the point's z. The profile's vertex at the anchor index sits at the anchor position, mirrored
// (run the other way horizontally) when asked; the placed vertices are kept in order of growing
// horizontal position and rebuilt when any of profile, mirror, anchor index or anchor position
// changes.
//
// Beyond the first and last vertex the end segments extend the profile; an end segment within
// 10 degrees of vertical is replaced by a level one 1 m long. A vertical segment under the point
// answers its end nearer to the point's height, so no query divides by zero; every answer is a
// number or 1e308.
//
// There is no design file: the profile comes with the active-profile message. Without one the
// engine stays unloaded and answers 1e308.

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "NavigationEngineLib/engines/NavigationEngine.h"

class C2DHexProfile;
class CProfileLocationHandle;

class CProfile2DNavigationEngine : public CNavigationEngine {
 public:
  // Steeper than this (radians from level) counts as vertical for the end extensions.
  static constexpr double kNearVertical = 0.1745;
  static constexpr double kExtensionLength = 1.0;
  // Within this in both axes a point is at the anchor.
  static constexpr double kAnchorTolerance = 0.01;
  // The section style of the profile's vertices, and of the anchor vertex.
  static constexpr int32_t kVertexStyle = 18;
  static constexpr int32_t kAnchorStyle = 13;

  CProfile2DNavigationEngine();
  ~CProfile2DNavigationEngine() override;

  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool IsProfileDesign() override { return true; }
  bool GetReferencePoint(C3DCoord&) override { return false; }
  std::shared_ptr<CDesignLocationHandle> CreateLocationHandle() override;
  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  // The signed horizontal distance from the point to the profile at the point's height: the
  // nearest crossing ahead, or the one behind when it is nearer.
  double GetDistanceToProfile(const C3DCoord& point) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  // Each marks the placement for rebuilding only when the value changes.
  void SetProfile(std::shared_ptr<const C2DHexProfile> profile);
  const std::shared_ptr<const C2DHexProfile>& GetProfile() const { return m_pProfile; }
  void SetMirrored(bool mirrored);
  void SetAnchorVertexIndex(int index);
  void SetAnchorPosition(double horizontal, double vertical);

  // The placed vertices (horizontal, vertical), growing horizontally; and where the anchor is
  // among them (-1 when the index lies beyond the profile).
  const std::deque<std::pair<double, double>>& GetPlacedVertices();
  int GetAnchorQueueIndex();

 private:
  void Place();
  bool FindSegment(double h, CProfileLocationHandle& handle) const;

  int m_nAnchorIndex = 0;
  bool m_bMirrored = false;
  double m_dAnchorH = 0;
  double m_dAnchorV = 0;
  std::shared_ptr<const C2DHexProfile> m_pProfile;
  int m_nDirectionSign = 1;
  std::deque<std::pair<double, double>> m_vertices;
  int m_nAnchorQueueIndex = -1;
  bool m_bDirty = true;
  // Counts the placements, so that a handle found on an earlier one is not reused.
  uint32_t m_nPlacement = 0;
};
