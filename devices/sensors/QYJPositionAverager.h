#pragma once
// Averages the target positions of a total-station averaging run. The name says which run the
// statistics belong to when they are logged.

#include <string>

#include "SharedLib/stats/AveragingBuffers.h"

class CQYJPositionAverager {
 public:
  void Reset() { m_buffer.Reset(); }
  void AddPosition(const C3DCoord& position) { m_buffer.AddMeasurement(position); }
  DWORD GetCount() const { return m_buffer.m_dwCount; }
  C3DCoord GetMean() const { return m_buffer.GetMean(); }
  C3DCoord GetVariance() const { return m_buffer.GetVariance(); }
  void Log() const { m_buffer.Log(m_strName.c_str()); }

  const std::string& GetName() const { return m_strName; }
  void SetName(std::string name) { m_strName = std::move(name); }

 private:
  CAveraging3DCoordBuffer m_buffer;
  std::string m_strName;
};
