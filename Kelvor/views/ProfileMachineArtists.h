#pragma once
// The machine artists of the profile views: the machine seen from the side, standing on its blade
// or bucket tip at the point the newest profile section gives and tilted by the machine's pitch.
//
// Most machine kinds are drawn from fixed outline figures (CCrossSectionGenericMachineArtist):
// figure units with x towards the front of the machine, y up and the cutting edge (or the drum's
// contact point) at the origin, scaled so that a reference size of the figures (the ripper's
// distance behind the blade, or the blade height) is the machine's own. The excavator and the
// backhoe loader assemble their arm from the joint points the section carries.
//
// Section values are metres: along the section (times the side sign) and height, drawn without
// the vertical exaggeration. All calls come from the profile view's drawing thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kelvor/views/CrossSectionVehicleArtist.h"

// One outline figure: its points and its colour code (a palette index; 18 draws the outline only).
struct SProfileFigure {
  const CIntegerPoint* m_pPoints;
  int m_nCount;
  int m_nColour;
};

// A machine's figures in drawing order, and the figure units of its reference sizes.
struct SProfileFigureTable {
  const SProfileFigure* m_pFigures;
  int m_nCount;
  int32_t m_nRipperUnits;
  int32_t m_nBladeUnits;
};

class CCrossSectionGenericMachineArtist : public CCrossSectionVehicleArtist {
 public:
  static constexpr int kOutlineOnly = 18;
  // The machine is never drawn narrower than this.
  static constexpr double kMinimumPixels = 20;

  CCrossSectionGenericMachineArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                                    const CCrossSectionVehicleConfig& section);

  virtual int GetFigureCount() const = 0;
  virtual int GetFigurePointCount(int figure) const = 0;
  virtual const CIntegerPoint* GetFigurePoints(int figure) const = 0;
  // Pen colour 0, brush colour the figure's code; true when the figure is filled.
  virtual bool GetFigureStyle(int figure, int* pen, int* brush) const = 0;
  virtual int32_t GetRipperReferenceUnits() const = 0;
  virtual int32_t GetBladeReferenceUnits() const = 0;

  bool SetIntegerSpace(const CIntegerSpace& space) override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  void Draw(CDC& dc) override;
  bool UpdateFromSection(const std::shared_ptr<const CSectionDesignEntities>& section) override;
  void ReadDimensions() override;
  CIntegerRect GetZoomToMachineRect() override;
  int32_t GetExtentsMinimumWidth() const override { return 320000; }

  // Maps the figures to pixels for the current view; false (logged) when a figure's stored size
  // differs from its table's.
  bool TransformFigures();
  const std::vector<std::vector<CIntegerPoint>>& GetFigurePixels() const { return m_vecFigures; }
  bool HasData() const { return !m_bNoData; }
  double GetReferenceLength() const { return m_dReferenceLength; }
  int32_t GetReferenceUnits() const { return m_nReferenceUnits; }
  double GetUnitsPerWidth() const { return m_dUnitsPerWidth; }
  const CIntegerPoint& GetFocusInteger() const { return m_focus; }
  const CIntegerPoint& GetAnchorInteger() const { return m_anchor; }

 protected:
  // The subclasses' constructors call it once their tables are known.
  void BuildFigures();
  // For the tests of the size checks: the stored point list of a figure.
  std::vector<std::vector<CIntegerPoint>>& StoredFigures() { return m_vecFigures; }

 private:
  bool m_bNoData = true;
  double m_dFocusX = 0, m_dFocusY = 0;
  CIntegerPoint m_focus;
  double m_dReferenceLength = 1;
  double m_dReferenceX = 0;  // the reference vector (10 * reference length, 0), metres
  double m_dAnchorX = 0, m_dAnchorY = 0;
  CIntegerPoint m_anchor;
  std::vector<std::vector<CIntegerPoint>> m_vecFigures;
  CIntegerPoint m_corners[4];
  int32_t m_nReferenceUnits = 0;
  double m_dUnitsPerWidth = 1.0;
};

// A generic artist that answers from one constant table.
class CCrossSectionFigureTableArtist : public CCrossSectionGenericMachineArtist {
 public:
  CCrossSectionFigureTableArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                                 const CCrossSectionVehicleConfig& section, const SProfileFigureTable& table);

  int GetFigureCount() const override { return m_table.m_nCount; }
  int GetFigurePointCount(int figure) const override { return m_table.m_pFigures[figure].m_nCount; }
  const CIntegerPoint* GetFigurePoints(int figure) const override { return m_table.m_pFigures[figure].m_pPoints; }
  bool GetFigureStyle(int figure, int* pen, int* brush) const override;
  int32_t GetRipperReferenceUnits() const override { return m_table.m_nRipperUnits; }
  int32_t GetBladeReferenceUnits() const override { return m_table.m_nBladeUnits; }

 private:
  const SProfileFigureTable& m_table;
};

// The figure tables of the machine kinds (ProfileFigureTables.cpp).
namespace profile_figures {
extern const SProfileFigureTable kDozer;
extern const SProfileFigureTable kAngleBladeDozer;
extern const SProfileFigureTable kGrader;
extern const SProfileFigureTable kScraper;
extern const SProfileFigureTable kTowedScraper;
extern const SProfileFigureTable kCarryallScraper;
extern const SProfileFigureTable kRubberTireDozer;
extern const SProfileFigureTable kWheelLoader;
extern const SProfileFigureTable kCompactor;
extern const SProfileFigureTable kFrontConveyorMillerPlaner;
extern const SProfileFigureTable kRearConveyorMillerPlaner;
extern const SProfileFigureTable kSupervisorsTruck;
extern const SProfileFigureTable kGeneric;
// The excavator's and the backhoe loader's part figures.
extern const SProfileFigureTable kExcavatorBucket, kExcavatorBody, kExcavatorBoom, kExcavatorSecondBoom,
    kExcavatorStick;
extern const SProfileFigureTable kBackhoeBucket, kBackhoeBoom, kBackhoeStick, kBackhoeBody;
}  // namespace profile_figures

