/*
 * Exercises a graphical entity store through its public calls: small sets of lines, points and
 * polylines are added, searches and list builds run on them, and the answers are compared with
 * brute force or with coordinates worked out by hand. Several tests repeat the same steps on a
 * vector and a quad-tree store, as both must agree. AddEntity takes over each entity, so the raw
 * pointers kept for comparison are usable only while the store lives. Lists are declared after
 * their store and so are destroyed before it; destroying or resetting a list frees its members'
 * marks, which decides what the next list can chain through.
 */
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "NavigationEngineLib/entities/16BitIDEntity.h"
#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithCrossSlope.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithElevation.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

using CList = CGuidableGraphicalEntityList;
using CElevatedLine = CGraphicalEntityWithElevation<CLineEntity>;

// The new line carries one reference, which AddEntity takes over, so a test that passes the line
// on must not release it.
CLineEntity* Line(CIntegerPoint a, CIntegerPoint b) { return new CLineEntity(a, b); }

// Elevations belong to the ends in storage order, ea at a and eb at b, in ten-thousandths of a
// metre: 20000 is 2 m. Reversing the line's direction in a list does not change this order.
CElevatedLine* ElevatedLine(CIntegerPoint a, CIntegerPoint b, int32_t ea, int32_t eb) {
  auto* line = new CElevatedLine;
  line->SetEnds(a, b);
  *line->GetElevations() = {ea, eb};
  return line;
}

// The oriented vertices of a list's members, in list order.
std::vector<std::pair<CIntegerPoint, CIntegerPoint>> Chain(const CList& list) {
  std::vector<std::pair<CIntegerPoint, CIntegerPoint>> chain;
  for (const CGraphicalEntity* member : list.GetMembers())
    chain.emplace_back(*CList::OrientedStart(*member), *CList::OrientedEnd(*member));
  return chain;
}

// One container to run a test on; the name goes into failure messages, since both kinds run
// through the same expectations.
struct CStoreKind {
  bool vector;
  const char* name;
};
const CStoreKind kKinds[] = {{true, "vector"}, {false, "quad tree"}};

