// The drawing reader's block definitions and their expansion at each INSERT.

#include <strings.h>
#include <cmath>

#include "NavigationEngineLib/dxf/DxfDrawingReader.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace Plimvar {

namespace {

TraceHandle ErrorTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }

// The cast is unchecked, so Record must be the record's real type; CopyRecord chooses it from
// GetType().
template <typename Record>
std::unique_ptr<CDxfBaseEntity> CopyAs(const CDxfBaseEntity& record) {
  return std::make_unique<Record>(static_cast<const Record&>(record));
}

std::unique_ptr<CDxfBaseEntity> CopyLwPolyline(const CDxfLWPolylineEntity& record) {
  // The record's own charge stays with it; the copy is charged by whoever keeps it.
  auto copy = std::make_unique<CDxfLWPolylineEntity>();
  // Assigns the base part alone, which brings over handle, layer, line type and colour. The
  // members of the polyline itself are copied one by one below, so a new one has to be added here
  // or expanded blocks will lose it.
  static_cast<CDxfBaseEntity&>(*copy) = static_cast<const CDxfBaseEntity&>(record);
  copy->m_vecVertices = record.m_vecVertices;
  copy->m_vecBulges = record.m_vecBulges;
  copy->m_dElevation = record.m_dElevation;
  copy->m_nFlags = record.m_nFlags;
  return copy;
}

// A heap copy of a record a block may hold; none for the kinds it does not keep.
std::unique_ptr<CDxfBaseEntity> CopyRecord(const CDxfBaseEntity& record) {
  switch (record.GetType()) {
    case eDxfKindPoint: return CopyAs<CDxfPointEntity>(record);
    case eDxfKindLine: return CopyAs<CDxfLineEntity>(record);
    case eDxfKindCircle: return CopyAs<CDxfCircleEntity>(record);
    case eDxfKindArc: return CopyAs<CDxfArcEntity>(record);
    case eDxfKindTrace: return CopyAs<CDxfTraceEntity>(record);
    case eDxfKind3DFace: return CopyAs<CDxf3DFaceEntity>(record);
    case eDxfKindSolid: return CopyAs<CDxfSolidEntity>(record);
    case eDxfKindInsert: return CopyAs<CDxfInsertEntity>(record);
    case eDxfKindPolylineStart: return CopyAs<CDxfPolylineStart>(record);
    case eDxfKindPolylineVertex: return CopyAs<CDxfPolylineVertex>(record);
    case eDxfKindSequenceEnd: return CopyAs<CDxfSequenceEnd>(record);
    case eDxfKindBlockStart: return CopyAs<CDxfBlockStart>(record);
    case eDxfKind2DLine: return CopyAs<CDxf2DLineEntity>(record);
    case eDxfKind2DCircle: return CopyAs<CDxf2DCircleEntity>(record);
    case eDxfKind2DArc: return CopyAs<CDxf2DArcEntity>(record);
    case eDxfKind2DInsert: return CopyAs<CDxf2DInsertEntity>(record);
    case eDxfKind2DPolylineStart: return CopyAs<CDxf2DPolylineStart>(record);
    case eDxfKind2DPolylineVertex: return CopyAs<CDxf2DPolylineVertex>(record);
    case eDxfKind2DSequenceEnd: return CopyAs<CDxf2DSequenceEnd>(record);
    case eDxfKind2DBlockStart: return CopyAs<CDxf2DBlockStart>(record);
    case eDxfKindLwPolyline: return CopyLwPolyline(static_cast<const CDxfLWPolylineEntity&>(record));
    case eDxfKindText: return static_cast<const CDxfTextEntity&>(record).Clone();
    // AddBlockComponent drops a null without raising an error, so a kind that is missing from this
    // switch silently disappears from its block.
    default: return nullptr;
  }
}

