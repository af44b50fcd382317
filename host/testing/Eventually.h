#pragma once
// Waiting in tests for what other threads, processes or sockets do, which moves only in real
// time: the time limit only bounds a failing test.

#include <functional>

namespace host::testing {

// How long a test waits by default for something that must come. It is a guard against a hang,
// not a time the code is meant to keep: a busy machine (a parallel build beside the tests, the
// sanitizers) can hold a thread up for many seconds, and a wait that must come waits it out.
inline constexpr int kHangGuardMs = 60000;

// Polls the condition every millisecond until it holds (true) or the time is up (false).
bool Eventually(const std::function<bool()>& condition, int timeoutMs = kHangGuardMs);

}  // namespace host::testing
