/*
 * Turns the nested elements of an old settings file into a tree of typed nodes and finds nodes in
 * it by dotted path. ReadLegacyTree goes depth first: for each element ReadLegacyNode has
 * CreateNode make a node of the stated type, whose own FromString then parses the value. One
 * element that cannot be read ends the whole read. The integer readers are written out by hand so
 * that their 32-bit limits do not depend on the platform's long.
 */
#include "Kavren/settings/LegacyNodeTree.h"

#include <tinyxml2.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "SharedLib/trace/Trace.h"
#include "host/text/Utf.h"

namespace kavren {

namespace {

// Widen cuts a longer text at this length, whereas ReadLegacyNode empties a longer value instead
// of cutting it.
constexpr size_t kMaxText = 1023;

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The text as 8-bit characters for the C number readers; a unit outside ASCII reads as no digit.
std::string AsciiOf(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Each byte becomes one unit without any UTF-8 decoding, so a two-byte character gives two units.
// NarrowName takes the low bytes and so gets the same bytes back.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size() && i < kMaxText; ++i)
    out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return out;
}

std::u16string WidenAscii(const char* text) { return Widen(text); }

// A base-10 number read the way the 32-bit C library reads an unsigned long: blanks skipped, an
// optional sign (a minus negates modulo 2^32), saturation at 2^32 - 1. False when no digit came.
bool ReadUnsigned32(const std::u16string& text, uint32_t* value) {
  const std::string s = AsciiOf(text);
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t v = 0;
  bool digits = false, overflow = false;
  // Reading stops at the first character that is no digit and the rest is ignored: "12abc" gives
  // 12.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digits = true;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    if (v > UINT32_MAX) {
      // The flag is needed beside the clamp: "-5000000000" must saturate to 4294967295, but
      // negating the clamped value would give 1. The clamp itself keeps the next multiplication
      // within 64 bits, however many digits follow.
      overflow = true;
      v = UINT32_MAX;
    }
  }
  if (!digits) return false;
  *value = overflow ? UINT32_MAX : static_cast<uint32_t>(negative ? (0x100000000ull - v) & 0xFFFFFFFFull : v);
  return true;
}

// As a signed long of 32 bits: saturates at its limits.
bool ReadSigned32(const std::u16string& text, int32_t* value) {
  const std::string s = AsciiOf(text);
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digits = true;
    // Digits stop counting once the value is above 2^31. By then it is out of range with either
    // sign, and 64 bits cannot overflow. Exactly 2^31 must still get through, since "-2147483648"
    // is a valid number.
    if (v <= int64_t{INT32_MAX} + 1) v = v * 10 + (s[i] - '0');
  }
  if (!digits) return false;
  if (negative) v = -v;
  *value = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  return true;
}

// The leading decimal number; false when none.
bool ReadDouble(const std::string& s, size_t* position, double* value) {
  const char* start = s.c_str() + *position;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  // No number was found; position and value are left as they were.
  if (end == start) return false;
  *value = v;
  *position += static_cast<size_t>(end - start);
  return true;
}

std::u16string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string Format(const char* format, ...) {
  // The longest text made here, a coordinate of three 15-digit numbers, takes at most 70
  // characters. Anything longer than the buffer would be cut.
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return WidenAscii(buffer);
}

template <class T>
bool ReadLimitedUnsigned(const std::u16string& text, uint32_t limit, T* value) {
  uint32_t v = 0;
  // The limit is checked before narrowing, so "300" is refused for a byte instead of becoming 44.
  // "-1" reads as 4294967295 and is refused as well.
  if (!ReadUnsigned32(text, &v) || v > limit) return false;
  *value = static_cast<T>(v);
  return true;
}

// A missing attribute reads like an empty one: without "type" the element fails, without "value"
// the node's FromString gets an empty text.
const char* AttributeOrEmpty(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

bool ReadLegacyTreeAt(const tinyxml2::XMLElement& element, CSettingsTree* level, int depth) {
  // The top element has depth 1, so 64 levels are read and the 65th is refused, which bounds the
  // recursion.
  if (depth > kMaxLegacyTreeDepth) {
    WriteTraceIfEnabled(Level(eTraceError), "Settings node tree nested deeper than %d levels: file refused",
                        kMaxLegacyTreeDepth);
    return false;
  }
  std::unique_ptr<CNodeBase> node = ReadLegacyNode(element);
  if (!node) return false;
  // The level keeps a clone that shares the value, so the node read here may go out of scope.
  level->SetNode(*node);
  for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    auto childLevel = std::make_unique<CSettingsTree>();
    if (!ReadLegacyTreeAt(*child, childLevel.get(), depth + 1)) return false;
    // The child is inserted only after it has been read, because its key is its node's name and a
    // new level is still called "Root". Of two siblings with one name the first stays; the second
    // is dropped with everything below it, and the read goes on.
    level->InsertChild(std::move(childLevel));
  }
  return true;
}

}  // namespace

