#pragma once
// The simulated paver: the position generator is the machine, and a peer plays its devices to the
// paving I/O manager through two simulated buses, which are then the only ports the program opens.
//
// CSimulatedPaverPort is one such bus. What the peer sends waits in a training-mode frame queue
// and is received by the I/O manager as a real port's frames are. What the program transmits
// (its control outputs and its requests to the devices) reaches no machine: each frame is counted,
// shown to the peer (which answers the requests it plays) and dropped.
//
// CSimulatedPaver is the peer, stepped at 10 Hz (Step, on the virtual tick in the tests, by
// CSimulatedPaverModule in the program). Each step while running:
//   - the screed slope sensor's angle frame on the raw-CAN bus (port 1): identifier 0x96, leading
//     byte 2, the slope's tangent x 10 000 as a big-endian int16, the generator's roll (positive
//     rising to the right) as the screed's cross slope; the sensor's identification request
//     (0x7EC) is answered with its reply (0x7ED, version 1.000);
//   - both masts' tilt sensors on the machine bus (port 0), upright with the generator's pitch as
//     the lean back: each claims its address with the tilt sensor's NAME (function instance 0 the
//     left, 1 the right) at the first step and on every request for the address claim, answers
//     the program's software-versions request (PGN 0xFFCA, 0x22) and sends its slopes (PGN
//     0xF029) every step, to the sensor set's own tilt sensor handlers;
//   - the total station's target reading: the generator's first point (the target on the mast),
//     tracked (status 12), handed to the paver's sensor set on the I/O manager's thread from a
//     bus's receive (see AttachSensorSet): the set makes no handler for it that reads frames.
//     The first hand-over also tells the set's state manager that the total station is
//     connected, as the station's handler does once its instrument link is up;
//   - the 2D control system's single box on the machine bus (address 0x40, the single box's NAME):
//     it claims its address at the first step and on every request for the address claim,
//     answers the software-versions request as the tilt sensors do and sends its status (its
//     side left, both automatic switches off, as a paver stands before the operator engages the
//     2D system) every step, paused or not: the box is no reading of the machine.
// On its design (SetOnDesign, as the simulated start runs it) the paver behaves as one whose screed
// the machine control holds on the design: the target stands so that the selected mast's screed
// end lies on the design's surface under it, and the screed slope sensor reads the design's cross
// slope there (see SetOnDesign).
// Pausing stops the readings, so every reading the program holds goes stale and the handlers report no
// data. A device fault (SetDeviceFault, a test hook) changes what the devices report at each step
// before it is sent: a device that falls silent, repeats itself or reports nonsense.
//
// Standing still (StandStill, for tests that compare pictures): the program's heading comes from
// the path of the target, so the paver is driven onto the place over a fixed run-in of equal
// position steps and then held there. Nothing of that depends on the time between the steps.
//
// Threads: Step runs on one thread (the module's); frames cross to the I/O manager through the
// port's queue, readings through this object's lock; the port's observer only notes requests.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"
#include "ShellLib/PositionGenerator.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/can/CANPortBase.h"
#include "devices/sensors/QYJSensorData.h"

namespace kavren {
class CPaverSensorSet;
}

namespace kavren::simulation {

class CSimulatedPaverPort final : public HW::CCAN_PortBase {
 public:
  explicit CSimulatedPaverPort(int portNumber);
  ~CSimulatedPaverPort() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  // Counts and drops the program's frames; every one is accepted.
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override;
  HANDLE GetReceiveEvent() override;
  bool SetBitRate(int bitsPerSecond) override;
  double SetSamplePoint(double fraction) override;
  bool IsTrainingMode() const override { return true; }

  // The peer's side: a frame put on the bus for the program to receive; false when the port is
  // closed or its queue is full.
  bool Inject(const CCANFrame& frame);
  // Whether the program has opened the port.
  bool IsOpen() const { return m_bus.IsOpen(); }
  // The program's frames dropped so far.
  uint64_t GetDroppedCount() const { return m_nDropped.load(); }

