#pragma once
// Tells a sensor's reading that repeats the last one from a new one. A frozen sensor goes on
// sending its last reading as it was (the same measurement time, the same values), so a reading
// the same as the last one in everything compared is no new measurement. TReading holds what is
// compared, the sensor's own time among it where it sends one; TSame says when two readings are
// the same (operator== unless given).

#include <bit>
#include <cstdint>
#include <functional>

template <class TReading, class TSame = std::equal_to<TReading>>
class CRepeatedReading {
 public:
  // True when the reading repeats the last one; a new reading becomes the last.
  bool Repeats(const TReading& reading) {
    if (m_bSeen && TSame{}(reading, m_last)) return true;
    m_last = reading;
    m_bSeen = true;
    return false;
  }
  // After a reading that is not valid: the next one is new whatever it holds.
  void Forget() { m_bSeen = false; }

 private:
  TReading m_last{};
  bool m_bSeen = false;
};

// The same double bit for bit: a not-a-number repeats itself, and -0 differs from +0.
struct CSameBits {
  bool operator()(double a, double b) const { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
};
