#pragma once
// The drawing reader: the layer between the DXF parser and whatever draws. It reduces every
// drawable entity to drawing primitives (polyline, line, point, circle, arc), each with a
// drawing-palette index, and hands them to operations a subclass implements. On the way it applies
// the drawing transform, resolves layer visibility and colour through the subclass and turns
// polyline bulges into arcs; TEXT and MTEXT become a text primitive in a font of their style,
// with their formatting codes read and stripped. All primitive coordinates are in drawing space: (s x - ox, s y - oy).
//
// A primitive's non-zero result ends the read: the entity callback stores it in the read's error
// code, and a polyline stops at its first failing segment. POLYLINE vertex lists are bounded and
// charged to the design memory budget while the polyline is open.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/dxf/DxfReader.h"
#include "NavigationEngineLib/dxf/DxfText.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/Transform3D.h"

namespace Plimvar {

// The drawing-palette index (0..16) of a DXF colour number; the sign (a layer switched off) is
// ignored, 256 and above give 0.
int32_t DxfPaletteIndex(int32_t colour);

// The arc of the segment from A to B with A's bulge b, counter-clockwise from `start` to `end`:
// false when b gives no arc (0, or a sweep within 1e-8 of 0 or a full turn). Only x and y are set.
bool DxfBulgeToArc(double ax, double ay, double bx, double by, double bulge, CDxfPoint& start, CDxfPoint& end,
                   CDxfPoint& centre);

// The layers of the LAYER table: colour number and visibility by name. A layer is visible when it
// is on and neither frozen bit (group 70 bits 1 and 2) is set. An entity on a layer the table does
// not hold is drawn, in colour 7.
class CDxfLayerMap {
 public:
  static constexpr int32_t kUnknownLayerColour = 7;

  // Keeps the first record of a name.
  void Add(const CDxf_LAYER& layer);
  void Select(const std::string& name);
  bool IsSelectedVisible() const { return m_pSelected == nullptr || m_pSelected->visible; }
  int32_t GetSelectedColour() const { return m_pSelected == nullptr ? kUnknownLayerColour : m_pSelected->colour; }
  size_t GetCount() const { return m_mapLayers.size(); }

 private:
  struct SLayer {
    int32_t colour;
    bool visible;
  };
  std::map<std::string, SLayer> m_mapLayers;
  const SLayer* m_pSelected = nullptr;
};

// The insertion context handed down a block expansion: the transform from block coordinates to
// the coordinates of the outermost insert's space, and what it does to angles and lengths.
struct CBlockTransform {
  CTransform3D m_transform;
  // A block angle t appears as m_dRotationSum + t, or m_dRotationSum - t when mirrored.
  double m_dRotationSum = 0;
  bool m_bMirrored = false;
  double m_dXFactor = 1;
  double m_dYFactor = 1;
  bool m_bUniform = true;  // |x scale| equals |y scale| at every level

  void ApplyInsertScale(double sx, double sy, double sz);
  // This context inside `enclosing`: the enclosing transform applies after this one.
  void Combine(const CBlockTransform& enclosing);
  CDxfPoint TransformPoint(const CDxfPoint& point) const;
  // (x, y, 0) transformed; of the result only x and y are used.
  void TransformPoint2D(double& x, double& y) const;
};

// The components of one block definition in file order, its BLOCK record first. A second
// definition of the same name appends to the first one's list.
class tBlockComponentList {
 public:
  virtual ~tBlockComponentList() = default;
  std::vector<std::unique_ptr<CDxfBaseEntity>> m_vecComponents;
};

class CBaseDXFReader : public CDxfReader {
 public:
  struct Vertex3D {
    double x;
    double y;
    double z;
    double bulge;
  };
  struct Vertex2D {
    double x;
    double y;
    double bulge;
  };
  // The most vertices one POLYLINE may hold, whatever the budget.
  static constexpr size_t kMaxPolylineVertices = 1u << 20;
  // The height of a text whose style the STYLE table does not define, when it has none of its own.
  static constexpr double kDefaultStyleHeight = 2.5;
  // The text box is this many text heights high.
  static constexpr double kTextBoxHeightFactor = 1.6;
  // The most styles one read keeps; texts naming further styles are drawn in the default style.
  static constexpr size_t kMaxStyles = 4096;
  // The most block components one file may define, whatever the budget.
  static constexpr size_t kMaxBlockComponents = 1u << 20;
  // Inserts nest at most this deep; a deeper one ends the read.
  static constexpr int kMaxInsertDepth = 32;
  // The most block components one file's inserts may expand; more end the read.
  static constexpr uint64_t kDefaultExpansionBudget = uint64_t{1} << 22;

