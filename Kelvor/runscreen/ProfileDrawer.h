#pragma once
// The drawers of a 2D excavator profile in the profile dialogs' owner-drawn controls. Each draws
// into a back bitmap the size of its rectangle, copies it to a front bitmap in one transfer and
// invalidates its owner window, whose paint handler copies the front bitmap (Paint). The profile
// is fitted into the rectangle with room round it (the box of its vertices and the known bucket
// position, grown 1.75 times), one scale for both axes, in the operator's distance units.
//
// - C2DProfileDrawer: the segments, optional vertex marks with coordinate labels placed clear of
//   the segments (ProfileLabelPlacement.h), the bucket cross, a title and a scale bar.
// - C2DProfileDescriptionDrawer: one or two lines describing the active point and segment.
//
// The test state is a one-line text of the drawer and its profile that automated user-interface
// tests read (WriteTestState) and write back (ReadTestState). UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/runscreen/DrawableProfile.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "SharedLib/units/Utilities.h"
#include "host/mfc/Wnd.h"

class CProfileDrawer {
 public:
  // Shared UI font table slots.
  static constexpr int kValueFontSlot = 2;
  static constexpr int kHeadingFontSlot = 3;
  static constexpr int kTitleFontSlot = 4;
  static constexpr int kLabelFontSlot = 16;
  static constexpr int kSunkenEdge = 10;
  static constexpr int kEtchedEdge = 6;

  // The owner is invalidated after each drawing; the profile may be empty.
  CProfileDrawer(CWnd* owner, std::shared_ptr<CDrawableProfile> profile);
  virtual ~CProfileDrawer();
  CProfileDrawer(const CProfileDrawer&) = delete;
  CProfileDrawer& operator=(const CProfileDrawer&) = delete;

  virtual void Draw() {}
  // Replaces the text by the state text.
  virtual void WriteTestState(std::string* text);
  // Reads a state text into the drawer and the profile.
  virtual void ReadTestState(const std::string& text);

  // The rectangle in the owner's client coordinates; both bitmaps are made anew at its size,
  // white, compatible with the DC.
  void SetRect(HDC dc, const RECT& rect);
  // An empty reference is ignored; otherwise the profile is kept and drawn.
  void SetProfile(std::shared_ptr<CDrawableProfile> profile);
  // Take effect at the next Draw. Title positions: 0 top-left, 1 top-centre, 2 top-right, 3
  // bottom-left, 4 bottom-centre, 5 bottom-right; any other value top-left.
  void SetTitle(bool shown, int position);
  bool SetScaleBar(bool shown, int companion);
  void SetEdgeStyle(int style) { m_nEdgeStyle = style; }
  void SetMarksShown(bool shown) { m_bMarksShown = shown; }
  void SetLabelsShown(bool shown) { m_bLabelsShown = shown; }
  // One block transfer of the front bitmap to the paint DC at the rectangle.
  void Paint(HDC paintDC) const;

  const std::shared_ptr<CDrawableProfile>& GetProfile() const { return m_pProfile; }
  const CViewportTransform& GetViewport() const { return m_viewport; }
  const CDistanceUnitsDescriptor& GetUnits() const { return m_units; }
  // The last scale bar: its length in display units, its pixels and the tick spacing (0: none).
  double GetScaleBarLength() const { return m_dScaleBarLength; }
  int GetScaleBarPixels() const { return m_nScaleBarPixels; }
  int GetTickSpacing() const { return m_nTickSpacing; }

 protected:
  // The profile point (metres) in pixels of the back bitmap.
  CPoint ToPixel(double x, double y) const;
  // Fits the viewport to the profile; false without a profile.
  bool FitProfile();
  // A memory DC with the back bitmap, filled white and edged; null without bitmaps.
  HDC BeginDrawing();
  // Copies back to front, releases the DC and invalidates the owner without erasing.
  void EndDrawing(HDC dc);
  void DrawTitle(HDC dc);
  // Appends the texts' rectangles to occupied when given.
  void DrawScaleBar(HDC dc, std::vector<CRect>* occupied);
  // Reads the name, units, active index and vertices; answers the fields after the vertices.
  std::vector<std::string> ReadBaseState(const std::string& text);
  // "(x, y)" of a point in display units.
  std::string FormatPoint(double x, double y) const;
  RECT GetLocalRect() const { return RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top}; }

  CWnd* m_pOwner;
  HBITMAP m_hBack = nullptr;
  HBITMAP m_hFront = nullptr;
  HGDIOBJ m_hPreviousBitmap = nullptr;  // of the drawing DC while a drawing is under way
  std::shared_ptr<CDrawableProfile> m_pProfile;
  RECT m_rect{0, 0, 0, 0};
  CViewportTransform m_viewport;
  CIntegerSpace m_space{0, 0};
  int m_nEdgeStyle = kSunkenEdge;
  bool m_bTitleShown = false;
  int m_nTitlePosition = 0;
  bool m_bScaleBarShown = false;
  int m_nScaleBarCompanion = 5;
  bool m_bMarksShown = false;
  bool m_bLabelsShown = false;
  CDistanceUnitsDescriptor m_units;
  CQM_DoubleFormatter m_formatter;
  double m_dScaleBarLength = 0.0;
  int m_nScaleBarPixels = 0;
  int m_nTickSpacing = 0;
  // Near-black, green, red and navy.
  HPEN m_ahPens[4] = {};
  // Black, green, red and navy.
  HBRUSH m_ahBrushes[4] = {};
};

class C2DProfileDrawer : public CProfileDrawer {
 public:
  using CProfileDrawer::CProfileDrawer;

  void Draw() override;
  // The base text, then title shown, title position, scale bar shown, edge style, marks shown
  // and labels shown.
  void WriteTestState(std::string* text) override;
  void ReadTestState(const std::string& text) override;

 private:
  void DrawGeometry(HDC dc, std::vector<CRect>* occupied);
};

class C2DProfileDescriptionDrawer : public CProfileDrawer {
 public:
  struct CPiece {
    bool m_bHeading = false;  // the heading font, else the value font
    std::string m_strText;
  };
  using CLine = std::vector<CPiece>;

  C2DProfileDescriptionDrawer(CWnd* owner, std::shared_ptr<CDrawableProfile> profile);

  void Draw() override;
  // The base text ending in "|" where the base writes "|,".
  void WriteTestState(std::string* text) override;
  void ReadTestState(const std::string& text) override;

  // The active segment's slope text: vertical when |dx| is at most 0.01 display units, near
  // vertical from a ratio of 100, else the formatted slope and its unit symbol.
  std::string SlopeText(double dx, double dy) const;
  const std::vector<CLine>& GetLastDescription() const { return m_vecLastDescription; }

 private:
  void Compose();

  Formatters::Slope m_slope;
  std::string m_strSlopeFormat;
  std::string m_strVertical;
  std::string m_strNearVertical;
  std::string m_strPointFormat;
  std::string m_strLengthFormat;
  std::string m_strSegmentFormat;
  std::string m_strBucket;
  std::string m_strSlopeSymbol;
  std::vector<CLine> m_vecLastDescription;
};
