#pragma once
// The lift samples of laser receivers and sonic tracers, and the blade tip the operator focuses
// on, as the engine's components receive them through keyed notification lists: samples under
// their sensor's identifier, the focus tip under key 0. A sample time of exactly 0 counts as no
// sample.

#include "gnc/KeyedNotification.h"
#include "gnc/Notifications.h"

namespace GNC {

struct CSensorDataDeviation {
  double m_dTime = 0.0;       // seconds of the virtual tick
  double m_dValue = 0.0;      // metres
  double m_dAuxiliary = 0.0;  // carried into the estimate unchanged
};

enum EFocusTip { eFocusTipNone = 0, eFocusTipLeft = 1, eFocusTipRight = 2, eFocusTipBoth = 3 };

struct CFocusTip {
  int m_nTip = eFocusTipNone;
};

using SensorDataDeviationNotification = CKeyedNotification<CSensorDataDeviation>;
using FocusTipNotification = CKeyedNotification<CFocusTip>;
constexpr int kFocusTipKey = 0;

}  // namespace GNC
