#include "SharedLib/threads/ThreadCallbacks.h"

namespace {
std::atomic<CThreadCallbacks*> g_pThreadCallbacks{nullptr};
}  // namespace

void SetThreadCallbacks(CThreadCallbacks* callbacks) { g_pThreadCallbacks.store(callbacks); }
CThreadCallbacks* GetThreadCallbacks() { return g_pThreadCallbacks.load(); }
