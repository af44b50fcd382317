#pragma once
// The processor load of the whole program, published by the system monitor.

class CCpuLoad {
 public:
  explicit CCpuLoad(double percent) : m_dLoad(percent) {}
  double GetLoad() const { return m_dLoad; }

 private:
  double m_dLoad;  // percent of one processor, kernel and user time of every measured thread
};
