#pragma once
// Callbacks that the device handlers hold for their calculator: they do nothing once the
// calculator has gone (its token expired), since the handlers may outlive it and report on their
// way out. I/O manager thread only.

#include <functional>
#include <memory>

#include "devices/sensors/SensorData.h"

template <class Record, class Call>
std::function<void(const Record&)> Guarded(const std::shared_ptr<bool>& self, Call call) {
  return [alive = std::weak_ptr<bool>(self), call](const Record& record) {
    if (!alive.expired()) call(record);
  };
}

// The record as the type the calculator's method takes; other records are not its.
template <class Record, class Call>
std::function<void(const CSensorData&)> GuardedAs(const std::shared_ptr<bool>& self, Call call) {
  return [alive = std::weak_ptr<bool>(self), call](const CSensorData& record) {
    if (alive.expired()) return;
    if (auto* typed = dynamic_cast<const Record*>(&record)) call(*typed);
  };
}