// Compares the search with a plain loop over all entities, for each combination of window, mode
// and offset. The generator has a fixed seed, so a failure comes back on the next run.
TEST(GraphicalEntityStoreTest, NearestSearchMatchesBruteForce) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int32_t> coordinate(-2000000, 2000000);
  // A step is at most 30000 per axis, so a polyline stays within 90000 of its first vertex, short
  // against the 4000000 wide field. That leaves many polylines wholly outside a bounded window.
  std::uniform_int_distribution<int32_t> step(-30000, 30000);
  for (const CStoreKind& kind : kKinds) {
    CGraphicalEntityStore store(7, kind.vector);
    std::vector<CGraphicalEntity*> entities;
    for (int i = 0; i < 300; ++i) {
      // Polylines of 4 vertices, some with elevations, some not connectable.
      CPolylineEntity* polyline = i % 3 == 0 ? new CGraphicalEntityWithElevation<CPolylineEntity> : new CPolylineEntity;
      CIntegerPoint p{coordinate(random), coordinate(random)};
      for (int v = 0; v < 4; ++v) {
        polyline->AddPoint(p);
        p += CIntegerPoint{step(random), step(random)};
      }
      // The moduli 3 and 7 overlap on purpose: of the 100 polylines with elevations, the 15 whose
      // number divides by 21 are not connectable, so mode 1 has 85 qualifying entities and must
      // apply both conditions together.
      if (i % 7 == 0) polyline->SetConnectable(false);
      // Reversal must not affect a plain distance; it is varied here so that a search depending on
      // storage direction would show up.
      polyline->SetReversed(i % 2 == 0);
      // Borrowed pointers for the brute-force loop; the store owns the polylines and outlives this
      // use of them.
      entities.push_back(polyline);
      store.AddEntity(polyline);
    }
    const CEntityOffset offset{2500, 0, 0, 0};
    for (int q = 0; q < 60; ++q) {
      const CIntegerPoint point{coordinate(random), coordinate(random)};
      for (int32_t halfSize : {CGraphicalEntityStore::kWholePlane, 200000}) {
        for (int mode : {0, 1}) {
          for (const CEntityOffset* withOffset : {static_cast<const CEntityOffset*>(nullptr), &offset}) {
            // With an offset every candidate the container delivers counts: at least the entities
            // meeting the window (all of them in a vector store), at most the whole store.
            int64_t best = CGraphicalEntity::kNoDistance, bestOfAll = CGraphicalEntity::kNoDistance;
            const CIntegerRect window = CIntegerRect::FromCentre(point, halfSize);
            for (CGraphicalEntity* e : entities) {
              if (!e->IsConnectable() || (mode == 1 && e->GetElevations() == nullptr)) continue;
              // Without an offset, only extents overlapping the window count. With one, a vector
              // store delivers all its entities, so each of them counts as meeting the window; a
              // quad tree may deliver some that do not, and those go into bestOfAll alone.
              const bool meets = e->GetExtent().Overlaps(window) || (withOffset != nullptr && kind.vector);
              if (withOffset == nullptr && !meets) continue;
              int64_t squared = e->GetSquaredDistance(point);
              if (withOffset != nullptr) {
                // The random polylines never meet, so no joint takes a neighbour's direction.
                CGraphicalEntity* copy = e->CreateOffsetCopy(*withOffset, kNoValue, kNoValue);
                squared = copy->GetSquaredDistance(point);
                // The offset copy belongs to the caller and is in no store, so it is released
                // here, once its distance has been read.
                CGraphicalEntity::Release(copy);
              }
              bestOfAll = std::min(bestOfAll, squared);
              if (meets) best = std::min(best, squared);
            }
            // Starts at -2 because the search reports -1 when it finds nothing; an index left
            // unwritten would then differ from both valid outcomes.
            int index = -2;
            const double distance = store.GetDistanceToNearestEntity(point, halfSize, withOffset, mode, &index);
            const std::string what = std::string(kind.name) + " half " + std::to_string(halfSize) + " mode " +
                                     std::to_string(mode) + (withOffset ? " offset" : "");
            // A quad tree with an offset and a bounded window has no single right answer, because
            // the candidates it adds beyond the window are its own affair. The result is therefore
            // bracketed: no farther than the best entity meeting the window, and no nearer than
            // the best in the whole store.
            if (withOffset != nullptr && !kind.vector && halfSize != CGraphicalEntityStore::kWholePlane) {
              if (best != CGraphicalEntity::kNoDistance) {
                EXPECT_LE(distance, std::sqrt(static_cast<double>(best))) << what;
              }
              // An empty result is accepted here only if no entity met the window; otherwise the
              // comparison with best has already failed, as kNoValue is larger than any real
              // distance.
              if (distance != kNoValue) {
                EXPECT_GE(distance, std::sqrt(static_cast<double>(bestOfAll))) << what;
              }
            } else if (best == CGraphicalEntity::kNoDistance) {
              EXPECT_EQ(distance, kNoValue) << what;
              EXPECT_EQ(index, -1) << what;
            } else {
              EXPECT_DOUBLE_EQ(distance, std::sqrt(static_cast<double>(best))) << what;
              EXPECT_GE(index, 0) << what;
            }
          }
        }
      }
    }
  }
}

// The two lines lie 100 above and 100 below the search point, an exact tie. A quad tree may return
// either, so for it only the repeated answer is checked; a vector store must keep the one added
// first.
TEST(GraphicalEntityStoreTest, EqualCandidatesKeepTheFirstAndTheCacheAnswersTheSamePoint) {
  for (const CStoreKind& kind : kKinds) {
    CGraphicalEntityStore store(2, kind.vector);
    CLineEntity* first = Line({0, 100}, {1000, 100});
    CLineEntity* second = Line({0, -100}, {1000, -100});
    store.AddEntity(first);
    store.AddEntity(second);
    double distance = 0;
    int index = -1;
    CGraphicalEntity* found = store.FindNearestEntity({500, 0}, &distance, &index, 5000, nullptr, 0);
    EXPECT_DOUBLE_EQ(distance, 100) << kind.name;
    // Passes null for both outputs, which a caller that wants only the entity may do.
    CGraphicalEntity* again = store.FindNearestEntity({500, 0}, nullptr, nullptr, 5000, nullptr, 0);
    EXPECT_EQ(again, found) << kind.name;
    if (kind.vector) {
      EXPECT_EQ(found, first);  // insertion order
    }
  }
}

