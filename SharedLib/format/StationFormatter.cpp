#include "SharedLib/format/StationFormatter.h"

namespace Formatters {

Station::Station(EStationFormatType formatType)
    : CQM_DoubleFormatter(-1, 0, 4, false, true, false, 1), m_eFormatType(formatType) {}

std::string Station::Format(double value, int32_t* decimalPoint) const {
  if (decimalPoint) *decimalPoint = -1;
  int32_t point = -1;
  std::string text = CQM_DoubleFormatter::Format(value, &point);
  if (text.empty()) return text;

  // A negative value that rounds to zero has no minus sign to take off.
  bool negative = value < 0 && text[0] == '-';
  if (negative) {
    text.erase(0, 1);
    if (point > 0) --point;
  }
  // Without fraction digits the grouping counts from the end of the text.
  size_t p = point < 0 ? text.size() : static_cast<size_t>(point);

  size_t group = 0;
  char separator = '+';
  switch (m_eFormatType) {
    case eStationHundredsPlus: group = 2; break;
    case eStationThousandsPlus: group = 3; break;
    case eStationThousandsSlash: group = 3; separator = '/'; break;
    default: break;
  }
  if (group) {
    // Fewer integer digits than the group (a caller lowered the minimum): pad so that the
    // separator still has a digit in front of it.
    if (p < group + 1) {
      text.insert(0, group + 1 - p, '0');
      p = group + 1;
    }
    text.insert(p - group, 1, separator);
  }
  if (m_eFormatType == eStationHundredsPlus || m_eFormatType == eStationPlain) {
    char stop = m_eFormatType == eStationHundredsPlus ? '+' : '.';
    size_t drop = 0;
    while (drop + 1 < text.size() && text[drop] == '0' && text[drop + 1] != stop) ++drop;
    text.erase(0, drop);
  }
  if (negative) text.insert(0, 1, '-');
  if (decimalPoint) {
    size_t dot = text.find('.');
    *decimalPoint = dot == std::string::npos ? -1 : static_cast<int32_t>(dot);
  }
  return text;
}

}  // namespace Formatters
