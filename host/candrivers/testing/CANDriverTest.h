#pragma once
// A fixture for the tests of the CAN driver libraries: finds the libraries in the build, wires
// adapter channels to virtual buses of the test's own (through the environment, as a user
// would) and puts the environment back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/can/VirtualCANBus.h"
#include "host/kernel/Library.h"

namespace host::testing {

class CCANDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { AddLibrarySearchFolder(QUENRIX_CAN_DRIVER_DIR); }

  void TearDown() override {
    for (const std::string& name : m_variables) unsetenv(name.c_str());
  }

  // Wires a channel of a library to a fresh bus named after the test and the channel.
  std::shared_ptr<CVirtualCANBus> Wire(const std::string& library, const std::string& channel) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string bus = std::string(info->test_suite_name()) + "." + info->name() + "." + library + "." + channel;
    Set(library, channel, bus);
    return CVirtualCANBus::Get(bus);
  }

  // Leaves a channel without a bus (also channel 0, which would default to "can0").
  void Unwire(const std::string& library, const std::string& channel) { Set(library, channel, ""); }

  HMODULE Load(const char* name) {
    HMODULE module = LoadLibrary(name);
    EXPECT_NE(module, nullptr) << name;
    return module;
  }

  // Resolves every named entry point, so a test sees at once when one is not exported.
  static void ExpectEntryPoints(HMODULE module, const std::vector<const char*>& names) {
    for (const char* name : names) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }

 private:
  void Set(const std::string& library, const std::string& channel, const std::string& bus) {
    std::string name = "QUENRIX_CAN_BUS_" + library + "_" + channel;
    setenv(name.c_str(), bus.c_str(), 1);
    m_variables.push_back(name);
  }

  std::vector<std::string> m_variables;
};

// Resolves one entry point to its declared type.
#define CAN_DRIVER_ENTRY(module, name) host::GetProcAddressAs<PFN_##name>(module, #name)

}  // namespace host::testing
