// The paving program: the application object, the presenter that shows its screen, and the
// termination request (SIGTERM, SIGINT) turned into the orderly shutdown.
//
// Unlike the grade program's main, it sets no brand code.

#include <cstdio>
#include <string>
#include <vector>

#include "Kavren/app/AppCommandLine.h"
#include "Kavren/app/KavrenApp.h"
#include "host/presenter/Presenter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (kavren::IsHelpRequest(arguments)) {
    std::fputs(kavren::DescribeOptions().c_str(), stdout);
    return 0;
  }
  host::StartPresenter();

  kavren::CKavrenApp app;
  app.SetArguments(arguments);

  const int exitCode = [&app] {
    kavren::CTerminationWatcher watcher(app);
    return AfxWinMain();
  }();

  host::StopPresenter();
  return exitCode;
}