#define QUENRIX_PROFILE_ARTIST(Name, Table)                                              \
  class Name : public CCrossSectionFigureTableArtist {                                   \
   public:                                                                               \
    Name(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config, \
         const CCrossSectionVehicleConfig& section)                                      \
        : CCrossSectionFigureTableArtist(canvas, trace, config, section, Table) {}       \
  };

QUENRIX_PROFILE_ARTIST(CCrossSectionDozerArtist, profile_figures::kDozer)
QUENRIX_PROFILE_ARTIST(CCrossSectionAngleBladeDozerArtist, profile_figures::kAngleBladeDozer)
QUENRIX_PROFILE_ARTIST(CCrossSectionGraderArtist, profile_figures::kGrader)
QUENRIX_PROFILE_ARTIST(CCrossSectionScraperArtist, profile_figures::kScraper)
QUENRIX_PROFILE_ARTIST(CCrossSectionTowedScraperArtist, profile_figures::kTowedScraper)
QUENRIX_PROFILE_ARTIST(CCrossSectionCarryallScraperArtist, profile_figures::kCarryallScraper)
QUENRIX_PROFILE_ARTIST(CCrossSectionRubberTireDozerArtist, profile_figures::kRubberTireDozer)
QUENRIX_PROFILE_ARTIST(CCrossSectionWheelTractorArtist, profile_figures::kRubberTireDozer)
QUENRIX_PROFILE_ARTIST(CCrossSectionWheelLoaderArtist, profile_figures::kWheelLoader)
QUENRIX_PROFILE_ARTIST(CCrossSectionCompactorArtist, profile_figures::kCompactor)
QUENRIX_PROFILE_ARTIST(CCrossSectionFrontConveyorMillerPlanerArtist, profile_figures::kFrontConveyorMillerPlaner)
QUENRIX_PROFILE_ARTIST(CCrossSectionRearConveyorMillerPlanerArtist, profile_figures::kRearConveyorMillerPlaner)
QUENRIX_PROFILE_ARTIST(CCrossSectionSupervisorsTruckArtist, profile_figures::kSupervisorsTruck)
QUENRIX_PROFILE_ARTIST(CCrossSectionGenericArtist, profile_figures::kGeneric)

#undef QUENRIX_PROFILE_ARTIST

// The excavator and the backhoe loader: body, boom, stick and bucket placed between the joint
// points of the section.
class CCrossSectionArmMachineArtist : public CCrossSectionVehicleArtist {
 public:
  // The machine is never drawn shorter than this.
  static constexpr double kMinimumPixels = 10;

  CCrossSectionArmMachineArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                                const CCrossSectionVehicleConfig& section, bool backhoe);

  bool SetIntegerSpace(const CIntegerSpace& space) override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  void Draw(CDC& dc) override;
  bool UpdateFromSection(const std::shared_ptr<const CSectionDesignEntities>& section) override;
  CIntegerRect GetZoomToMachineRect() override;
  int32_t GetExtentsMinimumWidth() const override { return 320000; }

  // The joints in pixels for the current view, brought to the minimum size.
  enum EJoint { eRearBase, eFrontBase, eIntermediate, eBoomEnd, eBucketPivot, eBucketTip, eJointCount };
  void ComputeJointPixels(CIntegerPoint* pixels) const;
  bool HasData() const { return !m_bNoData; }
  bool IsBoomHighlighted() const { return m_bBoomFault; }
  bool IsStickHighlighted() const { return m_bStickFault; }
  bool IsBucketHighlighted() const { return m_bBucketFault; }
  bool IsSecondBoomHighlighted() const { return m_bSecondBoomFault; }
  const CIntegerPoint& GetJoint(EJoint joint) const { return m_joints[joint]; }

 private:
  void ConvertJoints();
  void DrawPart(CDC& dc, const SProfileFigureTable& table, const CIntegerPoint& from, const CIntegerPoint& to,
                int32_t unit, bool highlighted);

  const bool m_bBackhoe;
  bool m_bNoData = true;
  double m_adFrontOffset[2] = {0, 0};
  double m_adRearOffset[2] = {0, 0};
  double m_adWorld[eJointCount][2] = {};
  CIntegerPoint m_joints[eJointCount];
  bool m_bBoomFault = false, m_bSecondBoomFault = false, m_bStickFault = false, m_bBucketFault = false;
  std::vector<CIntegerPoint> m_vecScratch;
};

class CCrossSectionExcavatorArtist : public CCrossSectionArmMachineArtist {
 public:
  CCrossSectionExcavatorArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                               const CCrossSectionVehicleConfig& section)
      : CCrossSectionArmMachineArtist(canvas, trace, config, section, false) {}
};

class CCrossSectionBackhoeLoaderArtist : public CCrossSectionArmMachineArtist {
 public:
  CCrossSectionBackhoeLoaderArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                                   const CCrossSectionVehicleConfig& section)
      : CCrossSectionArmMachineArtist(canvas, trace, config, section, true) {}
};

// The profile artist of the config's machine class (the angle-blade and conveyor flags choose
// between the dozer and the miller/planer figures).
std::unique_ptr<CCrossSectionVehicleArtist> CreateProfileMachineArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                       const CVehicleArtistConfig& config,
                                                                       const CCrossSectionVehicleConfig& section);
