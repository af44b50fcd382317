#include "host/file/SystemRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A test that makes no root of its own still never reaches the user's data root: the test
// program runs on a temporary root of its own, which the processes it starts inherit.
TEST(SystemRoot, ATestProgramRunsOnATemporaryRootOfItsOwn) {
  const std::string root = host::GetSystemRoot();
  const char* home = getenv("HOME");
  if (home) {
    EXPECT_NE(root, std::string(home) + "/.local/share/Quenrix");
  }
  EXPECT_NE(root.find("quenrix-test-root"), std::string::npos) << root;
  EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
  const char* inherited = getenv("QUENRIX_ROOT");
  ASSERT_NE(inherited, nullptr);
  EXPECT_EQ(std::string(inherited), root);
}

}  // namespace
