// The paving program: the application object, the presenter that shows its screen, and the
// termination request (SIGTERM, SIGINT) turned into the orderly shutdown.
//
// Unlike the grade program's main, it sets no brand code.

#include <string>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "host/presenter/Presenter.h"

int main(int argc, char** argv) {
  host::StartPresenter();

  kavren::CKavrenApp app;
  app.SetArguments(std::vector<std::string>(argv + 1, argv + argc));

  const int exitCode = [&app] {
    kavren::CTerminationWatcher watcher(app);
    return AfxWinMain();
  }();

  host::StopPresenter();
  return exitCode;
}