TEST(GraphicalEntityStoreTest, ChainsThroughFreeNeighboursAndStopsAtJunctionsMarksAndOtherGroups) {
  // A path (0,0) - (1000,0) - (2000,0) - (3000,0), its middle segment stored backwards.
  for (const CStoreKind& kind : kKinds) {
    CGraphicalEntityStore store(6, kind.vector);
    store.AddEntity(Line({0, 0}, {1000, 0}));
    store.AddEntity(Line({2000, 0}, {1000, 0}));
    store.AddEntity(Line({2000, 0}, {3000, 0}));
    // The point is 10 units from the middle segment, so index -1 seeds the list there and the
    // chain has to grow at both ends.
    std::unique_ptr<CList> list(store.BuildGuidableList({1500, 10}, -1, 5000, false, nullptr));
    ASSERT_NE(list, nullptr) << kind.name;
    using P = std::pair<CIntegerPoint, CIntegerPoint>;
    // The chain runs the way the seed is stored: (2000, 0) to (1000, 0).
    EXPECT_EQ(Chain(*list), (std::vector<P>{P{{3000, 0}, {2000, 0}}, P{{2000, 0}, {1000, 0}}, P{{1000, 0}, {0, 0}}}))
        << kind.name;
    // Mark 9 is what a member carries while a list holds it; an entity in no marking list shows
    // 18, as checked further down.
    for (const CGraphicalEntity* member : list->GetMembers()) EXPECT_EQ(member->GetUsageMark(), 9);
    // While it lives its members are taken: a second list from the same place gets its seed alone.
    std::unique_ptr<CList> second(store.BuildGuidableList({2500, 10}, -1, 5000, false, nullptr));
    // A taken entity can still be the seed, but its taken neighbour is not chained, so the count
    // is 1 and not 0 or 3.
    EXPECT_EQ(second->GetCount(), 1u) << kind.name;
  }

  // A junction at (1000, 0): two free neighbours, the chain stops there.
  CGraphicalEntityStore junction(6, true);
  junction.AddEntity(Line({0, 0}, {1000, 0}));
  junction.AddEntity(Line({1000, 0}, {2000, 0}));
  junction.AddEntity(Line({1000, 0}, {1000, 1000}));
  std::unique_ptr<CList> stopped(junction.BuildGuidableList({500, 10}, -1, 5000, false, nullptr));
  EXPECT_EQ(stopped->GetCount(), 1u);
  // Once the list is gone the marks are free again.
  stopped.reset();
  // Direction 1 asks for an entity whose end lies at the point, here the line from (1000, 0) to
  // (2000, 0). Its mark is still 18 afterwards: looking up a neighbour does not take it, only
  // building a list does.
  CGraphicalEntity* neighbour = junction.GetConnectedEntity({2000, 0}, 1, nullptr, nullptr, false, 0);
  ASSERT_NE(neighbour, nullptr);
  EXPECT_EQ(neighbour->GetUsageMark(), 18);

  // Line-group identifiers: a neighbour of another group is not connected, and a seed with an
  // identifier is not chained at all.
  CGraphicalEntityStore groups(6, true);
  auto* grouped = new C16BitIDEntity<CGraphicalEntityWithNullCrossSlopes<CLineEntity>>;
  grouped->SetEnds({1000, 0}, {2000, 0});
  grouped->SetID(3);
  groups.AddEntity(Line({0, 0}, {1000, 0}));
  groups.AddEntity(grouped);
  std::unique_ptr<CList> ungrouped(groups.BuildGuidableList({500, 10}, -1, 5000, false, nullptr));
  EXPECT_EQ(ungrouped->GetCount(), 1u);
  // Seeds on the line with identifier 3. The list takes over that identifier and holds the seed
  // alone, although the plain line touches it at (1000, 0).
  std::unique_ptr<CList> fromGroup(groups.BuildGuidableList({1500, 10}, -1, 5000, false, nullptr));
  EXPECT_EQ(fromGroup->GetCount(), 1u);
  EXPECT_EQ(fromGroup->GetLineGroupID(), 3);
}

