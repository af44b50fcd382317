#pragma once
// Debouncers: turn a noisy input sampled once per update into a stable state. An input equal to
// the rest value takes effect at once; any other input must be seen on `limit` consecutive
// updates before the state changes to it. The analogue variants first classify a raw reading
// (an ADC count) by two thresholds, with a dead band between them that changes nothing.
//
// The owner constructs them with every field 0 and sets limit, rest and thresholds afterwards.

#include <cstdint>

class CDigitalDebouncer {
 public:
  CDigitalDebouncer() = default;
  virtual ~CDigitalDebouncer() = default;

  virtual bool GetState() const { return m_bState; }
  virtual void Update(bool input);

  void SetLimit(int32_t limit) { m_nLimit = limit; }
  void SetRest(bool rest) { m_bRest = rest; }
  int32_t GetCount() const { return m_nCount; }

 protected:
  int32_t m_nCount = 0;  // consecutive non-rest updates, never above the limit
  int32_t m_nLimit = 0;
  bool m_bState = false;
  bool m_bRest = false;
};

class CAnalogueDebouncer : public CDigitalDebouncer {
 public:
  void SetThresholds(int32_t low, int32_t high) {
    m_nLow = low;
    m_nHigh = high;
  }
  // value >= high is the input true, value <= low false; between them nothing changes.
  void UpdateAnalogue(int value);

 protected:
  int32_t m_nLow = 0;
  int32_t m_nHigh = 0;
};

class CAnalogueDebouncerWithToggle : public CAnalogueDebouncer {
 public:
  // Flips once per press: each false-to-true change of the debounced state.
  virtual bool GetToggle() const { return m_bToggle; }
  using CAnalogueDebouncer::Update;
  // Returns the debounced state.
  virtual bool Update(int value);

 private:
  bool m_bToggle = false;
};

// The same rule over integer levels: a non-rest input is counted as the candidate, and a change
// of candidate starts the count again.
class CIntDebouncer {
 public:
  CIntDebouncer() = default;
  virtual ~CIntDebouncer() = default;

  void Update(int32_t input);
  int32_t GetIntState() const { return m_nState; }

  void SetLimit(int32_t limit) { m_nLimit = limit; }
  void SetRest(int32_t rest) { m_nRest = rest; }
  int32_t GetCount() const { return m_nCount; }

 protected:
  int32_t m_nCount = 0;
  int32_t m_nLimit = 0;
  int32_t m_nState = 0;
  int32_t m_nRest = 0;
  int32_t m_nCandidate = 0;
};

// Levels 0 (value <= low), 1 (between) and 2 (value >= high).
class CTriStateAnalogueDebouncer : public CIntDebouncer {
 public:
  void SetThresholds(int32_t low, int32_t high) {
    m_nLow = low;
    m_nHigh = high;
  }
  virtual int32_t GetState() const { return m_nState; }
  virtual void Update(int value);

 private:
  int32_t m_nLow = 0;
  int32_t m_nHigh = 0;
};
