#include "SharedLib/threads/ExceptionReport.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ThreadStack.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

std::string Report(DWORD code, std::initializer_list<ULONG_PTR> parameters, ULONG_PTR* address = nullptr) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionAddress = reinterpret_cast<void*>(0x12345678);
  for (ULONG_PTR parameter : parameters) record.ExceptionInformation[record.NumberParameters++] = parameter;
  CONTEXT context{0x12345678, 0x00ABCDEF};
  EXCEPTION_POINTERS pointers{&record, &context};
  CTraceCapture capture;
  EXPECT_EQ(ReportException(&pointers, "Worker", address), EXCEPTION_CONTINUE_SEARCH);
  return capture.Lines().empty() ? std::string() : capture.Lines()[0];
}

}  // namespace

TEST(ExceptionReport, DescribesTheExceptionAndLetsItGoOn) {
  ULONG_PTR address = 0;
  EXPECT_NE(Report(EXCEPTION_INT_DIVIDE_BY_ZERO, {}, &address)
                .find("ERROR - Exception 0xc0000094 at program address 0x12345678 in Worker\r\n"),
            std::string::npos);
  EXPECT_EQ(address, 0x12345678u);
  EXPECT_NE(
      Report(EXCEPTION_ACCESS_VIOLATION, {1, 0})
          .find("Exception 0xc0000005 at program address 0x12345678 in Worker. Address 0x00000000 cannot be written"),
      std::string::npos);
  EXPECT_NE(Report(EXCEPTION_ACCESS_VIOLATION, {0, 0x40}).find("Address 0x00000040 cannot be read"), std::string::npos);
  EXPECT_NE(Report(EXCEPTION_ACCESS_VIOLATION, {1}).find("0x12345678 in Worker\r\n"), std::string::npos);
  EXPECT_NE(Report(EXCEPTION_STACK_OVERFLOW, {})
                .find("Exception 0xC00000FD at program address 0x12345678 in Worker.  Stack Ptr. = 0x00ABCDEF"),
            std::string::npos);
}

TEST(ExceptionReport, ALongContextNameIsCutTo255Characters) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  CTraceCapture capture;
  const std::string name(300, 'n');
  ReportException(&pointers, name.c_str(), nullptr);
  ASSERT_EQ(capture.Lines().size(), 1u);
  const std::string line = capture.Lines()[0];
  EXPECT_NE(line.find(" in " + std::string(255, 'n')), std::string::npos);
  EXPECT_EQ(line.find(std::string(256, 'n')), std::string::npos);
}

TEST(ThreadStack, FindsTheCallingThreadsStack) {
  int local = 0;
  const ULONG_PTR base = GetStackBaseAddr(GetCurrentThread());
  const SIZE_T size = GetStackSize(GetCurrentThread());
  ASSERT_NE(base, 0u);
  EXPECT_GT(reinterpret_cast<ULONG_PTR>(&local), base - size);
  EXPECT_LT(reinterpret_cast<ULONG_PTR>(&local), base);
}

TEST(ThreadStackAddress, CallerAndAnotherThreadAnswerInsideTheirStacks) {
  int local = 0;
  const ULONG_PTR own = GetThreadStackAddress(nullptr);
  EXPECT_LT(own, GetStackBaseAddr(GetCurrentThread()));
  EXPECT_GT(own + 4096 * 16, reinterpret_cast<ULONG_PTR>(&local));

  // The thread says it runs, then waits for the release.
  struct SEvents {
    HANDLE running = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  } events;
  const HANDLE release = events.release;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID context) -> DWORD {
        auto* own = static_cast<SEvents*>(context);
        SetEvent(own->running);
        return WaitForSingleObject(own->release, INFINITE);
      },
      &events, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(events.running, 10000), WAIT_OBJECT_0);
  const ULONG_PTR other = GetThreadStackAddress(thread);
  EXPECT_LT(other, GetStackBaseAddr(thread));
  EXPECT_GT(other, GetStackBaseAddr(thread) - GetStackSize(thread));
  SetEvent(release);
  WaitForSingleObject(thread, 10000);
  EXPECT_EQ(GetThreadStackAddress(thread), 0u) << "an ended thread";
  CloseHandle(thread);
  CloseHandle(release);
  CloseHandle(events.running);
}