// The same line twice at a joint is one neighbour, not a junction; a piece whose ends lie within
// the joint tolerance of each other is no neighbour at all.
TEST(GraphicalEntityStoreTest, EqualDuplicatesAreNoJunctionAndShortPiecesAreSkipped) {
  CGraphicalEntityStore store(6, true);
  store.AddEntity(Line({0, 0}, {1000, 0}));
  store.AddEntity(Line({1000, 0}, {2000, 0}));
  store.AddEntity(Line({1000, 0}, {2000, 0}));
  // This piece is about 64 units long (50 across, 40 up), under the joint tolerance of 100.
  // Counted as a neighbour, it would make (1000, 0) a junction and leave the seed alone.
  store.AddEntity(Line({1000, 0}, {1050, 40}));
  std::unique_ptr<CList> list(store.BuildGuidableList({500, 10}, -1, 5000, false, nullptr));
  ASSERT_NE(list, nullptr);
  // Two members are the seed and one of the duplicates. The other duplicate also touches (2000,
  // 0), so the count shows as well that the chain does not turn back along it.
  EXPECT_EQ(list->GetCount(), 2u);
}

// The index a nearest search hands out names the same entity to the n-th search and to the list
// seeded by index, in either kind of store.
TEST(GraphicalEntityStoreTest, TheNearestSearchsIndexNamesTheSameEntityAgain) {
  for (const bool vector : {false, true}) {
    CGraphicalEntityStore store(7, vector);
    for (int i = 0; i < 40; ++i) {
      // Multiplying by the two primes and taking the remainder scatters the lines over -10000 to
      // 9999 without a random generator: i = 1 gives (-2081, -5271).
      const int32_t x = (i * 7919) % 20000 - 10000, y = (i * 104729) % 20000 - 10000;
      auto* line = new CLineEntity({x, y}, {x + 300, y + (i % 5) * 100});
      line->UpdateExtent();
      store.AddEntity(line);
      if (i % 3 == 0) store.AddEntity(new CPointEntity({x + 10, y + 10}));
    }
    for (const CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{5000, -3000}, CIntegerPoint{-9000, 9000}}) {
      int index = -1;
      double distance = 0;
      CGraphicalEntity* nearest = store.FindNearestEntity(p, &distance, &index, 6000, nullptr, 0);
      ASSERT_NE(nearest, nullptr);
      // An index is a position among the candidates of one search, so it is passed on with the
      // same point and half size; with another window it could name another entity.
      EXPECT_EQ(store.GetNthEntityNear(index, p, 6000), nearest) << vector << " " << p.x << "," << p.y;
      std::unique_ptr<CList> list(store.BuildGuidableList(p, index, 6000, false, nullptr));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetSeedEntity(), nearest);
      EXPECT_EQ(list->GetSeedIndex(), index);
    }
  }
}

TEST(GraphicalEntityStoreTest, ElevationCheckKeepsLevelsApart) {
  // Two lines meeting in plan at (1000, 0), one at 0 m and one 2 m higher.
  CGraphicalEntityStore store(6, true);
  store.AddEntity(ElevatedLine({0, 0}, {1000, 0}, 0, 0));
  // Both ends are at 20000, which is 2 m, while the first line ends at 0. With the check on, the
  // shared plan point (1000, 0) is no joint.
  store.AddEntity(ElevatedLine({1000, 0}, {2000, 0}, 20000, 20000));
  std::unique_ptr<CList> checked(store.BuildGuidableList({500, 10}, -1, 5000, true, nullptr));
  EXPECT_EQ(checked->GetCount(), 1u);
  checked.reset();
  std::unique_ptr<CList> unchecked(store.BuildGuidableList({500, 10}, -1, 5000, false, nullptr));
  EXPECT_EQ(unchecked->GetCount(), 2u);
  // Mode 1 finds only entities with elevations.
  CGraphicalEntityStore mixed(6, true);
  mixed.AddEntity(Line({0, 0}, {1000, 0}));
  mixed.AddEntity(ElevatedLine({0, 500}, {1000, 500}, 0, 0));
  // From y = 100 the plain line at y = 0 is 100 away and the elevated one at y = 500 is 400 away.
  // Both calls use the same point, so the mode 1 search must not repeat the mode 0 answer.
  EXPECT_DOUBLE_EQ(mixed.GetDistanceToNearestEntity({500, 100}, 5000, nullptr, 0, nullptr), 100);
  EXPECT_DOUBLE_EQ(mixed.GetDistanceToNearestEntity({500, 100}, 5000, nullptr, 1, nullptr), 400);
}

