#pragma once
// The grade program's global allocation operators keep a process-wide count of the bytes handed
// out through them and not yet released, so that the design memory estimate can measure what
// loading a design takes. Every form of operator new and delete goes through the count (the
// replacements live in CountingAllocator.cpp and take effect in every program that links it).
//
// Each block carries a header in front of the address handed out that holds the requested size.
// The header is as large as the alignment the block must keep (at least the default alignment of
// operator new), so the address handed out keeps the alignment that new promises. The count
// counts requested sizes only, headers excluded.
//
// A plain new that the heap cannot satisfy throws std::bad_alloc (after giving the installed
// new-handler its chances); the nothrow forms return null. A failed allocation leaves the count
// as it was.

#include <cstdint>

// The bytes currently allocated: unsigned 32-bit, wrapping as the counter does.
uint32_t GetAllocatedBytes();
