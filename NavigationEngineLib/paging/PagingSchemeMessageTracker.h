#pragma once
// The paging-scheme tracker: the identifier of the current paging scheme of each of the three
// paging slots (0 while a slot has none), as the newest CPagingSchemeMessage of that slot says.
// Readers (the linework reader, the named-alignment collection) ask whether a result they built
// still belongs to the scheme that is current, and drop it otherwise.
//
// The tracker is a message trigger: a scheme message is recorded on the publishing thread under
// the tracker's own lock, which IsCurrentPagingScheme takes too. When the process tracker sees a
// slot's scheme change it tells the change listener (the named-alignment collection drops the
// slot's sets of other schemes), after its own lock is released: a reader that holds its own
// lock while it asks IsCurrentPagingScheme cannot then meet the listener the other way round.

#include <functional>
#include <memory>

#include "SharedLib/bus/MessageTrigger.h"
#include "host/kernel/Sync.h"
#include "host/win/WinTypes.h"

class CPagingSchemeMessageTracker : public CMessageTrigger {
 public:
  static constexpr DWORD kSlotCount = 3;

  // Subscribes to CPagingSchemeMessage: each message records its channel's scheme id (0 for a
  // message without a scheme).
  CPagingSchemeMessageTracker();
  ~CPagingSchemeMessageTracker() override;
  CPagingSchemeMessageTracker(const CPagingSchemeMessageTracker&) = delete;
  CPagingSchemeMessageTracker& operator=(const CPagingSchemeMessageTracker&) = delete;

  // The process-wide tracker, made on the first call (start-up calls it before any module
  // exists) and deleted at exit.
  static CPagingSchemeMessageTracker* GetInstance();

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) override;

  // Records the scheme of a slot; slots of 3 and above are ignored.
  void RecordScheme(DWORD slot, DWORD schemeIdentifier);
  // False for slots of 3 and above; otherwise whether the slot's scheme has that identifier.
  bool IsCurrentPagingScheme(DWORD slot, DWORD schemeIdentifier) const;

 private:
  mutable CCriticalSection m_lock;
  DWORD m_adwSchemeIds[kSlotCount] = {0, 0, 0};
};

inline CPagingSchemeMessageTracker* GetPagingSchemeMessageTracker() {
  return CPagingSchemeMessageTracker::GetInstance();
}
// Called with (slot, new scheme identifier) when the process tracker's scheme of a slot changes;
// null for none. One listener for the process.
void SetPagingSchemeChangeListener(std::function<void(DWORD slot, DWORD schemeIdentifier)> listener);
// Deletes the tracker (the application's exit processing; an exit hook does it otherwise). A
// later GetInstance makes a new one.
void DeletePagingSchemeMessageTracker();
