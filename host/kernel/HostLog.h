#pragma once
// Where the host layer reports what callers cannot see in a result: a thread that cannot be
// ended, a refused priority, a crash. The program routes these lines into its program log by
// installing a sink; until then warnings and worse go to standard error.

namespace host {

enum class ELogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

using LogSink = void (*)(void* context, ELogLevel level, const char* text);

// Installs the sink (null restores the default). The sink may be called from any thread.
void SetLogSink(LogSink sink, void* context);
// The sink in force (null for the default), for the tests' check that a test leaves none behind.
LogSink GetLogSink();

void Log(ELogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace host
