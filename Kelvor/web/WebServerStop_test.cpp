// The web server's thread stops when the module set asks it to (the re-creation of the modules
// after a configuration change): the server's own threads end within the module's stop, so that
// the thread is never parked instead. Asked right after the server answered a request, when its
// listening thread has just begun its longest wait on the socket.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Kelvor/web/WebServer.h"
#include "Kelvor/web/testing/WebTesting.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

namespace {

TEST(WebServerStop, TheThreadStopsWhenAskedRightAfterARequest) {
  host::testing::CTemporaryFolder disk("webstop");
  std::filesystem::create_directory(disk.File("www"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto server = std::make_unique<www::CwwwThread>(nullptr, www::SWebServerOptions{disk.File("www"), "0"});
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(host::testing::Eventually([&] { return server->GetListeningPort() != 0; }));
    // The bare server answers nothing: the connection is taken and closed, so curl returns.
    web_testing::Shell("curl -s -o /dev/null http://127.0.0.1:" + std::to_string(server->GetListeningPort()) + "/");
    EXPECT_TRUE(server->Stop());
    EXPECT_EQ(server->GetListeningPort(), 0);
  }
}

}  // namespace
