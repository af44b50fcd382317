/*
 * Turns the pose of a training position generator into the bytes of two devices, a GNSS receiver
 * and a total station. Both Read methods work on demand: a call that produces data steps the
 * generator by one fixed period, whatever time has really passed, and encodes the new pose. The
 * receiver builds its report ahead and holds it until it is due, while the station checks the time
 * first and steps afterwards. A mutex guards the receiver's reads and operator inputs; the station
 * has none, so calls to it must not overlap.
 */
#include "Kelvor/extras/SimulatedSerialOutput.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kelvor/extras/XJVQDecoder.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Wait.h"

namespace extras {
namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kGPSEpochUnixSeconds = 315964800;  // 6 January 1980
constexpr int64_t kSecondsPerWeek = 604800;

// Writes big-endian numbers into a packet's data.
class CDataWriter {
 public:
  // The buffer is borrowed and its end is not checked: the caller must provide room for everything
  // it writes.
  explicit CDataWriter(BYTE* data) : m_pData(data) {}
  CDataWriter& U8(unsigned v) {
    m_pData[m_nAt++] = static_cast<BYTE>(v);
    return *this;
  }
  CDataWriter& U16(unsigned v) { return U8(v >> 8).U8(v); }
  CDataWriter& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  // Sends the bit pattern of the float, copied with memcpy because a pointer cast would break the
  // aliasing rules. 2.0 goes out as 40 00 00 00.
  CDataWriter& Single(double v) {
    const float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
  }
  CDataWriter& Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits));
  }
  CDataWriter& Text(const char* text) {
    for (; *text; ++text) U8(static_cast<BYTE>(*text));
    return *this;
  }
  int Size() const { return m_nAt; }

 private:
  BYTE* m_pData;
  int m_nAt = 0;
};

// Brings an angle into one turn from 0. fmod keeps the sign of its argument, so -π/2 stays
// negative there and becomes 3π/2 by the added turn.
double Normalise(double angle) {
  angle = std::fmod(angle, 2 * kPi);
  return angle < 0 ? angle + 2 * kPi : angle;
}

}  // namespace

uint16_t SystemClockGPSWeek() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  if (seconds < kGPSEpochUnixSeconds) return 1000;
  return static_cast<uint16_t>((seconds - kGPSEpochUnixSeconds) / kSecondsPerWeek);
}

// ---- XJVQ generator port -------------------------------------------------------------------------

CXJVQGeneratorPort::CXJVQGeneratorPort(std::unique_ptr<training::CPositionGenerator> generator, uint16_t week,
                                       uint32_t timeOfWeekMs)
    : m_pGenerator(std::move(generator)), m_dwTimeMs(timeOfWeekMs), m_wWeek(week) {}

// The callback runs with the lock held, so it must not call Read or WithGenerator on the same
// port: the mutex is not recursive.
void CXJVQGeneratorPort::WithGenerator(const std::function<void(training::CPositionGenerator&)>& change) {
  std::lock_guard<std::mutex> guard(m_lock);
  change(*m_pGenerator);
}

