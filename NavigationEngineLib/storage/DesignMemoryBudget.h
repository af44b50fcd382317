#pragma once
// The memory that design readers may hold at once for what they read from design files (indexes,
// allocation tables, chains, models). A reader charges what it is about to allocate and gives it
// back when it frees it; a charge that would pass the budget is refused, and the reader fails
// as out of memory instead of allocating. This stands in for a test of the free address space,
// which tells nothing on a 64-bit system. The budget is 1 GiB unless set otherwise.

#include <cstddef>
#include <cstdint>

class CDesignMemoryBudget {
 public:
  static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;

  static bool TryCharge(uint64_t bytes);
  static void Release(uint64_t bytes);
  static uint64_t GetUsed();
  static uint64_t GetLimit();
  // Returns the previous limit. For tests: the program keeps kDefaultLimit.
  static uint64_t SetLimit(uint64_t bytes);
};

// A charge held for as long as the object lives (moves, does not copy).
class CDesignMemoryCharge {
 public:
  CDesignMemoryCharge() = default;
  ~CDesignMemoryCharge() { Reset(); }
  CDesignMemoryCharge(CDesignMemoryCharge&& other) noexcept : m_nBytes(other.m_nBytes) { other.m_nBytes = 0; }
  CDesignMemoryCharge& operator=(CDesignMemoryCharge&& other) noexcept {
    if (this != &other) {
      Reset();
      m_nBytes = other.m_nBytes;
      other.m_nBytes = 0;
    }
    return *this;
  }

  // Adds to the charge; false, with the charge as it was, when the budget cannot take it.
  bool Add(uint64_t bytes) {
    if (!CDesignMemoryBudget::TryCharge(bytes)) return false;
    m_nBytes += bytes;
    return true;
  }
  // Takes over the other's charge, which is left empty.
  void Absorb(CDesignMemoryCharge& other) {
    if (&other == this) return;
    m_nBytes += other.m_nBytes;
    other.m_nBytes = 0;
  }
  void Reset() {
    CDesignMemoryBudget::Release(m_nBytes);
    m_nBytes = 0;
  }
  uint64_t GetBytes() const { return m_nBytes; }

 private:
  uint64_t m_nBytes = 0;
};
