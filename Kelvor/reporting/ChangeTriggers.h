#pragma once
// The production pass file is a time series: a value is written only when it has changed enough
// since it was last written, as a small delta where one fits, else in full, and as a no-value
// record when it goes absent. A trigger decides whether its value is due; its action writes it
// through the tags it defined on the shared pass-file writer. All of it runs on the production
// reporting thread.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/passfile/PassFileWriter.h"
#include "SharedLib/numeric/Coord.h"

namespace reporting {

// The system-wide absent marker of a coordinate.
constexpr double kNoCoordinate = 1e308;
// The compaction value that means none.
constexpr int32_t kNoCompaction = -1;

// The writing side of every trigger.
class CTagfileWriterChangeAction {
 public:
  virtual ~CTagfileWriterChangeAction() = default;
  // When due, writes the value as a change (deltas allowed) and clears the flag; otherwise
  // writes nothing and succeeds.
  virtual bool WriteIfChanged() = 0;
  // Makes the current value the last one and writes it in full.
  virtual bool WriteCurrent() = 0;
  virtual void ClearChanged() = 0;
  virtual bool HasChanged() const = 0;
};

using CActionList = std::vector<std::shared_ptr<CTagfileWriterChangeAction>>;

// The difference measures.
template <class TValue, class TThreshold>
struct CChangeDetector;
template <>
struct CChangeDetector<int32_t, int32_t> {
  static int64_t Difference(int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(a) - b); }
};
template <>
struct CChangeDetector<uint32_t, uint32_t> {
  static uint32_t Difference(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
};
template <>
struct CChangeDetector<C3DCoord, double> {
  // Euclidean; an absent component makes it infinite unless both are absent there.
  static double Difference(const C3DCoord& a, const C3DCoord& b) {
    double sum = 0;
    for (const auto& [p, q] : {std::pair{a.x, b.x}, std::pair{a.y, b.y}, std::pair{a.z, b.z}}) {
      const bool absentP = p == kNoCoordinate, absentQ = q == kNoCoordinate;
      if (absentP && absentQ) continue;
      if (absentP || absentQ) return INFINITY;
      sum += (p - q) * (p - q);
    }
    return std::sqrt(sum);
  }
};
template <>
struct CChangeDetector<std::u16string, int32_t> {
  static int32_t Difference(const std::u16string& a, const std::u16string& b) { return a == b ? 0 : 1; }
};

template <class TValue, class TThreshold, class TDetector = CChangeDetector<TValue, TThreshold>>
class CChangeTrigger : public CTagfileWriterChangeAction {
 public:
  // Stores the value; it is due when nothing was written yet or it differs by the threshold.
  bool SetValue(const TValue& value) {
    m_current = value;
    m_bChanged = !m_bHasLast || TDetector::Difference(m_last, value) >= m_threshold;
    return m_bChanged;
  }
  // The first real value is compared with this one.
  void PresetLastValue(const TValue& value) {
    m_last = value;
    m_bHasLast = true;
  }
  void ClearChanged() override { m_bChanged = false; }
  // Makes the current value due whatever its difference (the points of a pair go together).
  void MarkChanged() { m_bChanged = true; }
  bool HasChanged() const override { return m_bChanged; }
  const TValue& GetLastValue() const { return m_last; }
  const TValue& GetCurrentValue() const { return m_current; }

 protected:
  CChangeTrigger(CPassFile::CWriter& writer, TThreshold threshold) : m_writer(writer), m_threshold(threshold) {}
  void TakeCurrent() {
    m_last = m_current;
    m_bHasLast = true;
    m_bChanged = false;
  }

  CPassFile::CWriter& m_writer;
  TThreshold m_threshold;
  TValue m_last{};
  TValue m_current{};
  bool m_bHasLast = false;
  bool m_bChanged = false;
};

// The four forms of one coordinate: metres in full, none, and millimetre deltas.
struct CCoordinateTagSet {
  void Define(CPassFile::CWriter& writer, const std::string& name);
  bool WriteAbsolute(CPassFile::CWriter& writer, double value);
  // Against the last written value, which follows what a reader reconstructs.
  bool WriteDelta(CPassFile::CWriter& writer, double value, double* last);

  CPassFile::CTagValue m_absolute, m_none, m_shortDelta, m_longDelta;
};

// The four forms of a compaction value: 4- and 8-bit deltas, the 12-bit value, none.
struct CCompactionTagSet {
  void Define(CPassFile::CWriter& writer, const std::string& name);
  bool WriteAbsolute(CPassFile::CWriter& writer, int32_t value);
  bool WriteChange(CPassFile::CWriter& writer, int32_t value, int32_t* last);

  CPassFile::CTagValue m_smallDelta, m_mediumDelta, m_absolute, m_none;
};

class CUnsignedIntegerValueChangeAction : public CChangeTrigger<uint32_t, uint32_t> {
 public:
  static std::shared_ptr<CUnsignedIntegerValueChangeAction> Create(CActionList& list, CPassFile::CWriter& writer,
                                                                   int type, int32_t orderingKey,
                                                                   const std::string& name);
  bool WriteIfChanged() override { return !m_bChanged || WriteCurrent(); }
  bool WriteCurrent() override;

 private:
  CUnsignedIntegerValueChangeAction(CPassFile::CWriter& writer, int type, int32_t orderingKey, const std::string& name);
  CPassFile::CTagValue m_tag;
};

class CCompactionValueChangeAction : public CChangeTrigger<int32_t, int32_t> {
 public:
  static std::shared_ptr<CCompactionValueChangeAction> Create(CActionList& list, CPassFile::CWriter& writer,
                                                              const std::string& name);
  bool WriteIfChanged() override;
  bool WriteCurrent() override;

 private:
  CCompactionValueChangeAction(CPassFile::CWriter& writer, const std::string& name);
  CCompactionTagSet m_tags;
};

class CPositionChangeAction : public CChangeTrigger<C3DCoord, double> {
 public:
  static std::shared_ptr<CPositionChangeAction> Create(CActionList& list, CPassFile::CWriter& writer, double spacing,
                                                       const std::string& marker, const std::string& x,
                                                       const std::string& y, const std::string& z);
  bool WriteIfChanged() override;
  bool WriteCurrent() override;

 private:
  CPositionChangeAction(CPassFile::CWriter& writer, double spacing, const std::string& marker, const std::string& x,
                        const std::string& y, const std::string& z);
  CCoordinateTagSet m_x, m_y, m_z;
  CPassFile::CTagValue m_marker;
};

class CUnicodeStringChangeAction : public CChangeTrigger<std::u16string, int32_t> {
 public:
  static std::shared_ptr<CUnicodeStringChangeAction> Create(CActionList& list, CPassFile::CWriter& writer,
                                                            const std::string& name);
  bool WriteIfChanged() override { return !m_bChanged || WriteCurrent(); }
  bool WriteCurrent() override;

 private:
  CUnicodeStringChangeAction(CPassFile::CWriter& writer, const std::string& name);
  CPassFile::CTagValue m_tag;
};

}  // namespace reporting