// ---- Nodes ----

CNodeBase::CNodeBase(int32_t type, std::u16string name)
    : m_nType(type), m_strName(std::move(name)), m_pLock(std::make_shared<std::recursive_mutex>()) {}

// A kind that does not override this cannot be read from a file.
bool CNodeBase::FromString(const std::u16string&) { return false; }
std::u16string CNodeBase::ToString() const { return u"bad type"; }
bool CNodeBase::CopyFrom(const CNodeBase&) { return false; }

template <class T, int N>
bool CNode<T, N>::SetValue(const T& value, bool quiet) {
  // The lock must be recursive: CopyFrom already holds it when it calls this, and ToString takes
  // it again through GetValue.
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (!Validate(value)) return false;
  if constexpr (!std::is_same_v<T, CNoData>) *m_pValue = value;
  if (!quiet && Level(eTraceInfo).IsEnabled())
    WriteTrace(Level(eTraceInfo), "Settings: \"%s\" set to %s", host::Utf16ToUtf8(GetName()).c_str(),
               host::Utf16ToUtf8(ToString()).c_str());
  return true;
}

template <class T, int N>
bool CNode<T, N>::CopyFrom(const CNodeBase& other) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // A node with limits refuses a source without them even when the types match.
  if (other.GetType() != N || (HasLimits() && !other.HasLimits())) return false;
  const auto* typed = dynamic_cast<const CNode<T, N>*>(&other);
  if (!typed) return false;
  return SetValue(typed->GetValue(), true);
}

template <class T, int N>
bool CNodeWithMinMaxDefault<T, N>::FromString(const std::u16string& text) {
  T value{};
  if constexpr (N == eNodeFlag) {
    // Only "T" is true; any other text, even an empty one, reads as false and is not refused.
    value = text == u"T";
  } else if constexpr (N == eNodeByte) {
    if (!ReadLimitedUnsigned(text, 255, &value)) return false;
  } else if constexpr (N == eNodeUInt16) {
    if (!ReadLimitedUnsigned(text, 65535, &value)) return false;
  } else if constexpr (N == eNodeUInt32) {
    if (!ReadUnsigned32(text, &value)) return false;
  } else {
    if (!ReadSigned32(text, &value)) return false;
  }
  this->StoreValue(value);
  return true;
}

template <class T, int N>
std::u16string CNodeWithMinMaxDefault<T, N>::ToString() const {
  const T value = this->GetValue();
  if constexpr (N == eNodeFlag) return value ? u"T" : u"F";
  if constexpr (N == eNodeInt32) return Format("%ld", static_cast<long>(value));
  if constexpr (N == eNodeUInt32) return Format("%lu", static_cast<unsigned long>(value));
  // Bytes and 16-bit numbers end up here; the cast makes a byte print as a number, not as a
  // character.
  return Format("%u", static_cast<unsigned>(value));
}

bool CNodeWithMinMaxNullDefault::FromString(const std::u16string& text) {
  double value = kNoValue;
  // An empty text is accepted and stores kNoValue, while a text that does not start with a number
  // is refused.
  if (!text.empty()) {
    size_t position = 0;
    if (!ReadDouble(AsciiOf(text), &position, &value)) return false;
  }
  StoreValue(value);
  return true;
}

std::u16string CNodeWithMinMaxNullDefault::ToString() const {
  const double value = GetValue();
  if (value == m_null) return std::u16string();
  return Format("%.15lg", value);
}

bool CCoordNode::FromString(const std::u16string& text) {
  const std::string s = AsciiOf(text);
  double v[3];
  // With "{1,2.5,3}" the numbers are read from positions 1, 3 and 7, each ending just before the
  // character that is skipped. The check against the size keeps a short text from being read past
  // its end.
  size_t position = 1;  // the opening character is not looked at
  for (int i = 0; i < 3; ++i) {
    if (position >= s.size() || !ReadDouble(s, &position, &v[i])) return false;
    ++position;  // the separator (or closing character) is not looked at
  }
  // Stored only once all three numbers are read, so a failed text leaves the old value in place.
  StoreValue(C3DCoord{v[0], v[1], v[2]});
  return true;
}

std::u16string CCoordNode::ToString() const {
  const C3DCoord c = GetValue();
  return Format("{%.15lg,%.15lg,%.15lg}", c.x, c.y, c.z);
}

// The template members are defined in this file, not in the header, so each type used elsewhere
// must be instantiated here, after the definitions. A new node kind built on these templates needs
// its line too.
template class CNode<CNoData, eNodeGroup>;
template class CNode<bool, eNodeFlag>;
template class CNode<unsigned char, eNodeByte>;
template class CNode<int32_t, eNodeInt32>;
template class CNode<uint32_t, eNodeUInt32>;
template class CNode<uint16_t, eNodeUInt16>;
template class CNode<double, eNodeDouble>;
template class CNode<std::u16string, eNodeText>;
template class CNode<C3DCoord, eNodeCoord>;
template class CNodeWithMinMaxDefault<bool, eNodeFlag>;
template class CNodeWithMinMaxDefault<unsigned char, eNodeByte>;
template class CNodeWithMinMaxDefault<int32_t, eNodeInt32>;
template class CNodeWithMinMaxDefault<uint32_t, eNodeUInt32>;
template class CNodeWithMinMaxDefault<uint16_t, eNodeUInt16>;

