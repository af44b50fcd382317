#pragma once
// A request for the background best-element search: find the element of the guidable line (by
// its unique id) nearest the machine point the selector names, for the guidance handle with this
// id. The answer is a CBestElementResult whose first value carries the handle id.

#include <cstdint>

class CBestElementSearch {
 public:
  CBestElementSearch(uint32_t handleID, uint32_t lineID, int32_t pointSelector)
      : m_nHandleID(handleID), m_nLineID(lineID), m_nPointSelector(pointSelector) {}
  uint32_t m_nHandleID;
  uint32_t m_nLineID;
  int32_t m_nPointSelector;
};
