#pragma once
// Writes road design files in the SDR33 record layout for tests, fuzz seeds and benchmarks: one
// method a record code, the columns as the reader takes them (numbers right-aligned in 16
// columns, grades as a code digit and a 16-column value, names left-aligned). Values are in the
// file's own units; Text() is the file with "\r\n" line ends.

#include <cstdio>
#include <string>

class CSDR33Writer {
 public:
  // angle unit 1 degrees, 2 gons, 3 mils; distance unit 1 metres, 2 international feet, 3 US
  // survey feet; coordinate order 1-3; direction 1 clockwise, 2 counter-clockwise.
  CSDR33Writer& Header(char angleUnit = '1', char distanceUnit = '1', char order = '1', char direction = '1',
                       const std::string& version = "SDR33 V04-04.02") {
    return Line("00NM" + Pad(version, 16) + std::string(20, ' ') + angleUnit + distanceUnit + "  " + order + direction);
  }
  CSDR33Writer& RoadHeader(const std::string& name) { return Line("28DL" + Pad(name, 16)); }
  CSDR33Writer& Start(double station, double azimuth, double north, double east) {
    return Line("29DL" + N(station) + N(azimuth) + N(north) + N(east));
  }
  // "84": the two coordinates in the header's coordinate order, then 16 columns not read.
  CSDR33Writer& Start84(double station, double azimuth, double first, double second) {
    return Line("84DL" + N(station) + N(azimuth) + N(first) + N(second) + std::string(16, ' '));
  }
  CSDR33Writer& Straight(double azimuth, double length) { return Line("31DL" + N(azimuth) + N(length)); }
  CSDR33Writer& ArcRadiusLength(double length, double signedRadius) {
    return Line("32DL" + N(length) + N(signedRadius));
  }
  CSDR33Writer& ArcDeflectionLength(double deflection, double length, char direction) {
    return Line("B3DL" + N(deflection) + N(length) + direction);
  }
  CSDR33Writer& ArcRadiusDeflection(double deflection, double signedRadius) {
    return Line("B4DL" + N(deflection) + N(signedRadius));
  }
  CSDR33Writer& Spiral(double length, double radius) { return Line("33DL" + N(length) + N(radius)); }
  CSDR33Writer& VerticalStart(double station, double elevation) { return Line("34DL" + N(station) + N(elevation)); }
  CSDR33Writer& VerticalArc(double station, double elevation, double radius) {
    return Line("35DL" + N(station) + N(elevation) + N(radius));
  }
  CSDR33Writer& Parabola(double station, double elevation, double length) {
    return Line("36DL" + N(station) + N(elevation) + N(length));
  }
  CSDR33Writer& AsymmetricParabola(double station, double elevation, double entry, double exit) {
    return Line("B8DL" + N(station) + N(elevation) + N(entry) + N(exit));
  }
  CSDR33Writer& VerticalPoint(double station, double elevation) { return Line("37DL" + N(station) + N(elevation)); }
  CSDR33Writer& Apply(double station, const std::string& left, const std::string& right) {
    return Line("38DL" + N(station) + Pad(left, 16) + Pad(right, 16));
  }
  CSDR33Writer& ApplyFlagged(double station, char leftFlag, const std::string& left, char rightFlag,
                             const std::string& right) {
    return Line("B9DL" + N(station) + leftFlag + Pad(left, 16) + rightFlag + Pad(right, 16));
  }
  CSDR33Writer& TemplateHeader(const std::string& name) { return Line("39DL" + Pad(name, 16)); }
  // grade: a 17-character grade (Grade()).
  CSDR33Writer& ElementByGrade(const std::string& grade, double horizontal, double vertical, char super, char widening,
                               const std::string& name) {
    return Line("46DL" + grade + N(horizontal) + N(vertical) + std::string(32, ' ') + super + widening + Pad(name, 16));
  }
  CSDR33Writer& ElementByOffsets(double horizontal, double vertical, char super, char widening,
                                 const std::string& name) {
    return Line("B5DL" + N(horizontal) + N(vertical) + super + widening + Pad(name, 16));
  }
  CSDR33Writer& SideSlope(const std::string& cut, const std::string& fill) { return Line("47DL" + cut + fill); }
  CSDR33Writer& SideSlopeDitch(const std::string& cut, const std::string& fill, double ditch) {
    return Line("83DL" + cut + fill + N(ditch));
  }
  CSDR33Writer& SideSlopeNamed(const std::string& cut, const std::string& fill, double ditch, const std::string& name) {
    return Line("97DL" + cut + fill + N(ditch) + Pad(name, 16));
  }
  CSDR33Writer& Superelevation(double station, const std::string& left, const std::string& right, double leftWidening,
                               double rightWidening, char pivot) {
    return Line("44DL" + N(station) + left + right + N(leftWidening) + N(rightWidening) + pivot);
  }
  CSDR33Writer& Line(const std::string& line) {
    m_text += line + "\r\n";
    return *this;
  }

  // A grade: code 3 with a percentage, or another code with a blank value.
  static std::string Grade(double percent) { return "3" + N(percent); }
  static std::string GradeCode(char code) { return code + std::string(16, ' '); }
  // A number right-aligned in 16 columns, with as many decimals as fit.
  static std::string N(double value) {
    char text[64];
    for (int decimals = 9; decimals >= 0; --decimals) {
      std::snprintf(text, sizeof text, "%16.*f", decimals, value);
      if (std::string(text).size() == 16) return text;
    }
    return std::string(16, '9');
  }
  static std::string Pad(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
  }

  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};
