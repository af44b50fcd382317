// The grade program: the application object, the presenter that shows its screen, and the
// termination request (SIGTERM, SIGINT) turned into the orderly shutdown.
//
// Beside the paving program's main, it also sets the brand code of the build.

#include <cstdio>
#include <string>
#include <vector>

#include "Kelvor/app/CommandLineInfo.h"
#include "Kelvor/app/KelvorApp.h"
#include "host/presenter/Presenter.h"
#include "settings/schema/ProgramFacts.h"

#ifndef QUENRIX_BRAND
#define QUENRIX_BRAND 1
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (CKelvorCommandLineInfo::IsHelpRequest(arguments)) {
    std::fputs(CKelvorCommandLineInfo::DescribeSwitches().c_str(), stdout);
    return 0;
  }
  SetBrandCode(QUENRIX_BRAND);
  host::StartPresenter();

  CKelvorApp app;
  app.SetArguments(arguments);

  // A termination request (SIGTERM, SIGINT) starts the orderly shutdown.
  const int exitCode = [&app] {
    CTerminationWatcher watcher(app);
    return AfxWinMain();
  }();

  host::StopPresenter();
  return exitCode;
}
