#pragma once
// The records the DXF reader fills, one per table entry and per entity: plain value holders fed
// group by group through SetGroup (true when the record took the group), handed to one callback
// and destroyed. Coordinates and lengths are drawing units as read; angles of groups 50 and 51 are
// radians (a vertex's curve-fit tangent stays in degrees, as read). Strings are UTF-8.
//
// The only records whose size follows the file are the LWPOLYLINE's vertex array and the MTEXT's
// text: both are bounded and charged to the design memory budget while the record lives; a refused
// charge marks the record over budget and the reader stops the read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/dxf/DxfGroup.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

namespace Plimvar {

struct CDxfPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  int32_t hasZ = 0;  // set only when built from three values: z is not 0

  CDxfPoint() = default;
  CDxfPoint(double px, double py, double pz) : x(px), y(py), z(pz), hasZ(pz != 0 ? 1 : 0) {}
};

// Takes group `base` (x), base + 10 (y) and base + 20 (z) into the point.
bool SetDxfPointGroup(CDxfPoint& point, int base, const CDxfGroup& group);

// ---- Table entries ----

class CDxfTableEntry {
 public:
  virtual ~CDxfTableEntry() = default;
  virtual bool SetGroup(const CDxfGroup& group) = 0;
};

class CDxf_LTYPE : public CDxfTableEntry {
 public:
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strName;
  std::string m_strDescription;
  double m_dPatternLength = 0;
  int32_t m_nDashCount = 0;
  int32_t m_nAlignment = 65;
  int32_t m_nFlags = 0;
};

class CDxf_LAYER : public CDxfTableEntry {
 public:
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strName;
  std::string m_strLineType = "CONTINUOUS";
  int32_t m_nColour = 0;  // the absolute value of group 62
  bool m_bOn = true;      // group 62 not negative
  int32_t m_nFlags = 0;
};

class CDxf_STYLE : public CDxfTableEntry {
 public:
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strName;
  std::string m_strFontFile;
  std::string m_strBigFontFile;
  double m_dFixedHeight = 0;
  double m_dWidthFactor = 0;
  double m_dObliqueAngle = 0;
  int32_t m_nGenerationFlags = 0;
};

class CDxf_UCS : public CDxfTableEntry {
 public:
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strName;
  CDxfPoint m_origin;
  CDxfPoint m_xAxis;
  CDxfPoint m_yAxis;
  int32_t m_nFlags = 0;
};

// ---- Entities ----

// Kind numbers (GetType); 17 and 25 are not used.
enum EDxfEntityKind : int {
  eDxfKindPoint = 0,
  eDxfKindLine = 1,
  eDxfKindCircle = 2,
  eDxfKindArc = 3,
  eDxfKindPlanar = 4,
  eDxfKindTrace = 5,
  eDxfKind3DFace = 6,
  eDxfKindSolid = 7,
  eDxfKindInsert = 8,
  eDxfKindShape = 9,
  eDxfKindPolylineStart = 10,
  eDxfKindPolylineVertex = 11,
  eDxfKindSequenceEnd = 12,
  eDxfKindText = 13,
  eDxfKindAttributeDefinition = 14,
  eDxfKindAttribute = 15,
  eDxfKindBlockStart = 16,
  eDxfKind2DLine = 18,
  eDxfKind2DCircle = 19,
  eDxfKind2DArc = 20,
  eDxfKind2DInsert = 21,
  eDxfKind2DPolylineStart = 22,
  eDxfKind2DPolylineVertex = 23,
  eDxfKind2DSequenceEnd = 24,
  eDxfKind2DBlockStart = 26,
  eDxfKindLwPolyline = 27,
};

class CDxfBaseEntity {
 public:
  virtual int GetType() const = 0;
  virtual ~CDxfBaseEntity() = default;
  // The common groups: handle, layer, line type, colour, extrusion; thickness and paper space are
  // taken and dropped.
  virtual bool SetGroup(const CDxfGroup& group);

  bool HasExtrusion() const { return m_dExtrusion[0] != 0 || m_dExtrusion[1] != 0 || m_dExtrusion[2] != 1; }
  bool HasOwnColour() const { return m_nColour < 256; }
  // Whether a growing field was refused by the design memory budget or its bound.
  bool IsOverBudget() const { return m_bOverBudget; }

  std::string m_strHandle;
  std::string m_strLayer;
  std::string m_strLineType = "BYLAYER";
  int32_t m_nColour = 256;  // 256: the layer's colour
  double m_dExtrusion[3] = {0, 0, 1};

 protected:
  bool m_bOverBudget = false;
};

class CDxfPointEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindPoint; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_position;
};

class CDxfLineEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindLine; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_start;
  CDxfPoint m_end;
};

class CDxfCircleEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindCircle; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_centre;
  double m_dRadius = 0;
};

