/*
 * Keeps a cross-section as a list of steps with a cursor between them, and moves it to and from
 * XML. A load reads the whole file, parses it and passes the root to DeserialiseProfile, which
 * settles the name first and then puts each step in through InsertAtCursor, so the cursor of a
 * fresh profile ends behind its last piece. A save builds the complete text in SerialiseProfile
 * before anything touches the disk. Loading can itself save, when the stored name had to be
 * replaced.
 */
#include "NavigationEngineLib/guidance/2DHexProfile.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/xml/BackedUpXmlDocument.h"
#include "host/file/FileSystem.h"

namespace {

// With pieces in metres this keeps whole millimetres: 1.23456 is stored as "1.235".
constexpr int kDecimals = 3;
// Added to every value read, so that no piece read from a file is exactly (0, 0).
constexpr double kReadNudge = 0.0000000001;
// The name is written from a buffer of this many bytes; a longer name is written empty.
constexpr size_t kNameBufferBytes = 1024;

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The file name without its folder and extension; false when the name part has no '.'.
bool FileNameOfPath(const std::string& path, std::string& name) {
  // Only a backslash ends a folder name here. "\Data\.Profile\Ditch.v2.profile" yields "Ditch.v2",
  // since the cut is at the last dot.
  const size_t slash = path.find_last_of('\\');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: in "\.Profile\Trench" the last dot is at 1 and the
  // name starts at 10, so there is no extension to cut.
  if (dot == std::string::npos || dot < start) return false;
  name = path.substr(start, dot - start);
  return true;
}

}  // namespace

C2DHexProfile::C2DHexProfile(std::string name) : m_strName(std::move(name)) {}

C2DHexProfile::~C2DHexProfile() = default;

bool C2DHexProfile::StepForward() {
  // The cursor may stand behind the last piece, so with three pieces a step from 2 to 3 is allowed
  // and one from 3 is refused.
  if (static_cast<size_t>(m_nCursor) + 1 > m_pieces.size()) return false;
  ++m_nCursor;
  m_bAtStart = false;
  return true;
}

bool C2DHexProfile::StepBack() {
  if (m_nCursor >= 2) {
    --m_nCursor;
    return true;
  }
  // Positions 1 and 0 both end here, so a false answer does not tell the caller whether the cursor
  // moved.
  m_nCursor = 0;
  m_bAtStart = true;
  return false;
}

bool C2DHexProfile::StepInDirection() { return m_nDirection == -1 ? StepBack() : StepForward(); }

bool C2DHexProfile::StepAgainstDirection() { return m_nDirection == -1 ? StepForward() : StepBack(); }

CProfileVector C2DHexProfile::GetOffsetOfFirst(size_t n) const {
  CProfileVector sum;
  for (size_t i = 0; i < n && i < m_pieces.size(); ++i) {
    sum.x += m_pieces[i].x;
    sum.y += m_pieces[i].y;
  }
  return sum;
}

CProfileVector C2DHexProfile::GetCursorVector() const {
  const size_t cursor = static_cast<size_t>(m_nCursor);
  // A cursor equal to the piece count is valid but has no piece after it. InsertAtCursor refuses
  // the (0, 0) given then, so a piece it inserted is never mistaken for the end.
  return cursor < m_pieces.size() ? m_pieces[cursor] : CProfileVector{};
}

bool C2DHexProfile::InsertAtCursor(const CProfileVector& piece) {
  // The comparison is exact: a step of 1e-10 is accepted, which is what the nudge on reading
  // relies on.
  if (piece.x == 0 && piece.y == 0) return false;
  // The cursor must lie within 0 and the piece count; at the count this appends.
  m_pieces.insert(m_pieces.begin() + m_nCursor, piece);
  if (m_nCursor == 0) m_bAtStart = false;
  ++m_nCursor;
  return true;
}

void C2DHexProfile::AppendMirror(bool atFront) {
  // Walking a shape backwards reverses the order and both signs of its steps, and mirroring flips
  // x back, so only y changes sign: (1, -1), (2, 0) continues with (2, 0), (1, 1). The copy is
  // needed because pushing into the deque invalidates iterators over it.
  std::deque<CProfileVector> mirror = m_pieces;
  for (CProfileVector& piece : mirror) piece.y = -piece.y;
  if (!atFront) {
    for (auto it = mirror.rbegin(); it != mirror.rend(); ++it) m_pieces.push_back(*it);
    return;
  }
  // Pushing to the front one by one reverses the order by itself, so this loop runs forwards. Each
  // push shifts the old pieces by one, and the cursor moves along with them.
  for (const CProfileVector& piece : mirror) {
    m_pieces.push_front(piece);
    ++m_nCursor;
  }
}

