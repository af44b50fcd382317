#pragma once
// The paging-scheme message: a design's reader or engine hands its paging scheme to the paging
// manager for one of the three paging channels (0 the surface design, 1 and 2 linework); a
// message without a scheme drops that channel's paging. The scheme is shared by reference count
// with the design that made it; only the paging manager's thread opens and closes its container.

#include <memory>

#include "host/win/WinTypes.h"

class CPagingScheme;

class CPagingSchemeMessage {
 public:
  static constexpr DWORD kChannelCount = 3;

  CPagingSchemeMessage(std::shared_ptr<CPagingScheme> scheme, DWORD channel)
      : m_pScheme(std::move(scheme)), m_dwChannel(channel) {}

  const std::shared_ptr<CPagingScheme>& GetScheme() const { return m_pScheme; }
  DWORD GetChannel() const { return m_dwChannel; }

 private:
  std::shared_ptr<CPagingScheme> m_pScheme;
  DWORD m_dwChannel;
};
