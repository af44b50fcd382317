#pragma once
// The engine's plane design and the design the 3D managers install: C3DDesignPlane is a plane
// given by a point and a unit normal, enabled only while the normal's length is 1 within 0.001;
// C3DDesignWithOffline adds the frame moved sideways by the offline distance of the newest
// horizontal guidance, so that the sideshift steers towards the guidance line. The guidance comes
// through a reader that the application gives the engine; guidance 1500 ms old or older, or
// without an offline distance, moves nothing.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/Coord.h"
#include "gnc/Design3DInterface.h"

namespace GNC {

class CEngine;

// The newest horizontal guidance the application holds.
class CHorizontalGuidanceReader {
 public:
  virtual ~CHorizontalGuidanceReader() = default;
  // False when there is none; offline in metres (1e308 absent), signed by side; the age in ms.
  virtual bool ReadNewest(double* offline, uint32_t* ageMs) const = 0;
};

class C3DDesignPlane : public CDesign3DInterface {
 public:
  // point and normal in the design frame; the invalid coordinate as the point makes every design
  // frame invalid.
  void SetPlane(const C3DCoord& point, const C3DCoord& normal);
  bool IsEnabled() const override { return m_nEnabled != 0; }
  double GetSlopeAlong(double dx, double dy) const override;
  void IntersectFrame(CFrame out[2], const CFrame& frame) const override;
  void ProjectFrame(CFrame out[2], const CFrame& frame) const override;
  bool OfflineFrame(CFrame out[2], const CFrame& frame) const override;
  // The plane alone knows no guidance: out invalid, false.
  bool MoveByOffline(CFrame* out, const CFrame& frame) const override;

  const C3DCoord& GetPoint() const { return m_point; }
  const C3DCoord& GetNormal() const { return m_normal; }

 private:
  int m_nEnabled = 0;
  C3DCoord m_point{0, 0, 0};
  C3DCoord m_normal{0, 0, 0};
};

class C3DDesignWithOffline : public C3DDesignPlane {
 public:
  static constexpr uint32_t kGuidanceAgeLimitMs = 1500;

  // Reads the guidance through the engine's reader.
  explicit C3DDesignWithOffline(const CEngine* engine) : m_pEngine(engine) {}
  // The frame with its origin moved by (offline, 0, 0) in the frame's own axes.
  bool MoveByOffline(CFrame* out, const CFrame& frame) const override;

 private:
  const CEngine* m_pEngine;
};

}  // namespace GNC