bool C2DHexProfile::SerialiseProfile(std::string& text, const C2DHexProfile& profile) {
  tinyxml2::XMLDocument document;
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
  tinyxml2::XMLElement* root = document.NewElement("profile");
  document.InsertEndChild(root);
  const std::string& name = profile.GetName();
  // The limit counts the terminating null, so 1023 bytes are the most that is written. A name
  // written empty is replaced by the file name on the next load, because the version is "1.0".
  root->SetAttribute("name", name.size() < kNameBufferBytes ? name.c_str() : "");
  root->SetAttribute("version", "1.0");
  tinyxml2::XMLElement* coords = root->InsertNewChildElement("coords");
  char format[16];
  // Builds the format "%0.3f" from kDecimals.
  std::snprintf(format, sizeof format, "%%0.%df", kDecimals);
  for (const CProfileVector& piece : profile.GetPieces()) {
    tinyxml2::XMLElement* coord = coords->InsertNewChildElement("coord");
    // Large enough for any finite double: a sign, 309 digits, the point and three decimals make
    // 314 characters.
    char value[512];
    std::snprintf(value, sizeof value, format, piece.x);
    coord->SetAttribute("x", value);
    std::snprintf(value, sizeof value, format, piece.y);
    coord->SetAttribute("y", value);
  }
  if (document.Error()) {
    WriteTrace(Trace(eTraceError), "An error occured writing the profile to disk: %s (line %d, col %d)",
               document.ErrorStr(), document.ErrorLineNum(), 0);
    return false;
  }
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  // CStrSize counts the terminating null, which must not reach the file.
  text.assign(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  return true;
}

bool C2DHexProfile::SaveProfile(const std::string& path, const C2DHexProfile& profile) {
  std::string text;
  if (!SerialiseProfile(text, profile)) return false;
  // A temporary beside the file, renamed over it once whole: a failed write keeps the old file.
  if (!host::WriteFileSafely(path, text.data(), text.size())) {
    WriteTrace(Trace(eTraceError), "Could not save the profile to disk: %s", path.c_str());
    return false;
  }
  return true;
}

bool C2DHexProfile::LoadProfile(const std::string& path, C2DHexProfile& profile) {
  std::string text;
  tinyxml2::XMLDocument document;
  if (!ReadXmlFileText(path, &text)) {
    WriteTrace(Trace(eTraceError), "Could not load profile file %s: %s (line %d, col %d)", path.c_str(),
               "Failed to open file", 0, 0);
    return false;
  }
  // A text can parse without error and still have no root, for instance when it holds only a
  // comment, so both are tested.
  if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
    WriteTrace(Trace(eTraceError), "Could not load profile file %s: %s (line %d, col %d)", path.c_str(),
               document.Error() ? document.ErrorName() : "No root element", document.ErrorLineNum(), 0);
    return false;
  }
  bool nameFixed = false;
  const bool loaded = DeserialiseProfile(path, *document.RootElement(), profile, nameFixed);
  // The file was read whole and is closed: rewriting it cannot cut what is being read.
  if (loaded && nameFixed) SaveProfile(path, profile);
  // The outcome of the rewrite does not count: the profile in memory is complete even if the disk
  // refused the new name.
  return loaded;
}

bool C2DHexProfile::DeserialiseProfile(const std::string& path, const tinyxml2::XMLElement& root,
                                       C2DHexProfile& profile, bool& nameFixed) {
  // The pieces already in the profile are kept and the new ones go in at its cursor, so a caller
  // wanting just the file's shape passes a fresh profile. After a false answer the name, and the
  // pieces before the bad one, may already have been taken over.
  const char* stored = root.Attribute("name");
  profile.SetName(stored ? stored : "");
  nameFixed = false;
  std::string fileName;
  const bool hasFileName = FileNameOfPath(path, fileName);
  const char* version = root.Attribute("version");
  if (version && std::string(version) == "1.0" && hasFileName && fileName != profile.GetName()) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "Fixing profile name in %s", path.c_str());
    profile.SetName(fileName);
    nameFixed = true;
  } else if (!profile.GetName().empty() && !IsAcceptableProfileName(profile.GetName())) {
    // A profile's name becomes a file name when it is saved: one that could leave the profile
    // folder is never taken from a file.
    WriteTrace(Trace(eTraceWarning), "Refusing the profile name stored in %s", path.c_str());
    profile.SetName(hasFileName ? fileName : std::string());
    // Without a usable file name the name stays empty and no rewrite is asked for.
    nameFixed = hasFileName;
  }
  // The first child node must be an element, whatever its name; a text or a comment in that place
  // fails the load.
  const tinyxml2::XMLNode* first = root.FirstChild();
  const tinyxml2::XMLElement* coords = first ? first->ToElement() : nullptr;
  if (!coords) {
    WriteTrace(Trace(eTraceError), "Failed to DeSerialize the profile %s", profile.GetName().c_str());
    return false;
  }
  // Declared outside the loop because a failed query leaves its variable alone: a missing
  // attribute repeats the previous value, nudge included, and is nudged again.
  double x = 0, y = 0;
  for (const tinyxml2::XMLElement* coord = coords->FirstChildElement(); coord; coord = coord->NextSiblingElement()) {
    if (std::string(coord->Name()) != "coord") break;
    coord->QueryDoubleAttribute("x", &x);
    coord->QueryDoubleAttribute("y", &y);
    x += kReadNudge;
    y += kReadNudge;
    // A value that is no number would make every depth along the profile meaningless.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      WriteTrace(Trace(eTraceError), "Failed to DeSerialize the profile %s", profile.GetName().c_str());
      return false;
    }
    profile.InsertAtCursor({x, y});
  }
  // The nudge is already in the value, so a first x stored as "0.000" reads as 1e-10 and does not
  // turn the direction.
  if (profile.HasPoints() && profile.m_pieces.front().x < 0) profile.m_nDirection = -1;
  return true;
}
