/*
 * Keeps the non-empty rectangles of a list in an R-tree and finds those near a point, handing each
 * back as its position in that list. Build replaces the whole tree and Clear drops it; both
 * searches visit nothing while there is no tree.
 */
#include "NavigationEngineLib/guidance/lines/GuidableElementIndex.h"

// Boost 1.74's math headers, which the geometry strategies pull in, include a header of their own
// that is marked deprecated; the note would fill every build log.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <utility>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, size_t>;

}  // namespace

struct CGuidableElementIndex::CTree {
  explicit CTree(std::vector<Value>&& values) : m_tree(values) {}
  bgi::rtree<Value, bgi::rstar<16>> m_tree;  // the range constructor packs the tree
};

// Defined here because destroying m_pTree needs the complete CTree.
CGuidableElementIndex::CGuidableElementIndex() = default;
CGuidableElementIndex::~CGuidableElementIndex() = default;

void CGuidableElementIndex::Build(const std::vector<CIntegerRect>& bounds) {
  std::vector<Value> values;
  values.reserve(bounds.size());
  for (size_t i = 0; i < bounds.size(); ++i) {
    const CIntegerRect& r = bounds[i];
    // The entry number stays the position in `bounds`: for {A, empty, C} the tree holds 0 and 2.
    if (r.empty) continue;
    values.emplace_back(Box(Point(r.left, r.top), Point(r.right, r.bottom)), i);
  }
  m_pTree = std::make_unique<CTree>(std::move(values));
}

void CGuidableElementIndex::Clear() { m_pTree.reset(); }

void CGuidableElementIndex::VisitNearest(const CIntegerPoint& point, unsigned count,
                                         const std::function<void(size_t)>& visit) const {
  if (!m_pTree || count == 0) return;
  const Point p(point.x, point.y);
  // visit runs while the query is walking the tree, so it must not call Build or Clear on this
  // index.
  for (auto it = m_pTree->m_tree.qbegin(bgi::nearest(p, count)); it != m_pTree->m_tree.qend(); ++it) visit(it->second);
}

void CGuidableElementIndex::VisitWithin(const CIntegerPoint& point, double reach,
                                        const std::function<void(size_t)>& visit) const {
  if (!m_pTree) return;
  // For point (10, 20) and reach 5 the window spans (5, 15) to (15, 25); a rectangle touching just
  // its corner is visited at distance 7.07.
  const Box window(Point(point.x - reach, point.y - reach), Point(point.x + reach, point.y + reach));
  for (auto it = m_pTree->m_tree.qbegin(bgi::intersects(window)); it != m_pTree->m_tree.qend(); ++it) visit(it->second);
}
