#pragma once
// CDesignLocationHandle: what a navigation engine keeps between queries for one point the
// processor asks about, so that a search can start where the last answer was found. The base
// holds nothing; engines that cache a search position derive from it.

class CDesignLocationHandle {
 public:
  virtual ~CDesignLocationHandle() = default;
};
