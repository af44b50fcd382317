#pragma once
// CCrossSectionView: the asphalt paver's cross-section view ("CrossSectionView"), a threaded
// graphical display window that draws the design section the navigation processor cuts across
// the design at the machine, the same section raised by the operator's vertical offset (red),
// marks where named alignments, the master alignment and the guidance lines cross the section,
// optionally the design-plane approximation lines, the paver across the road at its selected mast
// and a scale bar. View coordinates are metres across the section from the mast (x) and elevation
// times "Display.CrossSectionView.VerticalScale" (y), in an integer space with its origin at
// (0, 0).
//
// Everything runs on the view's own thread: handlers, display cycle and artists.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/bus/PavingGuidancePayloads.h"
#include "Kavren/bus/PavingPositionPayloads.h"
#include "Kavren/guidance/CrossSectionViewMachineArtist.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

class C3DSolution;
class CCrossSectionDesignEntities;
class CDesignPlaneApproximation;
class CGraphicalEntityStoreMessage;
class CGuidableLine;
class CNavigationEngineMessage;
class CNavigationParameters;
class CPlanViewMapIntegerSpace;
class CTrackedNotificationMessageData;

namespace kavren {

class CScaleArtist;

using CCrossSectionViewUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CCrossSectionViewConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

class CCrossSectionViewDesignArtist : public CNonThreadedForegroundArtist {
 public:
  enum EList : int { eSection = 0, eOffsetSection = 1, eCrossingMarks = 2, ePlaneLines = 3, eListCount = 4 };
  static constexpr int kRed = 9;
  static constexpr int kBlack = 0;
  static constexpr int kBlue = 5;

  // One polyline of a list, in the view's integer units.
  struct CEntry {
    std::vector<CIntegerPoint> points;
    int colour = 0;
    int attribute = 1;
  };
  // Entries are reused from build to build; only the first `used` are current.
  struct CList {
    std::vector<CEntry> entries;
    size_t used = 0;
  };

  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void SetSolution(std::shared_ptr<const C3DSolution> solution) { m_pSolution = std::move(solution); }
  void SetNavigationParameters(std::shared_ptr<const CNavigationParameters> parameters) {
    m_pParameters = std::move(parameters);
  }
  void SetPlaneApproximation(std::shared_ptr<const CDesignPlaneApproximation> planes) { m_pPlanes = std::move(planes); }
  // A different section object empties the lists and builds them again.
  void SetSection(std::shared_ptr<const CCrossSectionDesignEntities> section);
  // Kinds 0 and 1 share a slot; kinds above 3 are ignored.
  void SetLine(std::shared_ptr<const CGuidableLine> line);
  void SetStore(std::shared_ptr<const CGraphicalEntityStoreMessage> store) { m_pStore = std::move(store); }
  void SetPlanIntegerSpace(const CIntegerSpace& space) { m_planSpace = space; }
  void ForgetSection();

  // The design elevation (integer units) at an offset (integer units): the red section with an
  // offset, else the black one. False, with a log line, when there is no section polyline.
  bool DesignElevationAt(int32_t x, int32_t& y) const;

  const CList& GetList(int list) const { return m_lists[static_cast<size_t>(list)]; }
  const std::shared_ptr<const CCrossSectionDesignEntities>& GetSection() const { return m_pSection; }

 private:
  CEntry& AddEntry(int list, int colour, int attribute);
  void Rebuild();
  void AddCrossingMarks();
  void AddMark(int32_t offset, int64_t from, int64_t to, int colour, int attribute);
  void AddPlaneLines();

  std::array<CList, eListCount> m_lists;
  std::shared_ptr<const CNavigationParameters> m_pParameters;
  std::shared_ptr<const C3DSolution> m_pSolution;
  std::shared_ptr<const CCrossSectionDesignEntities> m_pSection;
  std::shared_ptr<const CDesignPlaneApproximation> m_pPlanes;
  std::shared_ptr<const CGuidableLine> m_pMasterAlignment;  // kind 2
  std::shared_ptr<const CGuidableLine> m_pOffsetLine;       // kind 3
  std::shared_ptr<const CGuidableLine> m_pMainLine;         // kinds 0 and 1
  std::shared_ptr<const CGraphicalEntityStoreMessage> m_pStore;
  CIntegerSpace m_planSpace;
  CIntegerRect m_extent;
};

class CCrossSectionView
    : public CSubscribingObject<
          MaxRate<CPlanViewMapIntegerSpace,
                  MaxRate<CNavigationEngineMessage,
                          MaxRate<CTrackedNotificationMessageData,
                                  MaxRate<CCrossSectionViewUIEvent,
                                          MaxRate<CCrossSectionViewConfigurationChange,
                                                  MaxRate<CGuidableLine, MaxRate<CGraphicalEntityStoreMessage>>>>>>>,
          CThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kThreadNumber = 53;
  static constexpr DWORD kCycleMs = 200;
  static constexpr DWORD kFreshMs = 1000;
  static constexpr int kStateDrawing = 0;
  static constexpr int kStateNoDesign = 2;
  static constexpr int kStateOffDesign = 3;
  static constexpr int kStateSiteLimits = 5;
  static constexpr unsigned kKeyHeld = 108;
  static constexpr unsigned kKeyReleased = 107;
  static constexpr unsigned kKeyF7 = 118;
  static constexpr unsigned kKeyF8 = 119;

  explicit CCrossSectionView(HANDLE startEvent);
  ~CCrossSectionView() override;

  std::string GetThreadName() const override { return "CrossSectionView"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  void GetLayout(CDisplayWindowLayout* layout) override;
  void OnSize(int width, int height) override;
  void OnShow() override;
  void OnInitialise() override;
  double GetAutoPanMargin() const override { return m_dAutoPanMargin; }
  double GetZoomMargin() const override { return m_dZoomMargin; }
  double GetDefaultHalfWidth() const override { return m_dDefaultZoom / 2; }
  bool ZoomToMachine() override;
  // Centres on the point once it leaves the canvas shrunk by the margin; the heading is ignored.
  void AutoPan(double x, double y, double direction) override;
  std::string GetStatusText(int mode) const override;

  using CThreadedGraphicalDisplayWindow::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) override;
  void ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CCrossSectionViewUIEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CCrossSectionViewConfigurationChange> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalEntityStoreMessage> payload) override;

  // One pass of the display loop after the message wait (tests run it without the thread).
  void RunDisplayCycle();

  CCrossSectionViewDesignArtist* GetDesignArtist() const { return m_pDesign; }
  CCrossSectionViewMachineArtist* GetMachineArtist() const { return m_pMachine; }

 private:
  const double m_dAutoPanMargin;
  const double m_dZoomMargin;
  const double m_dDefaultZoom;
  CIntegerSpace m_planSpace;
  bool m_bHavePlanSpace = false;
  bool m_bRecentre = false;
  bool m_bKeyHeld = false;
  CCrossSectionViewMachineArtist* m_pMachine = nullptr;
  CCrossSectionViewDesignArtist* m_pDesign = nullptr;
  CScaleArtist* m_pScale = nullptr;
};

}  // namespace kavren