TEST(GraphicalEntityStoreTest, ListFromAnEntityFollowsOneDirection) {
  CGraphicalEntityStore store(6, false);
  CLineEntity* seed = Line({0, 0}, {1000, 0});
  store.AddEntity(seed);
  store.AddEntity(Line({1000, 0}, {2000, 0}));
  store.AddEntity(Line({3000, 0}, {2000, 0}));
  // Direction 0 looks for entities that start at the point. The second line does; the third is
  // stored the other way round and has to be reversed to carry on to (3000, 0).
  std::unique_ptr<CList> forward(store.BuildGuidableListFromEntity({1000, 0}, 0, seed, false, 0));
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->GetCount(), 2u);
  EXPECT_FALSE(forward->Contains(seed));
  EXPECT_EQ(*CList::OrientedEnd(*forward->GetMembers().back()), (CIntegerPoint{3000, 0}));
  // At (0, 0) only the seed itself touches the point, and it never counts as its own neighbour, so
  // the result is null and not an empty list.
  EXPECT_EQ(store.BuildGuidableListFromEntity({0, 0}, 1, seed, false, 0), nullptr);
}

// A shift moves the entities, yet a quad tree keeps them filed where they were, so queries must be
// translated back. The test holds one entity from before the shifts and one from after, as each
// takes a different route into the container.
TEST(GraphicalEntityStoreTest, OriginShiftsKeepQueriesForOldAndNewEntities) {
  CGraphicalEntityStore empty(7, false);
  EXPECT_TRUE(empty.ShiftOrigin({5, 5}, {0, 0}));
  // With no entities there is nothing to translate, so the call succeeds without setting the
  // shifted flag.
  EXPECT_FALSE(empty.HasShiftedOrigin());

  for (const CStoreKind& kind : kKinds) {
    CGraphicalEntityStore store(7, kind.vector);
    CLineEntity* before = Line({100000, 100000}, {110000, 100000});
    store.AddEntity(before);
    ASSERT_TRUE(store.ShiftOrigin({10, -20}, {0, 0}));  // +100000, -200000 units
    // Shifts add up: 5 x 10000 more in x takes the first point from (200000, -100000) to (250000,
    // -100000), a total of 150000 and -200000.
    ASSERT_TRUE(store.ShiftOrigin({15, -20}, {10, -20}));
    EXPECT_EQ(before->GetPoints()[0], (CIntegerPoint{250000, -100000}));
    CLineEntity* after = Line({-500000, 300000}, {-490000, 300000});
    store.AddEntity(after);
    for (CGraphicalEntity* entity : {static_cast<CGraphicalEntity*>(before), static_cast<CGraphicalEntity*>(after)}) {
      std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(store.Query(entity->GetExtent()));
      bool seen = false;
      for (CGraphicalEntity* e = nullptr; it->Next(e);) seen = seen || e == entity;
      EXPECT_TRUE(seen) << kind.name;
      // A point 5000 along the line and 3 off it, so the expected distance is 3.
      const CIntegerPoint onIt = entity->GetPoints()[0] + CIntegerPoint{5000, 3};
      EXPECT_DOUBLE_EQ(store.GetDistanceToNearestEntity(onIt, 1000, nullptr, 0, nullptr), 3) << kind.name;
    }
    EXPECT_EQ(store.GetExtents().left, -500000);
    // A shift that would carry the extents out of the integer range changes nothing.
    EXPECT_FALSE(store.ShiftOrigin({300000, 0}, {0, 0}));
    EXPECT_EQ(before->GetPoints()[0], (CIntegerPoint{250000, -100000}));
  }
}

TEST(GraphicalEntityStoreTest, EverythingListAndNearestPoint) {
  CGraphicalEntityStore tree(7, false);
  tree.AddEntity(Line({0, 0}, {10, 0}));
  EXPECT_EQ(tree.BuildGuidableListOfEverything(true), nullptr);
  CGraphicalEntityStore vector(6, true);
  CGraphicalEntity* a = Line({0, 0}, {10, 0});
  CGraphicalEntity* b = new CPointEntity({50, 50});
  CGraphicalEntity* c = new CPointEntity({60, 52});
  vector.AddEntity(a);
  vector.AddEntity(b);
  vector.AddEntity(c);
  std::unique_ptr<CList> all(vector.BuildGuidableListOfEverything(false));
  EXPECT_EQ(std::vector<CGraphicalEntity*>(all->GetMembers().begin(), all->GetMembers().end()),
            (std::vector<CGraphicalEntity*>{a, b, c}));
  EXPECT_EQ(all->GetSeedEntity(), a);
  EXPECT_EQ(a->GetUsageMark(), 18);  // not marked
  CIntegerRect window;
  // From the centre (56, 50), b at (50, 50) is 6 away and c at (60, 52) about 4.5, so c wins
  // although b was added first.
  window.Set(40, 40, 72, 60);  // centre (56, 50)
  EXPECT_EQ(vector.GetNearestPointEntity(window), c);
  // This window holds the line but neither point: other kinds of entity do not count.
  window.Set(0, 0, 20, 20);
  EXPECT_EQ(vector.GetNearestPointEntity(window), nullptr);
}

