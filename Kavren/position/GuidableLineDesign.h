#pragma once
// CGuidableLineDesign: keeps one guidance handle on the current guidable line for every machine
// point registered with AddDesignHandle, renews them all when a new line is published, and asks
// the background best-element search for each handle's starting element (CBestElementSearch),
// whose answer (CBestElementResult, first value = the handle id) seeds the handle. The kerb-and-
// gutter design surface and guidance line and the paver guidance line derive from it and from
// CDesignSurface or CGuidanceLine. It runs on the I/O manager thread.
//
// A placeholder line (one that takes line guidance away) is kept as the current line, but its
// handles stay empty and no search is asked for it.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kavren/position/PositioningEngine.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CBestElementResult;

namespace kavren {

class CGuidableLineDesign : public CProxyThreadedSubscriber<CIOManagerProxy>, public virtual CDesignHandleBase {
 public:
  CGuidableLineDesign();
  ~CGuidableLineDesign() override;

  int AddDesignHandle(int32_t pointSelector) override;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CBestElementResult> payload) override;

  // Whether a new line is taken at all (the paver guidance line chooses its own).
  virtual bool AcceptLine(const CGuidableLine& line) {
    static_cast<void>(line);
    return true;
  }

  const std::shared_ptr<const CGuidableLine>& GetCurrentLine() const { return m_pLine; }
  size_t GetHandleCount() const { return m_vecEntries.size(); }
  const std::shared_ptr<CGuidableLine::CGuidanceHandle>& GetGuidanceHandle(size_t index) const {
    return m_vecEntries[index].handle;
  }

 protected:
  // Guidance of the grid point through the handle at the index; false without a line, with an
  // index outside the list or with an empty handle.
  bool CalculateGuidance(const C3DCoord& gridPoint, int handleIndex, CGuidableElementLocation& result) const;

 private:
  struct SEntry {
    int32_t selector;
    std::shared_ptr<CGuidableLine::CGuidanceHandle> handle;
  };
  static bool IsSearchable(const CGuidableLine& line) { return !line.IsPlaceholder(); }
  void RequestSearch(const SEntry& entry) const;

  std::shared_ptr<const CGuidableLine> m_pLine;
  std::vector<SEntry> m_vecEntries;
};

}  // namespace kavren
