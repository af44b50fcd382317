#pragma once
// CCANGeneratorWorker: the position generator with a thread of its own ("CANGeneratorWorker")
// that steps it every 100 ms of the program tick and sends the simulated GNSS receivers' frames
// (TrainingCANFrames.h): the first receiver (source 80) with point 1, and on a machine with two
// receivers the second (81) with point 2. The first receiver names the place it is mounted as a
// real one does (its function instance: a side or the cab), so that the handler of the place the
// machine wants takes it. After a stall it skips the steps it missed, with one
// log line, instead of sending a burst of old positions. No position goes out before the machine
// stands on a point (the configured start point or a jump).
//
// The simulated receivers claim their addresses as real ones do: once when the worker starts, and
// again at the next step after a request for address claim to them (or to everyone) went out on
// the bus, which the worker sees through OnBusFrame; a broadcast versions request has them send
// their device info at the next step. The GNSS receiver handlers follow a receiver only once it
// has claimed, and count it as answering once it has told its versions.
//
// On its thread the worker takes the jump positions of the design side and the configuration
// changes from the bus: 1, 10 and 11 rebuild the geometry from the settings (and take again
// whether the machine has two receivers and where the first is mounted), 6 resumes a paused worker. The other
// operations (training keys, the name message) are calls. Every operation and every step takes the worker's lock, so
// the generator is stepped by one thread at a time; the frame sender is called under that lock and must not call back
// into the worker.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Kelvor/training/TrainingBladeSensors.h"
#include "Kelvor/training/TrainingTotalStation.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "ShellLib/PositionGenerator.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/can/CANFrame.h"

namespace training {

class CCANGeneratorWorker final
    : public CSubscribingObject<
          MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>, MaxRate<CTrainingModeJumpPosition>>,
          CThreadedModule> {
 public:
  static constexpr DWORD kStepMs = 100;
  // How often a total station looks for the program's commands between the steps.
  static constexpr int32_t kStationPollMs = 10;
  // The receivers' epoch counter counts 10 ms of their clock (ten counts a step): the simulated
  // receivers count the program tick's, so the counter goes on across steps the program missed,
  // pauses and a worker made again, as a real receiver's counts its own time.
  static constexpr DWORD kCountMs = 10;
  // Every that many steps each receiver also sends its position information.
  static constexpr unsigned kInformationSteps = 5;

  // Hands frames to the CAN port; false when it refused one (the stream then goes on with the
  // next frame).
  using FrameSender = std::function<bool(const CCANFrame& frame)>;

  CCANGeneratorWorker(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry, bool twoReceivers,
                      FrameSender sender);
  ~CCANGeneratorWorker() override;

  std::string GetThreadName() const override { return "CANGeneratorWorker"; }
  DWORD GetThreadNumber() const override { return 92; }
  void ThreadBody() override;

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;
  void ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) override;

  // Runs the step that is due at `now` (program tick), if any, and lets a total station answer
  // and measure; the first call sets the schedule and sends the receivers' address claims. The
  // thread calls it; tests may call it without a thread. True when position frames went out.
  bool RunDueStep(DWORD now);
  // Every frame that goes out on the bus (the training-mode port's transmit observer): a request
  // for the receivers' address claims has them claim again at the next step, a versions request
  // has them send their device info. Any thread; takes no lock, so the port may call it while the
  // worker is sending.
  void OnBusFrame(const CCANFrame& frame);
  // Watches what goes out on the port (its transmit observer) until the worker is destroyed.
  void ObservePort(std::shared_ptr<CTrainingModeCANPort> port);

  void OnTrainingKey(int key);
  void OnJumpPosition(int index, const C3DCoord& point);
  // Change 6 clears the paused flag (without restarting the machine positions); 1, 10 and 11
  // rebuild the geometry.
  void OnConfigurationChange(unsigned code, const CTrainingGeometrySettings& geometry);
  // The name message pauses the worker while a name is entered (its flag set).
  void OnNameMessage(bool flag, const std::string& text);
  void SetTwoReceivers(bool twoReceivers);
  // A machine on a total station: the station plays its radio and instrument in place of the
  // receivers (their frames, claims and versions), and measures the first point, or the second
  // (a grader's target on its right mast). Set before the port is observed, and kept.
  void SetTotalStation(std::unique_ptr<CTrainingTotalStation> station, bool targetOnSecondPoint);
  // Where each step writes the blade's cross slope for the blade sensors' feeder.
  void SetBladePose(std::shared_ptr<CTrainingBladePose> pose);
  // The function instance the first receiver claims (kSideReceiverInstance at first).
  void SetFirstReceiverInstance(uint8_t instance);

  bool IsPaused() const;
  // A copy of the generator as it stands, for the caller's own thread.
  CPositionGenerator GetGenerator() const;
  uint8_t GetSequence() const;
  uint8_t GetTime() const;

 private:
  // The receivers' part of a due step (m_lock held); true when position frames went out.
  bool StepReceivers(DWORD now);
  void SendReceiver(uint8_t source, const C3DCoord& point, bool information, DWORD now);
  // The claims, or the device info, of each simulated receiver.
  void SendClaims(DWORD now);
  void SendDeviceInfo(DWORD now);
  void SendSatellites(DWORD now);
  // Milliseconds from `now` until the next step is due (0 when it is due).
  DWORD TimeToNextStep(DWORD now) const;

  mutable std::mutex m_lock;
  CPositionGenerator m_generator;
  FrameSender m_sender;
  bool m_bTwoReceivers;
  uint8_t m_nFirstInstance;
  bool m_bPaused = false;
  bool m_bUnplacedLogged = false;
  unsigned m_nStepsSent = 0;
  bool m_bScheduled = false;
  DWORD m_dwNextStep = 0;
  uint8_t m_bSequence = 0;  // 0..7
  uint8_t m_bTime = 0;
  std::shared_ptr<CTrainingModeCANPort> m_pObservedPort;
  std::unique_ptr<CTrainingTotalStation> m_pTotalStation;
  bool m_bTargetOnSecondPoint = false;
  std::shared_ptr<CTrainingBladePose> m_pBladePose;
  std::atomic<bool> m_bClaimsDue{false};
  std::atomic<bool> m_bVersionsDue{false};
  std::atomic<bool> m_bSatellitesDue{false};
  std::atomic<bool> m_bTwoReceiversSeen{false};  // m_bTwoReceivers, for OnBusFrame
};

// The device-assembly step of training mode: makes the worker and starts its thread; logs
// "Unable to start CCANGeneratorWorker thread" (and gives null) when the thread cannot start.
// Destroying the worker ends its thread.
std::unique_ptr<CCANGeneratorWorker> CreateTrainingCANGenerator(const CTrainingSteps& steps,
                                                                const CTrainingGeometrySettings& geometry,
                                                                bool twoReceivers,
                                                                CCANGeneratorWorker::FrameSender sender);

}  // namespace training
