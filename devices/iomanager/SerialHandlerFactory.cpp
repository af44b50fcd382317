/*
 * Keeps one process-wide factory behind a lock; adding a second one wraps both in a new function
 * that joins their results.
 */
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
  // The caller gets a copy and runs it after the lock is released.
  return g_factory;
}

CSerialHandlerFactory AddSerialHandlerFactory(CSerialHandlerFactory factory) {
  std::lock_guard<std::mutex> guard(g_lock);
  CSerialHandlerFactory previous = g_factory;
  // A null factory leaves the registered one in place, and a first factory is stored unwrapped, so
  // the wrapper below can call both without a check.
  if (!previous || !factory) {
    g_factory = factory ? std::move(factory) : previous;
    return previous;
  }
  g_factory = [previous, factory = std::move(factory)](int machineType) {
    auto handlers = previous(machineType);
    for (auto& handler : factory(machineType)) handlers.push_back(std::move(handler));
    return handlers;
  };
  return previous;
}
