#pragma once
// Runs part of a test in a child process of its own, for tests whose effect lasts as long as the
// process (a signal that sets a process-long event, a table whose entries are never removed) and
// would otherwise change what every later test in the same test program sees. The child is a
// fresh run of the test program limited to the calling test; the part passes when every
// expectation held there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace host::testing {

template <class F>
void ExpectPassesInChildProcess(F&& body) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        // No exit handlers: the child leaves whatever the test started as it is.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace host::testing
