#include "devices/iomanager/SerialHandlerFactory.h"

#include <mutex>

namespace {
std::mutex g_lock;
CSerialHandlerFactory g_factory;
}  // namespace

CSerialHandlerFactory SetSerialHandlerFactory(CSerialHandlerFactory factory) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::swap(g_factory, factory);
  return factory;
}

CSerialHandlerFactory GetSerialHandlerFactory() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_factory;
}