// The orientation follows the order of adding. The first line has no predecessor, so its direction
// is chosen from where the second one joins it; each later line is turned to run on from the one
// before.
TEST(GraphicalEntityStoreTest, OrientChain) {
  CGraphicalEntityStore store(6, true);
  CLineEntity* first = Line({1000, 0}, {0, 0});      // runs away from the second
  CLineEntity* second = Line({1000, 0}, {2000, 0});  // continues from the first's start
  CLineEntity* third = Line({3000, 0}, {2000, 0});   // ends where the second ends
  // The gap to the third line's end at (3000, 0) is about 11 units, against some 2000 from the far
  // end. Ends need not coincide exactly for a line to be oriented.
  CLineEntity* fourth = Line({3010, 5}, {5000, 0});  // begins near the third's end
  for (CGraphicalEntity* e : {first, second, third, fourth}) store.AddEntity(e);
  store.OrientChain();
  EXPECT_TRUE(first->IsReversed());
  EXPECT_FALSE(second->IsReversed());
  EXPECT_TRUE(third->IsReversed());
  EXPECT_FALSE(fourth->IsReversed());
}

TEST(GraphicalEntityStoreTest, OffsetListOfAClosedSquare) {
  // Anticlockwise square of side 10000; an offset of 500 to the right of travel is outside.
  CGraphicalEntityStore store(6, true);
  store.AddEntity(Line({0, 0}, {10000, 0}));
  store.AddEntity(Line({10000, 0}, {10000, 10000}));
  store.AddEntity(Line({10000, 10000}, {0, 10000}));
  store.AddEntity(Line({0, 10000}, {0, 0}));
  std::unique_ptr<CList> square(store.BuildGuidableList({5000, 10}, -1, 5000, false, nullptr));
  ASSERT_EQ(square->GetCount(), 4u);
  std::unique_ptr<CList> offset(square->BuildOffsetList(500));
  EXPECT_EQ(offset->GetSetKind(), CList::kOwnedSetKind);
  int copies = 0, connectors = 0;
  const std::vector<CGraphicalEntity*> members(offset->GetMembers().begin(), offset->GetMembers().end());
  for (size_t i = 0; i < members.size(); ++i) {
    const CGraphicalEntity& m = *members[i];
    // The remainder makes the last member's successor the first, so the closing joint is checked
    // like the others.
    const CGraphicalEntity& next = *members[(i + 1) % members.size()];
    // Every copy runs on exactly from its predecessor, the ring closed.
    EXPECT_EQ(*CList::OrientedEnd(m), *CList::OrientedStart(next)) << i;
    // A full side of the outer square is about 11000 long (10000 plus 500 at each corner), so a
    // length under 100 can only be a connecting line.
    const bool connector = m.GetPoints()[0].DistanceTo(m.GetPoints()[1]) < 100;
    (connector ? connectors : copies)++;
    EXPECT_EQ(m.GetUsageMark(), 9);
    // The copies are in no store. Their one reference is the list's, which is why the list reports
    // the owned set kind.
    EXPECT_EQ(m.GetReferenceCount(), 1u);
  }
  EXPECT_EQ(copies, 4);
  // Joints along the mean direction put the copies' corners at (-500, -500) and so on, or within
  // a unit of it; a connecting line appears only where they miss.
  for (const CGraphicalEntity* m : members) {
    for (const CIntegerPoint& p : m->GetPoints()) {
      EXPECT_TRUE(std::abs(p.x + 500) <= 1 || std::abs(p.x - 10500) <= 1) << p.x;
      EXPECT_TRUE(std::abs(p.y + 500) <= 1 || std::abs(p.y - 10500) <= 1) << p.y;
    }
  }
  EXPECT_LE(connectors, 4);
  // An open list: no closing line; a reversed list offsets to the other side.
  CGraphicalEntityStore open(6, true);
  open.AddEntity(Line({0, 0}, {10000, 0}));
  std::unique_ptr<CList> single(open.BuildGuidableList({5000, 10}, -1, 5000, false, nullptr));
  // Travel is now towards -x, with +y on its right. The sign of the offset turns over as well, so
  // the copy lies at y = -500, where the unreversed line would have put it.
  single->Reverse();
  std::unique_ptr<CList> copy(single->BuildOffsetList(500));
  ASSERT_EQ(copy->GetCount(), 1u);
  EXPECT_EQ(copy->GetMembers().front()->GetPoints()[0].y, -500);  // negated, then right of -x travel
}

