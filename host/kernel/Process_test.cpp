#include "host/kernel/Process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "host/kernel/Wait.h"
#include "host/testing/InChildProcess.h"

namespace {

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {R"(prog "a b" c)", {"prog", "a b", "c"}},
      {R"("C:\Program Files\x.exe" /nosplash)", {R"(C:\Program Files\x.exe)", "/nosplash"}},
      {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"("a\\" b)", {R"(a\)", "b"}},
      {R"("a\\\"b")", {R"(a\"b)"}},
      {R"("")", {""}},
      {R"("say ""hi""")", {R"(say "hi")"}},
      {R"(datadir="\JX Data" x)", {R"(datadir=\JX Data)", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLine, JoinGivesBackWhatSplitTakes) {
  std::vector<std::string> arguments = {"prog", "plain", "with space", "", R"(q"uote)", R"(trail\)", R"(\\x\" y)"};
  EXPECT_EQ(host::SplitCommandLine(host::JoinCommandLine(arguments)), arguments);
}

TEST(CommandLine, OwnCommandLineAndPath) {
  std::string line = GetCommandLine();
  EXPECT_NE(line.find("host_tests"), std::string::npos) << line;
  char path[4096];
  DWORD length = GetModuleFileName(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_NE(std::string(path).find("host_tests"), std::string::npos);
  char tiny[4];
  EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(tiny[3], 0);
}

DWORD RunToEnd(const std::vector<std::string>& arguments) {
  PROCESS_INFORMATION pi{};
  std::string line = host::JoinCommandLine(arguments);
  if (!CreateProcess(nullptr, line.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi)) return 9999;
  EXPECT_EQ(pi.hThread, nullptr);
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(Process, ArgumentsReachTheChildUntouchedByAnyShell) {
  // The child shell is the program here, not an interpreter of our command line: `$(...)` and
  // quotes in the arguments arrive as they are.
  EXPECT_EQ(RunToEnd({"sh", "-c", R"([ "$1" = 'a b' ] && [ "$2" = 'q"q' ] && [ "$3" = '$(exit 1)' ] && exit 5)", "x",
                      "a b", R"(q"q)", "$(exit 1)"}),
            5u);
}

TEST(Process, TerminateGivesTheExitCodeAndMissingProgramsFail) {
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcess("sleep", "sleep 30", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 77u);
  CloseHandle(pi.hProcess);

  EXPECT_FALSE(CreateProcess(nullptr, "/nonexistent/program", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                             &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CreateProcess(nullptr, "", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4242), &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Process, ComputerNameAndItsBufferRules) {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerName(name, &size));
  EXPECT_EQ(size, strlen(name));
  EXPECT_GT(size, 0u);
  char tiny[1];
  DWORD tinySize = sizeof tiny;
  EXPECT_FALSE(GetComputerName(tiny, &tinySize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(tinySize, size + 1);
}

TEST(Process, TerminationSignalSetsTheTerminationEvent) {
  // The event and the signal handlers it installs last as long as the process.
  host::testing::ExpectPassesInChildProcess([] {
    HANDLE event = host::GetTerminationRequestEvent();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    raise(SIGTERM);
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "it stays set";
  });
}

}  // namespace
