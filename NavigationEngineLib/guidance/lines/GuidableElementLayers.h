#pragma once
// Stations, elevations and cross slopes of guidable elements, and the factory that creates each
// element with exactly the attributes its entity carries.
//
// An element kind that takes attributes (start point, straight segment, arc, smoothed segment) is
// created as CLayeredGuidableElement<Kind>, which holds a set of layers chosen at creation
// (ChooseGuidableLayers) and answers the value operations of each layer it has; without a layer
// the kind's own answer stands (stations and end elevation 1e308, start elevation and start cross
// slopes from the previous element, end cross slopes 1e38). A layer holds its value even when it
// is the no-value marker. Gaps and circles never take layers.
//
// Elevations and stations are metres; cross slopes radians (1e38 = none on that side).

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "NavigationEngineLib/guidance/lines/DesignBoundary.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CArcEntity;
class CGraphicalEntity;

// The construction state of one line: the running end cross slopes that carry a known value to
// vertices that have none, the integer space, and the chain's head and tail so far.
//
// A builder made with design-data logging writes "Begin design data points" at once, one line
// per element as it is created (TraceGuidableElement) and "End design data points" when the
// build ends with the builder.
struct CGuidableLineBuilder {
  CGuidableLineBuilder() = default;
  CGuidableLineBuilder(const CIntegerSpace& space, bool logDesignData);
  ~CGuidableLineBuilder();
  CGuidableLineBuilder(const CGuidableLineBuilder&) = delete;
  CGuidableLineBuilder& operator=(const CGuidableLineBuilder&) = delete;

  GuidableCrossSlopes m_runningEndCrossSlopes{1e38f, 1e38f};
  CIntegerSpace m_space;
  CGuidableElement* m_pHead = nullptr;
  CGuidableElement* m_pTail = nullptr;
  bool m_bLogDesignData = false;
};

// The values for creating one element.
struct CGuidableElementParameters {
  CGuidableElementParameters(bool attributes, CGuidableLineBuilder* builder)
      : m_bAttributes(attributes), m_pBuilder(builder) {}

  // Start and end exchanged for elevations, stations, cross slopes and points.
  CGuidableElementParameters Reverse() const;
  // Stored vertices i (start) and j (end) of the entity with their values; a missing end cross
  // slope takes the builder's running value for its side, and the running pair becomes the end
  // pair.
  void SetFromVertices(const CGraphicalEntity& entity, int i, int j);
  void SetSmoothedSpan(const CGraphicalEntity& entity, int i, int j, double a, double b);
  // Oriented start to end about the entity's centre; the reversed flag runs the arc counter-clockwise.
  void SetFromArc(const CArcEntity& arc);

  double m_dStartElevation = 1e308;
  double m_dEndElevation = 1e308;
  double m_dStartStation = 1e308;
  double m_dEndStation = 1e308;
  GuidableCrossSlopes m_endCrossSlopes{1e38f, 1e38f};
  GuidableCrossSlopes m_startCrossSlopes{1e38f, 1e38f};
  CIntegerPoint m_endPoint;
  CIntegerPoint m_startPoint;
  bool m_bAttributes;
  CGuidableLineBuilder* m_pBuilder;
  bool m_bReversed = false;
  CIntegerPoint m_centre;
  double m_dStartCoefficient = 0;
  double m_dEndCoefficient = 0;
};

// The layers, innermost first.
enum EGuidableLayer : unsigned {
  eDesignBoundaryLayer = 1,
  eCrossSlopeLayer = 2,
  eStartStationLayer = 4,
  eStationLayer = 8,
  eStartElevationLayer = 16,
  eElevationLayer = 32,
};

// The layers an element made from the parameters gets, after `previous` (null for a start point).
unsigned ChooseGuidableLayers(const CGuidableElementParameters& parameters, const CGuidableElement* previous);

// The template name of a kind with the layers: each layer's name around the name inside it.
std::string GuidableLayeredClassName(const std::string& kind, unsigned layers);

template <class TKind>
class CLayeredGuidableElement : public TKind {
 public:
  template <class... TArgs>
  CLayeredGuidableElement(const CGuidableElementParameters& parameters, unsigned layers, TArgs&&... args)
      : TKind(static_cast<TArgs&&>(args)...),
        m_nLayers(layers),
        m_dStartElevation(parameters.m_dStartElevation),
        m_dEndElevation(parameters.m_dEndElevation),
        m_dStartStation(parameters.m_dStartStation),
        m_dEndStation(parameters.m_dEndStation),
        m_endCrossSlopes(parameters.m_endCrossSlopes) {}

  unsigned GetLayers() const { return m_nLayers; }
  std::string GetClassName() const override { return GuidableLayeredClassName(TKind::GetClassName(), m_nLayers); }

