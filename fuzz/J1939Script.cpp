#include "fuzz/J1939Script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/TestFrames.h"

namespace fuzz {

namespace {
constexpr uint8_t kCount = 0x3F;
constexpr uint8_t kJump = 0x40;
constexpr uint8_t kFlipBusOff = 0x80;
constexpr uint8_t kLength = 0x0F;
constexpr uint8_t kActionA = 0x10;
constexpr uint8_t kActionB = 0x20;
constexpr uint8_t kNoFrame = 0x40;
constexpr uint8_t kStandard = 0x80;
}  // namespace

bool ReadJ1939Step(CByteCursor& input, CJ1939Step& step) {
  const uint8_t* head = input.Peek(2);
  if (!head) return false;
  const uint8_t time = head[0], flags = head[1];
  step = CJ1939Step{};
  step.count = time & kCount;
  step.jump = (time & kJump) != 0;
  step.flipBusOff = (time & kFlipBusOff) != 0;
  step.actionA = (flags & kActionA) != 0;
  step.actionB = (flags & kActionB) != 0;
  step.hasFrame = (flags & kNoFrame) == 0;
  if (!step.hasFrame) return input.Take(2) != nullptr;
  const uint8_t length = std::min<uint8_t>(flags & kLength, 8);
  const uint8_t* bytes = input.Take(2 + 4 + length);
  if (!bytes) return false;
  const uint32_t id = LittleEndian32(bytes + 2);
  step.frame.extended = (flags & kStandard) ? 0 : 1;
  step.frame.id = step.frame.extended ? id & 0x1FFFFFFF : id & 0x7FF;
  step.frame.length = length;
  std::memcpy(step.frame.data, bytes + 6, length);
  return true;
}

void WriteJ1939Step(std::vector<uint8_t>& out, const CJ1939Step& step) {
  out.push_back(static_cast<uint8_t>(std::min<uint32_t>(step.count, kCount) | (step.jump ? kJump : 0) |
                                     (step.flipBusOff ? kFlipBusOff : 0)));
  const uint8_t length = std::min<uint8_t>(step.frame.length, 8);
  out.push_back(static_cast<uint8_t>((step.hasFrame ? length : 0) | (step.actionA ? kActionA : 0) | (step.actionB ? kActionB : 0) |
                                     (step.hasFrame ? 0 : kNoFrame) | (step.frame.extended ? 0 : kStandard)));
  if (!step.hasFrame) return;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(step.frame.id >> (8 * i)));
  out.insert(out.end(), step.frame.data, step.frame.data + length);
}

void ClaimDisplayAndDevice(testing_can::CJ1939TestBench& bench) {
  bench.Epoch();
  JumpJ1939(bench, 260);
  bench.Receive(testing_can::MakeAddressClaimFrame(kDeviceAddress, kDeviceName));
  JumpJ1939(bench, 260);
}

testing_can::CJ1939TestBench& FreshJ1939Bench() {
  static testing_can::CJ1939TestBench bench;
  // As the bench's own driven clock starts, also after a seed bus's clock has come and gone.
  virtual_tick::SetRunning(true, true);
  virtual_tick::Set(kInitialVirtualTick);
  bench.m_pPort->SetBusOff(false);
  bench.m_pPort->FlushReceiveQueue();
  bench.m_pPort->TakeSent();
  bench.m_pBuffer->Clear();
  return bench;
}

void AdvanceJ1939Step(testing_can::CJ1939TestBench& bench, const CJ1939Step& step, bool& busOff) {
  if (step.jump && step.count > 0) JumpJ1939(bench, step.count * 100);
  for (uint32_t i = 0; !step.jump && i < step.count; ++i) {
    bench.m_clock.Advance(testing_can::CJ1939TestBench::kEpoch);
    bench.Epoch();
  }
  if (step.flipBusOff) {
    busOff = !busOff;
    bench.m_pPort->SetBusOff(busOff);
  }
}

