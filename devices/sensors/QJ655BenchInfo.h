#pragma once
// The bench strike height that the QJ655 laser receiver holds, in millimetres along the receiver
// (0.0 when it has none). The application keeps the newest one.

class CQJ655BenchInfo {
 public:
  explicit CQJ655BenchInfo(double benchStrikeHeightMm) : m_dBenchStrikeHeight(benchStrikeHeightMm) {}
  double m_dBenchStrikeHeight;
};
