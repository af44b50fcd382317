#pragma once
// The developer's memory and lock test dialog: soft keys that start and stop filling the heap,
// free it, time a lock test, change the allocation size, and a key that provokes a fault on a
// thread of its own so that the fatal-exception handling can be watched.
//
// The worker thread is one per process, made by the first dialog and kept to the end of the
// program (EndMemoryCheckThread stops it). Its text reaches the dialog as a posted message; the
// dialog sets its control's text on the UI thread. UI thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "ShellLib/MemoryCheckThread.h"

class CCheckAvaiableMemory : public CQM_SoftkeyDialog {
 public:
  using CMemoryCheckThread = ::CMemoryCheckThread;

  static constexpr UINT kDialogId = 2121;
  static constexpr int kOutputId = 2127;
  // Posted to the dialog when the thread has new text.
  static constexpr UINT kTextReadyMessage = WM_APP + 0x121;

  // What the dialog takes from the program; tests replace it.
  struct SServices {
    // True while automatic control is engaged; the fault test is refused then.
    std::function<bool()> m_isAutomaticControlEngaged;
    // Provokes the fault; runs on a thread of its own.
    std::function<void()> m_raiseFault;
    // Makes the thread on the first opening.
    std::function<std::shared_ptr<CMemoryCheckThread>()> m_makeThread;
  };
  static SServices DefaultServices();
  // Replaces the services; returns the previous ones. For tests: the program keeps DefaultServices.
  static SServices SetServices(SServices services);

  explicit CCheckAvaiableMemory(CWnd* parent);
  ~CCheckAvaiableMemory() override;

  // The process's worker thread, null before the first dialog.
  static std::shared_ptr<CMemoryCheckThread> GetMemoryCheckThread();
  // Stops and deletes the worker thread (program end, tests).
  static void EndMemoryCheckThread();

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyPressed(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The text last set in the output control.
  std::string GetShownText() const;

 private:
  struct SPostedText {
    std::mutex m_lock;
    std::string m_strText;
    HWND m_hWnd = nullptr;
  };
  void UpdateFreeCaption();
  void StartFaultTest();

  std::shared_ptr<CMemoryCheckThread> m_pThread;
  std::shared_ptr<SPostedText> m_pPosted;
};

// The developer menu's memory test option: logs it and runs the dialog modally.
INT_PTR RunMemoryTestDialog(CWnd* parent);
