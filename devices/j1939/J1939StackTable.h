#pragma once
// The program-wide table of J1939 stacks, one entry per CAN channel. The control-box stack sets
// entry 0 while it exists; readers keep the address of their channel's entry and read it anew
// each time, as it is empty while the channel has no stack. I/O manager thread only.

#include <cstddef>

class CJ1939_Stack;

namespace J1939 {
constexpr size_t kStackTableSize = 8;
}  // namespace J1939

// The entry of that channel; channels beyond the table share one entry that stays empty.
CJ1939_Stack* const* GetJ1939StackTableEntry(unsigned channel);
void SetJ1939StackTableEntry(unsigned channel, CJ1939_Stack* stack);
