#pragma once
// The navigation engine of the loaded design, or none: the unloaded flag is set exactly when no
// engine is sent. Published by the design loader for the navigation processor.

#include <memory>

class CNavigationEngine;

class CNavigationEngineMessage {
 public:
  CNavigationEngineMessage() = default;
  explicit CNavigationEngineMessage(std::shared_ptr<CNavigationEngine> engine)
      : m_pEngine(std::move(engine)), m_bDesignUnloaded(m_pEngine == nullptr) {}

  std::shared_ptr<CNavigationEngine> m_pEngine;
  bool m_bDesignUnloaded = true;
};
