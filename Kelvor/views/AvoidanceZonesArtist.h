#pragma once
// CAvoidanceZonesArtist: the plan view's avoidance zones, a zone list shared with the zone module
// and the other views. The list stays in its own space; the artist draws it through the offset
// into its own (ForeignSpace.h). All calls come from the plan view's display thread.

#include <memory>

#include "ShellLib/runscreen/ForeignSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CAvoidanceZoneEntities;

class CAvoidanceZonesArtist : public CNonThreadedBackgroundArtist {
 public:
  using CNonThreadedBackgroundArtist::CNonThreadedBackgroundArtist;
  ~CAvoidanceZonesArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void SetZones(const std::shared_ptr<CAvoidanceZoneEntities>& zones);
  void ClearZones();
  const std::shared_ptr<CAvoidanceZoneEntities>& GetZones() const { return m_pZones; }

 private:
  void Release();
  void UpdateSpace();

  std::shared_ptr<CAvoidanceZoneEntities> m_pZones;
  CForeignSpace m_space;
  CIntegerRect m_bounds;
};
