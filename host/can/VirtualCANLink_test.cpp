#include "host/can/VirtualCANLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using host::CVirtualCANBus;
using host::CVirtualCANNode;
using host::ECANEntryKind;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

class VirtualCANLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = host::testing::MakeTemporaryFolder("quenrix-can");
    ASSERT_FALSE(m_folder.empty());
    m_path = m_folder + "/bus.sock";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_name = std::string(info->test_suite_name()) + "." + info->name();
  }

  void TearDown() override {
    for (HANDLE handle : m_handles) CloseHandle(handle);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  // A plain node on a bus, as a handle to wait on and the node behind it.
  std::shared_ptr<CVirtualCANNode> Node(const std::shared_ptr<CVirtualCANBus>& bus, const char* name, HANDLE* handle) {
    *handle = host::OpenVirtualCANNode(bus->GetName(), name);
    m_handles.push_back(*handle);
    return host::LookupVirtualCANNode(*handle);
  }

  std::string m_folder, m_path, m_name;
  std::vector<HANDLE> m_handles;
};

// A J1939 request for the address claim (PGN 0xEE00), global, from source 0x80.
VirtualCANFrame AddressClaimRequest() {
  VirtualCANFrame frame;
  frame.id = 0x18EAFF80;
  frame.extended = 1;
  frame.length = 3;
  frame.data[0] = 0x00;  // requested PGN, low byte
  frame.data[1] = 0xEE;  // requested PGN, middle byte
  frame.data[2] = 0x00;  // requested PGN, high byte
  return frame;
}

// The simulator side, in a forked child that uses nothing but socket calls: connects, checks
// the greeting, greets, sends one frame, expects one frame back. Exit code 0 on success.
int RunSimulator(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
  uint8_t record[16];
  if (recv(fd, record, sizeof record, 0) != 16) return 11;
  if (record[0] != 1 || memcmp(record + 1, "QCB", 3) != 0 || record[4] != 1) return 12;
  if (send(fd, record, sizeof record, 0) != 16) return 13;  // the same greeting back

  const uint8_t frame[16] = {
      2,                       // record type: frame
      0x01,                    // flags: extended identifier
      2,                       // data length
      0,                       // reserved
      0x1C, 0xF1, 0xFE, 0x18,  // identifier 0x18FEF11C, little-endian
      0x00, 0x19,              // data: wheel-based speed 0x1900 / 256 = 25 km/h
      0, 0, 0, 0, 0, 0};       // data beyond the length: zero
  if (send(fd, frame, sizeof frame, 0) != 16) return 14;

  if (recv(fd, record, sizeof record, 0) != 16) return 15;
  const uint8_t expected[16] = {
      2,                       // record type: frame
      0x01,                    // flags: extended identifier
      3,                       // data length
      0,                       // reserved
      0x80, 0xFF, 0xEA, 0x18,  // identifier 0x18EAFF80, little-endian
      0x00, 0xEE, 0x00,        // requested PGN 0x00EE00
      0, 0, 0, 0, 0};          // data beyond the length: zero
  if (memcmp(record, expected, sizeof expected) != 0) return 16;
  close(fd);
  return 0;
}

int WaitChild(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(VirtualCANLinkTest, AnotherProcessJoinsTheBus) {
  auto bus = CVirtualCANBus::Get(m_name);
  auto server = host::CVirtualCANLinkServer::Listen(bus, m_path);
  ASSERT_NE(server, nullptr);
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  HANDLE handle;
  auto node = Node(bus, "tester", &handle);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunSimulator(m_path));

  ASSERT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
  VirtualCANEntry entry;
  ASSERT_TRUE(node->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::Frame);
  EXPECT_EQ(entry.frame.id, 0x18FEF11Cu);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.length, 2);
  EXPECT_EQ(entry.frame.data[1], 0x19);
  EXPECT_EQ(server->CountPeers(), 1u);

  node->Send(AddressClaimRequest());
  EXPECT_EQ(WaitChild(child), 0);
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(m_path)) << "the socket file goes with the server";
}

TEST_F(VirtualCANLinkTest, AProcessOfAnotherUserIsTurnedAway) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a child as another user";
  auto bus = CVirtualCANBus::Get(m_name);
  auto server = host::CVirtualCANLinkServer::Listen(bus, m_path);
  ASSERT_NE(server, nullptr);
  // Open the way through the file system so that only the credentials check is left.
  chmod(m_folder.c_str(), 0755);
  chmod(m_path.c_str(), 0666);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(20);
    // Turned away: the connection ends without a greeting.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(21);
    uint8_t record[16];
    _exit(recv(fd, record, sizeof record, 0) == 0 ? 0 : 22);
  }
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(server->CountRefused(), 1u);
  EXPECT_EQ(server->CountPeers(), 0u);
}

TEST_F(VirtualCANLinkTest, AClientJoinsTwoBusesBothWays) {
  auto serverBus = CVirtualCANBus::Get(m_name + ".server");
  auto clientBus = CVirtualCANBus::Get(m_name + ".client");
  auto server = host::CVirtualCANLinkServer::Listen(serverBus, m_path);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(host::CVirtualCANLinkServer::Listen(serverBus, m_path), nullptr) << "the path is taken";
  HANDLE serverHandle, clientHandle;
  auto serverNode = Node(serverBus, "near", &serverHandle);
  auto clientNode = Node(clientBus, "far", &clientHandle);
  auto client = host::CVirtualCANLinkClient::Connect(clientBus, m_path);
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsConnected());

  VirtualCANEntry entry;
  clientNode->Send(AddressClaimRequest());
  ASSERT_EQ(WaitForSingleObject(serverHandle, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(serverNode->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x18EAFF80u);
  EXPECT_EQ(entry.frame.data[1], 0xEE);

  VirtualCANFrame standard;
  standard.id = 0x7DF;
  standard.length = 2;
  standard.data[0] = 0x01;  // service: current data
  standard.data[1] = 0x0D;  // parameter: vehicle speed
  serverNode->Send(standard);
  ASSERT_EQ(WaitForSingleObject(clientHandle, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(clientNode->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x7DFu);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_EQ(entry.frame.data[1], 0x0D);

  // An error frame crosses once and does not come back.
  clientBus->InjectErrorFrame();
  ASSERT_EQ(WaitForSingleObject(serverHandle, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(serverNode->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  ASSERT_TRUE(clientNode->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  serverNode->Send(standard);  // a marker behind anything that might still come
  ASSERT_EQ(WaitForSingleObject(clientHandle, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(clientNode->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::Frame);
  EXPECT_FALSE(serverNode->Receive(&entry));

  // The client notices the server going.
  server.reset();
  host::testing::Eventually([&] { return !client->IsConnected(); });
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(host::CVirtualCANLinkClient::Connect(clientBus, m_path), nullptr);
}

}  // namespace
