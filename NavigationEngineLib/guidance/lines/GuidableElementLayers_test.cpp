/*
 * Checks which layers an element gets from its parameters record and what its value operations
 * then answer. The tests fill a record by hand or from a polyline, create elements through a
 * builder, and read back layers, values and type names. The builder does not delete its chain, so
 * the tests hold the elements in unique pointers, including the start point that the first append
 * creates on the side.
 */
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/testing/HeldEntity.h"

namespace {

constexpr float kNone = 1e38f;

template <class TKind>
unsigned LayersOf(const CGuidableElement* element) {
  // The six layer bits add up to 63 at most, so 99 cannot be a real answer and makes a null
  // element or one of another kind fail the comparison.
  const auto* layered = dynamic_cast<const CLayeredGuidableElement<TKind>*>(element);
  return layered ? layered->GetLayers() : 99u;
}

}  // namespace

// Every combination of the attributes flag, present elevations, cross slopes and stations, a
// station break and an elevation step, for each kind that takes layers.
TEST(GuidableElementLayersTest, LayersFollowTheValuesPresentInEveryCombination) {
  struct CKind {
    const char* m_pszName;
    bool m_bStartPoint;
    std::function<CGuidableElement*(const CGuidableElementParameters&)> m_create;
    std::function<unsigned(const CGuidableElement*)> m_layers;
  };
  // These functions are called directly, without the CreateGuidable wrappers, so no start point is
  // added, no zero-length element is dropped and the tail does not move.
  const CKind kinds[] = {
      {"start point", true, CreateStartPointElement, LayersOf<CStartPoint>},
      {"segment", false, CreateLineSegmentElement, LayersOf<CGuidableLineSegment>},
      {"arc", false, CreateArcElement, LayersOf<CGuidableArc>},
      {"smoothed", false, CreateSmoothedSegmentElement, LayersOf<CGuidableSmoothedLineSegment>},
  };
  for (const CKind& kind : kinds) {
    // One bit per condition gives 2^6 = 64 cases; combination 11 (1 + 2 + 8) has attributes,
    // elevations and stations, without a break or a step.
    for (unsigned combination = 0; combination < 64; ++combination) {
      SCOPED_TRACE(testing::Message() << kind.m_pszName << " combination " << combination);
      const bool attributes = combination & 1, elevations = combination & 2, slopes = combination & 4;
      const bool stations = combination & 8, stationBreak = combination & 16, step = combination & 32;

      CGuidableLineBuilder builder;
      CGuidableElementParameters first(true, &builder);
      // Station 10 and elevation 5 are what the tested element's start values either continue or
      // break with.
      first.m_dStartStation = first.m_dEndStation = 10;
      first.m_dStartElevation = first.m_dEndElevation = 5;
      std::unique_ptr<CGuidableElement> previous(CreateStartPointElement(first));
      // Set by hand, because creating a start point directly does not touch the builder.
      builder.m_pHead = builder.m_pTail = previous.get();

      CGuidableElementParameters p(attributes, &builder);
      p.m_startPoint = {0, 0};
      p.m_endPoint = {2000, 0};
      // The same record serves all four kinds: the centre is read for the arc alone and the
      // coefficient for the smoothed segment alone.
      p.m_centre = {1000, 0};
      p.m_dStartCoefficient = 0.1;
      // A start of 6 differs from the previous end of 5 and makes the step; 5 continues it.
      if (elevations) p.m_dStartElevation = step ? 6 : 5, p.m_dEndElevation = 7;
      if (stations) p.m_dStartStation = stationBreak ? 12 : 10, p.m_dEndStation = 20;
      if (slopes) p.m_endCrossSlopes = {0.02f, -0.03f};
      std::unique_ptr<CGuidableElement> element(kind.m_create(p));
      ASSERT_NE(element, nullptr);
      const bool hasPrevious = !kind.m_bStartPoint;

      // A break or step bit counts only when its value is present and there is a previous element
      // to differ from, so a start point never expects a start layer.
      unsigned expected = 0;
      if (attributes) {
        if (elevations) expected |= eDesignBoundaryLayer | eElevationLayer;
        if (elevations && step && hasPrevious) expected |= eStartElevationLayer;
        if (slopes) expected |= eCrossSlopeLayer;
        if (stations) expected |= eStationLayer;
        if (stations && stationBreak && hasPrevious) expected |= eStartStationLayer;
      }
      EXPECT_EQ(kind.m_layers(element.get()), expected);

      const bool elevationLayer = attributes && elevations, stationLayer = attributes && stations;
      EXPECT_EQ(element->GetEndElevation(), elevationLayer ? 7 : 1e308);
      // A start point's start is itself; otherwise a step gives the element its own start.
      const double startElevation = !hasPrevious ? (elevationLayer ? 7 : 1e308) : elevationLayer && step ? 6 : 5;
      EXPECT_EQ(element->GetStartElevation(), startElevation);
      EXPECT_EQ(element->GetEndStation(), stationLayer ? 20 : 1e308);
      // Unlike the start elevation, which falls back to the previous element's 5 even without
      // attributes, the start station is 1e308 without its layer. With the layer it is 12 after a
      // break and otherwise the previous end, 10; a start point answers its own 20.
      const double startStation = !stationLayer ? 1e308 : !hasPrevious ? 20 : stationBreak ? 12 : 10;
      EXPECT_EQ(element->GetStartStation(), startStation);
      // The length is 10 without a break, 8 with one and 0 for a start point; with no stations it
      // is the marker, not a difference of two markers.
      EXPECT_EQ(element->GetStationLength(), stationLayer ? 20 - startStation : 1e308);
      const GuidableCrossSlopes none{kNone, kNone}, given{0.02f, -0.03f};
      EXPECT_EQ(element->GetEndCrossSlopes(), attributes && slopes ? given : none);
      if (hasPrevious) {
        // The given slopes belong to the element's end; its start slopes come from the previous
        // element, which has none.
        EXPECT_EQ(element->GetStartCrossSlopes(), none);
        EXPECT_EQ(previous->GetNext(), element.get());
      }
    }
  }
}

