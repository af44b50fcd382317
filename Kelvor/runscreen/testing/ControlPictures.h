#pragma once
// Test support: the program's strings (RunScreenStrings.h) with the pictures of the run screen's
// dialog controls, made by testdata/runscreen/controls/make-fixtures.py, and the toolkit's slope
// glyphs (testdata/ui/controls/pictures), as the current resource module for as long as it lives.

#include <map>
#include <string>

#include "Kelvor/runscreen/testing/RunScreenStrings.h"

namespace runscreen::testing {

class CControlPictures {
 public:
  static constexpr UINT kDiagram = 9301;  // 90 x 40

  CControlPictures() {
    const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/controls/";
    std::map<UINT, std::string> bitmaps{
        {3423, folder + "arrow_forward_22.png"},     {3422, folder + "arrow_reverse_22.png"},
        {399, folder + "method_strip_2x140.png"},    {564, folder + "method_564.png"},
        {5611, folder + "method_5611.png"},          {393, folder + "strike_marks_32x16.png"},
        {3425, folder + "receiver_blade_20x56.png"}, {501, folder + "receiver_mast_24x120.png"},
        {kDiagram, folder + "diagram_90x40.png"},    {20411, folder + "sign_key_24.png"},
        {5801, folder + "sign_key_24.png"},
    };
    const std::string glyphs = std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/pictures/";
    for (const UINT glyph : {20256u, 20257u, 20258u}) bitmaps[glyph] = glyphs + std::to_string(glyph) + ".png";
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(ReadProgramStrings(), {}, bitmaps));
  }
  ~CControlPictures() { host::SetCurrentResourceModule(nullptr); }
  CControlPictures(const CControlPictures&) = delete;
  CControlPictures& operator=(const CControlPictures&) = delete;
};

}  // namespace runscreen::testing