TEST(GraphicalEntityStoreTest, ExtensionsAtBothEnds) {
  CGraphicalEntityStore store(6, true);
  store.AddEntity(ElevatedLine({0, 0}, {10000, 0}, 10000, 20000));
  std::unique_ptr<CList> list(store.BuildGuidableList({5000, 10}, -1, 5000, false, nullptr));
  list->AddExtensions();
  list->AddExtensions();  // once only
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetMembers().front(), static_cast<CGraphicalEntity*>(list->GetStartExtension()));
  EXPECT_EQ(list->GetFirstNonExtension()->GetType(), CGraphicalEntity::eLine);
  // Lengths run along the direction of travel at each anchor: the start extension's backwards.
  list->SetExtensionLengths(-2000, 3000);
  EXPECT_EQ(list->GetStartExtension()->GetFreeEnd(), (CIntegerPoint{-2000, 0}));
  EXPECT_EQ(list->GetEndExtension()->GetFreeEnd(), (CIntegerPoint{13000, 0}));
  // The line climbs from 1 m to 2 m over 10000 units and the extension keeps that slope: 3000
  // units more add 0.3 m, giving 2.3 m.
  EXPECT_DOUBLE_EQ(list->GetEndExtension()->GetElevation(1), 2.0 + 3000 * 0.0001);
  EXPECT_EQ(list->GetExtents().left, -2000);
  EXPECT_EQ(list->GetExtents().right, 13000);
  EXPECT_EQ(list->GetStartExtension()->GetUsageMark(), 9);
}

// Records which entities are drawn, in order, and how many were drawn before an abort.
class CRecordingArtist : public CForegroundArtist {
 public:
  void SelectPen(CDC*, int, int) override {}
  void RestorePen(CDC*) override {}
  void SelectBrush(CDC*, int) override {}
  void RestoreBrush(CDC*) override {}
  void SelectFont(CDC*, int) override {}
  void DrawLineEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  void DrawPolylineEntity(CDC*, const CGraphicalEntity& e, const CIntegerRect&) override { Drawn(e); }
  void DrawSmoothedPolylineEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  void DrawPolygonEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  void DrawArcEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  void DrawPointEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  void DrawTextEntity(CDC*, const CGraphicalEntity& e) override { Drawn(e); }
  int32_t GetUnitsPerPixel() const override { return 100; }
  CIntegerPoint GetViewOrigin() const override { return {}; }
  int GetViewRotation() const override { return 0; }
  // Becomes true as soon as the limit has been recorded, so a limit of 1 lets one entity through.
  // A negative limit never aborts.
  bool IsDrawingAborted() const override {
    return m_nAbortAfter >= 0 && static_cast<int>(m_vecDrawn.size()) >= m_nAbortAfter;
  }

  void Drawn(const CGraphicalEntity& e) { m_vecDrawn.push_back(&e); }
  std::vector<const CGraphicalEntity*> m_vecDrawn;
  int m_nAbortAfter = -1;
};

