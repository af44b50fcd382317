#pragma once
// The 3D design as the blade control engine sees it: a design frame (z the design's normal) for
// a blade frame, by intersection along the blade's z axis or by orthogonal projection, and the
// frame moved sideways onto the guidance line. Frames whose design point is invalid come back
// with an invalid second frame; the control errors then hold the channel concerned. The
// application installs one in the engine; it is used only while enabled.

#include "gnc/Records.h"

namespace GNC {

class CDesign3DInterface {
 public:
  virtual ~CDesign3DInterface() = default;
  virtual bool IsEnabled() const = 0;
  // The design's slope along a horizontal direction, radians.
  virtual double GetSlopeAlong(double dx, double dy) const = 0;
  // out[0] the frame, out[1] the design frame.
  virtual void IntersectFrame(CFrame out[2], const CFrame& frame) const = 0;
  virtual void ProjectFrame(CFrame out[2], const CFrame& frame) const = 0;
  // out[0] the frame, out[1] the frame on the guidance line; both invalid and false without a
  // recent guidance offset.
  virtual bool OfflineFrame(CFrame out[2], const CFrame& frame) const = 0;
  virtual bool MoveByOffline(CFrame* out, const CFrame& frame) const = 0;
};

}  // namespace GNC
