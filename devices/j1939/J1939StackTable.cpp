#include "devices/j1939/J1939StackTable.h"

namespace {

CJ1939_Stack* g_stacks[J1939::kStackTableSize] = {};
CJ1939_Stack* const g_pNoStack = nullptr;

}  // namespace

CJ1939_Stack* const* GetJ1939StackTableEntry(unsigned channel) {
  return channel < J1939::kStackTableSize ? &g_stacks[channel] : &g_pNoStack;
}

void SetJ1939StackTableEntry(unsigned channel, CJ1939_Stack* stack) {
  if (channel < J1939::kStackTableSize) g_stacks[channel] = stack;
}