  CBaseDXFReader(const char* path, uint32_t bufferSize, CDxfFontHolder* defaultFont, int32_t twoDimensional,
                 int32_t format, double scale, double originY, double originX, uint8_t sameDirection);
  ~CBaseDXFReader() override;

  CDxfPoint GetExtentsMin() const override;
  CDxfPoint GetExtentsMax() const override;
  CDxfPoint TransformPoint(const CDxfPoint& point) const override;

  virtual int32_t MapColour(int32_t colour) { return DxfPaletteIndex(colour); }
  virtual double GetScale() const { return m_dScale; }
  // A scale of 0 is refused.
  virtual void SetScale(double scale);
  virtual double ScaleValue(const double* value) const { return m_dScale * *value; }
  virtual void TransformPoint2D(double out[2], const double in[2]) const;

  // A lower budget of expanded block components for this read. For tests: the program keeps the
  // default budget.
  void SetExpansionBudget(uint64_t components) { m_nExpansionBudget = components; }
  size_t GetBlockCount() const { return m_mapBlocks.size(); }

 protected:
  // The primitives; 0 for success, anything else ends the read.
  virtual uint32_t DrawPolyline(uint32_t count, const CDxfPoint* points, int32_t colour) = 0;
  virtual uint32_t DrawLine(const CDxfPoint& from, const CDxfPoint& to, int32_t colour) = 0;
  virtual uint32_t DrawPoint(const CDxfPoint& point, int32_t colour) = 0;
  virtual uint32_t DrawCircle(const CDxfPoint& onCircle, const CDxfPoint& centre, int32_t colour) = 0;
  virtual uint32_t DrawArc(const CDxfPoint& start, const CDxfPoint& end, const CDxfPoint& centre, bool smallSweep,
                           int32_t colour) = 0;
  // A text in the box from `first` (its position) to `second` (its width and 1.6 heights further),
  // turned by `rotation` radians; `text` holds no formatting codes, paragraphs as line feeds.
  virtual uint32_t DrawText(const LOGFONT& font, const CDxfPoint& first, const CDxfPoint& second,
                            const std::string& text, bool bold, bool italic, bool underline, bool overline,
                            double rotation, const std::string& faceName, int32_t justification, int32_t colour) = 0;
  // A plane face (3DFACE) of 3 or 4 corners in drawing space: here the closed polyline of its
  // corners (corners in order, then the first again); a subclass may hold faces its own way.
  virtual uint32_t DrawFace(const CDxfPoint* corners, int count, int32_t colour);
  // Makes the record's layer (group 8) the current layer.
  virtual void SelectLayer(const CDxfBaseEntity& record) = 0;
  virtual bool IsLayerVisible() = 0;
  virtual int32_t GetLayerColour() = 0;
  virtual void AddLayer(const CDxf_LAYER& layer) = 0;

  // The polyline conversions; `nonUniform` is true when an enclosing insert scales x and y
  // differently, which leaves bulged segments undrawn.
  virtual void DrawLwPolyline(const CDxfLWPolylineEntity& record, uint32_t& error, bool nonUniform);
  virtual void FlushPolyline2D(const CDxf2DSequenceEnd& record, uint32_t& error, bool nonUniform);
  virtual void FlushPolyline(const CDxfSequenceEnd& record, uint32_t& error, bool nonUniform);

  // The palette index of a record: its own colour, or the current layer's for 256 (by layer).
  int32_t EntityColour(const CDxfBaseEntity& record);
  CDxfFontHolder* GetDefaultFont() const { return m_pDefaultFont; }

