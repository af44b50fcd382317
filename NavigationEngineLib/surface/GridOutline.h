#pragma once
// The outlines of the set cells of a plain grid, traced by the DTM boundary generator on a grid
// of unit spacing that is not rotated: vertex (x, y) is column x, row y. Pictures use it with row
// 0 at the top (the keypad surround's key map). Each outline is closed (its first vertex
// repeated at its end); the first is the one the generator traces first.

#include <cstdint>
#include <utility>
#include <vector>

// set: width x height cells, row by row, non-zero for a set cell. No outline for an empty grid
// or a size that does not match.
std::vector<std::vector<std::pair<double, double>>> TraceGridOutlines(uint32_t width, uint32_t height,
                                                                      const std::vector<uint8_t>& set);
