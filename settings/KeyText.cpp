#include "settings/KeyText.h"

#include <algorithm>
#include <cstdlib>

#include "settings/KeySet.h"

namespace store {

namespace {

std::string Number(const char* name, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, " %s='%.15lg'", name, value);
  return buffer;
}

bool IsNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

double ToDouble(const std::string& text) { return text.empty() ? kNoValue : std::strtod(text.c_str(), nullptr); }

const struct {
  char c;
  const char* entity;
} kEntities[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"}};

}  // namespace

std::string EscapeKeyText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char* entity = nullptr;
    for (const auto& e : kEntities)
      if (e.c == c) entity = e.entity;
    if (entity)
      out += entity;
    else
      out += c;
  }
  return out;
}

std::string UnescapeKeyText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        const size_t length = std::char_traits<char>::length(e.entity);
        if (text.compare(i, length, e.entity) == 0) {
          out += e.c;
          i += length;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

void FormatKeyAttributes(const CKeyAttributes& a, std::string* text) {
  text->clear();
  if (a.nullable) *text += " nullable='true'";
  if (a.min != kNoValue) *text += Number("min", a.min);
  if (a.max != kNoValue) *text += Number("max", a.max);
  if (a.minwarning != kNoValue) *text += Number("minwarning", a.minwarning);
  if (a.maxwarning != kNoValue) *text += Number("maxwarning", a.maxwarning);
  if (a.defaultnum != kNoValue) *text += Number("defaultnum", a.defaultnum);
  if (!a.defaultstr.empty()) *text += " defaultstr='" + EscapeKeyText(a.defaultstr) + "'";
}

std::string FormatKeyText(const CKeyIDBase& key, LONG revision) {
  std::string text;
  FormatKeyAttributes(key.GetAttributes(), &text);
  switch (key.CKeyIDBase::GetType()) {
    case kTypeInt:
      text += " type='int' value='" + std::to_string(CKeyID<int>(key).GetValue(revision)) + "'";
      break;
    case kTypeDouble: {
      const double value = CKeyID<double>(key).GetValue(revision);
      text += " type='double'";
      if (value != kNoValue) text += Number("value", value);
      break;
    }
    case kTypeString:
      text += " type='string' value='" + EscapeKeyText(CKeyID<std::string>(key).GetValue(revision)) + "'";
      break;
    case kTypeCoord:
      text += " type='coord' value='" + FormatCoordText(CKeyID<C3DCoord>(key).GetValue(revision)) + "'";
      break;
    default:
      break;
  }
  return text;
}

bool FindAttribute(const std::string& text, const std::string& name, std::string* value) {
  value->clear();
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && text[i] == ' ') ++i;
    if (i == n) return true;
    const size_t start = i;
    while (i < n && IsNameCharacter(text[i])) ++i;
    if (i == n) return false;
    const std::string found = text.substr(start, i - start);
    while (i < n && text[i] == ' ') ++i;
    if (i == n || text[i] != '=') return false;
    ++i;
    while (i < n && text[i] == ' ') ++i;
    if (i == n || (text[i] != '\'' && text[i] != '"')) return false;
    const char quote = text[i++];
    const size_t end = text.find(quote, i);
    if (end == std::string::npos) return false;
    if (found == name) {
      *value = UnescapeKeyText(text.substr(i, end - i));
      return true;
    }
    i = end + 1;
  }
}

bool ReadKeyAttributes(const std::string& text, CKeyAttributes* a) {
  std::string value;
  if (!FindAttribute(text, "nullable", &value)) return false;
  a->nullable = !value.empty() && value != "false";
  const struct {
    const char* name;
    double* target;
  } kNumbers[] = {{"defaultnum", &a->defaultnum}, {"min", &a->min},
                  {"max", &a->max},               {"minwarning", &a->minwarning},
                  {"maxwarning", &a->maxwarning}};
  for (const auto& number : kNumbers) {
    if (!FindAttribute(text, number.name, &value)) return false;
    *number.target = ToDouble(value);
  }
  if (!FindAttribute(text, "defaultstr", &value)) return false;
  a->defaultstr = value;
  return true;
}