std::unique_ptr<CNodeBase> CreateNode(int type, const std::u16string& name) {
  switch (type) {
    case eNodeGroup: return std::make_unique<CGroupNode>(name);
    case eNodeFlag: return std::make_unique<CFlagNode>(name, false, false, true);
    // The integer kinds get the full range of their type, so whatever FromString stores also
    // passes Validate.
    case eNodeByte: return std::make_unique<CByteNode>(name, 0, 0, 255);
    case eNodeInt32: return std::make_unique<CInt32Node>(name, 0, INT32_MIN, INT32_MAX);
    case eNodeUInt32: return std::make_unique<CUInt32Node>(name, 0, 0, UINT32_MAX);
    case eNodeUInt16: return std::make_unique<CUInt16Node>(name, 0, 0, 65535);
    case eNodeDouble: return std::make_unique<CNodeWithMinMaxNullDefault>(name, 0, -DBL_MAX, DBL_MAX, 0);
    case eNodeText: return std::make_unique<CTextNode>(name);
    case eNodeCoord: return std::make_unique<CCoordNode>(name);
    default: return nullptr;
  }
}

// ---- Tree ----

CSettingsTree::CSettingsTree() : m_pNode(std::make_unique<CGroupNode>(u"Root")) {}

// Children are copied recursively and linked to their new parent, while the copy itself starts
// without one. As clones share their values, this duplicates the structure only: a value set
// through one tree shows in the other.
CSettingsTree::CSettingsTree(const CSettingsTree& other) : m_pNode(other.m_pNode->Clone()) {
  for (const auto& [name, child] : other.m_children) {
    auto copy = std::make_unique<CSettingsTree>(*child);
    copy->m_pParent = this;
    m_children.emplace(name, std::move(copy));
  }
}

bool CSettingsTree::InsertChild(std::unique_ptr<CSettingsTree> child) {
  const std::u16string name = child->GetNode().GetName();
  if (m_children.count(name)) return false;
  // A plain pointer, so this level must stay at its address as long as it has children.
  child->m_pParent = this;
  m_children.emplace(name, std::move(child));
  return true;
}

// ---- Reading ----

std::unique_ptr<CNodeBase> ReadLegacyNode(const tinyxml2::XMLElement& element) {
  uint32_t type = 0;
  // Types 0 and 10 to 17 pass this check but get no node from CreateNode, so they are refused just
  // below.
  if (!ReadUnsigned32(Widen(AttributeOrEmpty(element, "type")), &type) || type > 17) return nullptr;
  std::unique_ptr<CNodeBase> node = CreateNode(static_cast<int>(type), Widen(AttributeOrEmpty(element, "name")));
  if (!node) return nullptr;
  // The attribute's presence alone counts; its text is not looked at.
  if (element.Attribute("dynamic")) node->SetDynamic(true);
  std::u16string value = host::Utf8ToUtf16(AttributeOrEmpty(element, "value"));
  // The emptied value still goes through FromString: a text node then holds an empty text, while
  // an integer node refuses it and fails the read.
  if (value.size() > kMaxText) value.clear();
  if (!node->FromString(value)) return nullptr;
  return node;
}

bool ReadLegacyTree(const tinyxml2::XMLElement& element, CSettingsTree* level) {
  return ReadLegacyTreeAt(element, level, 1);
}

std::string NarrowName(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += static_cast<char>(c & 0xFF);
  return out;
}

// Goes down one level per pass. For "Machine.Paver.Width" it enters the group "Machine", then
// "Machine.Paver", and returns the child whose full name equals the path. The name of the starting
// level is not part of the path.
const CSettingsTree* FindLegacyNode(const CSettingsTree& tree, const std::string& path) {
  const CSettingsTree* level = &tree;
  std::string prefix;
  for (;;) {
    const CSettingsTree* entered = nullptr;
    for (const auto& [name, child] : level->GetChildren()) {
      const std::string full = prefix.empty() ? NarrowName(name) : prefix + "." + NarrowName(name);
      if (full == path) return child.get();
      if (child->GetNode().GetType() == eNodeGroup && path.size() > full.size() &&
          path.compare(0, full.size(), full) == 0 && path[full.size()] == '.') {
        entered = child.get();
        prefix = full;
        // The loop must end here, since the changed prefix would give the remaining siblings wrong
        // full names.
        break;
      }
    }
    if (!entered) return nullptr;
    level = entered;
  }
}

}  // namespace kavren
