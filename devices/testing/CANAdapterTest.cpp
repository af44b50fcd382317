#include "devices/testing/CANAdapterTest.h"

#include <unistd.h>

#include <filesystem>

#include "host/can/testing/TestFrames.h"
#include "host/kernel/Library.h"

namespace testing_can {

std::string CCANAdapterTest::DriverFolder() {
#ifdef QUENRIX_CAN_DRIVER_DIR
  return QUENRIX_CAN_DRIVER_DIR;
#else
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (exe.parent_path().parent_path() / "lib").string();
#endif
}

void CCANAdapterTest::SetUp() {
  const std::string folder = DriverFolder();
  if (!folder.empty()) host::AddLibrarySearchFolder(folder);
}

void CCANAdapterTest::TearDown() {
  for (const std::string& name : m_variables) unsetenv(name.c_str());
}

bool CCANAdapterTest::HaveLibrary(const std::string& library) {
  const std::filesystem::path file = std::filesystem::path(DriverFolder()) / ("lib" + library + ".so");
  return std::filesystem::exists(file);
}

std::shared_ptr<host::CVirtualCANBus> CCANAdapterTest::Wire(const std::string& library, const std::string& channel) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string bus = std::string(info->test_suite_name()) + "." + info->name() + "." + library + "." + channel;
  const std::string name = "QUENRIX_CAN_BUS_" + library + "_" + channel;
  setenv(name.c_str(), bus.c_str(), 1);
  m_variables.push_back(name);
  auto result = host::CVirtualCANBus::Get(bus);
  result->SetBitRate(250000);
  return result;
}

void CCANAdapterTest::Unwire(const std::string& library, const std::string& channel) {
  const std::string name = "QUENRIX_CAN_BUS_" + library + "_" + channel;
  setenv(name.c_str(), "", 1);
  m_variables.push_back(name);
}

void SendFromNode(host::CVirtualCANNode& node, uint32_t id, bool extended, std::initializer_list<uint8_t> data) {
  EXPECT_EQ(node.Send(host::testing::MakeFrame(id, extended, data)), host::ECANSendResult::Sent) << std::hex << id;
}

}  // namespace testing_can