  // Sees each frame the program transmits (before it is dropped), on the transmitting thread:
  // the peer's observer, then the test's.
  using TransmitObserver = std::function<void(const CCANFrame& frame)>;
  void SetTransmitObserver(TransmitObserver observer);
  void SetPeerObserver(TransmitObserver observer);
  // Runs on the receiving thread (the I/O manager's) in every Receive, after the bus is read.
  void SetReceiveHook(std::function<void()> hook);

 private:
  training::CTrainingModeCANPort m_bus;
  std::atomic<uint64_t> m_nDropped{0};
  std::mutex m_lock;  // orders the observer and the hook with their setters
  TransmitObserver m_observer;
  TransmitObserver m_peerObserver;
  std::function<void()> m_receiveHook;
};

// What the simulated devices report at one step.
struct SSimulatedDeviceReport {
  bool m_bTarget = true;  // the total station reports the target
  CQYJSensorData m_target;
  bool m_bTilt = true;  // both mast tilt sensors report
  DWORD m_dwTiltTick = 0;
  double m_dLeanBack = 0.0;  // radians
  double m_dLeanIn = 0.0;
  bool m_bSlope = true;  // the screed slope sensor sends its angle frame
  DWORD m_dwSlopeTick = 0;
  uint16_t m_wSlopeWord = 0;  // the slope's tangent x 10 000 as an int16's bits
  // The machine was put at a new place since the last report (a jump, not a drive): the sensor set
  // is told before it takes the target reading, which is no jump of the target.
  bool m_bMoved = false;
  // The 2D control box is on the bus. A silent box sends and answers nothing (it stays so while
  // the paver is paused); when it comes back it claims its address again.
  bool m_bBox = true;
};

class CSimulatedPaver {
 public:
  static constexpr uint32_t kSlopeAngleId = 0x96;
  static constexpr uint32_t kSlopeRequestId = 0x7EC;
  static constexpr uint32_t kSlopeReplyId = 0x7ED;
  static constexpr int32_t kTargetTracked = 12;
  static constexpr unsigned kStepMs = 100;
  // The mast tilt sensors' addresses on the machine bus, left and right.
  static constexpr uint8_t kTiltAddresses[2] = {0x90, 0x91};
  static constexpr uint8_t kBoxAddress = 0x40;

  // The generator's steps are its defaults; the geometry puts the first point on the target.
  CSimulatedPaver(std::shared_ptr<CSimulatedPaverPort> machineBus, std::shared_ptr<CSimulatedPaverPort> rawBus);
  ~CSimulatedPaver();

  // Where the target and tilt readings go: the paver's sensor set (its total-station handler's
  // reading output and its tilt input), on the I/O manager thread. Held weakly; null detaches.
  void AttachSensorSet(const std::shared_ptr<CPaverSensorSet>& set);
  // Whether a sensor set takes the readings (the I/O manager has built its machine objects).
  // Whether the program has opened the peer's buses: a frame put on a closed one is lost, and the
  // readings of its step wait for the next frame the program receives.
  bool ArePortsOpen() const;
  bool IsSensorSetAttached();
  // The readings not yet taken in by the set: queued, or on their way into it on the I/O manager
  // thread. Once none is pending, each reading's solution and the epoch it ends have run.
  size_t GetPendingReadings();

  // Advances the machine by the elapsed time and plays the devices, at the tick given.
  void Step(unsigned elapsedMs, DWORD tick);

