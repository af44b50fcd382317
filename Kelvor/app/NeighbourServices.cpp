/*
 * Keeps a process-wide table of replaceable callbacks and passes calls on to whichever are
 * registered, with a fixed default answer for an empty one. Setters replace an entry under one
 * lock. Callers of the function hooks and the controls relay take a copy under that lock and run
 * it after releasing it, so a slow callback does not hold up the others. The beeper is the
 * exception: it is a plain pointer and is used with the lock held.
 */
#include "Kelvor/app/NeighbourServices.h"

#include <atomic>
#include <mutex>

#include "Kelvor/app/AppLog.h"
#include "SharedLib/toolkit/Beeper.h"

namespace {

// Read and written only under HookLock. An empty function or null pointer means not registered.
struct SHooks {
  std::shared_ptr<CControlsRelay> m_pControls;
  std::function<int(EGuidanceSide)> m_guidanceMethod;
  std::function<bool(EGuidanceSide)> m_guidanceSensor;
  std::function<bool(int)> m_operatorOptions;
  std::function<bool(int)> m_operatorOptionSelected;
  std::function<void(const std::string&, const std::string&, bool)> m_snapResultPublisher;
  std::function<bool()> m_popupMessages;
  // Not owned, so copying the pointer would not keep the beeper alive, unlike the shared relay
  // above.
  CBeeper* m_pBeeper = nullptr;
};

// Never destroyed: device and bus threads may still ask while the process exits.
std::mutex& HookLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
SHooks& Hooks() {
  // The initialisation of a local static is thread-safe in C++, so the first caller may be on any
  // thread.
  static SHooks* hooks = new SHooks;
  return *hooks;
}

// A copy of one hook, taken under the lock and called outside it.
template <class T>
T Copy(T SHooks::*member) {
  std::lock_guard<std::mutex> guard(HookLock());
  // The member pointer selects the entry and sets the type: &SHooks::m_popupMessages yields a
  // std::function<bool()>. The copy is made before the guard releases the lock.
  return Hooks().*member;
}

// Not reset when a relay is registered, so the notice is written at most once in the process.
std::atomic<bool> g_bControlsMissingLogged{false};

// The exchange returns the old value, so of several threads that find no relay at once just one
// logs. The returned pointer keeps the relay alive during the call even if it is replaced
// meanwhile.
std::shared_ptr<CControlsRelay> Controls() {
  std::shared_ptr<CControlsRelay> relay = Copy(&SHooks::m_pControls);
  if (!relay && !g_bControlsMissingLogged.exchange(true))
    AppLog(eTraceInfo, "Controls state manager: no relay registered - device status and control modes not passed on");
  return relay;
}

}  // namespace

void SetControlsRelay(std::shared_ptr<CControlsRelay> relay) {
  std::lock_guard<std::mutex> guard(HookLock());
  // If this was the last owner, the previous relay is destroyed here with the lock held, so its
  // destructor must not call back into these functions.
  Hooks().m_pControls = std::move(relay);
}

void RelayDeviceStatusToControls(const std::set<LONG>& notResponding) {
  if (auto relay = Controls()) relay->ReportDeviceStatus(notResponding);
}

void RelaySelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) {
  if (auto relay = Controls()) relay->SelectControlMode(mode, parameter, notResponding);
}

void RelayResumeNormalControl() {
  if (auto relay = Controls()) relay->ResumeNormalControl();
}

void SetVerticalGuidanceMethodSource(std::function<int(EGuidanceSide side)> source) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_guidanceMethod = std::move(source);
}

int GetVerticalGuidanceMethod(EGuidanceSide side) {
  // The copy may still be running after the source is replaced, so whatever a source captures has
  // to outlive such a call.
  const auto source = Copy(&SHooks::m_guidanceMethod);
  return source ? source(side) : kGuidanceMethodUnknown;
}

void SetVerticalGuidanceSensorSource(std::function<bool(EGuidanceSide side)> source) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_guidanceSensor = std::move(source);
}

bool HasVerticalGuidanceSensor(EGuidanceSide side) {
  const auto source = Copy(&SHooks::m_guidanceSensor);
  return source && source(side);
}

void SetOperatorOptionsQuery(std::function<bool(int option)> query) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_operatorOptions = std::move(query);
}

bool IsOperatorOptionEnabled(int option) {
  const auto query = Copy(&SHooks::m_operatorOptions);
  return query && query(option);
}

// Tells an absent list from one that answers false, which IsOperatorOptionEnabled cannot do.
bool HasOperatorOptionsList() { return static_cast<bool>(Copy(&SHooks::m_operatorOptions)); }

void SetOperatorOptionSelectedQuery(std::function<bool(int option)> query) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_operatorOptionSelected = std::move(query);
}

bool IsOperatorOptionSelected(int option) {
  const auto query = Copy(&SHooks::m_operatorOptionSelected);
  return query && query(option);
}

void SetPopupMessagesQuery(std::function<bool()> query) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_popupMessages = std::move(query);
}

bool AllowsPopupMessages() {
  const auto query = Copy(&SHooks::m_popupMessages);
  // The test is the reverse of the other yes-or-no hooks: an empty query allows.
  return !query || query();
}

void SetProgramBeeper(CBeeper* beeper) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_pBeeper = beeper;
}

void PlayProgramBeep(int pattern, bool once) {
  // Held across the call, so that the beeper cannot be unregistered and deleted meanwhile; the
  // beeper takes only its own lock.
  std::lock_guard<std::mutex> guard(HookLock());
  if (Hooks().m_pBeeper) Hooks().m_pBeeper->PlayBeep(pattern, once);
}

// Reading and setting happen under one lock, so two callers here cannot mix their steps. The
// returned state lets a caller put the pattern back afterwards.
bool SwitchProgramBeepPattern(int pattern, bool on) {
  std::lock_guard<std::mutex> guard(HookLock());
  CBeeper* beeper = Hooks().m_pBeeper;
  if (!beeper) return false;
  const bool was = beeper->IsEnabled(pattern);
  beeper->SetEnabled(pattern, on);
  return was;
}

void SetScreenSnapResultPublisher(
    std::function<void(const std::string& pictureFile, const std::string& description, bool success)> publisher) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hooks().m_snapResultPublisher = std::move(publisher);
}

void PublishScreenSnapResult(const std::string& pictureFile, const std::string& description, bool success) {
  const auto publisher = Copy(&SHooks::m_snapResultPublisher);
  if (publisher) {
    publisher(pictureFile, description, success);
    return;
  }
  // Without a publisher the main window's own result is the one the office link gets.
  AppLog(eTraceDebug, "Screen snap result (%s): published by the main window", success ? "taken" : "failed");
}
