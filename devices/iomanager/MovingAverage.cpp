#include "devices/iomanager/MovingAverage.h"

#include "SharedLib/numeric/Numeric.h"

CMovingAverage::CMovingAverage(size_t capacity) : m_vecValues(capacity, 0.0) {}

void CMovingAverage::Add(double value) {
  const size_t capacity = m_vecValues.size();
  if (capacity < 2) return;
  m_vecValues[m_nWrite] = value;
  m_nWrite = (m_nWrite + 1) % capacity;
  if (m_nWrite == m_nOldest) m_nOldest = (m_nOldest + 1) % capacity;
}

size_t CMovingAverage::GetCount() const {
  const size_t capacity = m_vecValues.size();
  if (capacity < 2) return 0;
  return (m_nWrite + capacity - m_nOldest) % capacity;
}

double CMovingAverage::Average() const {
  const size_t count = GetCount();
  if (count == 0) return kNoValue;
  double sum = 0.0;
  for (size_t i = 0, index = m_nOldest; i < count; ++i, index = (index + 1) % m_vecValues.size())
    sum += m_vecValues[index];
  return sum / static_cast<double>(count);
}
