#pragma once
// The profile view's design entities: the section along the machine's heading (m_dDirection),
// which the design's engine fills as it fills a cross section.

#include "NavigationEngineLib/guidance/SectionDesignEntities.h"

class CProfileDesignEntities : public CSectionDesignEntities {
 public:
  using CSectionDesignEntities::CSectionDesignEntities;
};
