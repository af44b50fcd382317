/*
 * Keeps one replaceable factory for the whole program; swapping it affects only measure-up objects
 * made afterwards.
 */
#include "Kelvor/control/KWOBLMachineMeasureUp.h"

#include <utility>

namespace {

// Built on the first call, so code running during static initialisation can already install a
// factory.
CKWOBLMeasureUpFactory& Factory() {
  static CKWOBLMeasureUpFactory factory;
  return factory;
}

}  // namespace

CKWOBLMeasureUpFactory SetKWOBLMeasureUpFactory(CKWOBLMeasureUpFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::shared_ptr<CKWOBLMachineMeasureUpTTT> MakeKWOBLMeasureUp(CJ1939_ControlBoxHandlerStack& stack,
                                                              CK7W3CrelvaneCANDeviceHandler* controller) {
  if (Factory()) return Factory()(stack, controller);
  return std::make_shared<CKWOBLMachineMeasureUpTTT>();
}
