// One paver epoch on the I/O manager thread's path: a target reading through the paver sensor
// set (orientation buffer, states, frames and points), the paver engine's navigation values
// against a design plane approximation, and the LedraMatic interface's output (its device calls
// left out), at 20 Hz positions.
//
// BM_PaverEpoch: reported are the 99th percentile of the latency in microseconds (goal: under
// 500) and the heap allocations of the process per epoch once warm (goal: 0), the serving of
// the subscribers' queues between epochs included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "HeapAllocations.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverEngine.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/AppSettings.h"

namespace {

using namespace kavren;
using Clock = std::chrono::steady_clock;

class CQuietLedraMatic : public CLedraMaticControlSystemInterface {
 public:
  using CLedraMaticControlSystemInterface::CLedraMaticControlSystemInterface;

 protected:
  void SendDeviation(int, const CPaverOutputValues&) override {}
  void SendStatus(int, uint8_t, uint16_t) override {}
  void SendSetup(int, uint16_t) override {}
  void ForwardCode(int, uint8_t, uint8_t) override {}
};

class CEpochHandler : public CPositionProcessingHandler {
 public:
  bool ProcessPosition() override {
    if (!m_pSet->CalculateSolution(m_solution)) return false;
    m_pInterface->ProcessSolution(m_solution);
    m_pEngine->PublishNavigationParameters(m_solution);
    return true;
  }
  const void* GetOutputState() override { return nullptr; }
  CPaverSensorSet* m_pSet = nullptr;
  CPaverPositioningEngine* m_pEngine = nullptr;
  CPaverControlSystemInterface* m_pInterface = nullptr;
  C3DSolution m_solution;
};

void SetUpPaver() {
  CPavingKeys& k = GetPavingKeys();
  store::CChangeSet set;
  for (CPavingKeys::CMastKeys* mast : {&k.PaverLeftMast, &k.PaverRightMast}) {
    mast->MastLeanInAtMeasureUp.SetValue(0.0, &set);
    mast->MastLeanBackAtMeasureUp.SetValue(0.0, &set);
    mast->MastHeightFromGroundWithZeroExtension.SetValue(1.5, &set);
    mast->HeightOfStartingBlock.SetValue(0.1, &set);
    mast->MastCentreInFromSidePlate.SetValue(0.3, &set);
    mast->MastCentreBackToScreedTrailingEdge.SetValue(0.4, &set);
    mast->MastExtension.SetValue(0.25, &set);
    mast->MastCentreInToOuterEdgeOfTowArm.SetValue(0.2, &set);
  }
  k.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3, &set);
  k.PaverMastSelected.SetValue(1, &set);
  k.PaverMastPosition.SetValue(1, &set);
  k.PaverDistanceFromScreedTipToTowPoint.SetValue(2.0, &set);
  k.PaverOrientationBufferMinPositions.SetValue(3, &set);
  k.PaverOrientationBufferMaxPositions.SetValue(10, &set);
  k.PaverOrientationBufferMinPositionSeparationMetres.SetValue(0.01, &set);
  k.PaverDisplayPositionFilterLength.SetValue(5, &set);
  set.Commit();
  k.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
}

void BM_PaverEpoch(benchmark::State& state) {
  store::CAppSettings store;
  DeclareKeys(store);
  SetUpPaver();
  CDrivenTickClock clock(100000);
  {
    CEpochHandler handler;
    CPaverSensorSet set(&handler);
    auto engine = std::make_shared<CPaverPositioningEngine>();
    CQuietLedraMatic face(nullptr, nullptr, engine);
    handler.m_pSet = &set;
    handler.m_pEngine = engine.get();
    handler.m_pInterface = &face;
    // The left controller reports manual: the interface sends values from then on.
    face.OnControlStatus(CDLSIIControlStatusData(68, 0, true, 1));

    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = 8;
    info->m_nConnectionState = 3;
    set.GetStateManager().ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
    set.OnScreedSlope(CTypicalSensorData(67, 0.01, 0, 0));
    CGrunoDualChannelData tilt(72, eSensorDataValid, clock.Now());
    tilt.m_dChannelA = 0.0;
    tilt.m_dChannelB = 0.0;
    set.OnTiltData(1, tilt);

    CQYJSensorData reading;
    reading.SetStatus(eSensorDataValid);
    reading.m_nStatusCode = 12;
    double y = 0;
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(state.max_iterations));
    unsigned long long allocations = 0;
    size_t epochs = 0;
    for (auto _ : state) {
      clock.Advance(50);
      // A fresh design approximation every epoch, as the navigation processor publishes it.
      auto approximation = std::make_shared<CDesignPlaneApproximation>();
      approximation->m_nTick = clock.Now();
      approximation->m_nStatus = CDesignPlaneApproximation::eBothPlanes;
      approximation->m_firstPoint = {-1, y, 9};
      approximation->m_firstNormal = {0, 0, 1};
      approximation->m_secondPoint = {4, y, 9};
      approximation->m_secondNormal = {-0.02, 0, 1};
      engine->GetPaverSurface()->ProcessMessage(std::shared_ptr<const CDesignPlaneApproximation>(approximation));
      reading.m_target = {0.0, y, 10.0};
      y += 0.05;
      const unsigned long long before = bench_heap::HeapAllocations();
      const Clock::time_point start = Clock::now();
      set.OnTargetData(reading);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      // The I/O manager serves its subscribers' queues between epochs (the interface takes the
      // navigation values); without that every published message would stay queued and the
      // pools would grow without end.
      while (face.ProcessNextMessage() || set.ProcessNextMessage()) {
      }
      // Counted before the latency is kept: the growth of the benchmark's own list is not the epoch's.
      const unsigned long long epochAllocations = bench_heap::HeapAllocations() - before;
      if (epochs++ > 100) {
        latencies.push_back(us);
        allocations += epochAllocations;
      }
    }
    if (!latencies.empty()) {
      std::sort(latencies.begin(), latencies.end());
      state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
      state.counters["allocations_per_epoch"] =
          static_cast<double>(allocations) / static_cast<double>(latencies.size());
    }
  }
  ReleasePavingKeys(store);
}
BENCHMARK(BM_PaverEpoch)->Iterations(2000);

}  // namespace
