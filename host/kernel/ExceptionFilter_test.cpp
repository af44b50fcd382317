#include "host/kernel/ExceptionFilter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

// Writes the kind of line the program's thread guards write, straight to standard error.
LONG DescribeToStderr(EXCEPTION_POINTERS* pointers, void* context) {
  char line[256];
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  int n;
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    n = snprintf(line, sizeof line, "Exception 0x%08x in %s. Address 0x%08lx cannot be %s\n",
                 record->ExceptionCode, static_cast<const char*>(context),
                 static_cast<unsigned long>(record->ExceptionInformation[1]),
                 record->ExceptionInformation[0] ? "written" : "read");
  } else {
    n = snprintf(line, sizeof line, "Exception 0x%08x in %s\n", record->ExceptionCode,
                 static_cast<const char*>(context));
  }
  ssize_t ignored = write(2, line, static_cast<size_t>(n));
  (void)ignored;
  return EXCEPTION_CONTINUE_SEARCH;
}

volatile int* g_nowhere = nullptr;

// The faults below are made on purpose; the undefined-behaviour checker must let them happen.
#define REAL_FAULT __attribute__((no_sanitize("undefined")))

REAL_FAULT DWORD ReadNowhere(LPVOID) {
  host::CExceptionGuard guard(DescribeToStderr, const_cast<char*>("Worker"));
  return static_cast<DWORD>(*g_nowhere);
}

REAL_FAULT DWORD WriteNowhere(LPVOID) {
  host::CExceptionGuard guard(DescribeToStderr, const_cast<char*>("Writer"));
  *g_nowhere = 1;
  return 0;
}

volatile int g_zero = 0;

REAL_FAULT DWORD DivideByZero(LPVOID) {
  host::CExceptionGuard guard(DescribeToStderr, const_cast<char*>("Divider"));
  // Stored while the guard stands: otherwise the compiler may divide after the guard is gone.
  volatile int quotient = 10 / g_zero;
  return static_cast<DWORD>(quotient);
}

void RunInThread(LPTHREAD_START_ROUTINE routine) {
  HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
}

class ExceptionFilterDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The guard reports the fault, and then the process dies of it as it would have without one.
TEST_F(ExceptionFilterDeathTest, AccessViolationIsDescribedThenTheSignalGoesOn) {
  EXPECT_EXIT(RunInThread(ReadNowhere), ::testing::KilledBySignal(SIGSEGV),
              "Exception 0xc0000005 in Worker. Address 0x00000000 cannot be read");
#if defined(__x86_64__)
  EXPECT_EXIT(RunInThread(WriteNowhere), ::testing::KilledBySignal(SIGSEGV),
              "Exception 0xc0000005 in Writer. Address 0x00000000 cannot be written");
#endif
}

TEST_F(ExceptionFilterDeathTest, DivideByZeroAndAbortHaveTheirCodes) {
#if defined(__x86_64__)
  EXPECT_EXIT(RunInThread(DivideByZero), ::testing::KilledBySignal(SIGFPE), "Exception 0xc0000094 in Divider");
#endif
  EXPECT_EXIT(
      {
        host::CExceptionGuard guard(DescribeToStderr, const_cast<char*>("Main"));
        abort();
      },
      ::testing::KilledBySignal(SIGABRT), "Exception 0x40000015 in Main");
}

LONG LastFilter(EXCEPTION_POINTERS*) {
  ssize_t ignored = write(2, "last filter\n", 12);
  (void)ignored;
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(ExceptionFilterDeathTest, GuardsRunInnermostFirstThenTheUnhandledFilter) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(LastFilter);
        host::CExceptionGuard outer(DescribeToStderr, const_cast<char*>("Outer"));
        host::CExceptionGuard inner(DescribeToStderr, const_cast<char*>("Inner"));
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "in Inner(.|\n)*in Outer(.|\n)*last filter");
}

}  // namespace
