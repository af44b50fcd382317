#pragma once
// A 2D excavator profile: a named cross-section shape (a trench, a benched slope) made of straight
// pieces in the machine's vertical plane. Each piece is the step (x horizontal, y vertical, metres)
// from the end of the previous piece, so the shape is the running sum of the pieces from the
// profile's origin. A cursor counts the pieces before it (0 .. piece count); the direction is -1
// when the first piece runs towards negative x.
//
// Each profile is one XML file "<name>.profile" in the profile folder:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <profile name="Trench" version="1.0">
//       <coords>
//           <coord x="1.000" y="-0.500"/>
//       </coords>
//   </profile>
//
// Values are written with three decimals; reading adds 1e-10 to each, so that a piece written
// as "0.000", "0.000" still loads as a piece. A file whose name attribute differs from its file
// name (version "1.0"), or names no acceptable file, takes its file name and is rewritten.
// Saving writes a temporary in the folder and renames it over the file, so a failed write keeps
// the previous file whole.

#include <cstdint>
#include <deque>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

struct CProfileVector {
  double x = 0;
  double y = 0;
  bool operator==(const CProfileVector&) const = default;
};

class C2DHexProfile {
 public:
  explicit C2DHexProfile(std::string name = std::string());
  C2DHexProfile(const C2DHexProfile&) = default;
  C2DHexProfile& operator=(const C2DHexProfile&) = default;
  virtual ~C2DHexProfile();

  const std::string& GetName() const { return m_strName; }
  void SetName(std::string name) { m_strName = std::move(name); }
  int32_t GetDirection() const { return m_nDirection; }
  int32_t GetCursor() const { return m_nCursor; }
  bool IsAtStart() const { return m_bAtStart; }
  const std::deque<CProfileVector>& GetPieces() const { return m_pieces; }
  size_t GetPieceCount() const { return m_pieces.size(); }

  bool HasPoints() const { return !m_pieces.empty(); }

  // False at the end. Stepping back from piece 1 reaches the start but answers false.
  bool StepForward();
  bool StepBack();
  // Back when the direction is -1, else forward; and the opposite.
  bool StepInDirection();
  bool StepAgainstDirection();

  // The sum of the first n pieces (all of them when n is beyond the count).
  CProfileVector GetOffsetOfFirst(size_t n) const;
  CProfileVector GetCursorOffset() const { return GetOffsetOfFirst(static_cast<size_t>(m_nCursor)); }
  // The piece just after the cursor; (0, 0) at the end.
  CProfileVector GetCursorVector() const;

  // Inserts the piece before the cursor and moves the cursor past it; refuses (0, 0).
  bool InsertAtCursor(const CProfileVector& piece);
  // Continues the profile with its mirror image about the vertical through its end, or (at the
  // front) puts the mirror image about the vertical through its start before it; the cursor stays
  // on the same piece.
  void AppendMirror(bool atFront);

  // Reads the file; rewrites it when its stored name was fixed. False, with a log line, when it
  // cannot be read or holds no profile.
  static bool LoadProfile(const std::string& path, C2DHexProfile& profile);
  // False, with a log line, when the file cannot be written.
  static bool SaveProfile(const std::string& path, const C2DHexProfile& profile);
  // The file's text.
  static bool SerialiseProfile(std::string& text, const C2DHexProfile& profile);
  static bool DeserialiseProfile(const std::string& path, const tinyxml2::XMLElement& root, C2DHexProfile& profile,
                                 bool& nameFixed);

 protected:
  // For editors that keep the profile's rules themselves.
  std::deque<CProfileVector>& MutablePieces() { return m_pieces; }
  void SetDirection(int32_t direction) { m_nDirection = direction < 0 ? -1 : 1; }
  void PlaceCursor(int32_t cursor) {
    m_nCursor = cursor;
    m_bAtStart = cursor == 0;
  }

 private:
  int32_t m_nDirection = 1;
  std::deque<CProfileVector> m_pieces;
  int32_t m_nCursor = 0;
  bool m_bAtStart = true;
  std::string m_strName;
};
