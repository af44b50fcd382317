#pragma once
// A request to the design loader: load the design at the path (a ".JXD" paged surface design or
// a ".JXL" linework design), or unload with an empty path or design kind 0. The flag says who
// asked: 1 the operator (the design offsets are reset), 0 the reload of the last design at start,
// 2 a load without the subscribers' handshake.

#include <cstdint>
#include <string>

class CLoadDesignMessage {
 public:
  enum EFlag : int32_t { eStartupReload = 0, eOperatorChoice = 1, eWithoutHandshake = 2 };

  CLoadDesignMessage(std::string path, int32_t flag, int32_t kind)
      : m_strPath(std::move(path)), m_nFlag(flag), m_nKind(kind) {}

  std::string m_strPath;
  int32_t m_nFlag;
  int32_t m_nKind;  // 6 a paged surface design, 9 a linework design, 0 unload
};
