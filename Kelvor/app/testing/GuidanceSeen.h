#pragma once
// What a running-program test that waited in vain for guidance at a place can print: how many
// guidance records came, where the last one put the left tip, and the log's last lines of the
// training jumps, design loads and position steps, so that a failure shows whether guidance
// stopped, went elsewhere or never had the position.
#include <cstdio>
#include <sstream>
#include <string>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"

namespace app_testing {

inline std::string GuidanceSeen(const CPublishedMessages<CVerticalGuidanceParameters>& guidance,
                                const CTraceCapture& trace) {
  std::ostringstream out;
  out << guidance.Count() << " guidance records";
  if (const auto last = guidance.Last()) {
    out << "; the last";
    if (last->m_pPosition) {
      char place[96];
      std::snprintf(place, sizeof place, " with the left tip at %.3f %.3f", last->m_pPosition->LeftPosition.x,
                    last->m_pPosition->LeftPosition.y);
      out << place;
    } else {
      out << " without a position";
    }
    out << (last->m_pDesignPlane && last->m_pDesignPlane->IsUsable() ? ", a usable plane" : ", no usable plane");
  }
  const std::vector<std::string> lines = trace.Lines();
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find("jump") != std::string::npos || line.find("Design file") != std::string::npos ||
        line.find("stands on") != std::string::npos || line.find("backdrop") != std::string::npos ||
        line.find("implausible") != std::string::npos || line.find("stale") != std::string::npos)
      kept.push_back(line);
  const size_t from = kept.size() > 12 ? kept.size() - 12 : 0;
  out << "\nthe log's last jumps and loads:";
  for (size_t i = from; i < kept.size(); ++i) out << "\n  " << kept[i];
  out << "\nthe log's last lines:";
  for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i) out << "\n  " << lines[i];
  return out.str();
}

}  // namespace app_testing