TEST(GuidableElementLayersTest, MissingEndCrossSlopesInheritTheLastKnownSideBySide) {
  CHeld polyline{CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, true)};
  for (int i = 0; i < 4; ++i) polyline->AddPoint({i * 1000, 0});
  *polyline->GetCrossSlopeList() = {{0.05f, 0.05f}, {0.02f, -0.03f}, {kNone, kNone}, {0.01f, kNone}};
  *polyline->GetElevations() = {10000, 12000, 12000, 9000};
  *polyline->GetStationing() = {0, 1, 2, 3};

  // One builder serves the whole loop, since the running slopes live in it.
  CGuidableLineBuilder builder;
  std::vector<std::unique_ptr<CGuidableElement>> owned;
  // Vertex 1 brings both sides, vertex 2 has none and takes both, and vertex 3 brings its left
  // side and inherits -0.03 on the right.
  const GuidableCrossSlopes expected[] = {{0.02f, -0.03f}, {0.02f, -0.03f}, {0.01f, -0.03f}};
  for (int i = 0; i < 3; ++i) {
    CGuidableElementParameters p(true, &builder);
    p.SetFromVertices(*polyline.get(), i, i + 1);
    CGuidableElement* element = CreateGuidableSegment(p);
    ASSERT_NE(element, nullptr);
    // The first call makes two elements, and the start point is reachable only through the head.
    // This puts it at owned[0], so owned[2] is the segment from vertex 1 to vertex 2.
    if (i == 0) owned.emplace_back(builder.m_pHead);
    owned.emplace_back(element);
    EXPECT_EQ(element->GetEndCrossSlopes(), expected[i]);
    EXPECT_DOUBLE_EQ(element->GetEndElevation(), (*polyline->GetElevations())[size_t(i) + 1] / 10000.0);
  }
  // The start point holds the first vertex's values as its own.
  EXPECT_EQ(builder.m_pHead->GetEndPoint(), (CIntegerPoint{0, 0}));
  EXPECT_DOUBLE_EQ(builder.m_pHead->GetEndElevation(), 1.0);
  // The first vertex's slopes reach the start point through the reversed record but not the
  // running pair, which takes end slopes only.
  EXPECT_EQ(builder.m_pHead->GetEndCrossSlopes(), (GuidableCrossSlopes{0.05f, 0.05f}));
  // Station 0 is a real value; only 1e308 means none.
  EXPECT_EQ(builder.m_pHead->GetEndStation(), 0.0);
  // No station break and no elevation step along one entity: only the end layers.
  EXPECT_EQ(LayersOf<CGuidableLineSegment>(owned[2].get()),
            unsigned{eDesignBoundaryLayer | eCrossSlopeLayer | eStationLayer | eElevationLayer});
  // Without a start layer, this 1.0 is read from the end of the segment before.
  EXPECT_DOUBLE_EQ(owned[2]->GetStartStation(), 1.0);

  // A reversed record exchanges every start and end value.
  CGuidableElementParameters p(true, &builder);
  // Filling a record creates no element, so the chain stays as the loop left it.
  p.SetFromVertices(*polyline.get(), 0, 1);
  const CGuidableElementParameters r = p.Reverse();
  EXPECT_EQ(r.m_startPoint, p.m_endPoint);
  EXPECT_EQ(r.m_dStartElevation, p.m_dEndElevation);
  EXPECT_EQ(r.m_dEndStation, p.m_dStartStation);
  EXPECT_EQ(r.m_startCrossSlopes, p.m_endCrossSlopes);

  // Without the attributes flag the elements are plain kinds.
  CGuidableElementParameters plain(false, &builder);
  plain.SetFromVertices(*polyline.get(), 2, 3);
  // The tail already ends on vertex 3 at (3000, 0), so without another end point this segment
  // would be dropped as zero length.
  plain.m_endPoint = {5000, 0};
  std::unique_ptr<CGuidableElement> bare(CreateGuidableSegment(plain));
  // Zero, not 99: the element is still of the layered class, with no layer set.
  EXPECT_EQ(LayersOf<CGuidableLineSegment>(bare.get()), 0u);
  // The record does hold an end elevation of 0.9, but without its layer the element does not
  // report it.
  EXPECT_EQ(bare->GetEndElevation(), 1e308);
}