  // Whether a later STYLE entry of a name already held replaces the first; here it never does.
  virtual bool ReplaceStyle(const CDxfInfo_STYLE& existing, const CDxf_STYLE& entry);
  // Called before a text's undefined style is entered with the default font.
  virtual void OnStyleNotFound(const CDxfTextEntity&) {}
  // Enters (or replaces) the style of `name`; the default style, not entered, when the map is full.
  CDxfInfo_STYLE* AddStyle(const std::string& name, const LOGFONT& font, double height);
  // The style a text names, entered with the default font and height 2.5 when it is undefined.
  CDxfInfo_STYLE* GetTextStyle(const CDxfTextEntity& record);
  size_t GetStyleCount() const { return m_mapStyles.size(); }

  // Block references: each component of the block is drawn, transformed, through the entity
  // handlers below. A block the file does not define draws nothing.
  virtual void ExpandInsert(const CDxfInsertEntity& record, const CBlockTransform& enclosing, uint32_t& error);
  virtual void ExpandInsert2D(const CDxf2DInsertEntity& record, const CBlockTransform& enclosing, uint32_t& error);
  virtual void OnBlockNotFound(const CDxfBaseEntity&) {}
  void ExpandBlockComponent(CDxfBaseEntity& component, const CBlockTransform& context, uint32_t& error);
  tBlockComponentList* FindBlock(const std::string& name);
  void AddBlockComponent(const std::string& name, std::unique_ptr<CDxfBaseEntity> record);

  void OnInsert(const CDxfInsertEntity& record, uint32_t& error) override { ExpandInsert(record, {}, error); }
  void OnInsert2D(const CDxf2DInsertEntity& record, uint32_t& error) override { ExpandInsert2D(record, {}, error); }
  uint32_t GetBlockError() const override { return m_nBlockError; }
  void OnBlockStart(const CDxfBlockStart& record) override;
  void OnBlockStart2D(const CDxf2DBlockStart& record) override;
  void OnBlockLwPolyline(const CDxfLWPolylineEntity& record) override;
  void OnBlockSequenceEnd2D(const CDxf2DSequenceEnd& record) override;
  void OnBlockSequenceEnd(const CDxfSequenceEnd& record) override;
  void OnBlockVertex2D(const CDxf2DPolylineVertex& record) override;
  void OnBlockVertex(const CDxfPolylineVertex& record) override;
  void OnBlockPolyline2D(const CDxf2DPolylineStart& record) override;
  void OnBlockPolyline(const CDxfPolylineStart& record) override;
  void OnBlockText(const CDxfTextEntity& record) override;
  void OnBlockInsert2D(const CDxf2DInsertEntity& record) override;
  void OnBlockInsert(const CDxfInsertEntity& record) override;
  void OnBlockSolid(const CDxfSolidEntity& record) override;
  void OnBlock3DFace(const CDxf3DFaceEntity& record) override;
  void OnBlockTrace(const CDxfTraceEntity& record) override;
  void OnBlockCircle2D(const CDxf2DCircleEntity& record) override;
  void OnBlockCircle(const CDxfCircleEntity& record) override;
  void OnBlockArc2D(const CDxf2DArcEntity& record) override;
  void OnBlockArc(const CDxfArcEntity& record) override;
  void OnBlockLine2D(const CDxf2DLineEntity& record) override;
  void OnBlockLine(const CDxfLineEntity& record) override;
  void OnBlockPoint(const CDxfPointEntity& record) override;

