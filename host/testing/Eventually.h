#pragma once
// Waiting in tests for what other threads, processes or sockets do, which moves only in real
// time: the time limit only bounds a failing test.

#include <functional>

namespace host::testing {

// Polls the condition every millisecond until it holds (true) or the time is up (false).
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 10000);

}  // namespace host::testing
