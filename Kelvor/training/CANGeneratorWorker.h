#pragma once
// CCANGeneratorWorker: the position generator with a thread of its own ("CANGeneratorWorker")
// that steps it every 100 ms of the program tick and sends the simulated GNSS receivers' frames
// (TrainingCANFrames.h): the first receiver (source 80) with point 1, and on a machine with two
// receivers the second (81) with point 2. After a stall it skips the steps it missed, with one
// log line, instead of sending a burst of old positions.
//
// The messages it acts on (training keys, jumps, configuration changes, the name message) may
// come from any thread: they and the steps take the worker's lock, so the generator is stepped
// by one thread at a time. The frame sender is called under that lock.

#include <functional>
#include <memory>
#include <mutex>

#include "Kelvor/training/PositionGenerator.h"
#include "SharedLib/threads/WorkerThread.h"
#include "devices/can/CANFrame.h"

namespace training {

class CCANGeneratorWorker final : public CWorkerThread {
 public:
  static constexpr DWORD kStepMs = 100;
  static constexpr uint8_t kTimeStep = 10;

  // Hands frames to the CAN port; false when it refused one (the stream then goes on with the
  // next frame).
  using FrameSender = std::function<bool(const CCANFrame& frame)>;

  CCANGeneratorWorker(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry, bool twoReceivers,
                      FrameSender sender);
  ~CCANGeneratorWorker() override;

  std::string GetThreadName() const override { return "CANGeneratorWorker"; }
  DWORD GetThreadNumber() const override { return 92; }
  DWORD ThreadFunction() override;

  // Runs the step that is due at `now` (program tick), if any; the first call only sets the
  // schedule. The thread calls it; tests may call it without a thread. True when frames went out.
  bool RunDueStep(DWORD now);

  void OnTrainingKey(int key);
  void OnJumpPosition(int index, const C3DCoord& point);
  // Change 6 clears the paused flag (without restarting the machine positions); 1, 10 and 11
  // rebuild the geometry.
  void OnConfigurationChange(unsigned code, const CTrainingGeometrySettings& geometry);
  // The name message pauses the worker while a name is entered (its flag set).
  void OnNameMessage(bool flag, const std::string& text);
  void SetTwoReceivers(bool twoReceivers);

  bool IsPaused() const;
  // A copy of the generator as it stands, for the caller's own thread.
  CPositionGenerator GetGenerator() const;
  uint8_t GetSequence() const;
  uint8_t GetTime() const;

 private:
  void SendReceiver(uint8_t source, const C3DCoord& point, DWORD now);

  mutable std::mutex m_lock;
  CPositionGenerator m_generator;
  FrameSender m_sender;
  bool m_bTwoReceivers;
  bool m_bPaused = false;
  bool m_bScheduled = false;
  DWORD m_dwNextStep = 0;
  uint8_t m_bSequence = 0;  // 0..7
  uint8_t m_bTime = 0;
  HANDLE m_hWakeEvent;
};

// The device-assembly step of training mode: makes the worker and starts its thread; logs
// "Unable to start CCANGeneratorWorker thread" (and gives null) when the thread cannot start.
// Destroying the worker ends its thread.
std::unique_ptr<CCANGeneratorWorker> CreateTrainingCANGenerator(const CTrainingSteps& steps,
                                                                const CTrainingGeometrySettings& geometry,
                                                                bool twoReceivers,
                                                                CCANGeneratorWorker::FrameSender sender);

}  // namespace training
