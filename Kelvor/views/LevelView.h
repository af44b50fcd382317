#pragma once
// The level view of the run screen: the machine's pitch and roll as a spirit level, a round level
// with a bubble, a vertical bar for pitch to its right and a horizontal bar for roll below it,
// each bar with its value as a slope in the operator's cross-slope units. 45 degrees is full
// scale; a value that is not a finite number (or the no-value 1e308) is missing: its bar reads
// "N/A" without an indicator, and the bubble counts a single missing value as 0. CLevelView
// draws on its own thread ("LevelView") from the newest machine position.

#include <atomic>
#include <memory>
#include <string>

#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CMachinePosition;

namespace level {

constexpr double kNoValue = 1e308;
constexpr double kFullScale = 0.78539816339744831;  // 45 degrees at the edge of the level and bars

// A value as it arrives: clamped to +-90 degrees; anything not finite is missing (kNoValue).
double ClampLevelAngle(double radians);
bool IsMissing(double radians);

// The level's layout in pixels for a canvas of the height and its left and right edges.
struct SLevelLayout {
  int m_nVerticalRadius = 0, m_nHorizontalRadius = 0;
  int m_nCentreX = 0, m_nCentreY = 0;
  RECT m_level{}, m_inner{};
  int m_nBarThickness = 0, m_nCornerRadius = 0;
  // The pitch bar (vertical) and the roll bar (horizontal): left, top, centre along the bar, length.
  int m_anPitchBar[4] = {}, m_anRollBar[4] = {};
};
SLevelLayout ComputeLevelLayout(int left, int right, int height, double pixelAspect);

// The indicator's offset along a bar from its centre, in pixels (0 for a missing value).
int LevelBarOffset(int length, int cornerRadius, double radians);
// The bubble's centre in the level box; false when nothing is drawn (both missing).
bool LevelBubbleCentre(const RECT& box, double pitch, double roll, double pixelAspect, POINT* centre);

class CLevelArtist : public CNonThreadedForegroundArtist {
 public:
  CLevelArtist(CCanvasUnion* canvas, TraceCategory* trace);

  void SetValues(double pitch, double roll);
  double GetPitch() const { return m_dPitch; }
  double GetRoll() const { return m_dRoll; }

  // The whole view: the level keeps its place wherever the view looks.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // The bar's text for a value ("N/A" when missing): |tan| in the crossfall units and the symbol.
  static std::string FormatBarValue(double radians, int slopeUnits);

 private:
  void DrawBar(CDC& dc, const SLevelLayout& layout, bool vertical, double value, int slopeUnits);
  void DrawBubble(CDC& dc, const RECT& box);

  const double m_dAspect;
  // Set and drawn on the view's thread; atomic so that another thread may read what is shown.
  std::atomic<double> m_dPitch{0};
  std::atomic<double> m_dRoll{0};
};

class CLevelView
    : public CSubscribingObject<MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CMachinePosition>>,
                                CKelvorThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kWaitMs = 200;

  explicit CLevelView(HANDLE startEvent);

  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void OnSize(int width, int height) override;
  DWORD GetThreadNumber() const override { return 12; }
  std::string GetThreadName() const override { return "LevelView"; }
  void OnInitialise() override;
  double GetAutoPanMargin() const override { return 0.1; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25; }
  bool ZoomToMachine() override { return false; }
  bool ShowsCircleFitProgress() const override { return false; }

  void ThreadBody() override;

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

  CLevelArtist* GetArtist() const { return m_pArtist; }

 private:
  CLevelArtist* m_pArtist = nullptr;  // one of the window's artists
};

}  // namespace level
