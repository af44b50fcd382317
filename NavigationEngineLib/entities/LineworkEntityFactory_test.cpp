/*
 * Checks the factory by comparing the run-time type of what it returns with a table of expected
 * types. Rows builds that table for one entity class, and the first test walks it for the eight
 * type codes, also checking that the entity's accessors agree with the flags that were passed. The
 * second test looks at one point entity more closely, where attribute lists exist although a
 * point's vertex carries no values.
 */
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "NavigationEngineLib/entities/16BitIDEntity.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithCrossSlope.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithElevation.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithStationing.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "NavigationEngineLib/testing/HeldEntity.h"

namespace {

// The one-letter aliases keep the table below readable: an expected type reads from the outermost
// layer inwards, so I<E<S<X<T>>>> has the identifier outside and the cross slopes next to the
// entity class.
template <typename T>
using X = CGraphicalEntityWithCrossSlope<T>;
template <typename T>
using N = CGraphicalEntityWithNullCrossSlopes<T>;
template <typename T>
using S = CGraphicalEntityWithStationing<T>;
template <typename T>
using E = CGraphicalEntityWithElevation<T>;
template <typename T>
using I = C16BitIDEntity<T>;

// One expected outcome. The type is held as a std::type_index because std::type_info itself cannot
// be copied into a vector element.
struct CRow {
  uint8_t flags;  // bit 0 elevations, bit 1 stations, bit 2 identifier
  bool crossSlopes;
  std::type_index expected;
};

// The sixteen classes of one entity class, as the factory must choose them.
template <typename T>
std::vector<CRow> Rows() {
  // The nesting order is part of what is tested: flags 0x03 must give E<S<...>>, and S<E<...>>
  // would be a different type with the same accessors. A new flag that adds a layer doubles the
  // number of rows.
  return {
      {0x00, true, typeid(X<T>)},           {0x02, true, typeid(S<X<T>>)},     {0x01, true, typeid(E<X<T>>)},
      {0x03, true, typeid(E<S<X<T>>>)},     {0x00, false, typeid(N<T>)},       {0x02, false, typeid(S<N<T>>)},
      {0x01, false, typeid(E<N<T>>)},       {0x03, false, typeid(E<S<N<T>>>)}, {0x04, true, typeid(I<X<T>>)},
      {0x06, true, typeid(I<S<X<T>>>)},     {0x05, true, typeid(I<E<X<T>>>)},  {0x07, true, typeid(I<E<S<X<T>>>>)},
      {0x04, false, typeid(I<N<T>>)},       {0x06, false, typeid(I<S<N<T>>>)}, {0x05, false, typeid(I<E<N<T>>>)},
      {0x07, false, typeid(I<E<S<N<T>>>>)},
  };
}

TEST(LineworkEntityFactoryTest, EveryTypeAndFlagCombinationGivesItsClass) {
  const struct {
    int type;
    std::vector<CRow> rows;
  } types[] = {
      {eLineworkLine, Rows<CLineEntity>()},       {eLineworkPolyline, Rows<CPolylineEntity>()},
      {eLineworkPolygon, Rows<CPolygonEntity>()}, {eLineworkSmoothedPolyline, Rows<CSmoothedPolylineEntity>()},
      {eLineworkArc, Rows<CArcEntity>()},         {eLineworkPoint, Rows<CPointEntity>()},
      {eLineworkText, Rows<CTextEntity>()},       {eLineworkCircle, Rows<CCircleEntity>()},
  };
  for (const auto& t : types) {
    // Eight type codes with sixteen rows and two settings of the high bits make 256 entities.
    for (const CRow& row : t.rows) {
      // Flag bits 4 to 7 do not matter.
      for (uint8_t high : {0x00, 0xF0}) {
        // The cast is needed because | promotes both operands to int. Flags 0x05 with the high
        // bits set arrive as 0xF5 and must give the same class as 0x05.
        CHeld entity{CreateLineworkEntity(t.type, static_cast<uint8_t>(row.flags | high), row.crossSlopes)};
        // A fatal assertion, since the checks after it dereference the entity.
        ASSERT_NE(entity.get(), nullptr);
        EXPECT_EQ(KindOf(entity.get()), row.expected)
            << "type " << t.type << " flags " << int{row.flags} << " cross slopes " << row.crossSlopes;
        EXPECT_EQ(entity->GetReferenceCount(), 1u);
        // A new identifier layer starts at 0, which is distinct from the value an entity without
        // the layer reports.
        EXPECT_EQ(entity->GetID(), (row.flags & 0x04) ? 0 : CGraphicalEntity::kNoIdentifier);
        EXPECT_EQ(entity->GetElevations() != nullptr, (row.flags & 0x01) != 0);
        EXPECT_EQ(entity->GetStationing() != nullptr, (row.flags & 0x02) != 0);
        EXPECT_EQ(entity->GetCrossSlopeList() != nullptr, row.crossSlopes);
      }
    }
  }
  // These are the two codes just outside the valid range of 0 to 7.
  EXPECT_EQ(CreateLineworkEntity(8, 0, false), nullptr);
  EXPECT_EQ(CreateLineworkEntity(-1, 0, false), nullptr);
}

TEST(LineworkEntityFactoryTest, PointWithElevationsAndStationsHasEmptyListsAndNoCrossSlopes) {
  CHeld point{CreateLineworkEntity(eLineworkPoint, 0x03, false)};
  ASSERT_NE(point->GetStationing(), nullptr);
  ASSERT_NE(point->GetElevations(), nullptr);
  // The layers supply the lists, but a fresh entity has no values in them yet, so a list that
  // exists must not be taken to hold an entry per vertex.
  EXPECT_TRUE(point->GetStationing()->empty());
  EXPECT_TRUE(point->GetElevations()->empty());
  EXPECT_EQ(point->GetCrossSlopeList(), nullptr);
  EXPECT_FALSE(point->IsConnectable());
}

}  // namespace
