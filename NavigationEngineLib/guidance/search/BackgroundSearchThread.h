#pragma once
// The background best-element searches: threaded modules that search a guidable line for the
// element nearest the machine's blade point, one pass at a time, and publish each answer.
//
// CBackgroundSearchThread is the loop: it waits for and dispatches messages for at most 500 ms,
// then runs one pass; it sums the time the passes take and, once every 5 minutes, logs
// "<thread> : average pass time <n>ms" when they averaged more than 50 ms. Times are read from
// the program tick. CGenericBackgroundSearchThread serves one kind of line: it keeps the newest
// line of that kind it is sent and publishes a CBestElementResult for every pass.
//
// The search position is the newest machine position at most 1000 ms old, from the source given
// at construction (the program wires its latest-message store), and its blade focus point.
//
// Threads: the current line is the module thread's own (a shared pointer, so a line replaced
// elsewhere lives until the pass ends); results leave only as published messages.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/threads/ThreadedModule.h"

class CGuidableLine;
class CMachinePosition;

class CBackgroundSearchThread : public CThreadedModule {
 public:
  static constexpr DWORD kWaitMs = 500;
  static constexpr DWORD kReportPeriodMs = 300000;
  static constexpr DWORD kSlowAveragePassMs = 50;
  static constexpr DWORD kMaximumPositionAgeMs = 1000;

  // The newest machine position not older than the age in ms, or null.
  using PositionSource = std::function<std::shared_ptr<const CMachinePosition>(DWORD maximumAgeMs)>;

  CBackgroundSearchThread(HANDLE startEvent, std::string threadName, PositionSource positionSource);

  std::string GetThreadName() const override { return m_strThreadName; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ThreadBody() override;

  // One turn after the wait: a pass, timed and counted, or the idle hook. Module thread (tests
  // call it directly).
  void RunTurn();
  // The blade point (metres) of the newest complete machine position; false without one.
  virtual bool GetSearchPosition(C3DCoord& point) const;

  int GetPassCount() const { return m_nPasses; }

 protected:
  // True when a pass was made.
  virtual bool RunSearchPass() = 0;
  virtual void OnIdle() {}

 private:
  const std::string m_strThreadName;
  const PositionSource m_positionSource;
  DWORD m_dwLastReportTick;
  int m_nPasses = 0;
  DWORD m_dwPassTimeMs = 0;
};

class CGenericBackgroundSearchThread : public CBackgroundSearchThread {
 public:
  static constexpr DWORD kThreadNumber = 21;

  CGenericBackgroundSearchThread(int32_t lineKind, HANDLE startEvent, std::string threadName,
                                 PositionSource positionSource);
  ~CGenericBackgroundSearchThread() override;

  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CBackgroundSearchThread::ProcessMessage;
  // A line of the served kind becomes the current line; any other is let go at once.
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;

  const std::shared_ptr<const CGuidableLine>& GetCurrentLine() const { return m_pLine; }

 protected:
  bool RunSearchPass() override;

 private:
  const int32_t m_nLineKind;
  std::shared_ptr<const CGuidableLine> m_pLine;
};
