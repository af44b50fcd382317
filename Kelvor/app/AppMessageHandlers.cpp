#include "Kelvor/app/AppMessageHandlers.h"

#include "Kelvor/app/LatestDependencies.h"
#include "Kelvor/app/ProductIdentity.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"

namespace {

constexpr unsigned int kDesignLoaded = 6;
constexpr unsigned int kGuidanceSettingsChanged = 18;
constexpr unsigned int kModulesReconfigured = 47;

constexpr unsigned int kSystemScreenSnap = 100;
constexpr unsigned int kCANPortFailedToOpen = 115;
constexpr unsigned int kIOManagerThreadWontDie = 116;
constexpr unsigned int kLowMemory = 117;
// Tells the screens that a box about a fatal condition follows (parameter 1).
constexpr unsigned int kFatalBoxFollows = 78;

constexpr int kAlarmBeepPattern = 4;

void WriteDefault(LONG level, const char* format, const char* text = nullptr) {
  const TraceHandle handle{GetDefaultTraceCategory(), level};
  if (text)
    WriteTraceIfEnabled(handle, format, text);
  else
    WriteTraceIfEnabled(handle, format);
}

void PublishUIEvent(unsigned int event, unsigned int parameter) {
  using Payload = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<Payload>(std::shared_ptr<const Payload>(
       MakePooled<Payload>(Payload{static_cast<ESimpleUIEvent>(event), parameter}))))
      ->Publish();
}

}  // namespace

int CAppMessageHandlerHost::ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId) {
  return ::ShowMessageBox(titleId, textId, whatToDoId);
}

void CAppMessageHandlers::OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message) {
  if (!message) return;
  const unsigned int change = static_cast<unsigned int>(message->GetEvent());
  if (change == kDesignLoaded) {
    m_host.UpdateInformationWindows();
  } else if (change == kGuidanceSettingsChanged) {
    const LONG method = m_host.GetVerticalGuidanceMethod();
    if (method != m_lastConfigurationValue) {
      m_host.RefreshDisplayLines();
      m_host.UpdateInformationWindows();
      m_lastConfigurationValue = method;
    }
  } else if (change == kModulesReconfigured) {
    m_host.RecreateModulesForConfigurationChange();
  }
  m_host.PassConfigurationChangeToDisplayLines(message);
  for (int window : kConfigurationChangeWindowOrder) m_host.PassConfigurationChangeToInformationWindow(window, change);
}

void CAppMessageHandlers::RaiseFatalEvent(const char* eventName, UINT titleId) {
  WriteDefault(eTraceError, "Event raised: %s", eventName);
  WriteDefault(eTraceInfo, "^^^^^^^^^^ CAUSING FATAL ERROR! ^^^^^^^^^^^^");
  PublishUIEvent(kFatalBoxFollows, 1);
  m_host.ShowMessageBox(titleId, 45, 4105);
  m_host.StartShutdown(false);
}

void CAppMessageHandlers::OnSimpleUIEvent(unsigned int event, unsigned int /*parameter*/) {
  switch (event) {
    case kSystemScreenSnap: {
      std::string picture;
      std::string description;
      const bool ok = m_host.TakeSystemScreenSnap(&picture, &description);
      PublishScreenSnapResult(picture, description, ok);
      break;
    }
    case kCANPortFailedToOpen:
      RaiseFatalEvent("eCANPortFailedToOpen", 43);
      break;
    case kIOManagerThreadWontDie:
      RaiseFatalEvent("eKelvorIOManagerThreadWontDie", 4202);
      break;
    case kLowMemory:
      WriteDefault(eTraceError, "Event raised: %s", "eLowMemory");
      WriteDefault(eTraceInfo, "^^^^^^ RESTARTING! ^^^^^^");
      PublishUIEvent(kFatalBoxFollows, 1);
      m_host.PlayBeep(kAlarmBeepPattern);
      m_host.ShowMessageBox(4202, 1611, 1612);
      m_host.StartShutdown(true);
      break;
    default:
      break;
  }
}

void CAppMessageHandlers::OnOptionsChange(unsigned int /*change*/) { m_host.UpdateInformationWindows(); }

bool CAppMessageHandlers::OnLanguageChange(const std::string& language) {
  if (!SetSelectedLanguage(m_host.GetRegistryKeyName(), language)) {
    WriteDefault(eTraceWarning, "Unable to store the selected language \"%s\"", language.c_str());
    return false;
  }
  m_host.LoadLanguageResources();
  return true;
}
