// The grade program: the application object, the presenter that shows its screen, and the
// termination request (SIGTERM, SIGINT) turned into the orderly shutdown.

#include <string>
#include <thread>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "host/kernel/Event.h"
#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"
#include "host/presenter/Presenter.h"
#include "settings/schema/ProgramFacts.h"

#ifndef QUENRIX_BRAND
#define QUENRIX_BRAND 1
#endif

int main(int argc, char** argv) {
  SetBrandCode(QUENRIX_BRAND);
  host::StartPresenter();

  CKelvorApp app;
  app.SetArguments(std::vector<std::string>(argv + 1, argv + argc));

  // A termination request reaches the application like any other shutdown request; the stop
  // event ends the watcher when the program ends by itself.
  HANDLE stopWatcher = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread watcher([&app, stopWatcher] {
    const HANDLE handles[2] = {stopWatcher, host::GetTerminationRequestEvent()};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) app.StartShutdown(false);
  });

  const int exitCode = AfxWinMain();

  SetEvent(stopWatcher);
  watcher.join();
  CloseHandle(stopWatcher);
  host::StopPresenter();
  return exitCode;
}