// What a kept component is charged: a fixed share for the record and what grows with the file.
uint64_t ComponentBytes(const CDxfBaseEntity& record) {
  // A handle of 2 characters and a layer name of 5, with no line type, cost 256 + 2 + 5 = 263
  // bytes. Polylines add their vertices and bulges, texts their strings.
  uint64_t bytes = 256 + record.m_strHandle.size() + record.m_strLayer.size() + record.m_strLineType.size();
  if (record.GetType() == eDxfKindLwPolyline) {
    const auto& lw = static_cast<const CDxfLWPolylineEntity&>(record);
    bytes += lw.m_vecVertices.size() * sizeof(CDxfLWPolylineEntity::SVertex) + lw.m_vecBulges.size() * sizeof(double);
  } else if (record.GetType() == eDxfKindText) {
    const auto& text = static_cast<const CDxfTextEntity&>(record);
    bytes += text.m_strText.size() + text.m_strStyle.size();
  }
  return bytes;
}

}  // namespace

// ---- CBlockTransform ----

void CBlockTransform::ApplyInsertScale(double sx, double sy, double sz) {
  // Appends the scale to the transform and keeps the derived values in step with it: the axis
  // factors for radii and text heights, the angle sum, and the uniform and mirrored flags. With an
  // angle sum of 0 the two factors are simply multiplied by sx and sy.
  m_transform.Scale(sx, sy, sz);
  const double r = m_dRotationSum;
  m_dXFactor *= sx * std::cos(-r) + sy * std::sin(-r);
  m_dYFactor *= sy * std::cos(-r) - sx * std::sin(-r);
  // Signs do not matter here: scales of -2 and 2 still turn a circle into a circle. The z scale is
  // not considered.
  if (std::fabs(sx) != std::fabs(sy)) m_bUniform = false;
  // An angle t maps to sum + t, or to sum - t when mirrored. Two negative scales are a half turn
  // and no mirror. A negative x scale turns an angle a into pi - a and a negative y scale turns it
  // into -a, so the sum changes in the same way and the flag flips, whichever form was in force
  // before.
  if (sx < 0 && sy < 0) {
    m_dRotationSum += kPi;
  } else if (sx < 0) {
    m_bMirrored = !m_bMirrored;
    m_dRotationSum = kPi - m_dRotationSum;
  } else if (sy < 0) {
    m_bMirrored = !m_bMirrored;
    m_dRotationSum = -m_dRotationSum;
  }
}

// Places this context inside the enclosing one: this transform applies first, then the enclosing
// one, so a point goes from the inner block to the outer block and on to the drawing.
void CBlockTransform::Combine(const CBlockTransform& enclosing) {
  m_transform.Compose(enclosing.m_transform);
  // A mirrored enclosing context turns this context's angles the other way: its angle
  // enclosing.sum - (sum + t) is (enclosing.sum - sum) - t.
  m_dRotationSum =
      enclosing.m_bMirrored ? enclosing.m_dRotationSum - m_dRotationSum : enclosing.m_dRotationSum + m_dRotationSum;
  // Two mirrors cancel out, so a mirrored insert inside a mirrored block turns arcs the normal way
  // again.
  m_bMirrored = m_bMirrored != enclosing.m_bMirrored;
  m_dXFactor *= enclosing.m_dXFactor;
  m_dYFactor *= enclosing.m_dYFactor;
  m_bUniform = m_bUniform && enclosing.m_bUniform;
}

CDxfPoint CBlockTransform::TransformPoint(const CDxfPoint& point) const {
  const C3DCoord out = m_transform.Apply(C3DCoord{point.x, point.y, point.z});
  CDxfPoint result(out.x, out.y, out.z);
  return result;
}

// Treats the point as lying at z = 0 and drops the resulting z.
void CBlockTransform::TransformPoint2D(double& x, double& y) const {
  const C3DCoord out = m_transform.Apply(C3DCoord{x, y, 0});
  x = out.x;
  y = out.y;
}

// ---- Block definitions ----

tBlockComponentList* CBaseDXFReader::FindBlock(const std::string& name) {
  // Remembers the last block found, since the components of one block arrive in a row. A miss is
  // not remembered, so a block added later is found. The pointer refers to a list held by
  // unique_ptr and survives growth of the map; code that removes a block would have to clear it.
  if (m_pCachedBlock != nullptr && name == m_strCachedBlock) return m_pCachedBlock;
  const auto found = m_mapBlocks.find(name);
  if (found == m_mapBlocks.end()) return nullptr;
  m_strCachedBlock = name;
  m_pCachedBlock = found->second.get();
  return m_pCachedBlock;
}

