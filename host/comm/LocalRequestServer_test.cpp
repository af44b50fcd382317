#include "host/comm/LocalRequestServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/testing/TemporaryFolder.h"
#include "host/win/WinError.h"

namespace {

class LocalRequestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = host::testing::MakeTemporaryFolder("localrequest");
    ASSERT_FALSE(m_folder.empty());
    m_path = m_folder + "/requests.socket";
  }
  void TearDown() override {
    unlink(m_path.c_str());
    rmdir(m_folder.c_str());
  }
  std::string m_folder;
  std::string m_path;
};

TEST_F(LocalRequestServerTest, EachRequestGetsItsReplyAndTheSocketIsTheOwnersOnly) {
  auto server = host::CLocalRequestServer::Listen(m_path, [](const std::string& request) { return "re: " + request; });
  ASSERT_NE(server, nullptr);
  struct stat info {};
  ASSERT_EQ(stat(m_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(S_IRUSR | S_IWUSR));
  std::string reply;
  ASSERT_TRUE(host::SendLocalRequest(m_path, "one", &reply, 10000));
  EXPECT_EQ(reply, "re: one");
  ASSERT_TRUE(host::SendLocalRequest(m_path, std::string("a\0b", 3), &reply, 10000));
  EXPECT_EQ(reply, std::string("re: a\0b", 7));
  server.reset();
  EXPECT_NE(access(m_path.c_str(), F_OK), 0);
  EXPECT_FALSE(host::SendLocalRequest(m_path, "one", &reply, 1000));
}

TEST_F(LocalRequestServerTest, PeersOfAnotherUserAreRefusedUnheard) {
  std::atomic<int> handled{0};
  // Let in only a user this test does not run as: its own connection then counts as a stranger's.
  auto server = host::CLocalRequestServer::Listen(
      m_path,
      [&](const std::string&) {
        ++handled;
        return std::string("OK");
      },
      geteuid() + 1);
  ASSERT_NE(server, nullptr);
  std::string reply;
  EXPECT_FALSE(host::SendLocalRequest(m_path, "shutdown", &reply, 10000));
  EXPECT_EQ(handled.load(), 0);
  EXPECT_EQ(server->CountRefused(), 1u);
}

TEST_F(LocalRequestServerTest, AnOversizedRequestDropsItsConnectionOnly) {
  auto server = host::CLocalRequestServer::Listen(m_path, [](const std::string& request) { return request; });
  ASSERT_NE(server, nullptr);
  std::string reply;
  EXPECT_FALSE(host::SendLocalRequest(m_path, std::string(host::kLocalRequestMaxBytes + 1, 'x'), &reply, 10000));
  ASSERT_TRUE(host::SendLocalRequest(m_path, "still here", &reply, 10000));
  EXPECT_EQ(reply, "still here");
}

TEST_F(LocalRequestServerTest, AStaleSocketFileIsReplacedButNotALiveOneNorAnotherFile) {
  {
    auto live = host::CLocalRequestServer::Listen(m_path, [](const std::string&) { return std::string("1"); });
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(host::CLocalRequestServer::Listen(m_path, [](const std::string&) { return std::string("2"); }), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  // A socket file whose server died without removing it.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, m_path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  auto replacement = host::CLocalRequestServer::Listen(m_path, [](const std::string&) { return std::string("2"); });
  ASSERT_NE(replacement, nullptr);
  std::string reply;
  ASSERT_TRUE(host::SendLocalRequest(m_path, "x", &reply, 10000));
  EXPECT_EQ(reply, "2");
  replacement.reset();

  const std::string plain = m_folder + "/plain";
  FILE* f = fopen(plain.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(host::CLocalRequestServer::Listen(plain, [](const std::string&) { return std::string(); }), nullptr);
  EXPECT_EQ(access(plain.c_str(), F_OK), 0);
  unlink(plain.c_str());
}

}  // namespace