class CDxfArcEntity : public CDxfCircleEntity {
 public:
  int GetType() const override { return eDxfKindArc; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dStartAngle = 0;
  double m_dEndAngle = 0;
};

class CDxfPlanarEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindPlanar; }
  bool SetGroup(const CDxfGroup& group) override;
  // Corner 1..4; other numbers are ignored.
  void SetCorner(int corner, double x, double y, double z);
  CDxfPoint m_corners[4];
  int32_t m_nCornerCount = 0;  // one more for every group 10, 11, 12 and 13
  bool m_bFourthCorner = false;
};

class CDxfTraceEntity : public CDxfPlanarEntity {
 public:
  int GetType() const override { return eDxfKindTrace; }
};

class CDxf3DFaceEntity : public CDxfPlanarEntity {
 public:
  int GetType() const override { return eDxfKind3DFace; }
  bool SetGroup(const CDxfGroup& group) override;
  int32_t m_nInvisibleEdges = 0;
};

class CDxfSolidEntity : public CDxfPlanarEntity {
 public:
  int GetType() const override { return eDxfKindSolid; }
};

class CDxfInsertEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindInsert; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_insertion;
  std::string m_strBlockName;
  double m_dRotation = 0;
  double m_dScale[3] = {1.0, 1.0, 1.0};
  int32_t m_nAttributesFollow = 0;
};

class CDxfShapeEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindShape; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_insertion;
  double m_dSize = 1.0;
  std::string m_strName;
  double m_dRotation = 0;
  double m_dXScale = 1.0;
  double m_dObliqueAngle = 0;
};

class CDxfPolylineStart : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindPolylineStart; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_elevation;
  double m_dStartWidth = 0;
  double m_dEndWidth = 0;
  int32_t m_nMeshM = 0;
  int32_t m_nMeshN = 0;
  int32_t m_nDensityM = 0;
  int32_t m_nDensityN = 0;
  int32_t m_nFlags = 0;
  int32_t m_nSurfaceType = 0;
};

class CDxfPolylineVertex : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindPolylineVertex; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_location;
  double m_dStartWidth = 0;
  double m_dEndWidth = 0;
  double m_dBulge = 0;
  double m_dTangent = 0;  // degrees, as read
  int32_t m_nFlags = 0;
};

class CDxfSequenceEnd : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindSequenceEnd; }
};

class CDxfBlockStart : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindBlockStart; }
  bool SetGroup(const CDxfGroup& group) override;
  CDxfPoint m_basePoint;
  std::string m_strName;
  std::string m_strSecondName;
  std::string m_strThirdText;
  int32_t m_nFlags = 0;
};

class CDxf2DLineEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DLine; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dStart[2] = {0, 0};
  double m_dEnd[2] = {0, 0};
};

class CDxf2DCircleEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DCircle; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dCentre[2] = {0, 0};
  double m_dRadius = 0;
};

class CDxf2DArcEntity : public CDxf2DCircleEntity {
 public:
  int GetType() const override { return eDxfKind2DArc; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dStartAngle = 0;
  double m_dEndAngle = 0;
};

class CDxf2DInsertEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DInsert; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dInsertion[2] = {0, 0};
  std::string m_strBlockName;
  double m_dRotation = 0;
  double m_dScale[2] = {1.0, 1.0};
};

class CDxf2DPolylineStart : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DPolylineStart; }
  bool SetGroup(const CDxfGroup& group) override;
  int32_t m_nFlags = 0;
};

// Takes only its own groups, none of the common ones (its layer is ignored).
class CDxf2DPolylineVertex : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DPolylineVertex; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dX = 0;
  double m_dY = 0;
  double m_dBulge = 0;
  int32_t m_nFlags = 0;
};

class CDxf2DSequenceEnd : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DSequenceEnd; }
};

class CDxf2DBlockStart : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKind2DBlockStart; }
  bool SetGroup(const CDxfGroup& group) override;
  double m_dBasePoint[2] = {0, 0};
  std::string m_strName;
};

class CDxfLWPolylineEntity : public CDxfBaseEntity {
 public:
  // The most vertices one LWPOLYLINE may hold, whatever the budget.
  static constexpr size_t kMaxVertices = 1u << 20;

  int GetType() const override { return eDxfKindLwPolyline; }
  bool SetGroup(const CDxfGroup& group) override;
  struct SVertex {
    double x;
    double y;
  };
  std::vector<SVertex> m_vecVertices;
  std::vector<double> m_vecBulges;  // one per vertex
  double m_dElevation = 0;
  int32_t m_nFlags = 0;

 private:
  CDesignMemoryCharge m_charge;
};

// ---- Text ----