  void OnLayer(const CDxf_LAYER& layer) override { AddLayer(layer); }
  void OnStyle(const CDxf_STYLE& entry) override;
  void OnText(const CDxfTextEntity& record, uint32_t& error) override;
  void OnLwPolyline(const CDxfLWPolylineEntity& record, uint32_t& error) override {
    DrawLwPolyline(record, error, false);
  }
  void OnSequenceEnd2D(const CDxf2DSequenceEnd& record, uint32_t& error) override {
    FlushPolyline2D(record, error, false);
  }
  void OnSequenceEnd(const CDxfSequenceEnd& record, uint32_t& error) override { FlushPolyline(record, error, false); }
  void OnVertex2D(const CDxf2DPolylineVertex& record, uint32_t& error) override;
  void OnVertex(const CDxfPolylineVertex& record, uint32_t& error) override;
  void OnPolyline2D(const CDxf2DPolylineStart& record, uint32_t& error) override;
  void OnPolyline(const CDxfPolylineStart& record, uint32_t& error) override;
  void OnSolid(const CDxfSolidEntity& record, uint32_t& error) override;
  void On3DFace(const CDxf3DFaceEntity& record, uint32_t& error) override;
  void OnTrace(const CDxfTraceEntity& record, uint32_t& error) override;
  void OnCircle2D(const CDxf2DCircleEntity& record, uint32_t& error) override;
  void OnCircle(const CDxfCircleEntity& record, uint32_t& error) override;
  void OnArc2D(const CDxf2DArcEntity& record, uint32_t& error) override;
  void OnArc(const CDxfArcEntity& record, uint32_t& error) override;
  void OnLine2D(const CDxf2DLineEntity& record, uint32_t& error) override;
  void OnLine(const CDxfLineEntity& record, uint32_t& error) override;
  void OnPoint(const CDxfPointEntity& record, uint32_t& error) override;

 private:
  struct SWalkVertex {
    CDxfPoint point;  // object coordinates
    double bulge;
  };
  // How the points of one polyline reach drawing space.
  struct SWalkSpace {
    const double* extrusion;
    bool flat;       // the 2D record kinds: x and y only
    bool planView;   // the POLYLINE flushes: straight runs and lines at z 0
    bool arcsDrawn;  // bulged segments become arcs; otherwise they are left out
  };

  void UpdateTransform();
  CDxfPoint ToDrawing(const CDxfPoint& object, const SWalkSpace& space) const;
  // Walks the segments of `vertices`, stopping at the first primitive that fails.
  uint32_t WalkSegments(const std::vector<SWalkVertex>& vertices, const SWalkSpace& space, int32_t colour);
  bool ChargeVertex(size_t bytes, size_t count, uint32_t& error);
  void ClosePolyline();
  uint32_t DrawPlanar(const CDxfPoint* corners, const int* order, int count, const CDxfBaseEntity& record);
  uint32_t DrawArcEntity(double cx, double cy, double cz, double radius, double startAngle, double endAngle,
                         const CDxfBaseEntity& record);

  // Style names compare without regard to case.
  struct SNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  CDxfFontHolder* m_pDefaultFont;
  std::map<std::string, std::unique_ptr<CDxfInfo_STYLE>, SNoCaseLess> m_mapStyles;
  CDesignMemoryCharge m_styleCharge;
  std::unique_ptr<CDxfInfo_STYLE> m_pOverflowStyle;
  bool m_bInPolyline = false;
  uint32_t m_nVertexCount = 0;
  std::unique_ptr<CDxfPolylineStart> m_pPolyline;
  std::vector<Vertex3D> m_vecVertices3D;
  std::unique_ptr<CDxf2DPolylineStart> m_pPolyline2D;
  std::vector<Vertex2D> m_vecVertices2D;
  CDesignMemoryCharge m_vertexCharge;

  // Names compare exactly; the last one found is kept as a one-entry cache.
  std::map<std::string, std::unique_ptr<tBlockComponentList>> m_mapBlocks;
  std::string m_strCachedBlock;
  tBlockComponentList* m_pCachedBlock = nullptr;
  std::string m_strCurrentBlock;
  size_t m_nBlockComponents = 0;
  CDesignMemoryCharge m_blockCharge;
  uint32_t m_nBlockError = 0;
  int m_nInsertDepth = 0;
  uint64_t m_nExpanded = 0;
  uint64_t m_nExpansionBudget = kDefaultExpansionBudget;
  // Expands the components of a block found for an insert under the insert's context.
  void ExpandComponents(const tBlockComponentList& block, const CDxfBaseEntity& insert, bool everyComponent,
                        const CBlockTransform& context, uint32_t& error);
  bool EnterInsert(const std::string& name, uint32_t& error);

  double m_dScale;
  double m_dOriginY;
  double m_dOriginX;
  uint8_t m_nSameDirection;
  double m_dOffsetX = 0;
  double m_dOffsetY = 0;
};

}  // namespace Plimvar
