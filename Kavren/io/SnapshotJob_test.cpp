// The snapshot job that writes CAN frame buffers as CAN log files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/iomanager/WriteBuffersJob.h"
#include "host/file/Path.h"

namespace kavren {
namespace {

// Every buffer goes to its own path in order; one that cannot be created is logged as a warning
// with its path and does not keep the others from being written.
TEST(WriteBuffersJob, AFileThatCannotBeCreatedIsLoggedAndTheNextOneIsStillWritten) {
  const std::filesystem::path dir = host::MapPath("\\SnapshotJobTest");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string good = "\\SnapshotJobTest\\Log.can";
  const std::string bad = "\\SnapshotJobTest\\missing\\Log.can";

  auto buffer = std::make_shared<CCANFrameBuffer>(16);
  CCANFrame frame{};
  frame.id = 0x18FEF1A0u;
  frame.length = 8;
  buffer->Record(0, frame, false);

  CWriteBuffersOnAnotherThread job(nullptr, nullptr);
  job.Add(buffer, bad);
  job.Add(buffer, good);
  CTraceCapture trace;
  job.Run();
  EXPECT_EQ(trace.Count("SystemSnap: Error creating '" + bad + "' file."), 1u);
  for (const auto& line : trace.Matching("SystemSnap: Error creating"))
    EXPECT_NE(line.find("WARNING"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(host::MapPath(good))) << "a failed file does not stop the next one";
  EXPECT_GT(std::filesystem::file_size(host::MapPath(good)), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kavren