  GuidableCrossSlopes GetEndCrossSlopes() const override {
    return (m_nLayers & eCrossSlopeLayer) ? m_endCrossSlopes : TKind::GetEndCrossSlopes();
  }
  // The stationing layer reads its start from the previous element unless a station break gave
  // the element its own; a start point has one station for both.
  double GetStartStation() const override {
    if (m_nLayers & eStartStationLayer) return m_dStartStation;
    if (!(m_nLayers & eStationLayer)) return TKind::GetStartStation();
    return this->GetPrevious() ? this->GetPrevious()->GetEndStation() : m_dEndStation;
  }
  double GetEndStation() const override { return (m_nLayers & eStationLayer) ? m_dEndStation : TKind::GetEndStation(); }
  double GetStartElevation() const override {
    return (m_nLayers & eStartElevationLayer) ? m_dStartElevation : TKind::GetStartElevation();
  }
  double GetEndElevation() const override {
    return (m_nLayers & eElevationLayer) ? m_dEndElevation : TKind::GetEndElevation();
  }

  // The design-boundary layer gives only straight segments a corridor piece, built on first use.
  void BuildDesignBoundary(const CDesignBoundaryParameters& parameters) override {
    if constexpr (kHasCorridor) {
      if (!(m_nLayers & eDesignBoundaryLayer)) return;
      if (!m_pBoundary) m_pBoundary.reset(new (std::nothrow) CSegmentDesignBoundary);
      if (m_pBoundary) m_pBoundary->Build(*this, parameters);
    }
  }
  void AppendLeftBoundary(CPlanViewPolyline& polyline) const override {
    if (m_pBoundary) m_pBoundary->AppendLeft(polyline);
  }
  void AppendRightBoundaryReversed(CPlanViewPolyline& polyline) const override {
    if (m_pBoundary) m_pBoundary->AppendRightReversed(polyline);
  }
  void AddCrossSection(CCrossSectionBuilder& builder) const override {
    if (m_pBoundary) AddSegmentCrossSection(*this, *m_pBoundary, builder);
  }
  bool ContinueCrossSectionBackward(CCrossSectionBuilder& builder) const override {
    if (!m_pBoundary) return false;
    m_pBoundary->CrossEndCap(builder);
    m_pBoundary->EdgeCrossings(builder);
    return m_pBoundary->CrossStartCap(builder);
  }
  bool ContinueCrossSectionForward(CCrossSectionBuilder& builder) const override {
    if (!m_pBoundary) return false;
    m_pBoundary->CrossStartCap(builder);
    m_pBoundary->EdgeCrossings(builder);
    return m_pBoundary->CrossEndCap(builder);
  }
  const CSegmentDesignBoundary* GetDesignBoundary() const { return m_pBoundary.get(); }

 private:
  static constexpr bool kHasCorridor = std::is_same_v<TKind, CGuidableLineSegment>;

  std::unique_ptr<CSegmentDesignBoundary> m_pBoundary;
  unsigned m_nLayers;
  double m_dStartElevation;
  double m_dEndElevation;
  double m_dStartStation;
  double m_dEndStation;
  GuidableCrossSlopes m_endCrossSlopes;
};

// One design-data line for an element about to be created from the parameters, when its builder
// logs design data: "class <kind>:x=..., y=..." in world coordinates, then the end elevation,
// end station and end cross slopes that are present. A start point is traced from the reversed
// parameters, so it shows the first element's start values.
void TraceGuidableElement(const char* className, const CGuidableElementParameters& parameters);

// The element factory: each creates its kind with its chosen layers, linked after the builder's
// tail (a start point: unlinked, on the parameters' end point), or null when memory runs out. The
// builder's tail is left for the caller to move.
CGuidableElement* CreateStartPointElement(const CGuidableElementParameters& parameters);
CGuidableElement* CreateLineSegmentElement(const CGuidableElementParameters& parameters);
CGuidableElement* CreateArcElement(const CGuidableElementParameters& parameters);
CGuidableElement* CreateSmoothedSegmentElement(const CGuidableElementParameters& parameters);

// One element of a line under construction: when the builder has no tail, a start point on the
// element's start vertex (from the reversed parameters) becomes head and tail first; an element
// that would end on the tail's end point is dropped (zero length). The new element becomes the
// tail. Returns the element, or null when it was dropped or memory ran out.
CGuidableElement* CreateGuidableSegment(const CGuidableElementParameters& parameters);
CGuidableElement* CreateGuidableSmoothedSegment(const CGuidableElementParameters& parameters);
// An arc whose start lies on its centre or whose end lies on the start's radial has no radius or
// no sweep to divide by: it is built as a straight segment.
CGuidableElement* CreateGuidableArc(const CGuidableElementParameters& parameters);
