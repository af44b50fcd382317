#pragma once
// The program's DXF drawing reader: the drawing reader's primitives become graphical entities in
// an entity store (the plan view's drawing backdrop; the avoidance-zone reader derives from it).
// Drawing coordinates are taken to be in the unit the drawing's header names ($INSUNITS), else in
// the display distance units; every point is converted to metres and then into the store's
// integer space, whose origin is the first point converted (whole metres). A point the space
// cannot hold, or one that is not finite, fails its entity with kDxfPointOutsideSpace, which
// ends the read. Every entity made is charged to the design memory budget; a refused charge ends
// the read as out of memory. One thread uses a reader from construction to the end of the read.
//
// 3D faces are held compactly: faces that follow each other in the file with one colour and lie
// close together share one face-group entity (FaceGroupEntity.h) of up to 64 faces, which draws
// and is selected as each face's closed polyline would be. The group being filled goes into the
// store when the next face does not fit it, and at the end of ReadDrawingFile.

#include <cstdint>
#include <map>
#include <string>

#include "NavigationEngineLib/dxf/DxfDrawingReader.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CFaceGroupEntity;
class CGraphicalEntity;
class CGraphicalEntityStore;

namespace Plimvar {

constexpr uint32_t kDxfReadFailure = 0x81060003;        // a file or other exception during the read
constexpr uint32_t kDxfPointOutsideSpace = 0x8106000C;  // a point outside the integer space

class CKelvorDrawingDXFReader : public CBaseDXFReader {
 public:
  // The store is not owned and must outlive the reader.
  CKelvorDrawingDXFReader(CGraphicalEntityStore& store, const char* path, uint32_t bufferSize);
  ~CKelvorDrawingDXFReader() override;

  // The display distance units code (1, metres, until set): the drawing's unit unless its header
  // names one ($INSUNITS inches, feet, centimetres, metres or US survey feet), which then wins, so
  // that a drawing that says what it is drawn in lands in the same place whatever the display
  // unit.
  void SetDistanceUnits(int units) { m_nDistanceUnits = units; }
  int GetDistanceUnits() const { return m_nDistanceUnits; }
  // ReadHeader, then ReadSections. A file that could not be opened, or an exception during the
  // read, gives kDxfReadFailure; running out of memory gives kDxfOutOfMemory and sets the flag.
  uint32_t ReadDrawingFile();
  bool IsOutOfMemory() const { return m_bOutOfMemory; }
  // The charge of the entities made so far, for whoever keeps the store; the reader's own is
  // left empty.
  void TakeEntityCharge(CDesignMemoryCharge& to) { to.Absorb(m_entityCharge); }
  // Valid after the read: the origin is the drawing's first point.
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  // Every primitive drawn counts, each face of a group one.
  uint64_t GetEntityCount() const { return m_nEntities; }

 protected:
  uint32_t DrawPolyline(uint32_t count, const CDxfPoint* points, int32_t colour) override;
  uint32_t DrawLine(const CDxfPoint& from, const CDxfPoint& to, int32_t colour) override;
  uint32_t DrawPoint(const CDxfPoint& point, int32_t colour) override;
  uint32_t DrawCircle(const CDxfPoint& onCircle, const CDxfPoint& centre, int32_t colour) override;
  uint32_t DrawArc(const CDxfPoint& start, const CDxfPoint& end, const CDxfPoint& centre, bool smallSweep,
                   int32_t colour) override;
  uint32_t DrawText(const LOGFONT& font, const CDxfPoint& first, const CDxfPoint& second, const std::string& text,
                    bool bold, bool italic, bool underline, bool overline, double rotation, const std::string& faceName,
                    int32_t justification, int32_t colour) override;
  uint32_t DrawFace(const CDxfPoint* corners, int count, int32_t colour) override;
  // A layer the LAYER table did not name is entered, visible, with the record's colour number.
  void SelectLayer(const CDxfBaseEntity& record) override;
  bool IsLayerVisible() override { return m_pLayer != nullptr && m_pLayer->m_bVisible; }
  int32_t GetLayerColour() override { return m_pLayer != nullptr ? m_pLayer->m_nColour : 0; }
  void AddLayer(const CDxf_LAYER& layer) override;
  uint32_t ReadHeaderVariable(const std::string& name) override;

  // False when the point cannot be held by the store's integer space.
  bool ToInteger(const CDxfPoint& point, CIntegerPoint& out);
  // Gives the entity its colour and extent and hands it to the store; kDxfOutOfMemory, with the
  // entity released, when the budget refuses it.
  uint32_t Add(CGraphicalEntity* entity, int32_t colour);
  // Hands the face group being filled to the store.
  void CloseFaceGroup();

 private:
  struct SLayer {
    int32_t m_nColour;
    bool m_bVisible;
  };
  struct SNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  CGraphicalEntityStore& m_store;
  std::map<std::string, SLayer, SNoCaseLess> m_mapLayers;
  const SLayer* m_pLayer = nullptr;
  int m_nDistanceUnits = 1;
  CIntegerSpace m_space;
  bool m_bOriginSet = false;
  uint64_t m_nEntities = 0;
  CDesignMemoryCharge m_entityCharge;
  bool m_bOutOfMemory = false;
  CFaceGroupEntity* m_pFaceGroup = nullptr;  // being filled, not yet in the store
  int32_t m_nFaceSpan = 0;                   // the widest side of the group's first face
};

}  // namespace Plimvar
