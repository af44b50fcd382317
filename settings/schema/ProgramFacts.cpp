#include "settings/schema/ProgramFacts.h"

#include <atomic>

namespace {
std::atomic<int> g_brand{0};
std::atomic<bool> g_systemTypeFlag{false};
}  // namespace

void SetBrandCode(int brand) { g_brand = brand; }
int GetBrandCode() { return g_brand; }
void SetSystemTypeFlag(bool on) { g_systemTypeFlag = on; }
bool GetSystemTypeFlag() { return g_systemTypeFlag; }
