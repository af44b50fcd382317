#pragma once
// CCrossSectionDesignArtist: the design as the cross-section and profile views draw it, built
// from the navigation processor's newest section: the design surface with its side slopes, the
// target surface (design plus the total vertical offset), the working surface (design plus the
// base offset), short vertical marks where elements cross the section and the coloured vertices.
// World points are (along * side sign, height * VOE) in metres; the section views keep their
// integer space at the origin, so SetIntegerSpace refuses every other space. Entities are built
// once per new section, reusing the entity objects, and only redrawn each frame. All calls come
// from the section view's drawing thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/linework/PagedLineworkSets.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGuidableLine;
class CNamedAlignmentCollection;
class CSectionPolylineEntity;
class CSectionPointEntity;

class CCrossSectionDesignArtist : public CNonThreadedForegroundArtist {
 public:
  static constexpr double kDefaultBladeWidth = 3.133;  // metres
  static constexpr int kNoColour = 18;

  // An entity list: the entities it owns and how many of them the current section uses.
  template <class T>
  struct CEntityList {
    std::vector<T*> m_vecEntities;
    size_t m_nUsed = 0;
  };

  CCrossSectionDesignArtist(CCanvasUnion* canvas, TraceCategory* trace, bool crossSection);
  ~CCrossSectionDesignArtist() override;

  void OnViewChanged() override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace&) override { return false; }
  void Draw(CDC& dc) override;

  void ReadBladeWidth();
  void ReadReferenceSurfaceOffset();
  void ReadHorizontalOffset();
  void ReadSelectedElement();
  void ReadSideSlopeSelector();
  void SetDesignModel(int model);
  void SetSideSign(double sign);
  void SetGuidableLine(const std::shared_ptr<const CGuidableLine>& line);
  // The linework whose crossings with the section line are marked; null: the process's named
  // alignments, which the linework reader thread fills. For tests: the program keeps null.
  void SetLinework(CNamedAlignmentCollection* linework) { m_pLinework = linework; }
  // Where the loaded linework tiles and 3D linework come from (the linework reader's shared
  // list), asked at each rebuild; unset: none.
  using CLoadedLineworkSource = std::function<std::shared_ptr<const CPagedLineworkSets>()>;
  void SetLoadedLinework(CLoadedLineworkSource source) { m_loadedLinework = std::move(source); }
  // A section equal to the current one changes nothing; any other one rebuilds every entity.
  void SetSection(const std::shared_ptr<const CSectionDesignEntities>& section);
  void Clear();
  // (total, base) vertical offsets in metres, before the exaggeration.
  std::pair<double, double> GetVerticalOffsets() const;

  bool IsCrossSection() const { return m_bCrossSection; }
  double GetVerticalExaggeration() const { return m_dVOE; }
  double GetMarginFactor() const { return m_dMarginFactor; }
  int32_t GetMarkerUnit() const { return m_nMarkerUnit; }
  // The entities in use of each list, in build order.
  std::vector<const CGraphicalEntity*> GetDesignLines() const;
  std::vector<const CGraphicalEntity*> GetTargetLines() const;
  std::vector<const CGraphicalEntity*> GetWorkingLines() const;
  std::vector<const CGraphicalEntity*> GetMarkers() const;
  std::vector<const CGraphicalEntity*> GetVertexPoints() const;

 private:
  using PolylineList = CEntityList<CSectionPolylineEntity>;

  void Rebuild();
  void ResetLists();
  CSectionPolylineEntity* NewPolyline(PolylineList& list, int colour, int32_t width);
  CIntegerPoint ToInteger(double x, double y) const;
  void BuildSectionPolylines(const std::vector<CSectionPoint>& vertices, int designColour, int targetColour,
                             int workingColour, bool elementMarks, bool secondary, CIntegerRect& built);
  void BuildSideSlopes(const std::vector<CSectionRay>& slopes, int designColour, int targetColour, int workingColour,
                       CIntegerRect& built);
  void AddVertexPoints(const std::vector<CSectionPoint>& vertices);
  // Pointers where the guided line (the offset line when there is one) crosses the section
  // line, and ticks where the alignment does when the offset line is the guided one.
  void MarkGuidableLineCrossings(const CSectionDesignEntities& section, CIntegerRect& built);
  // Under 3D vertical guidance, a mark where each linework entity (the named alignments and the
  // loaded linework) crosses the section line: long for the selected element, short for the
  // others.
  void MarkLineworkCrossings(const CSectionDesignEntities& section, CIntegerRect& built);
  CIntegerPoint CrossingPoint(const CSectionDesignEntities& section, double t) const;
  void AddMark(const CIntegerPoint& point, int colour, bool isLong, CIntegerRect& built);
  void AddSelectionTick(const CIntegerPoint& point, CIntegerRect& built);
  void AddOffsetPointer(const CIntegerPoint& point, CIntegerRect& built);
  CSectionPolylineEntity* AddTwoPointMark(const CIntegerPoint& a, const CIntegerPoint& b, int colour, int32_t width,
                                          CIntegerRect& built);
  int32_t FindDesignHeight(int32_t x) const;
  int32_t GetDesignLineWidth() const;

  std::shared_ptr<const CSectionDesignEntities> m_pSection;
  PolylineList m_designLines;
  PolylineList m_targetLines;
  PolylineList m_workingLines;
  PolylineList m_markers;
  CEntityList<CSectionPointEntity> m_vertexPoints;
  CIntegerRect m_extents;
  CWorldRect m_visible;
  int32_t m_nDesignModel = 0;
  int32_t m_nSelectedElement = 0;
  int m_nSelectedKind = 0;  // 2: the selected element is a named alignment, by its id
  double m_dReferenceSurfaceOffset = 0;
  double m_dHorizontalOffset = 0;
  double m_dVOE = 1;
  double m_dMarginFactor = 1.0;
  int32_t m_nSideSlopeSelector = 0;
  double m_dSideSign = 1;
  std::array<std::shared_ptr<const CGuidableLine>, 4> m_apGuidableLines;
  CNamedAlignmentCollection* m_pLinework = nullptr;
  CLoadedLineworkSource m_loadedLinework;
  int32_t m_nMarkerUnit = 0;
  bool m_bCrossSection;
};
