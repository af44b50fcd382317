#include "SharedLib/toolkit/Beeper.h"

#include "SharedLib/platform/Beeper.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr int kNone = CBeeper::eNoBeep;

struct CPatternRow {
  int m_nIndex;
  bool m_bGroupSwitch;
  BYTE m_abBytes[8];  // as defined, before any leading silence
  bool m_bRepeating;
  int m_nLeadingSilenceMs;
  LONG m_lPriority;
  int m_nGroup;
  bool m_bEnabled;
};

// index, group switch, pattern, repeating, leading silence (ms), priority, group, enabled at start
const CPatternRow kPatternTable[CBeeper::kPatternCount] = {
    {0, false, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}, true, 0, 1, kNone, false},
    {1, false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, 0, 1, kNone, false},
    {2, false, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}, true, 0, 1, kNone, false},
    {3, true, {}, false, 0, 0, kNone, true},
    {4, false, {0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 6, 3, true},
    {5, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 6, 3, true},
    {6, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 5, kNone, true},
    {7, true, {}, false, 0, 0, kNone, true},
    {8, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 4, 7, true},
    {9, false, {0xFF, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 4, 7, true},
    {10, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 50, 3, kNone, true},
    {11, true, {}, false, 0, 0, kNone, true},
    {12, false, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00}, false, 150, 7, 11, true},
    {13, false, {0xFC, 0x07, 0xFF, 0x80, 0xFC, 0x07, 0xFF, 0x80}, true, 0, 2, 11, true},
    {14, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 7, 11, true},
    {15, false, {0xFF, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 4, kNone, true},
    {16, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 5, kNone, true},
    {17, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 5, kNone, true},
    {18, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 5, kNone, true},
    {19, true, {}, false, 0, 0, kNone, true},
    {20, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true, 0, 1, 19, true},
    {21, false, {0xFF, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00}, true, 0, 1, 19, true},
    {22, false, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 150, 3, kNone, true},
};

// Milliseconds of sound per pattern byte: 8 bits of 25 ms.
constexpr DWORD kByteMs = 200;
constexpr DWORD kOneShotMarginMs = 100;

TraceCategory* BeeperCategory() {
  static TraceCategory* category = RegisterTraceCategory("BEEPER", 1);
  return category;
}

const char* const kGradeNames[] = {"eAboveGrade", "eOnGrade", "eBelowGrade"};

bool IsIndex(int pattern) { return pattern >= 0 && pattern < CBeeper::kPatternCount; }

}  // namespace

CBeeper::CBeeper() { BuildPatternTable(); }

CBeeper::~CBeeper() = default;

void CBeeper::BuildPatternTable() {
  const LONG type = GetControlBoxType();
  m_bVolumeAdjustable = type == 2 || type == 3;
  for (const CPatternRow& row : kPatternTable) {
    CEntry& entry = m_aEntries[row.m_nIndex];
    entry.m_bGroupSwitch = row.m_bGroupSwitch;
    entry.m_bSwitchable = row.m_nIndex != eAvoidanceZones;
    entry.m_nGroup = row.m_nGroup;
    entry.m_bEnabled = row.m_bEnabled;
    entry.m_lPriority = row.m_lPriority;
    if (row.m_bGroupSwitch) continue;
    entry.m_pattern.m_bLength = 8;
    for (int i = 0; i < 8; ++i) entry.m_pattern.m_abBytes[i] = row.m_abBytes[i];
    entry.m_bRepeating = row.m_bRepeating;
    if (row.m_nLeadingSilenceMs) InsertLeadingSilence(row.m_nLeadingSilenceMs, row.m_bRepeating, &entry.m_pattern);
  }
}

int CBeeper::InsertLeadingSilence(int ms, bool repeating, CPatternBytes* pattern) {
  const int length = pattern->m_bLength;
  if (repeating || ms <= 0 || ms > 200 || ms % 25 != 0 || length > 8 ||
      (length == 8 && pattern->m_abBytes[7] != 0)) {
    return ms;
  }
  const int bits = ms / 25;
  BYTE shifted[8] = {};
  const int newLength = length < 8 ? length + 1 : 8;
  for (int i = 0; i < newLength; ++i) {
    const unsigned current = i < length ? pattern->m_abBytes[i] : 0;
    const unsigned previous = i > 0 ? pattern->m_abBytes[i - 1] : 0;
    shifted[i] = static_cast<BYTE>((current >> bits) | (previous << (8 - bits)));
  }
  for (int i = 0; i < 8; ++i) pattern->m_abBytes[i] = shifted[i];
  pattern->m_bLength = static_cast<BYTE>(newLength);
  return 0;
}

bool CBeeper::IsOneShotSounding(DWORD now) const { return m_dwBusyMs != 0 && now - m_dwStartTick <= m_dwBusyMs; }