// Takes no lock, because Read calls it while holding the mutex. It neither steps the generator nor
// advances the time; Read does both beforehand. Only the transmission counter changes here,
// wrapping from 255 to 0.
CDataCollectorPacket CXJVQGeneratorPort::BuildReport() {
  const training::CPositionGenerator& g = *m_pGenerator;
  const C3DCoord p1 = g.GetPoint1();
  const C3DCoord p2 = g.GetPoint2();
  const C3DCoord forward = g.GetForward();
  const C3DCoord velocity = g.GetVelocity();
  // Standing still, the heading stays that of the last forward vector; it is undefined only for
  // a forward vector with no horizontal part.
  const double heading = forward.x == 0 && forward.y == 0 ? 0.0 : std::atan2(forward.x, forward.y) * 180.0 / kPi;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
  const double range = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Two coinciding points would give 0/0 here, and a NaN would go out as the pitch.
  const double pitch = range > 0 ? std::asin(dz / range) : 0.0;
  const double yaw = std::atan2(dx, dy);

  // The length must match the writes below: 3 leading bytes, then six records, each with a type
  // byte, a length byte and its data. That is 3 + 12 + 42 + 19 + 18 + 44 + 7 = 145. A changed
  // field needs its record's length byte and kReportDataLength changed too.
  CDataCollectorPacket packet(kXJVQPacketType, kReportDataLength);
  CDataWriter w(packet.m_abData);
  w.U8(m_bTransmission++).U8(0).U8(0);
  w.U8(eXJVQPositionTime).U8(10).U32(m_dwTimeMs).U16(m_wWeek).U8(9).U8(0xFF).U8(0x0F).U8(0);
  w.U8(eXJVQZonePosition).U8(40).Text("Dummy IDDummy ID").Double(p1.x).Double(p1.y).Double(p1.z);
  w.U8(eXJVQVelocityData).U8(17).U8(1);
  w.Single(std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y)).Single(heading).Single(velocity.z);
  w.Single(heading);
  w.U8(eXJVQPDOPInfo).U8(16).Single(2.0).Single(2.0).Single(2.0).Single(2.0);
  w.U8(eXJVQAttitudeInfo).U8(42).U32(m_dwTimeMs).U8(0x16).U8(7).U8(3).U8(0);
  w.Double(pitch).Double(yaw).Double(0.0).Double(range).U16(19);
  w.U8(eXJVQAccuracyStats).U8(5).U8(0).U8(10).U8(10).U8(10).U8(10);
  return packet;
}

size_t CXJVQGeneratorPort::Read(BYTE* buffer, size_t capacity) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (IsUnblocked()) return 0;
  // A report stays waiting until it is handed out, so reads that come too early or with a short
  // buffer do not step the generator again. Operator inputs made during the wait therefore show up
  // in the report after it.
  if (!m_bWaiting) {
    m_pGenerator->Step(kReportPeriodMs);
    // The time of week stays a valid one: past the week's end it starts the next week.
    m_dwTimeMs += kReportPeriodMs;
    // One subtraction is enough as long as the counter started within the week, since a step is
    // far shorter than a week.
    if (m_dwTimeMs >= kMillisecondsPerWeek) {
      m_dwTimeMs -= kMillisecondsPerWeek;
      ++m_wWeek;
    }
    m_waiting = BuildReport();
    m_bWaiting = true;
  }
  const DWORD now = GetCurrentTickCount();
  // The unsigned difference stays right when the tick count wraps. The flag is needed because 0 is
  // also a possible tick count for the last hand-out.
  if (m_bHandedOut && now - m_dwLastHandOut < kReportPeriodMs) return 0;
  if (capacity < kReportFrameLength) {
    WriteTraceIfEnabled(kError, "XJVQGeneratorPort: Output buffer too small");
    return 0;
  }
  m_bWaiting = false;
  m_bHandedOut = true;
  m_dwLastHandOut = now;
  return static_cast<size_t>(m_waiting.ToFrame(buffer));
}

// ---- simulated total station ---------------------------------------------------------------------

bool BuildTotalStationMeasurement(double horizontal, double vertical, double slopeDistance,
                                  BYTE packet[kTotalStationPacketLength]) {
  // Scales to the units sent: 1.234567 rad becomes 1234567, and 123.456 m becomes 123456, padded
  // to 0123456. The range test below is written in the negative so that a NaN, which fails every
  // comparison, is refused too.
  const double values[3] = {horizontal * 1e6, vertical * 1e6, slopeDistance * 1000};
  char digits[3 * 7 + 1];
  for (int i = 0; i < 3; ++i) {
    // Seven digits each: a value that rounds to 10 000 000 or more, or below 0, would not fit.
    if (!(values[i] >= 0 && values[i] < 9999999.5)) {
      WriteTraceIfEnabled(kError, "Simulated total station: measurement %.3f, %.3f, %.3f out of range, not sent",
                          horizontal, vertical, slopeDistance);
      return false;
    }
    char field[16];
    std::snprintf(field, sizeof field, "%07.0lf", values[i]);
    std::memcpy(digits + 7 * i, field, 7);
  }
  const int status = 69;
  BYTE p[kTotalStationPacketLength] = {};
  p[0] = 0x80;
  p[1] = static_cast<BYTE>(status / 10);
  // The 21 digits are packed two to a byte, but the first shares its byte with the second status
  // digit. For digits 1234567 this gives p[2] = 0x91, p[3] = 0x23.
  p[2] = static_cast<BYTE>(((status % 10) << 4) | (digits[0] - '0'));
  for (int i = 0; i < 10; ++i) {
    p[3 + i] = static_cast<BYTE>(((digits[1 + 2 * i] - '0') << 4) | (digits[2 + 2 * i] - '0'));
  }
  // The checksum covers the bytes before the replacement of 0x04, so a reader must undo 0xF4
  // before checking. The replacement stops short of p[14], the real end mark.
  BYTE checksum = 0;
  for (int i = 0; i <= 12; ++i) checksum ^= p[i];
  p[13] = checksum;
  p[14] = 0x04;
  for (int i = 0; i <= 13; ++i) {
    if (p[i] == 0x04) p[i] = 0xF4;
  }
  std::memcpy(packet, p, sizeof p);
  return true;
}

