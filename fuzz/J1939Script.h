#pragma once
// The input of the J1939 fuzz targets: a script of steps, each moving the program tick on, maybe
// flipping the port's bus-off state or asking the program for one of two actions, and then maybe
// delivering one CAN frame through the port as the I/O manager does. Seeds are recorded from a
// memory bus on which a far node runs the system's own stacks.
//
// One step, byte by byte:
//   time     bits 0..5 a count n; the step first runs n epochs 10 ms apart, or with bit 6 moves
//            time on by n * 100 ms at once and runs one epoch (as a late I/O manager would); bit 7
//            flips the port's bus-off state before the frame
//   flags    bits 0..3 the frame's data length (above 8 counts as 8); bit 4 and bit 5 the two
//            actions the target defines; bit 6 no frame in this step; bit 7 an 11-bit identifier
//   id       4 bytes, little-endian (absent with no frame)
//   data     the frame's data bytes (absent with no frame)
// An incomplete last step is ignored.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrame.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/MemoryCANNetwork.h"
#include "fuzz/ByteCursor.h"

namespace fuzz {

// The display (it may pick another address when it loses its own) and its device, at the
// addresses they claim.
constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;
constexpr uint8_t kDisplayAddress = 0xF6;
constexpr uint8_t kDeviceAddress = 0x80;

struct CJ1939Step {
  uint32_t count = 0;
  bool jump = false;
  bool flipBusOff = false;
  bool actionA = false;
  bool actionB = false;
  bool hasFrame = false;
  CCANFrame frame;
};

// The next step of the script; false at its end.
bool ReadJ1939Step(CByteCursor& input, CJ1939Step& step);
void WriteJ1939Step(std::vector<uint8_t>& out, const CJ1939Step& step);

// The bench every input runs on. Building one (its frame buffer with the name table) costs more
// than most inputs, so there is one for the whole run, handed out emptied and set back: the ring
// and the port's queues empty, bus-off off and the program tick at its start. Only the buffer's
// record of the claims it has seen stays, which names recorded frames and is never read back.
testing_can::CJ1939TestBench& FreshJ1939Bench();

// Moves time on as the step says and flips bus-off when it says so (the port then reports it from
// the next epoch on and refuses to transmit while it lasts).
void AdvanceJ1939Step(testing_can::CJ1939TestBench& bench, const CJ1939Step& step, bool& busOff);
// Moves time on by `milliseconds` at once and runs one epoch: the set-up's quick way to let a claim
// stand, since the stacks time by the tick and not by counting epochs.
void JumpJ1939(testing_can::CJ1939TestBench& bench, uint32_t milliseconds);
// The set-up of the targets that follow the device: an epoch, the display's claim let stand, the
// device's claim of kDeviceAddress delivered and let stand.
void ClaimDisplayAndDevice(testing_can::CJ1939TestBench& bench);
// Delivers the step's frame, if any, through the bench's port.
void DeliverJ1939Step(testing_can::CJ1939TestBench& bench, const CJ1939Step& step);
// What the stacks sent since the last call; aborts on anything that is not a J1939 frame (more
// than 8 bytes, or an 11-bit identifier).
std::vector<CCANFrame> TakeSentJ1939Frames(testing_can::CJ1939TestBench& bench);

// The owner of a remote-device stack that follows one device by its NAME and takes what it is
// given.
struct CJ1939DeviceOwner : CJ1939CallbackImplementorBase {
  explicit CJ1939DeviceOwner(J1939_NAME device) : device(device) {}
  bool IsOwnDevice(const J1939_NAME& name) override { return J1939::SameDevice(name, device); }
  J1939_NAME device;
};

// For seeds: a memory bus whose node 0 stands for the fuzzed display and whose other nodes run
// the system's stacks. Everything delivered to node 0 after Start is recorded as steps with the
// time between them, as are the bus-off flips and the actions the seed maker marks.
class CJ1939SeedBus : public CCANPortRxClient {
 public:
  CJ1939SeedBus();
  ~CJ1939SeedBus();

  testing_can::CMemoryCANNetwork::Node& Display() { return *m_network.m_nodes[0]; }
  testing_can::CMemoryCANNetwork::Node& AddNode() { return m_network.AddNode(); }
  // Runs the bus in 10 ms epochs, each followed by carrying every frame sent.
  void Run(uint32_t milliseconds);
  void Start();
  // Flips the display port's bus-off state, as a step does.
  void FlipBusOff();
  void MarkAction(bool a, bool b);
  // The script so far, closed by a step that runs the time since the last one.
  std::vector<uint8_t> Script();

  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus&) override {}

 private:
  void Append(CJ1939Step step);

  CDrivenTickClock m_clock;
  testing_can::CMemoryCANNetwork m_network;
  bool m_bRecording = false;
  bool m_bBusOff = false;
  uint32_t m_dwLast = 0;
  std::vector<uint8_t> m_script;
};

// A node of the seed bus running the system's stacks: its control-box stack claims `address`
// with `name`, and its remote-device stack follows the device named `follows`.
struct CJ1939SeedNode {
  CJ1939SeedNode(CJ1939SeedBus& bus, J1939_NAME name, uint8_t address, J1939_NAME follows);
  testing_can::CMemoryCANNetwork::Node& node;
  CJ1939_ControlBoxHandlerStack box;
  CJ1939DeviceOwner owner;
  CJ1939_RemoteDeviceHandlerStack stack;
};

// A message of `length` bytes counting up from `first`, PGN 0xEF00.
CJ1939Message CountingMessage(uint8_t destination, uint8_t source, uint32_t length, uint8_t first);

// For seeds written step by step: a step that runs `epochs` epochs and then delivers the frame.
void AppendJ1939FrameStep(std::vector<uint8_t>& script, const CCANFrame& frame, uint32_t epochs);
// What the I/O manager does for a handler between steps: its queue served, one heartbeat of the
// program tick now, its queue served again.
void BeatDeviceHandler(CDeviceHandlerBase& handler);

}  // namespace fuzz