  // A training key of the generator from any thread (the operator's, on the UI thread): it takes
  // effect at the next step, on the stepping thread.
  void OnTrainingKey(int key);
  // The machine's place and drive: before the paver is stepped, or on its stepping thread.
  void JumpTo(const C3DCoord& point);
  // For tests: the program's pause key toggles it (TogglePaused).
  void SetPaused(bool paused) { m_bPaused = paused; }
  void TogglePaused() { m_bPaused = !m_bPaused; }
  bool IsPaused() const { return m_bPaused; }
  // Turns to the heading (radians clockwise from north) and changes to the speed (m/s), to the
  // nearest of the generator's key steps.
  void Drive(double headingRadians, double speedMetresPerSecond);
  // On its design, from any thread (taken at the next step): the paver keeps its screed at the
  // height over the design that its last placement (JumpTo, StandStill) gave it, as a paver whose
  // screed the machine control holds on the design does: at each step the target rises and falls
  // with the design's surface under the selected mast's screed end (the newest design plane
  // approximation, the design the program guides the screed to, made after the placement and no
  // older than kFreshDesignMs), on top of the generator's own height (the operator's rise, sink
  // and pitch keys), and the screed slope sensor reads the design's cross slope there with the
  // operator's roll on top. Without such an approximation (no design loaded, or off its surface)
  // the paver keeps the height over the generator and the cross slope it last had. Off (the
  // default), the target keeps the generator's height and the screed its roll.
  void SetOnDesign(bool on) { m_bOnDesign = on; }
  static constexpr DWORD kFreshDesignMs = 1000;
  // Test hook, from any thread: at the next step the target jumps aside (more than the heading
  // buffer's restart distance off the run-in's line, so the program's heading starts afresh), then
  // comes along the heading (to the nearest turn step) onto `target` in kRunInSteps equal steps of
  // about 0.11 m, one a step, and stops there. From then on the paver stands still whatever time
  // passes, its devices still reporting, until the next JumpTo, Drive or StandStill.
  void StandStill(const C3DCoord& target, double headingRadians);
  // Test hook, from any thread: from the next step on, each step's report passes through the
  // fault before it is sent; null ends the fault.
  using DeviceFault = std::function<void(SSimulatedDeviceReport&)>;
  void SetDeviceFault(DeviceFault fault);
  // The box's two automatic switches, as the operator sets them (off at the start); from any
  // thread, sent from the next step on. For tests: the simulated start has no key for them, so
  // there they stay off.
  void SetControlBoxAutomatic(bool automatic) { m_bBoxAutomatic = automatic; }
  // True once the paver stands on the place StandStill asked for.
  bool IsStandingStill() const { return m_nStandStep.load() > kRunInSteps; }
  static constexpr int kRunInSteps = 10;

  const training::CPositionGenerator& GetGenerator() const { return m_generator; }
  // The J1939 machine bus (port 0), on which the program's control outputs go.
  const std::shared_ptr<CSimulatedPaverPort>& GetMachineBus() const { return m_pMachineBus; }
  // The cross slope the screed slope sensor reports (rise per run, positive rising to the right).
  double GetScreedSlope() const;
  // The target's height over the generator's, while on the design (0 off it and after a jump).
  double GetHeightOverGenerator() const { return m_dHeightOverGenerator.load(); }
  uint64_t GetStepCount() const { return m_nSteps; }
  uint64_t GetDroppedOutputs() const;

 private:
  void OnRawBusFrame(const CCANFrame& frame);
  void OnMachineBusFrame(const CCANFrame& frame);
  // The tilt sensors' claims and answers to the program's requests, paused or not.
  void AnswerTiltSensorRequests(DWORD tick);
  // Both sensors' slopes, when they report.
  void SendTiltSlopes(const SSimulatedDeviceReport& report);
  bool SendOnMachineBus(uint8_t priority, uint32_t pgn, uint8_t source, const uint8_t* data, DWORD time);
  // The box's claim and answers to the program's requests, then its status; nothing while silent.
  void PlayControlBox(DWORD tick);
  void DeliverReadings();
  void HandOver(CPaverSensorSet& set, const std::deque<SSimulatedDeviceReport>& readings);
  // The stand's moves at the start of a step; the generator's elapsed time for the step.
  unsigned StepStand(unsigned elapsedMs);
  // Drive without ending a stand.
  void Turn(double headingRadians, double speedMetresPerSecond);
  // The target's height at the step: the generator's, and while on the design (SetOnDesign) the
  // design's rise under the screed end since the last placement on top.
  double HeightAt(const C3DCoord& target, DWORD tick);
  // Where the selected mast's screed end lies (x and y) when the target stands at the point with
  // the generator's heading; false without a selected mast or its dimensions.
  bool ScreedEndAt(const C3DCoord& target, C3DCoord& end) const;