void JumpJ1939(testing_can::CJ1939TestBench& bench, uint32_t milliseconds) {
  bench.m_clock.Advance(milliseconds);
  bench.Epoch();
}

void DeliverJ1939Step(testing_can::CJ1939TestBench& bench, const CJ1939Step& step) {
  if (step.hasFrame) bench.Receive(step.frame);
}

std::vector<CCANFrame> TakeSentJ1939Frames(testing_can::CJ1939TestBench& bench) {
  std::vector<CCANFrame> sent = bench.TakeSent();
  for (const CCANFrame& frame : sent)
    if (frame.length > 8 || !frame.extended) std::abort();
  return sent;
}

CJ1939SeedBus::CJ1939SeedBus() {
  m_network.AddNode();
  Display().router->AddClient(this);
}

CJ1939SeedBus::~CJ1939SeedBus() { Display().router->RemoveClient(this); }

void CJ1939SeedBus::Run(uint32_t milliseconds) {
  for (uint32_t done = 0; done < milliseconds; done += testing_can::CJ1939TestBench::kEpoch) {
    m_clock.Advance(testing_can::CJ1939TestBench::kEpoch);
    m_network.Epoch();
    m_network.Pump();
  }
}

void CJ1939SeedBus::Start() {
  m_bRecording = true;
  m_dwLast = GetCurrentTickCount();
}

void CJ1939SeedBus::FlipBusOff() {
  m_bBusOff = !m_bBusOff;
  Display().port->SetBusOff(m_bBusOff);
  CJ1939Step step;
  step.flipBusOff = true;
  Append(step);
}

void CJ1939SeedBus::MarkAction(bool a, bool b) {
  CJ1939Step step;
  step.actionA = a;
  step.actionB = b;
  Append(step);
}

std::vector<uint8_t> CJ1939SeedBus::Script() {
  Append(CJ1939Step{});
  return m_script;
}

void CJ1939SeedBus::OnFrameReceived(const CCANFrame& frame) {
  if (!m_bRecording) return;
  CJ1939Step step;
  step.hasFrame = true;
  step.frame = frame;
  Append(step);
}

void CJ1939SeedBus::Append(CJ1939Step step) {
  // The time since the last step in 10 ms epochs, as the bus ran it: what one step cannot hold
  // goes in steps without a frame before it.
  const uint32_t now = GetCurrentTickCount();
  uint32_t epochs = (now - m_dwLast) / testing_can::CJ1939TestBench::kEpoch;
  m_dwLast = now;
  for (; epochs > kCount; epochs -= kCount) {
    CJ1939Step wait;
    wait.count = kCount;
    WriteJ1939Step(m_script, wait);
  }
  step.count = epochs;
  WriteJ1939Step(m_script, step);
}

CJ1939SeedNode::CJ1939SeedNode(CJ1939SeedBus& bus, J1939_NAME name, uint8_t address, J1939_NAME follows)
    : node(bus.AddNode()), box(node.router, name, address, "", {}), owner(follows), stack(box, owner, "Seed", 5000, true) {}

CJ1939Message CountingMessage(uint8_t destination, uint8_t source, uint32_t length, uint8_t first) {
  CJ1939Message message;
  message.SetHeader(J1939::kDefaultPriority, 0xEF00, destination, source);
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  message.Append(bytes.data(), length);
  return message;
}

void AppendJ1939FrameStep(std::vector<uint8_t>& script, const CCANFrame& frame, uint32_t epochs) {
  CJ1939Step step;
  step.count = epochs;
  step.hasFrame = true;
  step.frame = frame;
  WriteJ1939Step(script, step);
}

void BeatDeviceHandler(CDeviceHandlerBase& handler) {
  CDeviceHandlerTestBench::Serve(handler);
  handler.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(GetCurrentTickCount()));
  CDeviceHandlerTestBench::Serve(handler);
}

}  // namespace fuzz