namespace {

DWORD TypeCodeOfWord(const std::string& type) {
  if (type == "int") return kTypeInt;
  if (type == "double") return kTypeDouble;
  if (type == "string") return kTypeString;
  if (type == "coord") return kTypeCoord;
  return 0;
}

void ApplyKeyText(CAppSettings& store, const std::string& name, const std::string& type, const std::string& value,
                  const CKeyAttributes& a, CChangeSet* changeSet) {
  if (type == "double") {
    double v = ToDouble(value);
    CKeyID<double> key;
    if (key.Find(store, name)) {
      if (v == a.defaultnum) v = key.GetAttributes().defaultnum;
    } else {
      key.Initialise(store, name, a);
    }
    key.SetValue(v, changeSet);
  } else if (type == "int") {
    int v = std::atoi(value.c_str());
    CKeyID<int> key;
    if (key.Find(store, name)) {
      if (v == a.defaultnum) v = key.GetDefault();
    } else {
      key.Initialise(store, name, a);
    }
    key.SetValue(v, changeSet);
  } else if (type == "string") {
    std::string v = value;
    CKeyID<std::string> key;
    if (key.Find(store, name)) {
      if (v == a.defaultstr) v = key.GetDefault();
    } else {
      key.Initialise(store, name, a);
    }
    key.SetValue(v, changeSet);
  } else if (type == "coord") {
    C3DCoord v = ParseCoordText(value);
    CKeyID<C3DCoord> key;
    if (key.Find(store, name)) {
      if (v == ParseCoordText(a.defaultstr)) v = key.GetDefault();
    } else {
      key.Initialise(store, name, a);
    }
    key.SetValue(v, changeSet);
  }
}

}  // namespace

bool SetKeyFromText(CAppSettings& store, const std::string& name, const std::string& text, CChangeSet* changeSet) {
  std::string type, value;
  if (!FindAttribute(text, "type", &type) || !FindAttribute(text, "value", &value)) return false;
  if (type.empty() && value.empty()) {
    if (!FindAttribute(text, "__type__", &type) || !FindAttribute(text, "__value__", &value)) return false;
  }
  if (type.empty()) return false;
  CKeyAttributes attributes;
  if (!ReadKeyAttributes(text, &attributes)) return false;
  return LoadKeyFromText(store, name, attributes, type, value, changeSet);
}

bool LoadKeyFromText(CAppSettings& store, const std::string& name, const CKeyAttributes& attributes,
                     const std::string& type, const std::string& value, CChangeSet* changeSet) {
  // A key keeps the type it has: a handle of the text's type would store a value of the wrong
  // type in it.
  const DWORD code = TypeCodeOfWord(type);
  const LONG existing = store.FindEntry(name.c_str(), 0);
  if (code != 0 && existing >= 0 && store.Entry(existing)->type != code) return false;
  ApplyKeyText(store, name, type, value, attributes, changeSet);
  return true;
}

namespace {

std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

std::string ElementName(const CXmlKeyFormat& format, const std::string& component) {
  return format.elementName ? format.elementName(component) : component;
}

std::string Indent(int level, size_t position) {
  const int depth = std::min<int>(10, level - 1 + static_cast<int>(position));
  return std::string(static_cast<size_t>(std::max(0, depth)) * 4, ' ');
}

}  // namespace

std::string FormatKeysAsXml(LONG revision, std::vector<CKeyIDBase>* keys, int level, const CXmlKeyFormat& format) {
  const std::string end = format.lineEnd;
  std::sort(keys->begin(), keys->end(), CompareKeyNames);
  std::string out;
  std::vector<std::string> open;  // the container components of the previous name
  for (const CKeyIDBase& key : *keys) {
    const std::vector<std::string> parts = Components(key.GetName());
    const size_t containers = parts.size() - 1;
    size_t common = 0;
    while (common < open.size() && common < containers && open[common] == parts[common]) ++common;
    while (open.size() > common) {
      out += Indent(level, open.size() - 1) + "</" + ElementName(format, open.back()) + ">" + end;
      open.pop_back();
    }
    for (size_t k = common; k < containers; ++k) {
      out += Indent(level, k) + "<" + ElementName(format, parts[k]) + ">" + end;
      open.push_back(parts[k]);
    }
    out += Indent(level, containers) + "<" + ElementName(format, parts.back()) + " " + FormatKeyText(key, revision) +
           "/>" + end;
  }
  while (!open.empty()) {
    out += Indent(level, open.size() - 1) + "</" + ElementName(format, open.back()) + ">" + end;
    open.pop_back();
  }
  return out;
}

void WriteKeysAsXml(FILE* file, LONG revision, std::vector<CKeyIDBase>* keys, int level) {
  const std::string text = FormatKeysAsXml(revision, keys, level);
  std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace store
