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

    def test_a_tree_whose_pictures_are_all_held_passes_and_writes_the_stamp(self):
        code, out, stamped = self.run_checker({
            'res/a.qrc': 'bitmap 10 a.png\n', 'src/Page.cpp': 'void F() { SetBitmapId(10); SetBitmapId(0); }\n'})
        self.assertEqual((code, out), (0, ''))
        self.assertTrue(stamped)


if __name__ == '__main__':
    unittest.main()
