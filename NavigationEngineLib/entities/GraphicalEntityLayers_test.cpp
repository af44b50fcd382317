/*
 * Tests how attribute layers stacked on the entity classes store elevations, stations, cross
 * slopes and identifiers, and what becomes of each in an offset copy. Entities are built either by
 * naming the layered template or through CreateLineworkEntity, whose flag bits choose the layers,
 * and are then filled through their lists or by ReadRecord from bytes written in the test. Several
 * tests compare a copy's dynamic type as well as its values, because a copy may have other layers
 * than its source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeindex>
#include <typeinfo>

#include "NavigationEngineLib/entities/16BitIDEntity.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithCrossSlope.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithElevation.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithStationing.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// Gives the bit pattern of a float for a U32 field of a record. It is copied with memcpy, since
// reading a float through an integer pointer is undefined behaviour.
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
uint64_t Bits(double d) {
  uint64_t u = 0;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

constexpr float kNone = CGraphicalEntity::kNoCrossSlope;

// A layer that stores no cross slopes answers 1e38 for both sides, yet its offset copy is of the
// storing kind and holds 0 at both vertices. The exact type is compared because values alone would
// not show which layer the copy has.
TEST(GraphicalEntityLayersTest, NullCrossSlopesReadAsNoneAndCopyIntoACrossSlopeLayer) {
  CHeld line{new CGraphicalEntityWithNullCrossSlopes<CLineEntity>};
  line->GetPoints();
  EXPECT_EQ(line->GetCrossSlopes(0), (EntityCrossSlope{kNone, kNone}));
  EXPECT_EQ(line->GetCrossSlopes(1), (EntityCrossSlope{kNone, kNone}));
  CHeld copy{line->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(KindOf(copy.get()), std::type_index(typeid(CGraphicalEntityWithCrossSlope<CLineEntity>)));
  EXPECT_EQ(copy->GetCrossSlopes(0), (EntityCrossSlope{0, 0}));
  EXPECT_EQ(copy->GetCrossSlopes(1), (EntityCrossSlope{0, 0}));
  // An arc's list gets a pair for each of its three points.
  CHeld arc{new CGraphicalEntityWithNullCrossSlopes<CArcEntity>};
  CHeld arcCopy{arc->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(arcCopy->GetCrossSlopeList()->size(), 3u);
}

// The list holds radians while the changes are percent, so a change is added to 100 times the
// tangent and the sum is turned back into an angle. For 0.25 rad and -3 the slope goes from about
// 25.53 % to 22.53 %, or 0.2216 rad; taking 0.03 off the angle would give 0.22.
TEST(GraphicalEntityLayersTest, CrossSlopeChangesInPercent) {
  CHeld line{new CGraphicalEntityWithCrossSlope<CLineEntity>};
  *line->GetCrossSlopeList() = {{0.0f, 0.25f}, {-0.1f, kNone}};
  const struct {
    float first, second;
    EntityCrossSlope atVertex0, atVertex1;
    const char* what;
  } cases[] = {
      {0, 0, {0.0f, 0.25f}, {-0.1f, kNone}, "no change keeps every angle"},
      {2, 0, {std::atan(0.02f), 0.25f}, {std::atan2(std::tan(-0.1f) * 100 + 2, 100.0f), kNone}, "+2 % first side"},
      // A side without a value stays without one, whatever the change.
      {0, -3, {0.0f, std::atan2(std::tan(0.25f) * 100 - 3, 100.0f)}, {-0.1f, kNone}, "-3 % second side"},
  };
  for (const auto& c : cases) {
    CHeld copy{line->CreateOffsetCopy(CEntityOffset{0, c.first, c.second, 0}, kNoValue, kNoValue)};
    EXPECT_FLOAT_EQ(copy->GetCrossSlopes(0).first, c.atVertex0.first) << c.what;
    EXPECT_FLOAT_EQ(copy->GetCrossSlopes(0).second, c.atVertex0.second) << c.what;
    EXPECT_FLOAT_EQ(copy->GetCrossSlopes(1).first, c.atVertex1.first) << c.what;
    // Compared exactly, since 1e38 is a mark for no value and must not go through the tangent.
    EXPECT_EQ(copy->GetCrossSlopes(1).second, kNone) << c.what;
  }
}

TEST(GraphicalEntityLayersTest, ElevationsAndStationsInOffsetCopiesAndAfterDiscarding) {
  using CLayered =
      CGraphicalEntityWithElevation<CGraphicalEntityWithStationing<CGraphicalEntityWithNullCrossSlopes<CLineEntity>>>;
  CHeld line{new CLayered};
  *line->GetElevations() = {100, 200};
  *line->GetStationing() = {0.0, 1.5};
  // A vertical offset of 50 units turns 100 and 200 into 150 and 250, which GetElevation divides
  // by 10000 to give 0.015 and 0.025. In the copy's type just the innermost layer changes, from
  // null cross slopes to stored ones.
  CHeld copy{line->CreateOffsetCopy(CEntityOffset{0, 0, 0, 50}, kNoValue, kNoValue)};
  EXPECT_EQ(
      KindOf(copy.get()),
      std::type_index(typeid(
          CGraphicalEntityWithElevation<CGraphicalEntityWithStationing<CGraphicalEntityWithCrossSlope<CLineEntity>>>)));
  EXPECT_EQ(*copy->GetElevations(), (EntityElevationList{150, 250}));
  EXPECT_DOUBLE_EQ(copy->GetElevation(0), 0.015);
  EXPECT_DOUBLE_EQ(copy->GetElevation(1), 0.025);
  EXPECT_EQ(*copy->GetStationing(), (EntityStationList{0.0, 1.5}));  // not recomputed

  // Once discarded, the list reads as null although the layer is still part of the entity's type,
  // so GetStation falls back to kNoValue and a later copy has no stations either.
  line->DiscardStationing();
  line->DiscardStationing();  // again: nothing happens
  EXPECT_EQ(line->GetStationing(), nullptr);
  EXPECT_EQ(line->GetStation(0), kNoValue);
  CHeld withoutStations{line->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(withoutStations->GetStationing(), nullptr);
  EXPECT_NE(withoutStations->GetElevations(), nullptr);

  line->DiscardElevations();
  EXPECT_EQ(line->GetElevations(), nullptr);
  EXPECT_EQ(line->GetElevation(1), kNoValue);
  EXPECT_FALSE(line->SetElevation(0, 1.0));
  CHeld withoutEither{line->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(withoutEither->GetElevations(), nullptr);
  EXPECT_EQ(withoutEither->GetStationing(), nullptr);
}

// The identifier keeps its low sixteen bits: 65535 survives, and 65536 + 5 = 65541 comes back as
// 5. A new identifier layer starts at 0, so kNoIdentifier from the copy shows that it holds no
// identifier.
TEST(GraphicalEntityLayersTest, IdentifierKeepsSixteenBitsAndIsNotCopied) {
  CHeld line{new C16BitIDEntity<CGraphicalEntityWithNullCrossSlopes<CLineEntity>>};
  EXPECT_EQ(line->GetID(), 0);
  line->SetID(65535);
  EXPECT_EQ(line->GetID(), 65535);
  line->SetID(65536 + 5);
  EXPECT_EQ(line->GetID(), 5);
  CHeld copy{line->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(copy->GetID(), CGraphicalEntity::kNoIdentifier);
}

// Runs both kinds through eight flag values with and without cross slopes, 32 layerings in all.
// Each layer has to pass the null on, because adjusting the elevations or slopes of a missing copy
// would use a null pointer.
TEST(GraphicalEntityLayersTest, PointsAndTextHaveNoOffsetCopyInAnyLayering) {
  for (int type : {eLineworkPoint, eLineworkText}) {
    for (int flags = 0; flags < 8; ++flags) {
      for (bool crossSlopes : {false, true}) {
        CHeld entity{CreateLineworkEntity(type, static_cast<uint8_t>(flags), crossSlopes)};
        EXPECT_EQ(entity->CreateOffsetCopy(CEntityOffset{10, 0, 0, 5}, kNoValue, kNoValue), nullptr)
            << type << " " << flags << " " << crossSlopes;
      }
    }
  }
}

TEST(GraphicalEntityLayersTest, OffsetCopiesOfEveryLayerKeepTheGeometryOfTheEntityClass) {
  // Every layering of a line offsets the same way; an extension with elevations copies into a line.
  CHeld plain{new CLineEntity({0, 0}, {1000, 0})};
  CHeld plainCopy{plain->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
  for (int flags = 0; flags < 8; ++flags) {
    for (bool crossSlopes : {false, true}) {
      CHeld line{CreateLineworkEntity(eLineworkLine, static_cast<uint8_t>(flags), crossSlopes)};
      CContainerBytes b;
      b.Byte(1).Byte(0).Byte(0);
      // Each vertex is followed by its elevation, cross slope pair and station, in this order and
      // only where the layer is present. Flag 4 adds no bytes, so flags 4 to 7 use the same
      // records as 0 to 3.
      for (CIntegerPoint p : plain->GetPoints()) {
        b.U32(static_cast<uint32_t>(p.x)).U32(static_cast<uint32_t>(p.y));
        if (flags & 1) b.U32(7);
        if (crossSlopes) b.U32(Bits(0.0f)).U32(Bits(0.0f));
        if (flags & 2) b.U32(0).U32(0);
      }
      CByteStream stream(b.Get());
      ASSERT_EQ(line->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError) << flags;
      CHeld copy{line->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
      EXPECT_EQ(copy->GetPoints(), plainCopy->GetPoints()) << flags << crossSlopes;
      EXPECT_EQ(copy->GetType(), CGraphicalEntity::eLine);
      EXPECT_EQ(copy->GetReferenceCount(), 1u);
      EXPECT_NE(copy->GetCrossSlopeList(), nullptr);  // every copy has cross slopes
    }
  }
  CHeld extension{new CGraphicalEntityWithElevation<CExtensionEntity>};
  // The direction is that of the left-hand normal, so pi/2 means travel along +x. At length 10000
  // the grade of 0.0001 per unit raises the free end from 2 to 3, and the vertical offset of 10000
  // adds 1 more.
  extension->InitialiseExtension(true, {0, 0}, 2.0, kHalfPi, 0.0001);
  extension->SetExtensionLength(10000);
  CHeld extensionCopy{extension->CreateOffsetCopy(CEntityOffset{0, 0, 0, 10000}, kNoValue, kNoValue)};
  EXPECT_EQ(KindOf(extensionCopy.get()), std::type_index(typeid(CGraphicalEntityWithElevation<CLineEntity>)));
  EXPECT_DOUBLE_EQ(extensionCopy->GetElevation(1), 4.0);  // 3 at the free end, raised by 1
}

// Both vertices exist before a length is set, at 12.5. SetExtensionLength then moves vertex 1
// alone: 10000 units at 0.0001 per unit make 13.5.
TEST(GraphicalEntityLayersTest, ExtensionLengthFollowsTheGrade) {
  CHeld extension{new CGraphicalEntityWithElevation<CExtensionEntity>};
  extension->InitialiseExtension(true, {0, 0}, 12.5, kHalfPi, 0.0001);
  EXPECT_EQ(extension->GetElevations()->size(), 2u);
  EXPECT_DOUBLE_EQ(extension->GetElevation(1), 12.5);
  extension->SetExtensionLength(10000);
  EXPECT_EQ(extension->GetPoints()[1], (CIntegerPoint{10000, 0}));
  EXPECT_DOUBLE_EQ(extension->GetElevation(0), 12.5);
  EXPECT_DOUBLE_EQ(extension->GetElevation(1), 13.5);
}

TEST(GraphicalEntityLayersTest, RecordsFillEveryLayerTheFlagsAsk) {
  // A polyline with elevations, stations, cross slopes and an identifier: two vertices.
  CHeld polyline{CreateLineworkEntity(eLineworkPolyline, 0x07, true)};
  // The fields before the vertices take 21 bytes and each vertex 28: 8 for the point, 4 for the
  // elevation, 8 for the cross slopes and 8 for the station, 77 in all. The identifier layer has
  // no bytes in this body.
  CContainerBytes b;
  b.Byte(2).Byte(3);                       // width, colour code
  for (int i = 0; i < 17; ++i) b.Byte(0);  // unused
  b.U16(2);                                // vertex count
  b.U32(10)
      .U32(20)     // vertex 0
      .U32(12345)  // its elevation x 10000
      .U32(Bits(0.02f))
      .U32(Bits(kNone))  // its cross slopes
      .U32(static_cast<uint32_t>(Bits(100.0)))
      .U32(static_cast<uint32_t>(Bits(100.0) >> 32));  // station
  b.U32(30)
      .U32(40)                         // vertex 1
      .U32(static_cast<uint32_t>(-5))  // elevation
      .U32(Bits(-0.03f))
      .U32(Bits(0.01f))  // cross slopes
      .U32(static_cast<uint32_t>(Bits(110.5)))
      .U32(static_cast<uint32_t>(Bits(110.5) >> 32));  // station
  CByteStream stream(b.Get());
  ASSERT_EQ(polyline->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(stream.GetBytesRead(), b.Size());
  EXPECT_EQ(*polyline->GetElevations(), (EntityElevationList{12345, -5}));
  EXPECT_EQ(*polyline->GetStationing(), (EntityStationList{100.0, 110.5}));
  EXPECT_EQ(*polyline->GetCrossSlopeList(), (EntityCrossSlopeList{{0.02f, kNone}, {-0.03f, 0.01f}}));
  polyline->SetReversed(true);
  // Index 0 now means stored vertex 1, hence 110.5, and index 1 means stored vertex 0, whose 12345
  // reads as 1.2345.
  EXPECT_DOUBLE_EQ(polyline->GetStation(0), 110.5);  // traversal order
  EXPECT_DOUBLE_EQ(polyline->GetElevation(1), 1.2345);

  // An arc with stations and elevations: the two end points carry elevations, the stations follow
  // the unused bytes.
  CHeld arc{CreateLineworkEntity(eLineworkArc, 0x03, false)};
  CContainerBytes a;
  a.Byte(1).Byte(0).Byte(0);                                                            // width, colour, unused
  a.U32(0).U32(static_cast<uint32_t>(-10000)).U32(10000).U32(0);                        // extent
  a.U32(0).U32(0);                                                                      // centre
  a.U32(10000).U32(0).U32(500);                                                         // start, its elevation
  a.U32(0).U32(static_cast<uint32_t>(-10000)).U32(600);                                 // end, its elevation
  for (int i = 0; i < 12; ++i) a.Byte(0);                                               // unused
  a.U32(static_cast<uint32_t>(Bits(1.0))).U32(static_cast<uint32_t>(Bits(1.0) >> 32));  // start station
  a.U32(static_cast<uint32_t>(Bits(2.0))).U32(static_cast<uint32_t>(Bits(2.0) >> 32));  // end station
  CByteStream arcStream(a.Get());
  ASSERT_EQ(arc->ReadRecord([] { return 0; }, arcStream), LWKReadError::eNoError);
  EXPECT_EQ(arcStream.GetBytesRead(), a.Size());
  EXPECT_EQ(*arc->GetElevations(), (EntityElevationList{500, 600}));
  // The arc stores three points, but its record gives elevations and stations for the two ends
  // alone, so these lists have two entries.
  EXPECT_EQ(*arc->GetStationing(), (EntityStationList{1.0, 2.0}));
  EXPECT_EQ(arc->GetPoints().size(), 3u);
}

}  // namespace
