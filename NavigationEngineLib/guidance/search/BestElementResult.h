#pragma once
// The answer of a background best-element search: the element of the line nearest the machine
// (null when there is none), the line's identifier and two values that are always 0. The result
// holds the line, so its element stays valid for as long as a reader keeps the result.

#include <cstdint>
#include <memory>

class CGuidableElement;
class CGuidableLine;

class CBestElementResult {
 public:
  CBestElementResult(std::shared_ptr<const CGuidableLine> line, const CGuidableElement* element, uint32_t lineID)
      : m_pElement(element), m_nLineID(lineID), m_pLine(std::move(line)) {}

  const CGuidableElement* m_pElement;
  int32_t m_nFirstValue = 0;
  uint32_t m_nLineID;
  int32_t m_nSecondValue = 0;

  const std::shared_ptr<const CGuidableLine>& GetLine() const { return m_pLine; }

 private:
  std::shared_ptr<const CGuidableLine> m_pLine;
};
