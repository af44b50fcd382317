#pragma once
// The sky-plot dialog's picture: either the constellation (a north-up polar plot of the
// satellites, from the receiver's report now or from the almanac for another time) or a PDOP
// graph over time from the almanac. It owns the almanac manager, both data collectors and both
// drawers; each drawer draws into a working bitmap and shows a display bitmap, so a half-drawn
// picture never reaches the screen. UI thread only (the collectors take their messages on the
// publishing threads, behind their own lock).

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/skyplot/AlmanacManager.h"
#include "Kelvor/dialogs/skyplot/DataCollectors.h"
#include "SharedLib/ui/FloatingPageBase.h"

class CSkyPlotControl;

class CDrawer {
 public:
  static constexpr UINT kRedrawMessage = 2024;

  CDrawer(CSkyPlotControl* owner, CAlmanacManager* manager) : m_pOwner(owner), m_pManager(manager) {}
  virtual ~CDrawer();
  CDrawer(const CDrawer&) = delete;
  CDrawer& operator=(const CDrawer&) = delete;

  // Sizes both bitmaps (compatible with the DC, white).
  virtual void Resize(HDC dc, int width, int height);
  // Copies the display bitmap to the DC at (x, y).
  virtual void Paint(HDC dc, int x, int y);
  // Copies a freshly drawn picture from the DC into the display bitmap, then asks the control
  // to repaint.
  virtual void Publish(HDC dc, int x, int y);

  HBITMAP GetWorkingBitmap() const { return m_hWorking; }
  HBITMAP GetDisplayBitmap() const { return m_hDisplay; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

 protected:
  CSkyPlotControl* const m_pOwner;
  CAlmanacManager* const m_pManager;
  int m_nWidth = 0;
  int m_nHeight = 0;

 private:
  HBITMAP m_hWorking = nullptr;
  HBITMAP m_hDisplay = nullptr;
};

class CConstellationDrawer : public CDrawer {
 public:
  CConstellationDrawer(CSkyPlotControl* owner, CAlmanacManager* manager);
  ~CConstellationDrawer() override;

  // The satellites the receiver reports now; the cross of a flagged satellite shows while the
  // flash state is on.
  void DrawNow(HDC dc, const std::vector<CSatelliteData>& satellites, const std::vector<int>& prns, double maskDegrees,
               bool flash);
  // Where the almanac puts the satellites at that time, with an hour's trail each.
  void DrawPlanned(HDC dc, const CLLH& llh, const CGPSWeekTime& time, const std::vector<int>& prns, double maskDegrees);

  // Where a satellite at that elevation and azimuth (radians) lands on the plot.
  POINT Place(double elevation, double azimuth) const;
  int GetRadius() const;

 private:
  void DrawBackground(HDC dc, double maskDegrees);
  void DrawSymbol(HDC dc, POINT at, int prn, bool belowMask);
  void DrawCross(HDC dc, POINT at);
  void DrawTrail(HDC dc, const CLLH& llh, const CGPSWeekTime& time, int prn);

  HPEN m_hPens[4] = {};
  HPEN m_hRedPen = nullptr;
  HPEN m_hGreyPen = nullptr;
  HBRUSH m_hWhite = nullptr;
  HBRUSH m_hDarkBlue = nullptr;
  HBRUSH m_hDarkGrey = nullptr;
  HFONT m_hFont = nullptr;
};

class CPDOPDrawer : public CDrawer {
 public:
  static constexpr int kLeft = 15, kRight = 10, kTop = 31, kBottom = 25;

  CPDOPDrawer(CSkyPlotControl* owner, CAlmanacManager* manager);
  ~CPDOPDrawer() override;

  // The PDOP graph from `start` over `durationSeconds`; the time labels count from
  // `offsetMinutes`.
  void Draw(HDC dc, const CLLH& llh, const CGPSWeekTime& start, double durationSeconds, int offsetMinutes,
            double maskDegrees, const std::vector<int>& prns);
  double GetSecondsPerColumn() const { return m_dSecondsPerColumn; }
  int ValueY(double value) const;

 private:
  HPEN m_hAxisPen = nullptr, m_hPDOPPen = nullptr, m_hGPSPen = nullptr, m_hGLONASSPen = nullptr;
  HBRUSH m_hWhite = nullptr, m_hGPSBrush = nullptr, m_hGLONASSBrush = nullptr;
  HFONT m_hScaleFont = nullptr, m_hTitleFont = nullptr;
  int m_nPreviousY = 0;
  double m_dSecondsPerColumn = 0;
};

class CSkyPlotControl : public CFloatingPageBase {
 public:
  struct CSkyPlotData {
    double m_dPDOP = CDOPResult::kNone;
    int m_nGPS = 0;
    int m_nGLONASS = 0;
  };

  CSkyPlotControl(std::string primaryAlmanac, std::string secondaryAlmanac, int minimumSatellites, double redrawAngle,
                  double redrawHeight);
  ~CSkyPlotControl() override;

  void Initialise(unsigned requestIntervalSeconds, uint16_t warningAgeDays, uint16_t maximumAgeDays);
  void SetGlonassIncluded(bool included);
  void SetElevationMask(double degrees) { m_dMaskDegrees = degrees; }
  void SetPlanningActive(bool planning);

  bool GetSkyPlotData(int offsetMinutes, CSkyPlotData* data);
  bool RedrawConstellation(HDC dc, int offsetMinutes);
  bool RedrawPDOP(HDC dc, int offsetMinutes, int durationMinutes);

  CDrawer* GetShownDrawer() const;
  // Sizes both drawers (done when the control is subclassed; tests size them directly).
  void ResizeDrawers(int width, int height);

  CAlmanacManager& GetAlmanacManager() { return *m_pManager; }
  CNowDataCollector& GetNowCollector() { return *m_pNow; }
  CPlanningDataCollector& GetPlanningCollector() { return *m_pPlanning; }
  CConstellationDrawer& GetConstellationDrawer() { return *m_pConstellation; }
  CPDOPDrawer& GetPDOPDrawer() { return *m_pPDOP; }
  const std::vector<int>& GetPRNs() const { return m_vecPRNs; }
  double GetElevationMask() const { return m_dMaskDegrees; }

  void PreSubclassWindow() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawContent(CDC* dc) override;

 private:
  static CGPSWeekTime TimeOfView(int offsetMinutes);
  bool CheckAlmanac(const char* failure);
  bool PlanningPosition(const char* failure, CLLH* llh);

  std::unique_ptr<CAlmanacManager> m_pManager;
  std::unique_ptr<CNowDataCollector> m_pNow;
  std::unique_ptr<CPlanningDataCollector> m_pPlanning;
  std::unique_ptr<CConstellationDrawer> m_pConstellation;
  std::unique_ptr<CPDOPDrawer> m_pPDOP;
  bool m_bPDOPShown = false;
  double m_dMaskDegrees = 0;
  std::vector<int> m_vecPRNs;
  bool m_bGlonassIncluded = true;
  bool m_bAlmanacOldWarned = false;
};
