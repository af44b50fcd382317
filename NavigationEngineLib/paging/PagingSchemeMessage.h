#pragma once
// The message that a design's paging changed: the paging scheme of one paging channel (design
// index 0, 1 or 2), or no scheme, which drops that channel's paging. Published by the design
// readers that page (linework, paged surfaces) and by the paging manager; the paging-scheme
// tracker keeps the newest identifier of each channel from it.

#include <memory>

#include "host/win/WinTypes.h"

class CPagingScheme;

class CPagingSchemeMessage {
 public:
  CPagingSchemeMessage(std::shared_ptr<CPagingScheme> scheme, DWORD channel)
      : m_pScheme(std::move(scheme)), m_dwChannel(channel) {}

  const std::shared_ptr<CPagingScheme>& GetScheme() const { return m_pScheme; }
  DWORD GetChannel() const { return m_dwChannel; }
  // The scheme's identifier, 0 without one.
  DWORD GetSchemeId() const;

 private:
  std::shared_ptr<CPagingScheme> m_pScheme;
  DWORD m_dwChannel;
};
