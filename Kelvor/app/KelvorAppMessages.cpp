// The application object's bus handlers, its run-screen composition and its small queries.

#include <memory>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/AppMessageHandlers.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "ShellLib/runscreen/InfoScreenFontManager.h"
#include "host/mfc/String.h"
#include "host/resources/ResourceModule.h"

namespace {

using CLanguageChangeMessage = CTypeTaggedMessage<CLanguageChangeTagClass, CString>;

// The handlers' view of the application object.
class CKelvorAppHandlerHost final : public CAppMessageHandlerHost {
 public:
  explicit CKelvorAppHandlerHost(CKelvorApp& app) : m_app(app) {}

  void UpdateInformationWindows() override { m_app.UpdateInformationWindows(); }
  void RefreshDisplayLines() override {
    // No windows exist before the run screen is created or after DeleteMessageHandlers has removed
    // them, so a refresh arriving then is dropped; the next two forwarding methods follow the same
    // rule.
    if (CInformationWindowSet* windows = m_app.GetRunScreen().GetWindows()) windows->RefreshDisplayLines();
  }
  // The leading :: is needed: inside the class the bare name finds this method, which takes no
  // argument, and hides the global function.
  int GetVerticalGuidanceMethod() override { return ::GetVerticalGuidanceMethod(eGuidanceCurrent); }
  // The application may put the work off: while a dialog is busy it only notes the request,
  // publishes change 47 once the dialog is done, and re-creates the modules when that change comes
  // back here.
  void RecreateModulesForConfigurationChange() override { m_app.OnRecreateModulesRequest(); }
  void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>& message) override {
    if (CInformationWindowSet* windows = m_app.GetRunScreen().GetWindows())
      windows->PassConfigurationChangeToDisplayLines(message);
  }
  void PassConfigurationChangeToInformationWindow(int window, unsigned int change) override {
    if (CInformationWindowSet* windows = m_app.GetRunScreen().GetWindows()) windows->PassConfigurationChange(window, change);
  }
  bool TakeSystemScreenSnap(std::string*, std::string*) override {
    // The main window answers the snapshot request itself (its office snapshot, with the result the
    // office link sends on); a second snap here would answer the office twice.
    AppLog(eTraceDebug, "System screen snap: taken by the main window");
    return false;
  }
  void PlayBeep(int pattern) override { PlayProgramBeep(pattern); }
  // Can be called on any thread; off the UI thread StartShutdown posts a thread message instead of
  // touching the window stack.
  void StartShutdown(bool exitAfterShutdown) override { m_app.StartShutdown(exitAfterShutdown); }
  std::string GetRegistryKeyName() override { return m_app.GetRegistryKeyName(); }
  void LoadLanguageResources() override { m_app.ReloadLanguageResources(); }

 private:
  CKelvorApp& m_app;
};

// Takes the language change at once on the publishing thread.
class CLanguageChangeSubscriber final : public CMessageTrigger {
 public:
  explicit CLanguageChangeSubscriber(CKelvorApp& app) : m_app(app) { SubscribeToMessage<CLanguageChangeMessage>(this); }
  ~CLanguageChangeSubscriber() override { UnsubscribeFromMessage<CLanguageChangeMessage>(this); }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CLanguageChangeMessage> payload) override {
    // A message without a payload is ignored. The result of OnLanguageChange is dropped, as a bus
    // message has no caller to give it to.
    if (payload) m_app.OnLanguageChange(payload->GetValue().str());
  }

 private:
  CKelvorApp& m_app;
};

}  // namespace

// Makes just what is still absent, so each On... entry point can call it first and work whatever
// the start-up order. The host must come before the handlers, which are built on a reference to
// it.
void CKelvorApp::CreateMessageHandlers() {
  if (!m_pHandlerHost) m_pHandlerHost = std::make_unique<CKelvorAppHandlerHost>(*this);
  if (!m_pHandlers) m_pHandlers = std::make_unique<CAppMessageHandlers>(*m_pHandlerHost);
  if (!m_pLanguageSubscriber) m_pLanguageSubscriber = std::make_shared<CLanguageChangeSubscriber>(*this);
}

// Ends the language subscription and removes the windows, but keeps the handlers and their host. A
// later On... call would subscribe again through CreateMessageHandlers, so ExitInstance stops the
// modules and the shutdown trigger first.
void CKelvorApp::DeleteMessageHandlers() {
  m_pLanguageSubscriber.reset();
  // Tests the pointer instead of calling GetRunScreen, which would build a composition just to
  // empty it.
  if (m_pRunScreen) m_pRunScreen->DeleteWindows();
}

void CKelvorApp::OnConfigurationChange(const std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>>& message) {
  CreateMessageHandlers();
  m_pHandlers->OnConfigurationChange(message);
}

void CKelvorApp::OnSimpleUIEvent(unsigned int event, unsigned int parameter) {
  CreateMessageHandlers();
  m_pHandlers->OnSimpleUIEvent(event, parameter);
}

void CKelvorApp::OnOptionsChange(unsigned int change) {
  CreateMessageHandlers();
  m_pHandlers->OnOptionsChange(change);
}

bool CKelvorApp::OnLanguageChange(const std::string& language) {
  CreateMessageHandlers();
  return m_pHandlers->OnLanguageChange(language);
}

// Reached from the handlers through LoadLanguageResources. An empty path returns to the built-in
// resources and clears the recorded name; an accepted package records its path.
void CKelvorApp::ReloadLanguageResources() {
  const std::string path = GetLanguageResourcePath(m_pCommandLine->m_strResources, m_strRegistryKey);
  if (path.empty()) {
    host::SetCurrentResourceModule(nullptr);
    m_strLanguageResource.clear();
  } else if (host::SelectLanguagePackage(path.c_str())) {
    m_strLanguageResource = path;
  }
  // A refused package leaves the resources in use as they were (its log line says why); the
  // fonts are made anew from whichever resources are now in use, the information lines' after them.
  CResourceLookupBase().CreateFonts();
  EnsureInfoScreenFonts();
}

// Built on first use. The lambda reads m_bManagerMode each time it runs, so a mode switched on
// later shows in the next facts read without a new composition.
CRunScreenComposition& CKelvorApp::GetRunScreen() {
  if (!m_pRunScreen)
    m_pRunScreen = std::make_unique<CRunScreenComposition>([this] { return ReadRunScreenFacts(m_bManagerMode); });
  return *m_pRunScreen;
}

void CKelvorApp::CreateInformationWindows() { GetRunScreen().Create(m_pDisplayManager); }

void CKelvorApp::UpdateInformationWindows() { GetRunScreen().Update(m_pDisplayManager); }

void CKelvorApp::EnableManagerMode() {
  // Set before the window is looked up, so the mode is kept even when no main window exists yet.
  m_bManagerMode = true;
  if (CMainFrame* frame = GetMainFrame()) frame->EnableManagerMode();
}
