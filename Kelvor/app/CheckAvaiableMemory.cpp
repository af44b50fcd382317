#include "Kelvor/app/CheckAvaiableMemory.h"

#include <csignal>
#include <thread>
#include <utility>

#include "Kelvor/app/KelvorSystemMonitorModule.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr ULONGLONG kMB = 1024 * 1024;
constexpr DWORD kDefaultReserveMB = 512;

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

std::mutex g_threadLock;
std::shared_ptr<CMemoryCheckThread> g_pThread;

CCheckAvaiableMemory::SServices& Services() {
  static CCheckAvaiableMemory::SServices services = CCheckAvaiableMemory::DefaultServices();
  return services;
}

ULONGLONG ReadReserveBytes() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  const DWORD reserveMB = key ? key->GetULong(regid::CommonApplication::MemoryTestReserveMB) : kDefaultReserveMB;
  return static_cast<ULONGLONG>(reserveMB) * kMB;
}

}  // namespace

CCheckAvaiableMemory::SServices CCheckAvaiableMemory::DefaultServices() {
  SServices services;
  services.m_isAutomaticControlEngaged = [] { return QueryOperatingMode() == eOperatingModeAuto; };
  // raise delivers the signal to the calling thread, so the fault happens on the fault-test thread.
  services.m_raiseFault = [] { std::raise(SIGSEGV); };
  services.m_makeThread = [] {
    auto thread = std::make_shared<CMemoryCheckThread>(nullptr, nullptr, ReadReserveBytes());
    thread->Start();
    return thread;
  };
  return services;
}

CCheckAvaiableMemory::SServices CCheckAvaiableMemory::SetServices(SServices services) {
  std::swap(Services(), services);
  return services;
}

std::shared_ptr<CMemoryCheckThread> CCheckAvaiableMemory::GetMemoryCheckThread() {
  std::lock_guard<std::mutex> guard(g_threadLock);
  return g_pThread;
}

void CCheckAvaiableMemory::EndMemoryCheckThread() {
  std::shared_ptr<CMemoryCheckThread> thread;
  {
    std::lock_guard<std::mutex> guard(g_threadLock);
    thread = std::move(g_pThread);
  }
  if (thread) thread->Die(1000);
}

CCheckAvaiableMemory::CCheckAvaiableMemory(CWnd* parent)
    : CQM_SoftkeyDialog(kDialogId, parent), m_pPosted(std::make_shared<SPostedText>()) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  if (!g_pThread && Services().m_makeThread) g_pThread = Services().m_makeThread();
  m_pThread = g_pThread;
}

CCheckAvaiableMemory::~CCheckAvaiableMemory() {
  if (m_pThread) m_pThread->SetOutputSink(nullptr);
}

void CCheckAvaiableMemory::OnAfterInit() {
  CSoftkeyButtonArray& keys = *GetSoftkeyButtons();
  keys.GetButton(0)->SetCaption("Start/Stop\nCheck", 0);
  keys.GetButton(2)->SetCaption("Make\nLocks", 0);
  keys.GetButton(3)->SetCaption("CRASH!", 0);
  keys.GetButton(4)->SetCaption("Double\nAlloc Size", 0);
  keys.GetButton(5)->SetCaption("Half\nAlloc Size", 0);
  UpdateFreeCaption();
  {
    std::lock_guard<std::mutex> guard(m_pPosted->m_lock);
    m_pPosted->m_hWnd = m_hWnd;
  }
  if (!m_pThread) return;
  // The worker keeps only the latest text and posts a notice; the dialog takes the text on the UI thread.
  std::shared_ptr<SPostedText> posted = m_pPosted;
  m_pThread->SetOutputSink([posted](const std::string& text) {
    std::lock_guard<std::mutex> guard(posted->m_lock);
    posted->m_strText = text;
    if (posted->m_hWnd) ::PostMessage(posted->m_hWnd, kTextReadyMessage, 0, 0);
  });
  m_pThread->Wake();
}

void CCheckAvaiableMemory::OnBeforeDestroy() {
  if (m_pThread) {
    m_pThread->SetOutputSink(nullptr);
    m_pThread->SetRunning(false);
  }
  std::lock_guard<std::mutex> guard(m_pPosted->m_lock);
  m_pPosted->m_hWnd = nullptr;
}

void CCheckAvaiableMemory::SoftkeyPressed(int index) {
  if (index == 3) {
    StartFaultTest();
    return;
  }
  if (!m_pThread) return;
  switch (index) {
    case 0:
      m_pThread->ToggleRunning();
      UpdateFreeCaption();
      break;
    case 1: m_pThread->RequestFree(); break;
    case 2: m_pThread->RequestLockTest(); break;
    case 4: m_pThread->DoubleAllocSize(); break;
    case 5: m_pThread->HalveAllocSize(); break;
    default: break;
  }
}

void CCheckAvaiableMemory::UpdateFreeCaption() {
  const bool running = m_pThread && m_pThread->IsRunning();
  GetSoftkeyButtons()->GetButton(1)->SetCaption(running ? "" : "Free\nMemory", 0);
}

void CCheckAvaiableMemory::StartFaultTest() {
  // A fault ends the program, and with it the machine control: never while automatic control runs.
  if (!Services().m_isAutomaticControlEngaged || Services().m_isAutomaticControlEngaged()) {
    WriteTraceIfEnabled(Line(2), "Memory test: CRASH! refused while automatic control is engaged");
    return;
  }
  WriteTraceIfEnabled(Line(1), "CRASHING!!");
  if (Services().m_raiseFault) std::thread(Services().m_raiseFault).detach();
}

LRESULT CCheckAvaiableMemory::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTextReadyMessage) {
    std::string text;
    {
      std::lock_guard<std::mutex> guard(m_pPosted->m_lock);
      text = m_pPosted->m_strText;
    }
    if (CWnd* output = GetDlgItem(kOutputId)) output->SetWindowText(text.c_str());
    return 0;
  }
  return CQM_SoftkeyDialog::WindowProc(message, wParam, lParam);
}

std::string CCheckAvaiableMemory::GetShownText() const {
  CString text;
  GetDlgItemText(kOutputId, text);
  return std::string(text);
}

INT_PTR RunMemoryTestDialog(CWnd* parent) {
  WriteTraceIfEnabled(Line(1), "DeveloperMenuOption - Using all the RAM!");
  CCheckAvaiableMemory dialog(parent);
  return dialog.DoModal();
}
