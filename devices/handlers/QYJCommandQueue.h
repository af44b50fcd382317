#pragma once
// The total station's commands waiting to be sent, worked strictly one at a time from the front:
// the front command is stepped with every heartbeat (no answer) and every packet from the
// instrument (the packet as the answer) until it completes or fails. The queue says what
// happened; the handler reacts (state changes, settings, a restart on failure).

#include <deque>
#include <string>

#include "devices/handlers/QYJCommand.h"
#include "devices/handlers/QYJSearchWindow.h"

class CJ1939_Stack;

// The search state: which window a search looks in.
enum EQYJSearchState : int { eQYJSearchNone = 0, eQYJSearchModified = 1, eQYJSearchFull = 2 };

struct CQYJPumpResult {
  bool m_bWorked = false;                    // a command was stepped
  bool m_bStarted = false;                   // the front command started on this step
  int m_nTotalTimeout = 0;                   // ms, its whole time-out, when it started
  int m_nState = eQYJCommandWaitingToStart;  // the command's step state
  CQYJCommand m_command;                     // the command stepped (removed when it completed)
};

class CQYJCommandQueue {
 public:
  // The search settings a modified window is made from (metres).
  struct CSearchSettings {
    double m_dWindowWidth = 0;
    double m_dWindowHeight = 0;
    int m_nAutoFindTimeout = 0;     // ms
    int m_nTargetFoundTimeout = 0;  // ms
  };
  // The last measurement (radians, metres; 1e308 unknown), and whether it is recent enough to
  // centre a modified window on.
  struct CLastMeasurement {
    double m_dHorizontal = 1e308;
    double m_dZenith = 1e308;
    double m_dDistance = 1e308;
    bool m_bRecent = false;
  };

  void Clear() { m_CommandList.clear(); }
  void PushBack(const CQYJCommand& command) { m_CommandList.push_back(command); }
  void PushFront(const CQYJCommand& command) { m_CommandList.push_front(command); }
  void PopFront() {
    if (!m_CommandList.empty()) m_CommandList.pop_front();
  }
  size_t Size() const { return m_CommandList.size(); }
  bool IsEmpty() const { return m_CommandList.empty(); }
  const CQYJCommand& Front() const { return m_CommandList.front(); }
  const CQYJCommand& At(size_t index) const { return m_CommandList[index]; }

  // The instrument's start: compensator, version, level, station record and full window.
  void AppendStart(bool radio900MHz);

  // Makes the window a search looks in the modified one when a modified window can be made (or
  // the full one, on request or when it cannot) and queues its window command at the front or
  // the back when it differs from the window the instrument was last given. Returns the search
  // state.
  int PrepareWindow(bool full, bool front, const CQYJSearchWindow& fullWindow, CQYJSearchWindow& modified,
                    const CLastMeasurement& last, const CSearchSettings& settings);

  // A search from scratch: the queue emptied, the stop, the window, the battery read, the search
  // and the tracking start. Returns the search state.
  int AppendSearch(bool fullWindow, const CQYJSearchWindow& window, CQYJSearchWindow& modified,
                   const CLastMeasurement& last, const CSearchSettings& settings);

  // Steps the front command (nothing when empty). A completed command is removed and logged.
  CQYJPumpResult Pump(DWORD now, const BYTE* answer, int length, CJ1939_Stack& stack);

 private:
  std::deque<CQYJCommand> m_CommandList;
};