void CBeeper::PlayBeep(int pattern, bool once) {
  if (!IsIndex(pattern) || m_aEntries[pattern].m_bGroupSwitch) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const DWORD now = GetCurrentTickCount();
  const CEntry& entry = m_aEntries[pattern];
  if (!once) {
    if (entry.m_bRepeating) m_requested.insert(pattern);
    if (!IsEnabled(pattern)) return;
    if (m_nCurrent != eNoBeep && (m_dwBusyMs == 0 || IsOneShotSounding(now))) {
      // An equal priority lets the new request win.
      if (m_aEntries[m_nCurrent].m_lPriority > entry.m_lPriority) return;
      if (m_nCurrent == pattern && m_dwBusyMs == 0) {
        WriteCategoryTrace(BeeperCategory(), eTraceInfo, "Continuous beep pattern %d already playing.", pattern);
        return;
      }
    }
  }
  const bool repeat = entry.m_bRepeating && !once;
  m_nCurrent = pattern;
  m_dwStartTick = now;
  m_dwBusyMs = repeat ? 0 : entry.m_pattern.m_bLength * kByteMs + kOneShotMarginMs;
  WriteCategoryTrace(BeeperCategory(), eTraceInfo, "Play beep: %d", pattern);
  PublishBeep(entry.m_pattern.m_abBytes, entry.m_pattern.m_bLength, repeat ? 1 : 0);
}

bool CBeeper::ResumeBestRepeating() {
  int pick = eNoBeep;
  for (int pattern : m_requested) {
    if (!IsEnabled(pattern)) continue;
    if (pick == eNoBeep || m_aEntries[pattern].m_lPriority > m_aEntries[pick].m_lPriority) pick = pattern;
  }
  if (pick == eNoBeep) return false;
  PlayBeep(pick, false);
  return true;
}

void CBeeper::StopWhenNothingRepeats() {
  if (!ResumeBestRepeating() && m_dwBusyMs == 0) {
    m_nCurrent = eNoBeep;
    Silence();
  }
}

void CBeeper::StopRepeating(int pattern) {
  if (!IsIndex(pattern)) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_requested.erase(pattern) == 0) return;
  if (m_nCurrent == pattern) {
    m_nCurrent = eNoBeep;
    m_dwBusyMs = 0;
  }
  if (!ResumeBestRepeating() && m_dwBusyMs == 0) {
    m_nCurrent = eNoBeep;
    Silence();
  }
}

void CBeeper::CheckOneShotFinished() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_nCurrent == eNoBeep || m_dwBusyMs == 0 || IsOneShotSounding(GetCurrentTickCount())) return;
  if (!ResumeBestRepeating()) {
    m_dwBusyMs = 0;
    m_nCurrent = eNoBeep;
  }
}

void CBeeper::SetGradeState(int state) {
  if (state < 0 || state > kGradeStateNone) return;
  // The settings reset the state on another thread; the lock is recursive, so holding it across
  // the stop and the play costs nothing.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const TraceHandle debug{BeeperCategory(), eTraceDebug};
  const int previous = m_nGradeState;
  if (state != previous && previous >= 0 && previous < kGradeStateNone) {
    StopRepeating(previous);
    WriteTraceIfEnabled(debug, "StopRepeating(CBeeper::%s)", kGradeNames[previous]);
  }
  m_nGradeState = state;
  if (state < kGradeStateNone) {
    WriteTraceIfEnabled(debug, "PlayBeep(CBeeper::%s)", kGradeNames[state]);
    PlayBeep(state, false);
  }
}

void CBeeper::SetEnabled(int pattern, bool on) {
  if (!IsIndex(pattern)) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CEntry& entry = m_aEntries[pattern];
  if (!entry.m_bSwitchable || entry.m_nGroup != eNoBeep) return;
  entry.m_bEnabled = on;
  StopWhenNothingRepeats();
}

void CBeeper::SetOwnFlag(int pattern, bool on) {
  if (IsIndex(pattern)) m_aEntries[pattern].m_bEnabled = on;
}

bool CBeeper::IsEnabled(int pattern) const {
  if (!IsIndex(pattern)) return false;
  // The table has no cycles; the bound only keeps a bad table from hanging.
  for (int step = 0; step < kPatternCount && m_aEntries[pattern].m_nGroup != eNoBeep; ++step) {
    pattern = m_aEntries[pattern].m_nGroup;
  }
  return m_aEntries[pattern].m_bEnabled;
}

bool CBeeper::IsSwitchable(int pattern) const { return IsIndex(pattern) && m_aEntries[pattern].m_bSwitchable; }
bool CBeeper::IsGroupSwitch(int pattern) const { return IsIndex(pattern) && m_aEntries[pattern].m_bGroupSwitch; }
bool CBeeper::IsGroupMember(int pattern) const { return IsIndex(pattern) && m_aEntries[pattern].m_nGroup != eNoBeep; }
int CBeeper::GetGroup(int pattern) const { return IsIndex(pattern) ? m_aEntries[pattern].m_nGroup : eNoBeep; }

int CBeeper::GetCurrentPattern() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_nCurrent;
}

void CBeeper::ApplySettings() {
  EnableKeyClick(IsEnabled(eKeySwitch));
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  StopWhenNothingRepeats();
}

void CBeeper::EnableKeyClick(bool on) { ::EnableKeyClick(on); }

BYTE CBeeper::CycleVolume() {
  const int level = m_bVolume + 100 / GetBeeperVolumeSteps() + 1;
  m_bVolume = static_cast<BYTE>(level > 100 ? 1 : level);
  return m_bVolume;
}

void CBeeper::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_nCurrent = eNoBeep;
  m_dwBusyMs = 0;
  m_requested.clear();
}

void CBeeper::Silence() { PublishBeepStop(); }
