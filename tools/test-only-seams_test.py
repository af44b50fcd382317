#!/usr/bin/env python3
"""Tests of tools/test-only-seams: small trees made in a temporary folder, each with its own list
of explained names. Run by ctest as seams.Checker."""

import os
import unittest

from planted_tree import run_on_tree

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'test-only-seams')

# SetFacts is declared and defined in product code and only a test installs it; SetClock is the
# same, behind a template qualifier; SetLimit is also called by the program, through a pointer, a
# template and a static call; AddRow is used only in a comment and a string besides the test.
TREE = {
    'lib/Facts.h': 'struct CFacts;\nvoid SetFacts(const CFacts& facts);\n'
                   'class CHub { public:\n  static void SetClock(int tick);\n'
                   '  std::function<void()> SetLimit(int n) { return {}; }\n};\n',
    'lib/Facts.cpp': 'void SetFacts(const CFacts& facts) {}\n'
                     'void CHub::SetClock(int tick) {}\n'
                     'bool AddRow(int) { return true; }\n',
    'prog/main.cpp': 'int main() {\n  pHub->SetLimit(3);\n  // AddRow(1) is not called here\n'
                     '  Log("AddRow(2)");\n  CHolder<int>::Get().SetLimit(4);\n'
                     '  return ::CHub::SetLimit(5) ? 0 : 1;\n}\n',
    'lib/Facts_test.cpp': 'TEST(Facts, Installed) { SetFacts({}); SetLimit(1); AddRow(1); '
                          'GNC::CHub<int>::SetClock(1); }\n',
    'lib/testing/Bench.h': 'inline void Fill() { SetFacts({}); }\n',
    'bench/facts_bench.cpp': 'static void Run() { SetClock(2); }\n',
}


def run(allowed=None, **changes):
    files = {**TREE, **changes}
    if allowed is not None:
        files['tools/test-only-seams.allowed'] = allowed
    return run_on_tree(CHECKER, files)


class TestOnlySeamsTest(unittest.TestCase):
    def test_each_name_only_tests_reach_is_named(self):
        code, output = run()
        self.assertEqual(code, 1, output)
        self.assertIn('lib/Facts.cpp: AddRow is reached only by tests', output)
        self.assertIn('lib/Facts.cpp: SetClock is reached only by tests', output)
        self.assertIn('lib/Facts.cpp: SetFacts is reached only by tests', output)
        self.assertNotIn('SetLimit', output)

    def test_explained_names_pass_and_stale_lines_fail(self):
        listed = 'AddRow  kind (b): a knob\nSetClock  kind (b): a knob\n# a comment\n' \
                 'SetFacts  TODO (a): not yet wired\n'
        code, output = run(listed)
        self.assertEqual(code, 0, output)
        self.assertIn('every seam that only tests reach is explained (3)', output)

        code, output = run(listed, **{'prog/start.cpp': 'void Start() { SetFacts(Real()); }\n'})
        self.assertEqual(code, 1, output)
        self.assertIn('SetFacts is no longer reached only by tests: remove its line', output)

    def test_a_listed_name_without_a_reason_cannot_be_read(self):
        code, output = run('SetFacts\n')
        self.assertEqual(code, 2, output)
        self.assertIn('SetFacts has no reason', output)


if __name__ == '__main__':
    unittest.main()
