/*
 * Keeps one factory for valve controllers and one for automatic valve calibrations, and creates
 * objects through whichever is registered. Registering returns the previous factory, so a caller
 * can put it back later. With no factory registered, creation logs a line and returns null, which
 * callers must expect.
 */
#include "gnc/ValvePIDController.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"

namespace {

// Guards both factories below.
std::mutex g_lock;
CValveControllerFactory g_controllers;
CAutomaticValveCalibrationFactory g_calibrations;

const char* KindName(EValveControllerKind kind) {
  switch (kind) {
    case EValveControllerKind::eLift: return "CLiftPIDController";
    case EValveControllerKind::eTilt: return "CTiltPIDController";
    case EValveControllerKind::eSideShift: return "CSideShiftPIDController";
  }
  return "CPIDController";
}

}  // namespace

CValveControllerFactory SetValveControllerFactory(CValveControllerFactory factory) {
  std::lock_guard<std::mutex> guard(g_lock);
  // After the swap the parameter holds the previous factory, which is returned.
  std::swap(g_controllers, factory);
  return factory;
}

std::unique_ptr<CValvePIDController> CreateValveController(EValveControllerKind kind, int type, double interval,
                                                           int model) {
  CValveControllerFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Copied under the lock but called after its release, so a factory may itself register or
    // create without deadlocking.
    factory = g_controllers;
  }
  if (factory) return factory(kind, type, interval, model);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "%s: no controller registered - valve %d stays under manual control", KindName(kind), type);
  return nullptr;
}

CAutomaticValveCalibrationFactory SetAutomaticValveCalibrationFactory(CAutomaticValveCalibrationFactory factory) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::swap(g_calibrations, factory);
  return factory;
}

std::unique_ptr<CAutomaticValveCalibration> CreateAutomaticValveCalibration(
    const CAutomaticValveCalibrationStart& start) {
  CAutomaticValveCalibrationFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    factory = g_calibrations;
  }
  // A null result from the factory itself is passed on without a log line.
  if (factory) return factory(start);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "CGenericValveCalKV755: none registered - no automatic valve calibration");
  return nullptr;
}
