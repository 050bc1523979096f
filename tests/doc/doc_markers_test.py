#!/usr/bin/env python3
"""The doc test's own rules: which blocks it finds, what a marker must say,
and how expected output matches."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_examples as d  # noqa: E402


def outcomes(page):
    return [d.check(b, "/nonexistent", "passed")[0:2] for b in d.code_blocks("p.md", page)]


class Markers(unittest.TestCase):
    def test_each_block_is_found_with_its_marker(self):
        page = ("Text\n\n<!-- doc-test: text -->\n    a file\n\n    more of it\n\nText\n\n"
                "<!-- doc-test: run -->\n\n```console\n$ true\n```\n\n    unmarked\n"
                "- a list item\n\n  not code\n")
        blocks = d.code_blocks("p.md", page)
        self.assertEqual([(b.line, b.lines, b.marker) for b in blocks],
                         [(4, ["a file", "", "more of it"], "text"),
                          (12, ["$ true"], "run"),
                          (16, ["unmarked"], None)])

    def test_markers(self):
        cases = [
            ("    $ x\n", ("failed", "a code block without a doc-test marker")),
            ("<!-- doc-test: not run: needs root -->\n    $ sudo x\n", ("not run", "needs root")),
            ("<!-- doc-test: not run: -->\n    $ sudo x\n", ("failed", None)),
            ("<!-- doc-test: not run -->\n    $ sudo x\n", ("failed", None)),
            ("<!-- doc-test: text -->\n    $ x\n", ("failed", 'a text block holds a "$ " command')),
            ("<!-- doc-test: text -->\n    NAME := x\n", ("skipped", "text")),
            ("<!-- doc-test: run; in x; needs sh -->\n    $ x\n", ("runnable", "")),
            ("<!-- doc-test: run; needs no-such-tool-here -->\n    $ x\n",
             ("not run", "no-such-tool-here not installed")),
            ("<!-- doc-test: run; fast -->\n    $ x\n", ("failed", None)),
            ("<!-- doc-test: runs -->\n    $ x\n", ("failed", None)),
        ]
        for page, (outcome, text) in cases:
            with self.subTest(page=page):
                got = outcomes(page)
                self.assertEqual(len(got), 1)
                self.assertEqual(got[0][0], outcome)
                if text is not None:
                    self.assertEqual(got[0][1], text)

    def test_a_block_that_goes_on_runs_only_after_one_that_passed(self):
        block = d.code_blocks("p.md", "<!-- doc-test: run; continues -->\n    $ x\n")[0]
        self.assertEqual(d.check(block, "/nonexistent", "passed")[0], "runnable")
        for previous in ("failed", "not run", None):
            self.assertEqual(d.check(block, "/nonexistent", previous)[0], "not run")

    def test_given_keeps_its_semicolons(self):
        kind, opts = d.parse_marker("run; in a/b; given: mkdir x; cd x")
        self.assertEqual((kind, opts["in"], opts["given"]), ("run", "a/b", "mkdir x; cd x"))

    def test_transcript(self):
        steps = d.transcript(["$ a \\", "  | b", "out 1", "", "$ c", "$ d", "out 2", ""])
        self.assertEqual(steps, [("a \\\n  | b", ["out 1"]), ("c", []), ("d", ["out 2"])])
        with self.assertRaises(ValueError):
            d.transcript(["output first", "$ a"])

    def test_expected_output(self):
        places = {"<SDK>": "/t/s", "<workspace>": "/t/s/workspace", "<repo>": "/r", "<home>": "/h"}
        cases = [
            (["a", "b"], "a\nb\n", True),
            (["a", "b"], "a\nb\nc\n", False),          # a line more
            ([], "", True),
            ([], "x\n", False),                        # no output shown means none
            (["a", "...", "z"], "a\nz\n", True),       # "..." is any lines, none too
            (["a", "...", "z"], "a\nb\nc\nz\n", True),
            (["a", "...", "z"], "a\nb\n", False),
            (["x ... y"], "x 1 2 y\n", True),          # and any text within a line
            (["x ... y"], "x 1\ny\n", False),
            (["at <SDK>/bin"], "at /t/s/bin\n", True),
            (["at <workspace>/p"], "at /t/s/workspace/p\n", True),
            (["at <SDK>/bin"], "at /t/x/bin\n", False),
            (["a.b (c)*"], "a.b (c)*\n", True),         # the rest is literal
            (["a.b (c)*"], "axb (c)\n", False),
            (["trailing  "], "trailing\n", True),       # trailing blanks do not count
        ]
        for expected, actual, match in cases:
            with self.subTest(expected=expected, actual=actual):
                got = d.expected_regex(expected, places).fullmatch(d.normalised(actual))
                self.assertEqual(got is not None, match)

    def test_placeholders_in_commands_are_quoted_paths(self):
        places = {"<SDK>": "/t/my sdk", "<workspace>": "/t/my sdk/workspace"}
        self.assertEqual(d.substitute("ls <SDK>/x /opt/s/y", places, "/opt/s"),
                         "ls '/t/my sdk'/x '/t/my sdk'/y")

    def test_anchors(self):
        for heading, want in [("## `vok_make` command line", "vok_make-command-line"),
                              ("### The action's contract", "the-actions-contract"),
                              ("## Beyond one machine: ccache and distcc", "beyond-one-machine-ccache-and-distcc")]:
            self.assertEqual(d.anchors(heading + "\n"), {want})

    def test_links_lead_somewhere_and_the_readme_links_every_page(self):
        pages = {
            "README.md": "[a](doc/a.md), [b](doc/b.md#there), [c](doc/a.md#nowhere), [w](https://x.example/y)\n",
            "doc/a.md": "# A\nSee [b](b.md#there), [missing](c.md) and [self](#a).\n",
            "doc/b.md": "## There\n",
            "doc/orphan.md": "# Orphan\n",
        }
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "doc"))
            for page, text in pages.items():
                with open(os.path.join(root, page), "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertEqual(d.link_faults(root, sorted(pages)), [
                "README.md:1: the link doc/a.md#nowhere leads to no heading",
                "doc/a.md:2: the link c.md leads to no file",
                "README.md links no doc/orphan.md",
            ])

    def test_each_module_is_named_in_its_folders_readme(self):
        with tempfile.TemporaryDirectory() as root:
            layer = os.path.join(root, "src", "low")
            os.makedirs(layer)
            for name, text in [("README.md", "`named` and `whole.cpp`; unnamed is only a word\n"),
                               ("named.h", ""), ("named.cpp", ""), ("whole.cpp", ""), ("unnamed.h", "")]:
                with open(os.path.join(layer, name), "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertEqual(d.layout_faults(root), ["src/low/README.md names no module unnamed"])


if __name__ == "__main__":
    unittest.main()
