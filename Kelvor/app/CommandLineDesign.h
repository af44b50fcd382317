#pragma once
// The design named on the command line (design=, with surface=): the design file of that folder
// of the design storage (the data card, where the design list and the reload look for design
// folders) is recorded as the last design, so that the start-up reload of the last design loads
// it as it loads the design the machine worked on before. Runs at start-up and again after each
// reconfiguration.

#include <string>

class CRegistry;

enum class ECommandLineDesign {
  eNoneNamed,   // no design= on the command line: nothing done
  eNoFile,      // the folder holds no design file: ignored
  eUnresolved,  // a design file whose kind cannot be told: ignored
  eRecorded,    // recorded as the last design, to be loaded
};

// folderName is the design= text, surface the surface= text ("cut" and "fill" set the side
// slope; any other text leaves it).
ECommandLineDesign AutoLoadCommandLineDesign(CRegistry& registry, const std::string& folderName,
                                             const std::string& surface);
