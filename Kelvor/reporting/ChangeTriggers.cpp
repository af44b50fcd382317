/*
 * Turns due values into pass-file records, choosing the smallest form that a reader can add up
 * correctly. Create defines an action's tags on the writer and puts it on the caller's list, which
 * has to happen before the dictionary is finalised. SetValue then marks a value as due, and
 * WriteIfChanged or WriteCurrent writes it. Unsigned integers and texts go out in full, while
 * compaction values and coordinates use deltas against m_last, which must therefore match what the
 * reader has rebuilt. The due flag is cleared before writing, so a failed write returns false and
 * is not retried.
 */
#include "Kelvor/reporting/ChangeTriggers.h"

namespace reporting {

using namespace CPassFile;

namespace {

// The compaction field holds 12 bits: anything outside them (the sensor's 0xFFFE and 0xFFFF
// markers among them) is written as no value rather than cut to a wrong one.
int32_t CompactionOrNone(int32_t value) { return value >= 0 && value <= 4095 ? value : kNoCompaction; }

// The list shares ownership and sees only the writing interface; the caller gets the concrete type
// back, which it needs for SetValue.
template <class T>
std::shared_ptr<T> Append(CActionList& list, std::shared_ptr<T> action) {
  list.push_back(action);
  return action;
}

}  // namespace

// All four tags carry the same name, and the type alone tells a reader whether to replace, clear
// or add to the coordinate.
void CCoordinateTagSet::Define(CWriter& writer, const std::string& name) {
  m_absolute = writer.DefineTag(name, eDouble, 2);
  m_none = writer.DefineTag(name, eNoValue, 3);
  m_shortDelta = writer.DefineTag(name, eSigned8, 0);
  m_longDelta = writer.DefineTag(name, eSigned12, 1);
}

bool CCoordinateTagSet::WriteAbsolute(CWriter& writer, double value) {
  // An exact comparison is right here, since the marker is assigned and not computed.
  if (value == kNoCoordinate) return writer.WriteTag(m_none);
  m_absolute.SetDouble(value);
  return writer.WriteTag(m_absolute);
}

bool CCoordinateTagSet::WriteDelta(CWriter& writer, double value, double* last) {
  // The absent marker needs no case of its own: going to or from 1e308 is a huge difference, so it
  // ends in WriteAbsolute, and absent to absent is 0 and writes nothing. The limit also keeps
  // deltas within 2000 mm, which the signed 12-bit form (-2048 to 2047) can hold.
  if (std::fabs(value - *last) > 2.0) {
    *last = value;
    return WriteAbsolute(writer, value);
  }
  const auto millimetres = static_cast<int32_t>((value - *last) * 1000);  // toward zero
  // The last value stays put here, so slow movement adds up: from 10.0, a move to 10.0004 writes
  // nothing, and a further one to 10.0012 writes 1 mm.
  if (millimetres == 0) return true;
  // The reader adds whole millimetres: so does the last value, and no truncation accumulates.
  *last += millimetres / 1000.0;
  CTagValue& tag = millimetres >= -128 && millimetres <= 127 ? m_shortDelta : m_longDelta;
  tag.SetInteger(millimetres);
  return writer.WriteTag(tag);
}

void CCompactionTagSet::Define(CWriter& writer, const std::string& name) {
  m_smallDelta = writer.DefineTag(name, eSigned4, 0);
  m_mediumDelta = writer.DefineTag(name, eSigned8, 1);
  m_absolute = writer.DefineTag(name, eUnsigned12, 2);
  m_none = writer.DefineTag(name, eNoValue, 3);
}

bool CCompactionTagSet::WriteAbsolute(CWriter& writer, int32_t value) {
  if (value == kNoCompaction) return writer.WriteTag(m_none);
  m_absolute.SetInteger(value);
  return writer.WriteTag(m_absolute);
}

// Expects a value already reduced to 0..4095 or none. The last value moves on before the write,
// whether or not the write succeeds.
bool CCompactionTagSet::WriteChange(CWriter& writer, int32_t value, int32_t* last) {
  if (value == kNoCompaction) {
    if (*last == kNoCompaction) return true;
    *last = kNoCompaction;
    return writer.WriteTag(m_none);
  }
  const int32_t before = *last;
  const int32_t delta = value - before;
  *last = value;
  if (delta == 0) return true;
  // None is stored as -1, so the check on the previous value matters: going from none to 5 gives a
  // delta of 6, which would fit 4 bits, but the reader has nothing to add it to. Between real
  // values, 184 to 56 is -128 and goes as 8 bits, while 56 to 185 is 129 and goes in full.
  if (before != kNoCompaction && delta >= -128 && delta <= 127) {
    CTagValue& tag = delta >= -8 && delta <= 7 ? m_smallDelta : m_mediumDelta;
    tag.SetInteger(delta);
    return writer.WriteTag(tag);
  }
  return WriteAbsolute(writer, value);
}

// ---- unsigned integers

CUnsignedIntegerValueChangeAction::CUnsignedIntegerValueChangeAction(CWriter& writer, int type, int32_t orderingKey,
                                                                     const std::string& name)
    : CChangeTrigger(writer, 1), m_tag(writer.DefineTag(name, type, orderingKey)) {}

std::shared_ptr<CUnsignedIntegerValueChangeAction> CUnsignedIntegerValueChangeAction::Create(CActionList& list,
                                                                                             CWriter& writer, int type,
                                                                                             int32_t orderingKey,
                                                                                             const std::string& name) {
  return Append(list, std::shared_ptr<CUnsignedIntegerValueChangeAction>(
                          new CUnsignedIntegerValueChangeAction(writer, type, orderingKey, name)));
}

// There is no delta form here, so WriteIfChanged uses this as well.
bool CUnsignedIntegerValueChangeAction::WriteCurrent() {
  TakeCurrent();
  m_tag.SetInteger(static_cast<int32_t>(m_current));
  return m_writer.WriteTag(m_tag);
}

// ---- compaction values

CCompactionValueChangeAction::CCompactionValueChangeAction(CWriter& writer, const std::string& name)
    : CChangeTrigger(writer, 1) {
  m_tags.Define(writer, name);
}

std::shared_ptr<CCompactionValueChangeAction> CCompactionValueChangeAction::Create(CActionList& list, CWriter& writer,
                                                                                   const std::string& name) {
  return Append(list, std::shared_ptr<CCompactionValueChangeAction>(new CCompactionValueChangeAction(writer, name)));
}

// Does not use TakeCurrent: WriteChange needs the old last value to form the delta and updates it
// itself. The current value stays raw, so a repeated 0xFFFF is due at each SetValue, yet writes
// nothing once none has been written.
bool CCompactionValueChangeAction::WriteIfChanged() {
  if (!m_bChanged) return true;
  m_bChanged = false;
  m_bHasLast = true;
  return m_tags.WriteChange(m_writer, CompactionOrNone(m_current), &m_last);
}

bool CCompactionValueChangeAction::WriteCurrent() {
  // Reduced before it becomes the last value. Otherwise 4100 would be written as none but
  // remembered as 4100, and a following 4095 would go out as a delta of -5 from a value the reader
  // never had.
  m_current = CompactionOrNone(m_current);
  TakeCurrent();
  return m_tags.WriteAbsolute(m_writer, m_current);
}

// ---- positions

CPositionChangeAction::CPositionChangeAction(CWriter& writer, double spacing, const std::string& marker,
                                             const std::string& x, const std::string& y, const std::string& z)
    : CChangeTrigger(writer, spacing) {
  m_x.Define(writer, x);
  m_y.Define(writer, y);
  m_z.Define(writer, z);
  m_marker = writer.DefineTag(marker, eNoValue, 0);
}

std::shared_ptr<CPositionChangeAction> CPositionChangeAction::Create(CActionList& list, CWriter& writer, double spacing,
                                                                     const std::string& marker, const std::string& x,
                                                                     const std::string& y, const std::string& z) {
  return Append(list,
                std::shared_ptr<CPositionChangeAction>(new CPositionChangeAction(writer, spacing, marker, x, y, z)));
}

// The marker comes first and is written even if no coordinate has moved a whole millimetre. Each
// axis then advances its own part of m_last by what was written, so the next distance in SetValue
// is measured from the written path and not from the raw position.
bool CPositionChangeAction::WriteIfChanged() {
  if (!m_bChanged) return true;
  m_bChanged = false;
  m_bHasLast = true;
  bool ok = m_writer.WriteTag(m_marker);
  // The write stands left of the && so that the remaining axes are still attempted after a
  // failure.
  ok = m_x.WriteDelta(m_writer, m_current.x, &m_last.x) && ok;
  ok = m_y.WriteDelta(m_writer, m_current.y, &m_last.y) && ok;
  ok = m_z.WriteDelta(m_writer, m_current.z, &m_last.z) && ok;
  return ok;
}

// Gives the reader a complete point to start from, with an absent component written as no value;
// later deltas build on it.
bool CPositionChangeAction::WriteCurrent() {
  TakeCurrent();
  bool ok = m_writer.WriteTag(m_marker);
  ok = m_x.WriteAbsolute(m_writer, m_current.x) && ok;
  ok = m_y.WriteAbsolute(m_writer, m_current.y) && ok;
  ok = m_z.WriteAbsolute(m_writer, m_current.z) && ok;
  return ok;
}

// ---- texts

CUnicodeStringChangeAction::CUnicodeStringChangeAction(CWriter& writer, const std::string& name)
    : CChangeTrigger(writer, 1), m_tag(writer.DefineTag(name, eWideText, 5)) {}

std::shared_ptr<CUnicodeStringChangeAction> CUnicodeStringChangeAction::Create(CActionList& list, CWriter& writer,
                                                                               const std::string& name) {
  return Append(list, std::shared_ptr<CUnicodeStringChangeAction>(new CUnicodeStringChangeAction(writer, name)));
}

// Any difference in the text is a change, and the whole text is written again.
bool CUnicodeStringChangeAction::WriteCurrent() {
  TakeCurrent();
  m_tag.SetWideText(m_current);
  return m_writer.WriteTag(m_tag);
}

}  // namespace reporting
