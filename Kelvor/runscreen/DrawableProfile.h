#pragma once
// What the profile drawers (ProfileDrawer.h) read of a 2D excavator profile, and the few changes
// their test state makes to it. A profile is a chain of straight segments (dx, dy) in metres, x
// along the profile and y up, starting at the origin: vertex 0 is (0, 0) and vertex k the sum of
// the first k segments. The editable profile of the profile dialogs implements it; the drawers
// never change it while drawing. UI thread only.

#include <string>

#include "NavigationEngineLib/guidance/2DHexProfile.h"

class CDrawableProfile {
 public:
  static constexpr double kNoValue = 1e308;

  virtual ~CDrawableProfile() = default;

  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& name) = 0;

  virtual size_t GetSegmentCount() const = 0;
  // Segment k (1 to the count) runs from vertex k - 1 to vertex k; metres.
  virtual CProfileVector GetSegment(size_t k) const = 0;
  // The active index, 0 to the segment count, and whether the cursor stands before its segment.
  virtual size_t GetActiveIndex() const = 0;
  virtual void SetActiveIndex(size_t index) = 0;
  virtual bool IsAtStart() const = 0;

  // The bucket's place (metres; (1e308, 1e308) while unknown) and the origin it is taken from.
  virtual CProfileVector GetBucketPosition() const = 0;
  virtual CProfileVector GetReferenceOrigin() const = 0;

  // Display units per metre of the profile's own distance units.
  virtual double GetUnitsFactor() const = 0;
  // Appends a segment given in the profile's display units; a zero-length one is ignored.
  virtual void AddSegmentFromDisplay(double dx, double dy) = 0;
  virtual void ClearSegments() = 0;

  // Vertex k (0 to the count) in metres.
  CProfileVector GetVertexPosition(size_t k) const {
    CProfileVector sum;
    for (size_t i = 1; i <= k && i <= GetSegmentCount(); ++i) {
      const CProfileVector segment = GetSegment(i);
      sum.x += segment.x;
      sum.y += segment.y;
    }
    return sum;
  }
  bool IsBucketPositionKnown() const {
    const CProfileVector bucket = GetBucketPosition();
    return bucket.x != kNoValue && bucket.y != kNoValue;
  }
};
