/*
 * Looks texts up by id in the current resource module, treating an absent module like an absent
 * string; the variants differ in how they report a miss.
 */
#include "SharedLib/platform/ResourceString.h"

#include "SharedLib/trace/Trace.h"
#include "host/resources/ResourceModule.h"

std::string LoadResourceString(UINT id) {
  // The shared pointer keeps the module alive while text points into it.
  const std::shared_ptr<host::CResourceModule> module = host::GetCurrentResourceModule();
  const std::string* text = module ? module->FindString(id) : nullptr;
  if (text) return *text;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "ResourceId missing id=%d", static_cast<int>(id));
  return "*** STRING MISSING ***";
}

std::string LoadResourceStringOrEmpty(UINT id) {
  const std::shared_ptr<host::CResourceModule> module = host::GetCurrentResourceModule();
  const std::string* text = module ? module->FindString(id) : nullptr;
  return text ? *text : std::string();
}

std::string AppendPressOKToContinue(UINT id) { return LoadResourceString(id) + LoadResourceString(20509); }

std::string GetStorageCardName() { return LoadResourceString(20154); }
