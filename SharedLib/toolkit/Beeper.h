#pragma once
// The beeper: turns events of the whole program into sounds of the control box's buzzer. Every
// sound is one of 23 fixed bit patterns, sent through the platform layer (PublishBeep). The
// beeper decides by priority which requested pattern may sound, keeps continuous patterns going
// until they are stopped and resumes the best requested continuous pattern when a one-shot ends.
//
// An entry may belong to a group: its switch entry (which never sounds) then decides whether it
// is enabled, following switch to switch until an entry without a group.
//
// One beeper exists per program; the program's subclass keeps the settings (the five pure
// operations). It is called from many threads: every operation that reads or changes the
// pattern state takes the one recursive lock.

#include <mutex>
#include <set>

#include "host/win/WinTypes.h"

class CBeeper {
 public:
  enum EPattern : int {
    eAboveGrade = 0,
    eOnGrade = 1,
    eBelowGrade = 2,
    eWarningMessages = 3,  // switch of 4 and 5
    eMessageAppears = 4,
    eMessageDisappears = 5,
    eGPSAccuracy = 6,
    eAutoManualStates = 7,  // switch of 8 and 9
    eAutoOrManual = 8,
    eInactiveAuto = 9,
    eKeySwitch = 10,
    eAvoidanceZones = 11,  // switch of 12 to 14, not switchable
    eEnterWarningZone = 12,
    eEnterAvoidanceZone = 13,
    eNoAvoid = 14,
    eCANAlert = 15,
    eTargetTracking = 16,
    eSonicTracer = 17,
    eLaserReceiver = 18,
    eLaserCatcher = 19,  // switch of 20 and 21
    eLaserStrike = 20,
    eLaserGradeStrike = 21,
    eMeasureUp = 22,
    eNoBeep = 23,
  };
  static constexpr int kPatternCount = 23;

  // Grade-beep states; 3 is none.
  static constexpr int kGradeStateNone = 3;
  // Laser-catcher states, as the catcher events give them (an event of 3 is taken as none).
  static constexpr int kLaserStrikeOffGrade = 0;  // strikes outside the on-grade window
  static constexpr int kLaserStrikeOnGrade = 1;   // strikes inside it
  static constexpr int kLaserCatcherNone = 2;
  static constexpr int kLaserCatcherEventNone = 3;

  CBeeper();
  virtual ~CBeeper();
  CBeeper(const CBeeper&) = delete;
  CBeeper& operator=(const CBeeper&) = delete;

  // Settings, supplied by the program: whether the stored settings differ from the beeper's;
  // load them again and apply them; store them under the lock; load and save themselves.
  virtual bool HasChanged() = 0;
  virtual void Reload() = 0;
  virtual void Store() = 0;
  virtual void Load() = 0;
  virtual void Save() = 0;

  // Requests a pattern. `once` plays it a single time whatever its settings (a preview).
  void PlayBeep(int pattern, bool once = false);
  // Withdraws the request for a continuous pattern.
  void StopRepeating(int pattern);
  // 0 above grade, 1 on grade, 2 below grade, 3 none.
  void SetGradeState(int state);
  int GetGradeState() const { return m_nGradeState; }

  // Only for a switchable entry without a group; a group switch switches its members.
  void SetEnabled(int pattern, bool on);
  bool IsEnabled(int pattern) const;
  bool IsSwitchable(int pattern) const;
  bool IsGroupSwitch(int pattern) const;
  bool IsGroupMember(int pattern) const;
  // The entry's group switch, eNoBeep when none.
  int GetGroup(int pattern) const;
  // The pattern currently sounding, eNoBeep when none.
  int GetCurrentPattern() const;

  // The key click from the enabled state of eKeySwitch, then a re-evaluation of what sounds.
  void ApplySettings();
  // The key click: a hook on the calling (UI) thread that clicks on every key press.
  void EnableKeyClick(bool on);
  void DisableKeyClick() { EnableKeyClick(false); }

  // Levels 1, 35, 69, then 1 again (the step comes from the platform). Kept for the settings;
  // nothing goes to the control box.
  BYTE CycleVolume();
  BYTE GetVolume() const { return m_bVolume; }
  bool IsVolumeAdjustable() const { return m_bVolumeAdjustable; }

  // Periodic: when a one-shot has had its time, resumes the best requested continuous pattern.
  void CheckOneShotFinished();
  // Forgets the current pattern and every request; nothing is sent.
  void Reset();
  static void Silence();

  // Shifts a one-shot pattern right by ms / 25 bits so that it starts that much later; answers
  // the silence it could not insert (0 when it did).
  struct CPatternBytes {
    BYTE m_bLength = 0;
    BYTE m_abBytes[8] = {};
  };
  static int InsertLeadingSilence(int ms, bool repeating, CPatternBytes* pattern);

 protected:
  struct CEntry {
    bool m_bSwitchable = true;
    bool m_bGroupSwitch = false;
    CPatternBytes m_pattern;
    bool m_bRepeating = false;
    LONG m_lPriority = 0;
    bool m_bEnabled = true;
    int m_nGroup = eNoBeep;
  };

  // The entry's own flag, whatever its group (the settings keep one bit per entry).
  void SetOwnFlag(int pattern, bool on);
  // With the lock held.
  bool ResumeBestRepeating();
  void StopWhenNothingRepeats();

  mutable std::recursive_mutex m_lock;
  CEntry m_aEntries[kPatternCount];
  BYTE m_bVolume = 1;
  int m_nGradeState = kGradeStateNone;
  int m_nLaserCatcherState = kLaserCatcherNone;
  bool m_bInternalLightbar = false;

 private:
  void BuildPatternTable();
  bool IsOneShotSounding(DWORD now) const;

  bool m_bVolumeAdjustable = false;
  std::set<int> m_requested;  // requested continuous patterns, ascending
  int m_nCurrent = eNoBeep;
  DWORD m_dwBusyMs = 0;  // a one-shot's length x 200 + 100 ms; 0 for a continuous one or idle
  DWORD m_dwStartTick = 0;
};
