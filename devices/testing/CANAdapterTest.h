#pragma once
// A fixture for the tests of the CAN adapter ports: finds the host's driver libraries in the
// build (the `lib` folder next to the test program's folder), wires adapter channels to virtual
// buses of the test's own through the environment, and puts the environment back afterwards.
// Tests skip with a message when the libraries were not built.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/can/VirtualCANBus.h"

namespace testing_can {

class CCANAdapterTest : public ::testing::Test {
 public:
  // Where the driver libraries are built.
  static std::string DriverFolder();

 protected:
  void SetUp() override;
  void TearDown() override;

  // False (and the test skipped) when `library` is not in the build.
  bool HaveLibrary(const std::string& library);
  // Wires channel `channel` ("0", "virtual1" ...) of `library` to a fresh bus of this test, at
  // 250 kbit/s, and attaches a peer node to it.
  std::shared_ptr<host::CVirtualCANBus> Wire(const std::string& library, const std::string& channel);
  void Unwire(const std::string& library, const std::string& channel);

 private:
  std::vector<std::string> m_variables;
};

// Sends a frame from a node and fails the test when the bus refuses it.
void SendFromNode(host::CVirtualCANNode& node, uint32_t id, bool extended, std::initializer_list<uint8_t> data);

}  // namespace testing_can
