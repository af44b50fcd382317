#pragma once
// A blade plant carried by a moving machine and seen by the training machine's two simulated GNSS
// receivers, for closed-loop tests of the 3D managers. The blade plant (a dozer or grader plant
// on a recording valve module) gives the blade's height across it and its cross slope; the
// machine drives along its heading (north unless turned) at a set speed and turns at a set rate
// about a point behind the blade. Every 100 ms each receiver takes its antenna's position from the
// blade's pose (the antenna's place in the blade frame as the manager declared it to the engine)
// and puts the training receiver frames on the I/O manager's receive path, with its epoch counter
// ten counts (100 ms) on as the training machine's receivers count, and with the claims and device
// info the simulated receivers give when asked, so the GNSS receiver handlers of the device
// assembly take them as they take the training machine's.
//
// A test silences a receiver, freezes it, makes it replay its last epochs or send each epoch late,
// spoils its frames (accuracy, quality), offsets the positions it reports (at once or drifting)
// or moves the machine.
// Lengths in metres, angles in radians, times in ms of the program tick.

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/training/TrainingCANFrames.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/can/CANFrame.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/testing/MemoryCANPort.h"
#include "gnc/MachineDescription.h"

namespace testing_dozer {

template <class TBlade>
class CTrainingReceiverPlant {
 public:
  static constexpr DWORD kEpochMs = 100;
  // The epoch counter counts 10 ms.
  static constexpr uint8_t kCountsPerEpoch = kEpochMs / 10;
  // The epochs a receiver keeps to replay.
  static constexpr size_t kKeptEpochs = 30;

  struct CReceiver {
    uint8_t m_bSource = 0;
    C3DCoord m_onBlade{0, 0, 0};  // the antenna in the blade frame (x right, y forward, z up)
    bool m_bPresent = false;
    bool m_bSilent = false;
    bool m_bClaimDue = true;
    bool m_bInfoDue = false;
    uint8_t m_bSequence = 0;
    // Changes the receiver's frames of one epoch before they go out (accuracy, quality …).
    std::function<void(std::array<CCANFrame, 4>&)> m_fnSpoil;
    // Added to the antenna's true place in every position it reports (m, site frame); it grows
    // by m_drift every second.
    C3DCoord m_offset{0, 0, 0};
    C3DCoord m_drift{0, 0, 0};
    // The receiver repeats the frames of its last epoch, position and time as they were.
    bool m_bFrozen = false;
    bool m_bHasLast = false;
    std::array<CCANFrame, 4> m_aLast{};
    // While not 0 the receiver sends the frames of its last that many epochs again, oldest first,
    // one an epoch and over and over (older epochs replayed, as from a flushed buffer).
    size_t m_nReplayEpochs = 0;
    size_t m_nReplayed = 0;
    // While not 0 each epoch goes out that many epochs late: the receiver sends, position, time
    // and all, the epoch it made that long before (its output delayed).
    size_t m_nLateEpochs = 0;
    std::deque<std::array<CCANFrame, 4>> m_sent;
  };

  CTrainingReceiverPlant(TBlade& blade, CIOManagerGNC& loop, testing_can::CMemoryCANPort& port)
      : m_blade(blade), m_loop(loop), m_port(port) {
    m_aReceivers[0].m_bSource = training::kFirstReceiverAddress;
    m_aReceivers[1].m_bSource = training::kSecondReceiverAddress;
  }

  // The antennas where the blade set declares them: the first kind-0 record is the left
  // (first) receiver's, the second the right's.
  void PlaceAntennas(const GNC::CImplementRecord& bladeSet, uint32_t leftId, uint32_t rightId) {
    for (const GNC::CSensorRecord& sensor : bladeSet.m_vecSensors) {
      if (sensor.m_nKind != GNC::eSensorGNSSAntenna) continue;
      CReceiver* receiver = static_cast<uint32_t>(sensor.m_nId) == leftId    ? &m_aReceivers[0]
                            : static_cast<uint32_t>(sensor.m_nId) == rightId ? &m_aReceivers[1]
                                                                             : nullptr;
      if (!receiver) continue;
      receiver->m_onBlade = sensor.m_position;
      receiver->m_bPresent = true;
    }
  }
  CReceiver& Receiver(int index) { return m_aReceivers[index]; }

  // The blade's pose in the site frame: its centre on the cutting edge, x across it rolled by the
  // cross slope, y along the travel (the heading, clockwise from north).
  C3DCoord Origin() const { return {m_dEasting, m_dNorthing, m_blade.Elevation(0.0)}; }
  C3DCoord OnSite(const C3DCoord& onBlade) const {
    const double s = m_blade.Slope();
    const C3DCoord right{std::cos(m_dHeading), -std::sin(m_dHeading), 0};
    const C3DCoord forward{std::sin(m_dHeading), std::cos(m_dHeading), 0};
    const C3DCoord up{0, 0, 1};
    const C3DCoord x = right * std::cos(s) + up * std::sin(s);
    const C3DCoord z = up * std::cos(s) - right * std::sin(s);
    return Origin() + x * onBlade.x + forward * onBlade.y + z * onBlade.z;
  }