// Takes ownership of the record and appends it to the named block, creating the block on its first
// record. After the first error everything further is ignored, so m_nBlockError keeps its cause. A
// name that is defined twice continues the same list.
void CBaseDXFReader::AddBlockComponent(const std::string& name, std::unique_ptr<CDxfBaseEntity> record) {
  if (m_nBlockError != 0 || record == nullptr) return;
  // The count is tested first, so a record over that limit is not charged.
  if (m_nBlockComponents >= kMaxBlockComponents || !m_blockCharge.Add(ComponentBytes(*record))) {
    WriteTraceIfEnabled(ErrorTrace(),
                        "DXF drawing: block \"%s\" passes the design memory budget after %zu block components",
                        name.c_str(), m_nBlockComponents);
    m_nBlockError = kDxfOutOfMemory;
    return;
  }
  tBlockComponentList* list = FindBlock(name);
  if (list == nullptr) {
    auto created = std::make_unique<tBlockComponentList>();
    list = created.get();
    m_mapBlocks.emplace(name, std::move(created));
  }
  list->m_vecComponents.push_back(std::move(record));
  ++m_nBlockComponents;
}

// Sets the name under which the following OnBlock handlers file their records. In a new block this
// record becomes the first component, which is where ExpandInsert looks for the base point.
void CBaseDXFReader::OnBlockStart(const CDxfBlockStart& record) {
  m_strCurrentBlock = record.m_strName;
  AddBlockComponent(m_strCurrentBlock, CopyRecord(record));
}

void CBaseDXFReader::OnBlockStart2D(const CDxf2DBlockStart& record) {
  m_strCurrentBlock = record.m_strName;
  AddBlockComponent(m_strCurrentBlock, CopyRecord(record));
}