// Justification codes: h + 3 v for horizontal 0..2 and vertical 0..3; 12 aligned, 13 middle,
// 14 fit; 15 a plain record without justification.
class CDxfTextEntity : public CDxfBaseEntity {
 public:
  int GetType() const override { return eDxfKindText; }
  // The plain text record takes no groups at all.
  bool SetGroup(const CDxfGroup&) override { return false; }

  virtual void SetRotation(double angle) { m_dRotation = angle; }
  virtual double GetRotation() const { return m_dRotation; }
  virtual CDxfPoint GetPosition() const { return m_firstPoint; }
  virtual CDxfPoint GetSecondPoint() const { return m_firstPoint; }
  virtual void SetSecondPoint(const CDxfPoint&) {}
  virtual CDxfPoint GetFirstPoint() const { return m_firstPoint; }
  virtual void SetFirstPoint(const CDxfPoint& point) { m_firstPoint = point; }
  // A heap copy of this record; none for the plain, ATTDEF and ATTRIB records.
  virtual std::unique_ptr<CDxfTextEntity> Clone() const { return nullptr; }
  virtual int32_t GetHorizontalJustification() const { return 0; }
  virtual int32_t GetVerticalJustification() const { return 0; }
  virtual int32_t GetGenerationFlags() const { return 0; }
  virtual int32_t GetJustification() const { return 15; }
  virtual double GetDirectionX() const { return 0; }
  virtual double GetDirectionY() const { return 0; }
  virtual double GetDirectionZ() const { return 0; }

  CDxfPoint m_firstPoint;
  std::string m_strStyle = "STANDARD";
  std::string m_strText;
  double m_dHeight = 0;
  double m_dRotation = 0;
  double m_dObliqueAngle = 0;
  double m_dFurther[2] = {0, 0};  // MTEXT's reference width is the first
};

class CDxfSTextEntity : public CDxfTextEntity {
 public:
  bool SetGroup(const CDxfGroup& group) override;
  // Aligned (12) and fit (14) texts run from the first to the second alignment point.
  double GetRotation() const override;
  CDxfPoint GetPosition() const override;
  CDxfPoint GetSecondPoint() const override { return m_secondPoint; }
  void SetSecondPoint(const CDxfPoint& point) override { m_secondPoint = point; }
  std::unique_ptr<CDxfTextEntity> Clone() const override { return std::make_unique<CDxfSTextEntity>(*this); }
  int32_t GetHorizontalJustification() const override { return m_nHorizontal; }
  int32_t GetVerticalJustification() const override { return m_nVertical; }
  int32_t GetGenerationFlags() const override { return m_nGenerationFlags; }
  int32_t GetJustification() const override;

  CDxfPoint m_secondPoint;
  int32_t m_nGenerationFlags = 0;
  int32_t m_nHorizontal = 0;
  int32_t m_nVertical = 0;
};

class CDxfMTextEntity : public CDxfTextEntity {
 public:
  // The most bytes of text one MTEXT may hold, whatever the budget.
  static constexpr size_t kMaxText = 1u << 20;

  bool SetGroup(const CDxfGroup& group) override;
  // The stored rotation, or, when it is 0, the direction of the X axis.
  double GetRotation() const override;
  std::unique_ptr<CDxfTextEntity> Clone() const override;
  int32_t GetJustification() const override { return m_nJustification; }
  double GetDirectionX() const override { return m_dDirection[0]; }
  double GetDirectionY() const override { return m_dDirection[1]; }
  double GetDirectionZ() const override { return m_dDirection[2]; }
  virtual void SetJustification(int32_t code) { m_nJustification = code; }

  int32_t m_nJustification = 3;
  double m_dDirection[3] = {0, 0, 0};

 private:
  CDesignMemoryCharge m_charge;
};

class CDxfAttributeDefinitionEntity : public CDxfTextEntity {
 public:
  int GetType() const override { return eDxfKindAttributeDefinition; }
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strTag;
  std::string m_strPrompt;
  int32_t m_nFlags = 0;
};

class CDxfAttributeEntity : public CDxfTextEntity {
 public:
  int GetType() const override { return eDxfKindAttribute; }
  bool SetGroup(const CDxfGroup& group) override;
  std::string m_strTag;
};

// The direction from (x1, y1) to (x2, y2), counter-clockwise from the X axis.
class CRectToPolar {
 public:
  CRectToPolar(double x1, double y1, double x2, double y2) : m_dDX(x2 - x1), m_dDY(y2 - y1) {}
  virtual ~CRectToPolar() = default;
  // Radians in [0, 2 pi); straight up or down when |dx| is below 0.0001.
  double GetAngle() const;

 private:
  double m_dDX;
  double m_dDY;
};

// The angle of a direction, quadrant resolved: what the text records turn by.
double DxfDirectionAngle(double dx, double dy);

}  // namespace Plimvar
