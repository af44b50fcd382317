#pragma once
// The application object's own bus handlers: configuration changes, run-screen (simple UI)
// events and operator options changes, which the main window hands on from its queued handlers on
// the UI thread, and the language change, which runs on the publishing thread. The application
// object owns one CAppMessageHandlers and implements its host: the information windows and
// display lines, the screen snap, message boxes, the beeper, shutdown and the language
// resources stay the application's.

#include <memory>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "host/win/WinTypes.h"

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

class CAppMessageHandlerHost {
 public:
  virtual ~CAppMessageHandlerHost() = default;

  // Re-decides which run-screen screens are enabled.
  virtual void UpdateInformationWindows() = 0;
  // Refreshes all seven display lines.
  virtual void RefreshDisplayLines() = 0;
  // The vertical guidance method of the current guidance settings (0 to 15).
  virtual int GetVerticalGuidanceMethod() = 0;
  // The module re-creation after a configuration change, deferred while a reconfiguration runs
  // or a dialog is busy.
  virtual void RecreateModulesForConfigurationChange() = 0;
  virtual void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>& message) = 0;
  virtual void PassConfigurationChangeToInformationWindow(int window, unsigned int change) = 0;

  // A "system" screen snap through the display manager, not shown to the operator: the picture
  // file and its description; false when it failed.
  virtual bool TakeSystemScreenSnap(std::string* pictureFile, std::string* description) = 0;
  // A modal box from string resources; the button pressed.
  virtual int ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId);
  virtual void PlayBeep(int pattern) = 0;
  // exitAfterShutdown: the process ends right after the exit processing.
  virtual void StartShutdown(bool exitAfterShutdown) = 0;

  // The program's registry key name (below HKCU "Software\Quenrix\").
  virtual std::string GetRegistryKeyName() = 0;
  // Loads the language resources named by the language resource path.
  virtual void LoadLanguageResources() = 0;
};

class CAppMessageHandlers {
 public:
  explicit CAppMessageHandlers(CAppMessageHandlerHost& host) : m_host(host) {}

  void OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message);
  void OnSimpleUIEvent(unsigned int event, unsigned int parameter);
  void OnOptionsChange(unsigned int change);
  // Stores the selected language as "SelectedLanguage" of the program key and reloads the
  // language resources; false (logged, nothing reloaded) when it could not be stored.
  bool OnLanguageChange(const std::string& language);

 private:
  // A fatal event: logs it, tells the screens that a fatal box follows, shows the box and starts
  // the shutdown.
  void RaiseFatalEvent(const char* eventName, UINT titleId);

  CAppMessageHandlerHost& m_host;
  // The vertical guidance method the information lines were last refreshed for; -1 before the
  // first guidance change, so that the first one always refreshes.
  LONG m_lastConfigurationValue = -1;
};

// Information windows in the order that configuration changes reach them.
inline constexpr int kConfigurationChangeWindowOrder[] = {5, 6, 1, 0, 2, 4, 3};
