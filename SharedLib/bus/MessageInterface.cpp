/*
 * Expands the catalogue rows into the default handlers and the name table, and turns run-time type
 * information into readable class names.
 */
#include "SharedLib/bus/MessageInterface.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "SharedLib/bus/MessageBase.h"

CMessageInterface::~CMessageInterface() = default;

#define QM_DEFINE_HANDLER(row) \
  void CMessageInterface::ProcessMessage(std::shared_ptr<const QM_CATALOGUE_TYPE(row)>) {}
// Each body is empty: the by-value reference is released when the call ends.
QM_MESSAGE_CATALOGUE(QM_DEFINE_HANDLER)
#undef QM_DEFINE_HANDLER

void CMessageInterface::PurgeQueue(CMessageVisitor&) {}

std::string GetClassNameOfType(const std::type_info& type) {
  const char* raw = type.name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : raw;
  // The demangler's buffer comes from malloc and has been copied by now; freeing null after a
  // failure is harmless.
  std::free(demangled);
  static const char kClassPrefix[] = "class ";
  // Compares six characters, so "class CFoo" becomes "CFoo"; a shorter name simply does not match.
  if (name.compare(0, sizeof kClassPrefix - 1, kClassPrefix) == 0) name.erase(0, sizeof kClassPrefix - 1);
  return name;
}

std::string CMessageInterface::GetName() const {
  std::string name = GetClassNameOfType(typeid(*this));
  return name.size() >= 256 ? std::string() : name;
}

void CNullMessageInterface::QueueMessage(std::shared_ptr<const CMessageBase>) {}

namespace {

#define QM_NAME_ENTRY(row) #row,
const char* const kCatalogueNames[] = {QM_MESSAGE_CATALOGUE(QM_NAME_ENTRY)};
#undef QM_NAME_ENTRY
static_assert(sizeof kCatalogueNames / sizeof kCatalogueNames[0] == kCatalogueSize);

}  // namespace

const char* GetCatalogueTypeName(size_t index) {
  // The rows are written in parentheses; the names without them are made once.
  static const std::string* names = [] {
    // Never deleted, so the returned pointers stay valid until the process ends.
    auto* stripped = new std::string[kCatalogueSize];
    for (size_t i = 0; i < kCatalogueSize; ++i) {
      std::string row = kCatalogueNames[i];
      // Drops the first and last character: "(CLLH)" has six, and substr(1, 4) gives "CLLH".
      stripped[i] = row.size() >= 2 ? row.substr(1, row.size() - 2) : row;
    }
    return stripped;
  }();
  return index < kCatalogueSize ? names[index].c_str() : nullptr;
}
