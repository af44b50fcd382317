// The grade program: the application object, the presenter that shows its screen, and the
// termination request (SIGTERM, SIGINT) turned into the orderly shutdown.
//
// Beside the paving program's main, it also sets the brand code of the build.

#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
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

  // A termination request (SIGTERM, SIGINT) starts the orderly shutdown.
  const int exitCode = [&app] {
    CTerminationWatcher watcher(app);
    return AfxWinMain();
  }();

  host::StopPresenter();
  return exitCode;
}
