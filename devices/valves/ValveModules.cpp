/*
 * Picks a fixed interface word by number; unlisted numbers, negatives included, keep their number
 * with the default word.
 */
#include "devices/valves/ValveModules.h"

CValveInterfacePair MakeValveInterfacePair(int interfaceNumber) {
  switch (interfaceNumber) {
    case 0: return {0, 0x5176518A};
    case 1:
    case 2: return {interfaceNumber, 0x4F744F8C};
    case 3: return {3, 0x35673599};
    case 4: return {4, 0x32803280};
    default: return {interfaceNumber, 0x40804080};
  }
}