// An end elevation without a start elevation gives the corridor layer alone, so the end
// elevation reads as none; stations extrapolate past the element's ends.
TEST(GuidableElementLayersTest, EndElevationAloneAndStationsBeyondTheEnds) {
  CGuidableLineBuilder builder;
  CGuidableElementParameters first(true, &builder);
  first.m_startPoint = {0, 0};
  first.m_endPoint = {1000, 0};
  first.m_dEndElevation = 4;
  first.m_dStartStation = 10, first.m_dEndStation = 20;
  std::vector<std::unique_ptr<CGuidableElement>> owned;
  CGuidableElement* segment = CreateGuidableSegment(first);
  owned.emplace_back(builder.m_pHead);
  owned.emplace_back(segment);
  EXPECT_EQ(LayersOf<CGuidableLineSegment>(segment), unsigned{eDesignBoundaryLayer | eStationLayer});
  EXPECT_EQ(segment->GetEndElevation(), 1e308);
  // The segment asks the start point, whose end elevation is the record's missing start value.
  EXPECT_EQ(segment->GetStartElevation(), 1e308);
  // The start point is made from the reversed record: the lone elevation is its start value.
  EXPECT_EQ(LayersOf<CStartPoint>(builder.m_pHead), unsigned{eDesignBoundaryLayer | eStationLayer | eElevationLayer});
  EXPECT_EQ(builder.m_pHead->GetEndStation(), 10);
  // The elevation layer is there, but the value it holds is the marker, so having the layer does
  // not prove that an elevation is known.
  EXPECT_EQ(builder.m_pHead->GetEndElevation(), 1e308);
  // Stations run linearly from 10 to 20 over t from 0 to 1 without clamping: t = 1.5 gives 10 +
  // 1.5 * 10 = 25.
  for (auto [t, station] : {std::pair{0.0, 10.0}, {0.5, 15.0}, {1.5, 25.0}, {-0.5, 5.0}})
    EXPECT_DOUBLE_EQ(segment->GetStationAt(t), station) << t;
}

// An element's run-time type name is its kind inside the template names of its layers,
// innermost first; a bare kind, a gap and a circle keep their own names.
TEST(GuidableElementLayersTest, TheTypeNameNamesTheLayersInnermostFirst) {
  EXPECT_EQ(GuidableLayeredClassName("CGuidableArc", eElevationLayer | eStationLayer | eCrossSlopeLayer),
            "CGuidableElementWithElevation<CGuidableElementWithStationing<CGuidableEntityWithCrossSlope<"
            "CGuidableArc>>>");
  EXPECT_EQ(GuidableLayeredClassName("CStartPoint", 0), "CStartPoint");

  CGuidableLineBuilder builder;
  CGuidableElementParameters parameters(true, &builder);
  parameters.m_startPoint = {0, 0};
  parameters.m_endPoint = {1000, 0};
  parameters.m_dStartElevation = 1, parameters.m_dEndElevation = 2;
  parameters.m_dStartStation = 0, parameters.m_dEndStation = 0.1;
  std::vector<std::unique_ptr<CGuidableElement>> owned;
  CGuidableElement* segment = CreateGuidableSegment(parameters);
  owned.emplace_back(builder.m_pHead);
  owned.emplace_back(segment);
  // The start point already ends at elevation 1 and station 0, the segment's own start values, so
  // neither start layer appears.
  EXPECT_EQ(segment->GetClassName(),
            "CGuidableElementWithElevation<CGuidableElementWithStationing<"
            "CGuidableElementWithCrossSectionAndDesignBoundarySupport<CGuidableLineSegment>>>");
  // A step in both values at the next joint adds both start layers.
  CGuidableElementParameters next(true, &builder);
  next.m_startPoint = {1000, 0};
  next.m_endPoint = {2000, 0};
  // The tail ends at elevation 2 and station 0.1, so starts of 5 and 50 both differ.
  next.m_dStartElevation = 5, next.m_dEndElevation = 6;
  next.m_dStartStation = 50, next.m_dEndStation = 60;
  CGuidableElement* stepped = CreateGuidableSegment(next);
  owned.emplace_back(stepped);
  EXPECT_EQ(stepped->GetClassName(),
            "CGuidableElementWithElevation<CGuidableElementWithStartElevation<CGuidableElementWithStationing<"
            "CGuidableElementWithStartStationing<CGuidableElementWithCrossSectionAndDesignBoundarySupport<"
            "CGuidableLineSegment>>>>>");
  // With the flag off, the start elevation set below adds no layer, and the bare kind name
  // remains.
  CGuidableElementParameters bare(false, &builder);
  bare.m_endPoint = {3000, 0};
  bare.m_dStartElevation = 5;
  CGuidableElement* plain = CreateGuidableSegment(bare);
  owned.emplace_back(plain);
  EXPECT_EQ(plain->GetClassName(), "CGuidableLineSegment");
}
