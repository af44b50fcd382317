#pragma once
// The sink of a lift sensor handler in a test: keeps every reading it is handed as a lift reading
// (any other kind of reading fails the test), and the averages that carry binned statistics whole.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "devices/sensors/LiftSensorData.h"

class CLiftReadingLog {
 public:
  std::function<void(const CSensorData&)> Sink() {
    return [this](const CSensorData& reading) {
      const auto* lift = dynamic_cast<const CLiftSensorData*>(&reading);
      if (!lift) {
        ADD_FAILURE() << "a reading that is not a lift reading";
        return;
      }
      m_readings.push_back(*lift);
      if (const auto* average = dynamic_cast<const CLiftWithMultiAverageSensorData*>(lift))
        m_averages.push_back(*average);
    };
  }
  std::vector<int> Statuses() const {
    std::vector<int> statuses;
    for (const auto& reading : m_readings) statuses.push_back(reading.GetStatus());
    return statuses;
  }
  void Clear() {
    m_readings.clear();
    m_averages.clear();
  }

  std::vector<CLiftSensorData> m_readings;
  std::vector<CLiftWithMultiAverageSensorData> m_averages;
};
