#pragma once
// Bench support: the grade program's navigation processor with a dual slope plane design loaded
// from "\JXData\bench.yvq" below the current system root (the folder must exist), and its
// services (a 3.6 m blade, plane guidance with 0.2 m insets and over-cut protection), and the
// machine positions the benches feed it.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>

#include "Kelvor/navigation/KelvorNavigationProcessor.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"

class CPlaneBenchServices : public CNavigationProcessorServices {
 public:
  CNavigationMachineFacts GetMachineFacts() override {
    CNavigationMachineFacts facts;
    facts.m_dBladeWidth = 3.6;
    return facts;
  }
  void ReadVerticalGuidanceValues(const CMachinePosition&, double, CVerticalGuidanceValues& values) override {
    values.m_nMethod = 2;
    values.m_adInsets[0] = 0.2;
    values.m_adInsets[1] = 0.2;
    values.m_bOverCutProtection = true;
  }
};

// Null when the design could not be written.
inline std::unique_ptr<CKelvorNavigationProcessor> MakePlaneDesignProcessor() {
  SetRootFolder("\\JXData");
  CPlaneDesign design(ePlaneDualSlopeByAzimuth);
  design.m_strName = "bench";
  design.m_dOriginNorthing = design.m_dOriginEasting = 0;
  design.m_dOriginElevation = 100;
  design.m_dAzimuth = 0.3;
  design.m_dMainfallAngle = 0.02;
  design.m_dLeftAngle = design.m_dRightAngle = -0.01;
  if (!CYVQFileWriter().WriteYVQDesign(&design, "\\JXData\\bench.yvq")) return nullptr;
  auto processor =
      std::make_unique<CKelvorNavigationProcessor>(nullptr, false, std::make_shared<CPlaneBenchServices>());
  auto details = std::make_shared<CDesignFileDetails>();
  details->m_nKind = 3;
  details->m_strPath = "\\JXData\\bench.yvq";
  processor->ProcessMessage(std::shared_ptr<const CDesignFileDetails>(details));
  while (processor->IsLoading()) processor->RunLoadTurn();
  return processor;
}

// The blade level across the plane's origin line at northing y, facing north at 1.5 m/s, stamped
// with the current tick.
inline std::shared_ptr<CMessage<CMachinePosition>> MakePlaneBenchPosition(double y) {
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  position->LeftPosition = {-1.8, y, 100.3};
  position->RightPosition = {1.8, y, 100.3};
  position->BladeOrientation = 0;
  position->MachOrientation = 0;
  position->VelocityHorizontalSize = 1.5;
  return std::make_shared<CMessage<CMachinePosition>>(std::shared_ptr<const CMachinePosition>(position));
}

// One navigation cycle on the next position, *y moved 0.15 m on: its time in microseconds, and
// *planes counts the cycles that gave a design plane.
inline double TimePlaneBenchCycle(CKelvorNavigationProcessor& processor, double* y, size_t* planes) {
  *y += 0.15;
  const auto message = MakePlaneBenchPosition(std::fmod(*y, 1000));
  const auto start = std::chrono::steady_clock::now();
  processor.QueueMessage(message);
  processor.ProcessNextMessage();
  const auto end = std::chrono::steady_clock::now();
  *planes += processor.IsDesignPlaneAvailable() ? 1 : 0;
  return std::chrono::duration<double, std::micro>(end - start).count();
}
