#pragma once
// The plan-view symbols of the machine classes other than the excavator: each adds its templates,
// its symbol width (template units across the blade), its minimum scale (pixels a template unit)
// and the order and colours in which its polygons and the blade markers are drawn. Each logs once
// at construction which symbol it made.

#include "Kelvor/views/PlanViewVehicleArtist.h"

class CPlanViewDozerArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewDozerArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace, const CVehicleArtistConfig& config);
  bool HasAngleBlade() const override { return m_bAngleBlade; }
  void DrawSymbol(CDC& dc) override;

 protected:
  // For the wheel tractor, which keeps the dozer's two polygons and adds its own.
  CPlanViewDozerArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace, const CVehicleArtistConfig& config,
                       uint8_t symbolWidth, double minimumScale);
  const bool m_bAngleBlade;
};

class CPlanViewWheelTractorArtist : public CPlanViewDozerArtist {
 public:
  CPlanViewWheelTractorArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace,
                              const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};

class CPlanViewGraderArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewGraderArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  bool HasAngleBlade() const override { return true; }
  void DrawSymbol(CDC& dc) override;
};

// The two-polygon symbols drawn as A, B, bar, focus, ticks (the scrapers, the wheel loader).
class CPlanViewTwoPartArtist : public CPlanViewVehicleArtist {
 public:
  void DrawSymbol(CDC& dc) override;

 protected:
  using CPlanViewVehicleArtist::CPlanViewVehicleArtist;
};

class CPlanViewScraperArtist : public CPlanViewTwoPartArtist {
 public:
  CPlanViewScraperArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
};

class CPlanViewTowedScraperArtist : public CPlanViewTwoPartArtist {
 public:
  CPlanViewTowedScraperArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
};

class CPlanViewCarryAllScraperArtist : public CPlanViewTwoPartArtist {
 public:
  CPlanViewCarryAllScraperArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
};

class CPlanViewWheelLoaderArtist : public CPlanViewTwoPartArtist {
 public:
  CPlanViewWheelLoaderArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
};

class CPlanViewCompactorArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewCompactorArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};

class CPlanViewForemansTruckArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewForemansTruckArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};

class CPlanViewGenericVehicleArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewGenericVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};

// The miller with its conveyor at the rear.
class CPlanViewRearConveyorMillerPlanerArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewRearConveyorMillerPlanerArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                          const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};

// The miller with its conveyor at the front.
class CPlanViewMillerPlanerArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewMillerPlanerArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);
  void DrawSymbol(CDC& dc) override;
};
