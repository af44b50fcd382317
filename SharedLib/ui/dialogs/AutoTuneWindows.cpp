/*
 * Maps a tune page step, with a side or lift flag, to fixed window constants; only step 2 of the
 * by-step lookup depends on a strike recorded earlier.
 */
#include "SharedLib/ui/dialogs/AutoTuneWindows.h"

CStrikeWindow GetStrikeWindowBySide(int step, bool lift, bool leftSide) {
  if (step <= 0) return {0.0, 0.057};
  if (!lift && leftSide) return {0.0, 0.5};
  return step == 1 ? CStrikeWindow{-0.1, 0.122} : CStrikeWindow{0.1, 0.122};
}

CStrikeWindow GetStrikeWindowByStep(int step, bool lift, double recordedLeftLow) {
  switch (step) {
    case 0: return {0.0, 0.057};
    case 1: return {0.7, 0.6};
    case 2: return {recordedLeftLow - 0.4, 0.05};
    default: return lift ? CStrikeWindow{0.1, 0.122} : CStrikeWindow{0.0, 0.5};
  }
}
