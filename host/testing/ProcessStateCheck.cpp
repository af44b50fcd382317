#include "host/testing/ProcessStateCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/detail/KernelObject.h"
#include "host/mfc/Wnd.h"
#include "host/registry/Registry.h"
#include "host/testing/TemporaryFolder.h"
#include "host/user/UserHost.h"

namespace host::testing {
namespace {

std::vector<ProcessStateProbe>& Probes() {
  static std::vector<ProcessStateProbe> probes;
  return probes;
}

struct SRestorer {
  void (*save)();
  void (*restore)();
};

std::vector<SRestorer>& Restorers() {
  static std::vector<SRestorer> restorers;
  return restorers;
}

void ReadHostState(ProcessState* state) {
  std::ostringstream handles;
  size_t total = 0;
  for (const auto& [kind, count] : CountOpenHandlesByKind()) {
    handles << (total ? ", " : " (") << count << " " << kind;
    total += count;
  }
  (*state)["open host handles"] = std::to_string(total) + handles.str() + (total ? ")" : "");
  (*state)["live windows"] = std::to_string(CountLiveWindows());
  // The main thread's window creation hook lasts as long as the thread, like the hook of any
  // thread that made a bound window: it is no test's to remove.
  (*state)["installed hooks"] = std::to_string(CountInstalledHooks() - (HasWindowCreationHook() ? 1 : 0));
  const LogSink sink = GetLogSink();
  (*state)["the host log sink"] = sink ? std::to_string(reinterpret_cast<uintptr_t>(sink)) : "the default";
  (*state)["the system root"] = GetSystemRoot();
  const std::string hive = GetRegistryHivePath();
  (*state)["the registry hive"] = hive.empty() ? "the default" : hive;
  // Tests that lay windows out on the screen take its size as they find it.
  (*state)["the screen size"] = std::to_string(GetScreen().GetWidth()) + "x" + std::to_string(GetScreen().GetHeight());
}

ProcessState ReadState() {
  ProcessState state;
  for (ProcessStateProbe probe : Probes()) probe(&state);
  return state;
}

// What `after` changed or lost of `before`, one line per piece.
std::vector<std::string> Differences(const ProcessState& before, const ProcessState& after) {
  std::vector<std::string> found;
  for (const auto& [name, was] : before) {
    auto now = after.find(name);
    if (now == after.end()) {
      found.push_back(name + ": gone (was " + was + ")");
    } else if (now->second != was) {
      found.push_back(name + ": " + now->second + " (was " + was + ")");
    }
  }
  return found;
}

constexpr int kSettleReads = 200;  // of 10 ms each

class CProcessStateCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    for (const SRestorer& restorer : Restorers()) restorer.save();
    m_before = ReadState();
  }

  // Runs before the result printer's OnTestEnd (test-end events go to the listeners in reverse
  // order), so a failure added here belongs to the test and shows in its result.
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (auto restorer = Restorers().rbegin(); restorer != Restorers().rend(); ++restorer) restorer->restore();
    std::vector<std::string> left = Differences(m_before, ReadState());
    // A thread that the test ended may still be on its way out (its handle is signalled before
    // its thread-local objects go; a watcher closes its event after its last line), so a
    // difference is read again for a while (real time) before it counts.
    for (int i = 0; !left.empty() && i < kSettleReads; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = Differences(m_before, ReadState());
    }
    if (left.empty()) return;
    std::ostringstream message;
    message << "The test left process-wide state behind:";
    for (const std::string& item : left) message << "\n  " << item;
    ADD_FAILURE() << message.str();
  }

 private:
  ProcessState m_before;
};

// The system root a test program starts with: a temporary folder of its own, removed when the
// program ends, never the user's data root. A test that forgets to make its own root (a dialog
// test that opens the settings store, say) writes there and cannot reach, or fail on, the
// user's files. The environment carries it to the processes a test starts.
std::string& ProgramRoot() {
  static std::string root;
  return root;
}

void RemoveProgramRoot() {
  std::error_code ignored;
  if (!ProgramRoot().empty()) std::filesystem::remove_all(ProgramRoot(), ignored);
}

constexpr const char* kProgramRootStem = "quenrix-test-root";

void UseProgramRoot() {
  // A test program that a test started again (a death test's child) shares its parent's root,
  // which the parent removes.
  const char* inherited = getenv("QUENRIX_ROOT");
  if (inherited && std::string(inherited).find(kProgramRootStem) != std::string::npos &&
      std::filesystem::is_directory(inherited)) {
    SetSystemRoot(inherited);
    return;
  }
  ProgramRoot() = MakeTemporaryFolder(kProgramRootStem);
  if (ProgramRoot().empty()) {
    // Nowhere to put it: no test may run on the user's root instead.
    std::fputs("ProcessStateCheck: no temporary folder for the test program's system root\n", stderr);
    std::_Exit(1);
  }
  setenv("QUENRIX_ROOT", ProgramRoot().c_str(), 1);
  SetSystemRoot(ProgramRoot());
  std::atexit(&RemoveProgramRoot);
}

[[maybe_unused]] const bool g_installed = [] {
  UseProgramRoot();
  // Tests write the settings hive many times over; none outlives a power cut, so none needs to
  // wait for the disk at each commit.
  SetRegistryDurableCommits(false);
  AddProcessStateProbe(&ReadHostState);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CProcessStateCheck);
  return true;
}();

}  // namespace

bool AddProcessStateProbe(ProcessStateProbe probe) {
  Probes().push_back(probe);
  return true;
}

bool AddProcessStateRestorer(void (*save)(), void (*restore)()) {
  Restorers().push_back({save, restore});
  return true;
}

}  // namespace host::testing
