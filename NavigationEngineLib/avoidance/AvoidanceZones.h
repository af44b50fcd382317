#pragma once
// CAvoidanceZones, the "AvoidanceZones" module: about every 200 ms it takes the newest machine
// position (at most 500 ms old, high accuracy), lets the zones near the machine work out their
// distance and warning state, counts the zones the machine is inside, logs entering and leaving,
// sounds the beeper (13 inside, continuous; 12 warning; 14 position lost), publishes the nearest
// zone's distance and state (CNearestAvoidZoneDistance) and tells the screens through simple UI
// events:
//
//   54 / 55  a zone set without / with zones arrived
//   56       the set of non-clear zones changed, or every zone was reset
//   57 / 58  a warning began / ended (58 also when the zones were replaced during one)
//   59 / 60  the position was lost / the first usable position was seen
//   63 / 64  a zone was entered / left, with the number of zones the machine is inside
//
// Zones are searched within B + 3 W + 1 m of the machine's extent (its blade points and outline),
// W and B the warning and buffer distances. During the start-up grace time a missing position is
// not reported; after it every evaluation without a usable position publishes a record without
// a distance. A position with a coordinate that is no number counts as no usable position.
//
// Threads: messages and evaluations run on the module's thread; the zone set is shared with the
// navigation processor and the plan view and is only changed under its lock, which an evaluation
// holds throughout. Events and records are published asynchronously.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

class CAvoidanceZoneEntities;
class CAvoidanceZoneEntity;
class CMachinePosition;

// What the module takes from the program.
struct CAvoidanceZonesServices {
  // The newest machine position when younger than the age in ms (0: any age), or null.
  std::function<std::shared_ptr<const CMachinePosition>(DWORD maximumAgeMs)> m_latestPosition;
  // The grace time after start-up (seconds) in which a missing position is not reported.
  std::function<BYTE()> m_startupTimeoutSeconds;
  // Starts a beep pattern; stops a continuous one.
  std::function<void(int pattern)> m_playBeep;
  std::function<void(int pattern)> m_stopBeep;
};

using CAvoidanceZonesBase =
    CSubscribingObject<MaxRate<CAvoidanceZoneEntities, MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>>,
                       CThreadedModule>;

class CAvoidanceZones : public CAvoidanceZonesBase {
 public:
  static constexpr DWORD kThreadNumber = 13;
  static constexpr DWORD kPeriodMs = 200;
  static constexpr DWORD kPositionAgeMs = 500;
  // The avoidance-zone settings changed.
  static constexpr int kSettingsChange = 19;

  enum EBeepPattern : int { eWarningBeep = 12, eInsideBeep = 13, ePositionLostBeep = 14 };
  enum EUIEvent : int {
    eNoZones = 54,
    eZonesLoaded = 55,
    eZonesChanged = 56,
    eWarningStarted = 57,
    eWarningEnded = 58,
    ePositionLost = 59,
    ePositionFound = 60,
    eZoneEntered = 63,
    eZoneLeft = 64,
  };

  CAvoidanceZones(HANDLE startEvent, CAvoidanceZonesServices services);
  ~CAvoidanceZones() override;

  std::string GetThreadName() const override { return "AvoidanceZones"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CAvoidanceZonesBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ThreadBody() override;

  // The start of the thread body: the start-up grace time begins. Module thread (tests call it).
  void BeginGraceTime();
  // One turn after the wait: the grace time, then the evaluation. Module thread (tests call it).
  void RunTurn();

  std::shared_ptr<const CMachinePosition> GetLatestMachinePosition(DWORD maximumAgeMs) const;
  static void PublishSimpleUIEventMessage(std::shared_ptr<CSimpleMessage<ESimpleUIEvent, unsigned int>> payload);
  static void PublishSimpleUIEvent(int event, unsigned int parameter);

  int GetInsideCount() const { return m_nInsideCount; }
  // Units of 0.0001 m.
  int32_t GetSearchRadius() const { return m_nSearchRadius; }
  bool IsWarningActive() const { return m_bWarningActive; }

 private:
  void ComputeSearchRadius();
  void Evaluate();
  void EvaluatePosition(const CMachinePosition& position);
  void OnNoUsablePosition();
  void PublishNearest(double distance, double direction, int state, DWORD timeStamp);
  void PlayBeep(int pattern) const;
  void StopBeep(int pattern) const;

  const CAvoidanceZonesServices m_services;
  std::shared_ptr<CAvoidanceZoneEntities> m_pZones;
  std::map<int32_t, CAvoidanceZoneEntity*> m_zonesById;
  std::set<int32_t> m_trackedZoneIds;
  int32_t m_nSearchRadius = 0;
  int m_nInsideCount = 0;
  bool m_bPositionSeen = false;
  bool m_bStartupExpired = false;
  bool m_bWarningActive = false;
  bool m_bWarningArmed = true;
  // The last record published for a usable position showed a zone that was not clear.
  bool m_bShowing = false;
  DWORD m_dwStartTick = 0;
  DWORD m_dwStartupTimeoutMs = 0;
};
