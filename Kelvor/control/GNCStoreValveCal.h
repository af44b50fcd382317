#pragma once
// Moves the valve calibration tables of the machine's valve modules (one per valve mask: 4 lift
// or left lift, 1 tilt or right lift, 2 auxiliary) between the settings registry and ".vcal" text
// files on the storage card, and writes them into the program log. Made on the stack for each use
// on the I/O manager thread; every operation blocks while the file is read or written. Load and
// save publish UI event 94 with their result.
//
// A file loads all or nothing: every table block is read and checked first, and the registry
// changes only when all of them read. A save replaces the file only once the new one is whole.

#include <functional>
#include <string>

#include "host/win/WinTypes.h"

namespace GNC {
struct CActuatorRecord;
}

class CGNCStoreValveCal {
 public:
  enum EResult {
    eSaved = 0,
    eLoaded = 1,
    eNotSaved = 2,
    eUnreadable = 3,   // cannot be opened, outside the root folder, holds no table, or a table is bad
    eOtherModule = 4,  // written for another valve module
  };

  // What the store asks of the program; empty members take the program's own answers.
  struct CServices {
    std::function<unsigned()> autoControlsState;  // bit 2 mask 4, bit 0 mask 1, bit 1 mask 2
    std::function<bool()> allowAnySerial;
    std::function<void(int event, unsigned result)> publishUIEvent;
  };

  CGNCStoreValveCal() : CGNCStoreValveCal(CServices{}) {}
  explicit CGNCStoreValveCal(CServices services);
  virtual ~CGNCStoreValveCal() = default;

  // Path a Windows path below the program's root folder; anything outside it is refused.
  virtual int LoadFromFile(const std::string& path);
  int SaveToCard();
  void LogTable(int mask);

  // The file text of the stored tables of the masks whose automatic bit is set, and the name the
  // save gives it.
  std::string BuildFileText();
  std::string BuildFilePath();
  // The load's core on text already read (fuzzed); path names the file in log lines.
  int LoadText(const std::string& text, const std::string& path);

 private:
  std::string SerialLine(int mask);

  CServices m_services;
};

// Adds the stored table of the mask to the channel's calibration points, from the most negative
// to the most positive command: lower entries negated, each stored drive as its engine command
// (GNC::CommandForDrive; negated again for a valve in the invert mask), speeds x 0.001 m/s, or
// atan(x 0.0001) rad/s for an angular axis.
void ReadValveChannels(int mask, bool angular, GNC::CActuatorRecord& channel);
