#pragma once
// The integer drawing space that covers everything loaded and the machine: published whenever
// the design loader moves it, so that the views draw in the space the stores are in.

#include "SharedLib/numeric/IntegerSpace.h"

class CPlanViewMapIntegerSpace {
 public:
  explicit CPlanViewMapIntegerSpace(const CIntegerSpace& space) : m_space(space) {}

  CIntegerSpace m_space;
};
