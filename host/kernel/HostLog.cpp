#include "host/kernel/HostLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace host {
namespace {

struct Sink {
  LogSink function = nullptr;
  void* context = nullptr;
};

std::mutex& SinkLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
Sink g_sink;

}  // namespace

void SetLogSink(LogSink sink, void* context) {
  std::lock_guard<std::mutex> guard(SinkLock());
  g_sink = Sink{sink, context};
}

LogSink GetLogSink() {
  std::lock_guard<std::mutex> guard(SinkLock());
  return g_sink.function;
}

void Log(ELogLevel level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(SinkLock());
  if (g_sink.function) {
    g_sink.function(g_sink.context, level, text);
  } else if (level >= ELogLevel::Warning) {
    fprintf(stderr, "host: %s\n", text);
  }
}

}  // namespace host
