#pragma once
// A straight continuation of a guidable line beyond one of its ends, made by the entity store.
// Stored vertex 0 is the anchor of an end extension (it runs on from the line's end), vertex 1 the
// anchor of a start extension (it runs back from the line's start); the other vertex is the free
// end, placed by SetExtensionLength along the direction at the anchor.

#include "NavigationEngineLib/entities/LineEntity.h"
#include "SharedLib/numeric/Numeric.h"

class CExtensionEntity : public CLineEntity {
 public:
  CExtensionEntity() = default;

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  // The direction value of travel in the stored order, which runs with the line the extension
  // continues (an end extension from its anchor on, a start extension up to its anchor), turned by
  // a half-turn (not wrapped) when reversed. An offset list joins its copies with these, so the
  // copy of the member next to an extension is moved across the line, not along it.
  double GetEndDirection() const override { return GetDirectionOfTravel(); }
  double GetStartDirection() const override { return GetDirectionOfTravel(); }
  // The line's copy, or null for an extension of no length between joints of different directions.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return eExtension; }

  // Both vertices at the anchor, with its elevation; direction value and grade (elevation change
  // in design units per integer unit) of the line at the anchor.
  void InitialiseExtension(bool endExtension, const CIntegerPoint& anchor, double elevation, double direction,
                           double grade);
  void SetShowLabel(bool show) { m_bShowLabel = show; }
  // Places the free end `length` integer units along the travel direction from the anchor (behind
  // it when negative), its elevation following the grade.
  void SetExtensionLength(double length);

  bool IsEndExtension() const { return m_bEndExtension; }
  const CIntegerPoint& GetAnchor() const { return m_vecPoints[m_bEndExtension ? 0 : 1]; }
  const CIntegerPoint& GetFreeEnd() const { return m_vecPoints[m_bEndExtension ? 1 : 0]; }

 private:
  double GetDirectionOfTravel() const { return IsReversed() ? m_dDirection - kPi : m_dDirection; }
  // Away from the line, beyond its end or before its start: the label is placed along it.
  double GetOutwardDirection() const { return m_bEndExtension ? m_dDirection : m_dDirection - kPi; }

  bool m_bEndExtension = false;
  double m_dDirection = 1e308;
  double m_dGrade = 0;
  bool m_bShowLabel = false;
};
