#pragma once
// Soft key 4 of the set-up menu: switching the machine between the system types its devices
// support without the machine configuration wizard. A short press proposes the next type, which
// is applied once the key has been left alone for 1500 ms; holding the key for 1000 ms opens the
// favourite modes instead. A switch shows "Updating" for at least its 2000 ms timer, and keys
// typed while it runs are discarded. The menu dialog owns the object and answers what it asks
// (the timers are its window timers). UI thread.

#include <string>
#include <vector>

constexpr int kNoSystemTypeCode = 46;

class CSystemTypeSwitchHost {
 public:
  virtual ~CSystemTypeSwitchHost() = default;
  virtual int GetCurrentSystemType() = 0;
  // The system types the key cycles through, ascending (UpdateSystemTypeSoftkey builds it).
  virtual std::vector<int> GetSwitchTypes() = 0;
  // The device set that the type implies differs from the machine's present devices.
  virtual bool DeviceSetDiffers(int systemType) = 0;
  virtual std::string GetSystemTypeName(int systemType) = 0;
  // The transient message with the proposal; the "Updating" message.
  virtual void ShowProposal(const std::string& text) = 0;
  virtual void ShowUpdating() = 0;
  virtual void HideUpdating() = 0;
  virtual void StartSwitchHoldTimer() = 0;  // 1500 ms, restarted by each start
  virtual void StopSwitchHoldTimer() = 0;
  virtual void StartUpdatingTimer() = 0;  // 2000 ms
  virtual void StopUpdatingTimer() = 0;
  virtual void StartPressAndHoldTimer() = 0;  // 1000 ms; its expiry comes back as event 133
  virtual void CancelPressAndHoldTimer() = 0;
  // Writes the type with its devices and reconfigures the program (automatics to manual first).
  virtual void ApplySystemType(int systemType) = 0;
  // After a switch: the key's caption and list again, the current page rebuilt.
  virtual void RefreshAfterSwitch() = 0;
  // Removes and drops every pending key press.
  virtual void DiscardKeyInput() = 0;
  // The favourite modes dialog: 1 (OK) with the choice.
  virtual int RunFavouriteModes(int* choice) = 0;
};

class CSystemTypeSwitch {
 public:
  enum EState {
    eIdle = 0,
    eProposalShown = 1,
    eSwitching = 2,
    eWaitingAfterUpdating = 3,
    eSwitchedDuringWait = 4,
    eChoiceOpen = 5
  };

  explicit CSystemTypeSwitch(CSystemTypeSwitchHost& host) : m_host(host) {}

  // Soft key 4 (ignored while pending keys are being discarded).
  void OnKeyPressed();
  void OnKeyReleased();
  void OnSwitchHoldTimer();
  void OnUpdatingTimer();
  // ESimpleUIEvent 133: the key has been held for 1000 ms.
  void OnPressAndHold();
  void SwitchSystemType(int systemType);

  // Logs "2D/3D Switch: Old %s, New %s"; 46 for an empty list.
  int GetNextSwitchSystemType(const std::vector<int>& types, int current);

  EState GetState() const { return m_state; }
  int GetShownSystemType() const { return m_nShown; }
  void SetBusy(bool busy) { m_bBusy = busy; }
  bool IsBusy() const { return m_bBusy; }

 private:
  CSystemTypeSwitchHost& m_host;
  EState m_state = eIdle;
  int m_nShown = kNoSystemTypeCode;
  bool m_bHeld = false;  // the press-and-hold timer runs
  bool m_bBusy = false;
};
