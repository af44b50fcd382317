#pragma once
// The message that names the design the navigation processor is to load: the design file's
// path, its design kind and the design slot (open mode). An empty path deselects the design of
// that slot.

#include <cstdint>
#include <string>

class CDesignFileDetails {
 public:
  std::string m_strPath;
  int32_t m_nKind = 0;
  int32_t m_nSlot = 0;
};
