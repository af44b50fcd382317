#!/usr/bin/env python3
"""Tests of tools/check-pictures: a small resource folder and source tree made in a temporary
folder, with the pictures named in each way the checker reads. Run by ctest as pictures.Checker."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-pictures')

RESOURCES = textwrap.dedent('''\
    bitmap 10 a.png
    bitmap 0x14 b.png   # 20
    dialog 1 0 0 10 10
      control static 5 0 0 5 5 "#10" style SS_BITMAP
      control static 6 0 0 5 5 "#11" style SS_BITMAP | SS_CENTERIMAGE
      control static 7 0 0 5 5 "#12"
    end
''')

HEADER = 'class CPage {\n  static constexpr UINT kOwnPicture = 21;\n};\n'

SOURCE = textwrap.dedent('''\
    constexpr UINT kNext = 20;
    void Show(bool on, int computed) {
      key->SetBitmapId(kNext);
      m_picture.SetBitmap(on ? 10 : 22);
      m_images.Load(23, 16, 1, 0);
      SetBitmapId(kOwnPicture);
      SetBitmapId(computed);
      HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCE(24));
      SetBitmapId(kTable[on ? 1 : 0]);
    }
''')


# Tables of ids: read where their entries reach a picture call or their member is named like a
# picture id; tables of other numbers (edits, the static controls that show the pictures) are not.
TABLES_HEADER = textwrap.dedent('''\
    class CPage {
      static constexpr UINT kExtraBitmaps[2] = {30, 31};
      static constexpr int kPictures[2] = {32, 33};
    };
    struct SRow {
      int control;
      UINT m_nBitmap = 0;  // shown beside the control
      void Show() const;
    };
''')

TABLES_SOURCE = textwrap.dedent('''\
    constexpr UINT kDiagrams[] = {34, 35};
    constexpr int kEdits[] = {36, 37};
    const SRow kRows[] = {{38, 39}, {40, 41}};
    struct {
      int id;
      UINT glyph;
    } kGlyphs[] = {{42, 43}, {44, 45}};
    void CPage::Show(int mode, SVariant& v) {
      m_diagram.SetDiagram(kDiagrams[mode]);
      for (const UINT extra : kExtraBitmaps) m_pImages->AddBitmap(extra);
      for (int id : kPictures) GetDlgItem(id)->ShowWindow(SW_SHOW);
      key->SetBitmapId(kGlyphs[mode].glyph);
      v.m_nBitmap = mode ? 46 : 47;
      v.m_nBitmapWidth = 48;
    }
    void Keys(int a) {
      static const uint32_t kKeys[2] = {49, 50};
      key->SetBitmapId(ResolveSoftkeyPicture(kKeys[a]));
    }
    void Words(int b) {
      static const uint32_t kKeys[2] = {51, 52};
      key->SetValueText(Text(kKeys[b]));
    }
''')


class CheckPictures(unittest.TestCase):
    def run_checker(self, files):
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as f:
                    f.write(text)
            stamp = os.path.join(root, 'stamp')
            done = subprocess.run([sys.executable, CHECKER, '--stamp', stamp, os.path.join(root, 'res'),
                                   os.path.join(root, 'src')], capture_output=True, text=True)
            return done.returncode, done.stdout.replace(root + os.sep, ''), os.path.exists(stamp)

    def test_every_way_of_naming_is_read_and_the_missing_ones_are_listed(self):
        code, out, stamped = self.run_checker({
            'res/a.qrc': RESOURCES, 'src/Page.h': HEADER, 'src/Page.cpp': SOURCE,
            # Tests and test support name what they like.
            'src/Page_test.cpp': 'SetBitmapId(99);\n', 'src/testing/Fake.h': 'SetBitmapId(98);\n'})
        self.assertEqual(code, 1)
        self.assertFalse(stamped)
        self.assertEqual(out.splitlines(), [
            '5 pictures are named by screens and held by no resource of ' + 'res:',
            '  11: res/a.qrc:5',
            '  21: src/Page.cpp:6',
            '  22: src/Page.cpp:4',
            '  23: src/Page.cpp:5',
            '  24: src/Page.cpp:8',
        ])

    def test_the_ids_of_tables_are_read_where_they_reach_a_call_or_are_named_like_pictures(self):
        code, out, _ = self.run_checker({
            'res/a.qrc': 'bitmap 34 a.png\n', 'src/Page.h': TABLES_HEADER, 'src/Page.cpp': TABLES_SOURCE})
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            '11 pictures are named by screens and held by no resource of res:',
            '  30: src/Page.h:2',
            '  31: src/Page.h:2',
            '  35: src/Page.cpp:1',
            '  39: src/Page.cpp:3',
            '  41: src/Page.cpp:3',
            '  43: src/Page.cpp:4',
            '  45: src/Page.cpp:4',
            '  46: src/Page.cpp:13',
            '  47: src/Page.cpp:13',
            '  49: src/Page.cpp:17',
            '  50: src/Page.cpp:17',
        ])

    def test_a_tree_whose_pictures_are_all_held_passes_and_writes_the_stamp(self):
        code, out, stamped = self.run_checker({
            'res/a.qrc': 'bitmap 10 a.png\n', 'src/Page.cpp': 'void F() { SetBitmapId(10); SetBitmapId(0); }\n'})
        self.assertEqual((code, out), (0, ''))
        self.assertTrue(stamped)


if __name__ == '__main__':
    unittest.main()