CSimulatedTotalStation::CSimulatedTotalStation(std::unique_ptr<training::CPositionGenerator> generator)
    : m_pGenerator(std::move(generator)) {}

// Only one reply is kept pending: two jumps before a read yield a single reply, for the later
// point.
void CSimulatedTotalStation::OnJumpPosition(int index, const C3DCoord& point) {
  m_pGenerator->OnJumpPosition(index, point);
  m_instrument = point;
  m_dOrientation = 0;
  m_bReplyPending = true;
}

// The horizontal angle is normalised twice because subtracting the orientation can make it
// negative again. A target 10 m due west gives -π/2, hence 3π/2.
void CSimulatedTotalStation::Measure(const C3DCoord& point, double* horizontal, double* vertical,
                                     double* slopeDistance) const {
  const double e = point.x - m_instrument.x, n = point.y - m_instrument.y;
  const double h = std::sqrt(e * e + n * n);
  // The instrument's height over the target: the zenith angle is π - atan2(h, that), so that the
  // handler's slope distance × cos(zenith) is the target's height over the instrument again.
  const double below = m_instrument.z - point.z;
  *horizontal = Normalise(Normalise(std::atan2(e, n)) - m_dOrientation);
  *vertical = kPi - std::atan2(h, below);
  *slopeDistance = std::sqrt(h * h + below * below);
}

std::string CSimulatedTotalStation::StationReply() const {
  // At most 255 characters fit here, so with the end mark the reply never exceeds the 256 bytes
  // that Read demands of its buffer.
  char reply[256];
  std::snprintf(reply, sizeof reply, "%d=TRAIN\r\n%d=%.0f\r\n%d=%.0f\r\n%d=%.0f\r\n%d=0.0\r\n%d=1.0\r\n", 2, 37,
                m_instrument.y, 38, m_instrument.x, 39, m_instrument.z, 3, 43);
  return std::string(reply) + '\x04';
}

bool CSimulatedTotalStation::Read(BYTE* buffer, size_t size, size_t* count) {
  *count = 0;
  // Checked before the pending flag is cleared, so a short buffer does not lose the reply.
  if (size < kMinimumBuffer) return false;
  if (m_bReplyPending) {
    const std::string reply = StationReply();
    m_bReplyPending = false;
    std::memcpy(buffer, reply.data(), reply.size());
    *count = reply.size();
    return true;
  }
  const DWORD now = GetCurrentTickCount();
  if (m_bMeasured && now - m_dwLastMeasurement <= kMeasurementStepMs - 1) {
    Sleep(10);
    return false;
  }
  // Time and pose move on before the measurement is encoded. One that is out of range is therefore
  // dropped, and the next attempt waits a full period.
  m_bMeasured = true;
  m_dwLastMeasurement = now;
  m_pGenerator->Step(kMeasurementStepMs);
  double horizontal, vertical, distance;
  Measure(m_pGenerator->GetPoint1(), &horizontal, &vertical, &distance);
  if (!BuildTotalStationMeasurement(horizontal, vertical, distance, buffer)) return false;
  *count = kTotalStationPacketLength;
  return true;
}

}  // namespace extras