// The offset copy of an extended line is one straight line at the offset: the joints with the
// extensions are moved across the line, whether the extensions have a length or none.
TEST(GraphicalEntityStoreTest, AnExtendedListOffsetsIntoOneStraightLine) {
  using P = std::pair<CIntegerPoint, CIntegerPoint>;
  const struct {
    double start, end;
    std::vector<P> pieces;
  } cases[] = {
      {-2000, 3000, {P{{-2000, -1000}, {0, -1000}}, P{{0, -1000}, {10000, -1000}}, P{{10000, -1000}, {13000, -1000}}}},
      {0, 0, {P{{0, -1000}, {10000, -1000}}}},
  };
  // An offset of 1000 to the right of travel along +x is y = -1000. The joints must stay at x = 0
  // and x = 10000; extensions of zero length add no piece of their own.
  for (const auto& c : cases) {
    CGraphicalEntityStore store(6, true);
    store.AddEntity(Line({0, 0}, {10000, 0}));
    std::unique_ptr<CList> list(store.BuildGuidableList({5000, 10}, -1, 5000, false, nullptr));
    ASSERT_NE(list, nullptr);
    list->AddExtensions();
    list->SetExtensionLengths(c.start, c.end);
    std::unique_ptr<CList> offset(list->BuildOffsetList(1000));
    ASSERT_NE(offset, nullptr);
    std::vector<P> pieces;
    for (const CGraphicalEntity* e : offset->GetMembers())
      pieces.emplace_back(*CList::OrientedStart(*e), *CList::OrientedEnd(*e));
    EXPECT_EQ(pieces, c.pieces) << c.start;
  }
}

TEST(GraphicalEntityStoreTest, DrawsPlainEntitiesUnderneathAndStopsOnAbort) {
  CGraphicalEntityStore store(2, true);
  CLineEntity* coloured = Line({0, 0}, {100, 0});
  coloured->SetColour(5);
  CLineEntity* plain = Line({0, 10}, {100, 10});
  CLineEntity* wide = Line({0, 20}, {100, 20});
  wide->SetLineWidth(3);
  CLineEntity* plain2 = Line({0, 30}, {100, 30});
  for (CGraphicalEntity* e : {static_cast<CGraphicalEntity*>(coloured), static_cast<CGraphicalEntity*>(plain),
                              static_cast<CGraphicalEntity*>(wide), static_cast<CGraphicalEntity*>(plain2)})
    store.AddEntity(e);
  CIntegerRect window;
  window.Set(-10, -10, 200, 200);
  CRecordingArtist artist;
  store.Draw(window, artist, nullptr);
  // The two plain lines come first, though a coloured one was added before them; within each pass
  // the order of adding is kept.
  EXPECT_EQ(artist.m_vecDrawn, (std::vector<const CGraphicalEntity*>{plain, plain2, coloured, wide}));
  CRecordingArtist aborting;
  aborting.m_nAbortAfter = 1;
  store.Draw(window, aborting, nullptr);
  // The abort during the first pass also holds for the second, so the coloured and wide lines are
  // not drawn.
  EXPECT_EQ(aborting.m_vecDrawn, (std::vector<const CGraphicalEntity*>{plain}));
}

TEST(GraphicalEntityStoreTest, ListsBuiltOnTwoThreadsFromOnePublishedStore) {
  // Two separate paths; each thread chains its own and searches the whole store, over and over.
  CGraphicalEntityStore store(6, false);
  for (int path = 0; path < 2; ++path) {
    // The paths are 100000 apart and the searches reach 5000 at most, so neither thread meets the
    // other's entities. On a shared path, one thread's marks would rightly shorten the other's
    // list.
    for (int i = 0; i < 20; ++i) store.AddEntity(Line({i * 1000, path * 100000}, {(i + 1) * 1000, path * 100000}));
  }
  auto work = [&store](int path, int* failures) {
    for (int round = 0; round < 200; ++round) {
      // The list is destroyed at the end of each round and frees its marks; if it were kept, the
      // next round would get its seed alone and not 20 members. The seed moves on one segment per
      // round.
      std::unique_ptr<CList> list(
          store.BuildGuidableList({500 + 1000 * (round % 20), path * 100000 + 10}, -1, 2000, false, nullptr));
      if (list == nullptr || list->GetCount() != 20) ++*failures;
      // round * 97 is at most 19303, so the point stays beside the 20000 long path. Both threads
      // search the same store and so compete for its one cached answer.
      if (store.FindNearestEntity({round * 97, path * 100000 + 7}, nullptr, nullptr, 5000, nullptr, 0) == nullptr)
        ++*failures;
    }
  };
  // One counter per thread, read only after both joins, so the counters need no lock.
  int failures[2] = {0, 0};
  std::thread first(work, 0, &failures[0]);
  std::thread second(work, 1, &failures[1]);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
}

}  // namespace