  // The plant interface of the loop module: one millisecond.
  void StepValvesOnly() {
    m_blade.StepValvesOnly();
    Travel();
  }
  void Step(DWORD now) {
    m_blade.Step(now);
    Travel();
    if (now % kEpochMs == 0) Epoch(now);
  }

  // What the display sent on the bus, stamped when the receivers saw it.
  std::vector<CCANFrame> m_vecDisplayFrames;
  double m_dSpeed = 1.0;  // m/s along the heading
  double m_dEasting = 480000.0;
  double m_dNorthing = 6100000.0;
  // The heading (rad clockwise from north) and how fast the machine turns (rad/s, clockwise)
  // about the point kPivotBehindBlade behind the blade's centre.
  double m_dHeading = 0.0;
  double m_dTurnRate = 0.0;
  // A track-type machine turning on the spot turns about the middle of its tracks, this far (m)
  // behind the blade.
  static constexpr double kPivotBehindBlade = 3.0;

 private:
  void Epoch(DWORD now) {
    for (CCANFrame frame : m_port.TakeSent()) {
      frame.time = now;
      m_vecDisplayFrames.push_back(frame);
      for (CReceiver& receiver : m_aReceivers) {
        if (training::IsTrainingReceiverClaimRequest(frame, receiver.m_bSource)) receiver.m_bClaimDue = true;
        if (training::IsTrainingReceiverVersionsRequest(frame)) receiver.m_bInfoDue = true;
      }
    }
    m_bTime = static_cast<uint8_t>(m_bTime + kCountsPerEpoch);
    for (CReceiver& receiver : m_aReceivers) {
      if (!receiver.m_bPresent || receiver.m_bSilent) continue;
      if (receiver.m_bClaimDue) {
        receiver.m_bClaimDue = false;
        Receive(training::MakeTrainingReceiverClaim(receiver.m_bSource, now));
      }
      if (receiver.m_bInfoDue) {
        receiver.m_bInfoDue = false;
        Receive(training::MakeTrainingReceiverDeviceInfo(receiver.m_bSource, now));
      }
      receiver.m_bSequence = static_cast<uint8_t>((receiver.m_bSequence + 1) & 7);
      receiver.m_offset = receiver.m_offset + receiver.m_drift * (kEpochMs / 1000.0);
      std::array<CCANFrame, 4> frames = receiver.m_aLast;
      if (receiver.m_nReplayEpochs == 0) receiver.m_nReplayed = 0;
      if (receiver.m_nReplayEpochs > 0 && receiver.m_sent.size() >= receiver.m_nReplayEpochs) {
        const size_t first = receiver.m_sent.size() - receiver.m_nReplayEpochs;
        frames = receiver.m_sent[first + receiver.m_nReplayed++ % receiver.m_nReplayEpochs];
      } else if (!receiver.m_bFrozen || !receiver.m_bHasLast) {
        frames = training::MakeTrainingReceiverFrames(
            receiver.m_bSource, OnSite(receiver.m_onBlade) + receiver.m_offset, receiver.m_bSequence, m_bTime, now);
        if (receiver.m_fnSpoil) receiver.m_fnSpoil(frames);
        receiver.m_aLast = frames;
        receiver.m_bHasLast = true;
        receiver.m_sent.push_back(frames);
        if (receiver.m_sent.size() > kKeptEpochs) receiver.m_sent.pop_front();
        if (receiver.m_nLateEpochs > 0 && receiver.m_sent.size() > receiver.m_nLateEpochs)
          frames = receiver.m_sent[receiver.m_sent.size() - 1 - receiver.m_nLateEpochs];
      }
      for (CCANFrame& frame : frames) {
        frame.time = now;
        Receive(frame);
      }
    }
  }
  void Receive(CCANFrame frame) { m_loop.OnFrameReceived(frame); }
  // One millisecond of travel along the heading and of turning about the pivot.
  void Travel() {
    const C3DCoord forward{std::sin(m_dHeading), std::cos(m_dHeading), 0};
    C3DCoord centre = C3DCoord{m_dEasting, m_dNorthing, 0} + forward * (m_dSpeed * 0.001);
    if (m_dTurnRate != 0.0) {
      const C3DCoord pivot = centre - forward * kPivotBehindBlade;
      m_dHeading += m_dTurnRate * 0.001;
      centre = pivot + C3DCoord{std::sin(m_dHeading), std::cos(m_dHeading), 0} * kPivotBehindBlade;
    }
    m_dEasting = centre.x;
    m_dNorthing = centre.y;
  }

  TBlade& m_blade;
  CIOManagerGNC& m_loop;
  testing_can::CMemoryCANPort& m_port;
  std::array<CReceiver, 2> m_aReceivers;
  uint8_t m_bTime = 0;
};

}  // namespace testing_dozer