// This handler and those after it, down to OnBlockPoint, append a copy to the current block. The
// list therefore keeps the order of the calls, and expansion relies on it: a polyline is replayed
// as its start, its vertices and its sequence end.
void CBaseDXFReader::OnBlockLwPolyline(const CDxfLWPolylineEntity& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockSequenceEnd2D(const CDxf2DSequenceEnd& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockSequenceEnd(const CDxfSequenceEnd& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockVertex2D(const CDxf2DPolylineVertex& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockVertex(const CDxfPolylineVertex& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockPolyline2D(const CDxf2DPolylineStart& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockPolyline(const CDxfPolylineStart& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockText(const CDxfTextEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockInsert2D(const CDxf2DInsertEntity& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockInsert(const CDxfInsertEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockSolid(const CDxfSolidEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlock3DFace(const CDxf3DFaceEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockTrace(const CDxfTraceEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockCircle2D(const CDxf2DCircleEntity& r) {
  AddBlockComponent(m_strCurrentBlock, CopyRecord(r));
}
void CBaseDXFReader::OnBlockCircle(const CDxfCircleEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockArc2D(const CDxf2DArcEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockArc(const CDxfArcEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockLine2D(const CDxf2DLineEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockLine(const CDxfLineEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }
void CBaseDXFReader::OnBlockPoint(const CDxfPointEntity& r) { AddBlockComponent(m_strCurrentBlock, CopyRecord(r)); }

// ---- Expansion ----

bool CBaseDXFReader::EnterInsert(const std::string& name, uint32_t& error) {
  // Counts the inserts that are open at the moment. A caller that gets true must lower
  // m_nInsertDepth when it is done; on false nothing was counted, and the error set below stops
  // the loops of all enclosing inserts.
  if (m_nInsertDepth < kMaxInsertDepth) {
    ++m_nInsertDepth;
    return true;
  }
  // A block that inserts itself, directly or through others, ends here too.
  WriteTraceIfEnabled(ErrorTrace(), "DXF drawing: inserts of block \"%s\" nest deeper than %d levels", name.c_str(),
                      kMaxInsertDepth);
  error = kDxfOutOfMemory;
  return false;
}

// Builds the map from block space to the space of the enclosing context in a fixed order: base
// point to the origin, scale, rotation, insertion point, then the enclosing context. With base (1,
// 0), scale 2, a rotation of pi and insertion (10, 0), the point (3, 0) becomes (2, 0), (4, 0),
// (-4, 0) and finally (6, 0).
void CBaseDXFReader::ExpandInsert(const CDxfInsertEntity& record, const CBlockTransform& enclosing, uint32_t& error) {
  // Nested inserts move the cache of FindBlock to other blocks, but this pointer stays good
  // because the map owns the list.
  const tBlockComponentList* block = FindBlock(record.m_strBlockName);
  if (block == nullptr) {
    OnBlockNotFound(record);
    return;
  }
  if (!EnterInsert(record.m_strBlockName, error)) return;
  CBlockTransform context;
  // The base point is taken only from a 3D start record at the front; otherwise the block's origin
  // serves as base. The test for an empty list must come first, as front() needs an element.
  if (!block->m_vecComponents.empty() && block->m_vecComponents.front()->GetType() == eDxfKindBlockStart) {
    const CDxfPoint& base = static_cast<const CDxfBlockStart&>(*block->m_vecComponents.front()).m_basePoint;
    context.m_transform.Translate(-base.x, -base.y, -base.z);
  }
  context.ApplyInsertScale(record.m_dScale[0], record.m_dScale[1], record.m_dScale[2]);
  // Rotation comes after scaling, so the scale acts along the block's own axes. The transform and
  // the angle sum are separate records of the same turn and must change together.
  context.m_transform.RotateZ(record.m_dRotation);
  context.m_dRotationSum += record.m_dRotation;
  // In block space, unscaled: the entity handlers apply the drawing scale to every expanded point.
  context.m_transform.Translate(record.m_insertion.x, record.m_insertion.y, record.m_insertion.z);
  context.Combine(enclosing);
  ExpandComponents(*block, record, false, context, error);
  // Reached after an error too, since ExpandComponents reports through the parameter and returns
  // normally.
  --m_nInsertDepth;
}

// Follows the same steps as ExpandInsert with z left alone, but passes true for everyComponent, so
// every component takes the layer and colour of the insert.
void CBaseDXFReader::ExpandInsert2D(const CDxf2DInsertEntity& record, const CBlockTransform& enclosing,
                                    uint32_t& error) {
  const tBlockComponentList* block = FindBlock(record.m_strBlockName);
  if (block == nullptr) {
    OnBlockNotFound(record);
    return;
  }
  if (!EnterInsert(record.m_strBlockName, error)) return;
  CBlockTransform context;
  if (!block->m_vecComponents.empty() && block->m_vecComponents.front()->GetType() == eDxfKind2DBlockStart) {
    const double* base = static_cast<const CDxf2DBlockStart&>(*block->m_vecComponents.front()).m_dBasePoint;
    context.m_transform.Translate(-base[0], -base[1], 0);
  }
  context.ApplyInsertScale(record.m_dScale[0], record.m_dScale[1], 1);
  context.m_transform.RotateZ(record.m_dRotation);
  context.m_dRotationSum += record.m_dRotation;
  context.m_transform.Translate(record.m_dInsertion[0], record.m_dInsertion[1], 0);
  context.Combine(enclosing);
  ExpandComponents(*block, record, true, context, error);
  --m_nInsertDepth;
}

void CBaseDXFReader::ExpandComponents(const tBlockComponentList& block, const CDxfBaseEntity& insert,
                                      bool everyComponent, const CBlockTransform& context, uint32_t& error) {
  for (const std::unique_ptr<CDxfBaseEntity>& component : block.m_vecComponents) {
    const int kind = component->GetType();
    if (kind == eDxfKindBlockStart || kind == eDxfKind2DBlockStart) continue;  // draws nothing
    // Expansion rewrites coordinates in place, so it works on a copy; the definition must stay in
    // block space for the next insert of the same block.
    std::unique_ptr<CDxfBaseEntity> copy = CopyRecord(*component);
    if (copy == nullptr) continue;
    // A component on layer "0" takes the layer of its insert, and colour 0 means the colour of the
    // insert. With an insert on DOORS, a line on "0" moves to DOORS and a line on WALLS stays. A
    // nested insert is itself changed here before it is expanded, so the values pass down through
    // the levels.
    if (everyComponent || strcasecmp(copy->m_strLayer.c_str(), "0") == 0) copy->m_strLayer = insert.m_strLayer;
    if (everyComponent || copy->m_nColour == 0) copy->m_nColour = insert.m_nColour;
    ExpandBlockComponent(*copy, context, error);
    if (error != 0) return;
  }
}

void CBaseDXFReader::ExpandBlockComponent(CDxfBaseEntity& component, const CBlockTransform& b, uint32_t& error) {
  // The depth limit alone does not bound the work: blocks that each insert the next one ten times
  // reach a million components after six levels. The count is not reset between components or
  // inserts, and nested inserts and undrawn components use it up as well.
  if (++m_nExpanded > m_nExpansionBudget) {
    WriteTraceIfEnabled(ErrorTrace(), "DXF drawing: the inserts expand more than %llu block components",
                        static_cast<unsigned long long>(m_nExpansionBudget));
    error = kDxfOutOfMemory;
    return;
  }
  // The factor may be negative after a mirror, while a radius must not be. The x factor is enough
  // for circles and arcs, as they are drawn only when x and y scale alike.
  const double scale = std::fabs(b.m_dXFactor);
  // Block angles seen through the context; mirrored, the arc's ends change places.
  auto turnArc = [&b](double& start, double& end) {
    // Both ends are read before either is written. For a block mirrored in x the sum is pi, so an
    // arc from 0 to pi/2 becomes pi/2 to pi; exchanging the ends keeps it running from start to
    // end in the same sense.
    const double oldStart = start;
    const double oldEnd = end;
    if (b.m_bMirrored) {
      start = b.m_dRotationSum - oldEnd;
      end = b.m_dRotationSum - oldStart;
    } else {
      start = oldStart + b.m_dRotationSum;
      end = oldEnd + b.m_dRotationSum;
    }
  };
  switch (component.GetType()) {
    case eDxfKindPoint: {
      auto& r = static_cast<CDxfPointEntity&>(component);
      r.m_position = b.TransformPoint(r.m_position);
      OnPoint(r, error);
      return;
    }
    case eDxfKindLine: {
      auto& r = static_cast<CDxfLineEntity&>(component);
      r.m_start = b.TransformPoint(r.m_start);
      r.m_end = b.TransformPoint(r.m_end);
      OnLine(r, error);
      return;
    }
    case eDxfKind2DLine: {
      auto& r = static_cast<CDxf2DLineEntity&>(component);
      b.TransformPoint2D(r.m_dStart[0], r.m_dStart[1]);
      b.TransformPoint2D(r.m_dEnd[0], r.m_dEnd[1]);
      OnLine2D(r, error);
      return;
    }
    case eDxfKindCircle: {
      // Unequal scales would make an ellipse, which this record cannot hold, so the circle is left
      // out without an error. The arcs below follow the same rule.
      if (!b.m_bUniform) return;
      auto& r = static_cast<CDxfCircleEntity&>(component);
      r.m_centre = b.TransformPoint(r.m_centre);
      r.m_dRadius *= scale;
      OnCircle(r, error);
      return;
    }
    case eDxfKind2DCircle: {
      if (!b.m_bUniform) return;
      auto& r = static_cast<CDxf2DCircleEntity&>(component);
      b.TransformPoint2D(r.m_dCentre[0], r.m_dCentre[1]);
      r.m_dRadius *= scale;
      OnCircle2D(r, error);
      return;
    }
    case eDxfKindArc: {
      if (!b.m_bUniform) return;
      auto& r = static_cast<CDxfArcEntity&>(component);
      r.m_centre = b.TransformPoint(r.m_centre);
      r.m_dRadius *= scale;
      turnArc(r.m_dStartAngle, r.m_dEndAngle);
      OnArc(r, error);
      return;
    }
    case eDxfKind2DArc: {
      if (!b.m_bUniform) return;
      auto& r = static_cast<CDxf2DArcEntity&>(component);
      b.TransformPoint2D(r.m_dCentre[0], r.m_dCentre[1]);
      r.m_dRadius *= scale;
      turnArc(r.m_dStartAngle, r.m_dEndAngle);
      OnArc2D(r, error);
      return;
    }
    case eDxfKindText: {
      auto& r = static_cast<CDxfTextEntity&>(component);
      const CDxfPoint first = b.TransformPoint(r.GetFirstPoint());
      const CDxfPoint second = b.TransformPoint(r.GetSecondPoint());
      r.SetFirstPoint(first);
      r.SetSecondPoint(second);
      // Height follows the y factor alone: scales of 3 and 2 turn a height of 5 into 10.
      r.m_dHeight *= std::fabs(b.m_dYFactor);
      r.SetRotation(r.GetRotation() + b.m_dRotationSum);
      OnText(r, error);
      return;
    }
    // The start record is passed on without a transform; the points of the polyline come with its
    // vertices.
    case eDxfKindPolylineStart: OnPolyline(static_cast<CDxfPolylineStart&>(component), error); return;
    case eDxfKind2DPolylineStart: OnPolyline2D(static_cast<CDxf2DPolylineStart&>(component), error); return;
    case eDxfKindPolylineVertex: {
      auto& r = static_cast<CDxfPolylineVertex&>(component);
      r.m_location = b.TransformPoint(r.m_location);
      // The sign of a bulge tells which way its arc turns, and a mirror reverses that: a half
      // circle with bulge 1 becomes one with bulge -1.
      if (b.m_bMirrored) r.m_dBulge = -r.m_dBulge;
      OnVertex(r, error);
      return;
    }
    case eDxfKind2DPolylineVertex: {
      auto& r = static_cast<CDxf2DPolylineVertex&>(component);
      b.TransformPoint2D(r.m_dX, r.m_dY);
      if (b.m_bMirrored) r.m_dBulge = -r.m_dBulge;
      OnVertex2D(r, error);
      return;
    }
    // The last argument reports unequal x and y scales, under which a bulge no longer describes a
    // circular arc.
    case eDxfKindSequenceEnd: FlushPolyline(static_cast<CDxfSequenceEnd&>(component), error, !b.m_bUniform); return;
    case eDxfKind2DSequenceEnd:
      FlushPolyline2D(static_cast<CDxf2DSequenceEnd&>(component), error, !b.m_bUniform);
      return;
    case eDxfKindLwPolyline: {
      auto& r = static_cast<CDxfLWPolylineEntity&>(component);
      for (CDxfLWPolylineEntity::SVertex& v : r.m_vecVertices) b.TransformPoint2D(v.x, v.y);
      if (b.m_bMirrored)
        for (double& bulge : r.m_vecBulges) bulge = -bulge;
      DrawLwPolyline(r, error, !b.m_bUniform);
      return;
    }
    case eDxfKindSolid:
    case eDxfKindTrace: {
      // Both kinds keep their corners in the shared base class, so one loop serves them; the kind
      // is tested again only to choose the handler.
      auto& r = static_cast<CDxfPlanarEntity&>(component);
      for (CDxfPoint& corner : r.m_corners) corner = b.TransformPoint(corner);
      if (component.GetType() == eDxfKindSolid) {
        OnSolid(static_cast<CDxfSolidEntity&>(component), error);
      } else {
        OnTrace(static_cast<CDxfTraceEntity&>(component), error);
      }
      return;
    }
    // The insertion point is left in block space, because ExpandInsert combines its own context
    // with b. Transforming it here would apply b twice.
    case eDxfKindInsert: ExpandInsert(static_cast<CDxfInsertEntity&>(component), b, error); return;
    case eDxfKind2DInsert: ExpandInsert2D(static_cast<CDxf2DInsertEntity&>(component), b, error); return;
    default: return;  // the BLOCK record, 3DFACE, SHAPE, ATTDEF and ATTRIB draw nothing
  }
}

}  // namespace Plimvar