  std::shared_ptr<CSimulatedPaverPort> m_pMachineBus;
  std::shared_ptr<CSimulatedPaverPort> m_pRawBus;
  training::CPositionGenerator m_generator;
  std::atomic<bool> m_bPaused{false};
  std::atomic<bool> m_bSlopeIdentificationAsked{false};
  std::atomic<bool> m_bTiltClaimAsked{true};  // the sensors claim at the first step
  std::atomic<bool> m_bTiltVersionsAsked{false};
  std::atomic<bool> m_bBoxClaimAsked{true};  // the box claims at the first step
  std::atomic<bool> m_bBoxVersionsAsked{false};
  std::atomic<bool> m_bBoxAutomatic{false};
  bool m_bBoxSilent = false;  // the stepping thread's
  uint64_t m_nSteps = 0;
  DWORD m_dwMeasurementTime = 0;
  std::atomic<bool> m_bMoved{false};  // a jump since the last report
  std::atomic<bool> m_bOnDesign{false};
  // The stepping thread's: the last placement's target (the height of which the paver keeps over
  // the design) and whether its first step is still to come; from that step on, its tick, its
  // screed end, and the design's elevation there once an approximation made after it came.
  C3DCoord m_placedAt{training::kNoValue, training::kNoValue, training::kNoValue};
  bool m_bPlacementPending = true;
  DWORD m_dwPlacedTick = 0;
  C3DCoord m_placedEnd{training::kNoValue, training::kNoValue, training::kNoValue};
  double m_dPlacedElevation = training::kNoValue;
  // The target's height over the generator's and the design's cross slope under the screed end
  // (rise per run to the right), both 0 until the design is under the paver.
  std::atomic<double> m_dHeightOverGenerator{0};
  std::atomic<double> m_dDesignCrossSlope{0};

  // A step's target reading, for the I/O manager thread.
  using SReading = SSimulatedDeviceReport;
  std::mutex m_lock;  // the readings waiting for the I/O manager thread and the set
  std::deque<SReading> m_readings;
  size_t m_nHandingOver = 0;   // the readings taken from the queue and not yet in the set
  std::vector<int> m_vecKeys;  // training keys waiting for the next step
  DeviceFault m_fault;
  std::weak_ptr<CPaverSensorSet> m_pSet;
  struct SStand {
    C3DCoord m_target;
    double m_dHeading;
  };
  std::optional<SStand> m_standRequest;  // waiting for the next step
  // The stepping thread's: the stand under way, and its step (-1 none; 0 the jump aside, 1 to
  // kRunInSteps the run-in, beyond that standing).
  SStand m_stand{};
  std::atomic<int> m_nStandStep{-1};
  bool m_bConnectionAnnounced = false;  // I/O manager thread only
};

// Steps the simulated paver every 100 ms on its own thread ("SimulatedPaver").
class CSimulatedPaverModule final : public CThreadedModule {
 public:
  CSimulatedPaverModule(HANDLE startEvent, std::shared_ptr<CSimulatedPaver> paver);
  ~CSimulatedPaverModule() override;
  std::string GetThreadName() const override { return "SimulatedPaver"; }
  DWORD GetThreadNumber() const override { return 71; }
  void ThreadBody() override;

 private:
  std::shared_ptr<CSimulatedPaver> m_pPaver;
};

}  // namespace kavren::simulation
