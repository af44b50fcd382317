#pragma once
// A test fixture that points the system root at a fresh temporary folder for each test and
// puts the old root back afterwards, with small helpers to make and read host files below it.
// The registry hive is closed at both ends, so that the default hive follows the root, and the
// hive path in force before the test comes back with the root (a test may point the hive into
// its folder).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/file/SystemRoot.h"
#include "host/registry/Registry.h"
#include "host/testing/TemporaryFolder.h"

namespace host::testing {

class CTempRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = MakeTemporaryFolder("quenrix-files");
    ASSERT_FALSE(m_root.empty());
    m_savedRoot = GetSystemRoot();
    m_savedHive = GetRegistryHivePath();
    SetSystemRoot(m_root);
    CloseRegistryHive();
  }

  void TearDown() override {
    SetSystemRoot(m_savedRoot);
    SetRegistryHivePath(m_savedHive);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // The host path of a path given relative to the root with slashes.
  std::string Host(const std::string& relative) const { return m_root + "/" + relative; }

  void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }

  void WriteHost(const std::string& relative, const std::string& content = std::string()) const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }

  std::string ReadHost(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& relative) const {
    struct stat st;
    return lstat(Host(relative).c_str(), &st) == 0;
  }

  std::string m_root;

 private:
  std::string m_savedRoot;
  std::string m_savedHive;
};

}  // namespace host::testing
