#pragma once
// The plan view's two layers of the guidance-line view: the cursor at the travelling position (a
// blue 5-pixel square) and the line's high and low points (blue and red diamonds at the ends of
// the elements they belong to). Both say nothing about the view's extents. All calls come from
// the plan view's display thread; the position is shared and read under its own lock.

#include <memory>

#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGuidanceLineViewPoints;
class CGuidanceLineViewPosition;

namespace kavren {

class CGuidanceLineViewCursorArtist : public CNonThreadedForegroundArtist {
 public:
  static constexpr int kColour = 5;

  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // Visible exactly while there is a position.
  void SetPosition(std::shared_ptr<const CGuidanceLineViewPosition> position);
  bool HasPosition() const { return m_pPosition != nullptr; }
  // Takes the position's point into the view's space; false without one (or outside the space).
  bool Update();
  const CIntegerPoint& GetPoint() const { return m_point; }
  void GetWorldPosition(double& x, double& y) const;

 private:
  std::shared_ptr<const CGuidanceLineViewPosition> m_pPosition;
  CIntegerPoint m_point;
  bool m_bHasPoint = false;
};

class CGuidanceLineViewPointsArtist : public CNonThreadedBackgroundArtist {
 public:
  static constexpr int kHighColour = 5;
  static constexpr int kLowColour = 9;
  static constexpr int kDiamondPixels = 5;

  using CNonThreadedBackgroundArtist::CNonThreadedBackgroundArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  void SetPoints(std::shared_ptr<const CGuidanceLineViewPoints> points) { m_pPoints = std::move(points); }
  const std::shared_ptr<const CGuidanceLineViewPoints>& GetPoints() const { return m_pPoints; }

 private:
  std::shared_ptr<const CGuidanceLineViewPoints> m_pPoints;
};

}  // namespace kavren
