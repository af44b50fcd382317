#pragma once
// A world point that a setup dialog shares with the plan view while the operator places the laser
// transmitter: the dialog keeps the point and hands the view a token in the selection message's
// 32-bit parameter; the view finds the point by its token and writes the picked position into it.
// A dialog that has gone leaves an expired entry, so the view writes nothing, and a token never
// carries an address. Any thread.

#include <cstdint>
#include <memory>
#include <mutex>

class CSharedWorldPoint {
 public:
  void Set(double x, double y) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_dX = x;
    m_dY = y;
  }
  void Get(double* x, double* y) const {
    std::lock_guard<std::mutex> guard(m_lock);
    *x = m_dX;
    *y = m_dY;
  }

 private:
  mutable std::mutex m_lock;
  double m_dX = 1e308;  // metres; 1e308 while no position is set
  double m_dY = 1e308;
};

// The point's token (never 0). The registry holds the point weakly.
uint32_t ShareWorldPoint(const std::shared_ptr<CSharedWorldPoint>& point);
// The point of a token while its owner keeps it; null for 0, an unknown token or a point gone.
std::shared_ptr<CSharedWorldPoint> FindSharedWorldPoint(uint32_t token);
