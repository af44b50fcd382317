#pragma once
// The paver's navigation processor ("KavrenNavigationProcessor"): holds the engine of the loaded
// paged surface design that the design loader hands it and turns every solved position into the
// design-plane approximation under the two sides of the screed (for the paver's elevation
// control and the cross-section view) and, while the cross-section view is the current screen,
// the design's cross-section at the machine. It passes the engine's paging scheme to the paging
// manager and every page the manager reads or releases to the engine.
//
// Only a record of status 1, both planes found, carries planes; every other status published
// means no guidance for the elevation control.
//
// Threads: purely message driven; the engine, its location handles and the settings are used on
// the module thread alone.

#include <array>
#include <functional>
#include <memory>

#include "NavigationEngineLib/processor/NavigationProcessor.h"
#include "SharedLib/threads/SubscribingObject.h"

class C3DSolution;
class CCrossSectionDesignEntities;
class CDesignPlaneApproximation;
class CNavigationEngineMessage;
class CPagedEntry;

namespace kavren {

struct SKavrenNavigationSources {
  // The display manager's current screen index; the cross-section view is screen 1. Without a
  // source no section is built.
  std::function<int()> m_currentScreen;
};

class CKavrenNavigationProcessor
    : public CSubscribingObject<MaxRate<CNavigationEngineMessage, MaxRate<C3DSolution, MaxRate<CPagedEntry>>>,
                                CNavigationProcessor> {
 public:
  static constexpr DWORD kThreadNumber = 50;
  static constexpr int kCrossSectionScreen = 1;
  // The section is this many screed widths long.
  static constexpr double kSectionScreedWidths = 20;

  // The handles of the plane query points, then the section's.
  enum EHandle : int {
    eFirstSide,
    eSecondSide,
    eFirstSideBack,
    eFirstSideBackInward,
    eSecondSideBack,
    eSecondSideBackInward,
    eCrossSection,
    eHandleCount
  };

  CKavrenNavigationProcessor(HANDLE startEvent, SKavrenNavigationSources sources);
  ~CKavrenNavigationProcessor() override;

  std::string GetThreadName() const override { return "KavrenNavigationProcessor"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  std::shared_ptr<CReferenceSurfaceList> GetDefaultReferenceSurfaceList() override { return nullptr; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const C3DSolution> payload) override;
  void ProcessMessage(std::shared_ptr<const CPagedEntry> payload) override;

  // The plane approximation of the solution (status 4 when the selected mast is neither side).
  CDesignPlaneApproximation ComputePlanes(const C3DSolution& solution);

 private:
  void PublishSection(const C3DSolution& solution, unsigned planeStatus);

  const SKavrenNavigationSources m_sources;
  std::array<std::shared_ptr<CDesignLocationHandle>, eHandleCount> m_aHandles;
  // The sections published, reused once the view lets go of them.
  static constexpr size_t kSectionRecords = 4;
  std::array<std::shared_ptr<CCrossSectionDesignEntities>, kSectionRecords> m_sectionRecords;
};

}  // namespace kavren
