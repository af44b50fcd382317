#pragma once
// CInhibitedControlsState: the controls state an inner manager gets while the blade control
// engine has registered no controls state manager. It takes every operation the inner managers
// use, keeps what it is told so that the log and the tests can see it, and never allows automatic
// control: nothing that reaches it can start the hydraulics.
// While it lives it answers the firmware upgrade's question whether automatic control is engaged
// (from any thread); once it is gone nobody answers and an upgrade takes it as engaged.

#include <atomic>
#include <memory>
#include <string>

#include "devices/iomanager/ControlsStateInterface.h"

class CInhibitedControlsState final : public CControlsStateInterface {
 public:
  CInhibitedControlsState();
  ~CInhibitedControlsState() override;
  CInhibitedControlsState(const CInhibitedControlsState&) = delete;
  CInhibitedControlsState& operator=(const CInhibitedControlsState&) = delete;

  void SetControlsMode(int mode) override { m_nControlsMode = mode; }
  void SetDesignState(int state, DWORD tick) override;
  void SetDataLoading(bool loading) override { m_bDataLoading = loading; }
  void OnGuidanceSettingsChanged() override {}
  void Reset() override { *m_pActive = false; }
  // Logs "Downgrade to inactive requested - %s" when active; inactive afterwards.
  void RequestDowngradeToInactive(DWORD tick, const std::string& reason) override;
  void OnSimpleUIEvent(int event, unsigned parameter) override;
  int GetDesignState() const override { return m_nDesignState; }

  // Automatic control is never allowed by the stand-in.
  bool IsAutomaticControlAllowed() const { return false; }
  bool IsActive() const { return *m_pActive; }
  int GetControlsMode() const { return m_nControlsMode; }
  bool IsDataLoading() const { return m_bDataLoading; }
  unsigned GetDowngradeCount() const { return m_nDowngrades; }

 private:
  // Shared with the engaged query, which another thread may still hold while this one goes.
  std::shared_ptr<std::atomic<bool>> m_pActive = std::make_shared<std::atomic<bool>>(false);
  int m_nControlsMode = 0;
  int m_nDesignState = 0;
  bool m_bDataLoading = false;
  unsigned m_nDowngrades = 0;
};
