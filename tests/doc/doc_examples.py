#!/usr/bin/env python3
"""Runs the examples of the documentation's pages and checks their output.

Every code block of a page carries a marker on the line before it (an HTML
comment, which a forge does not render):

  <!-- doc-test: run[; continues][; in FOLDER][; needs NAME ...][; sdk-root PATH][; given: COMMANDS] -->
      a transcript: each "$ " line is a command (a line ending in "\\" goes
      on), the lines after it until the next "$ " its output, standard error
      included. A line "..." stands for any lines, "..." within a line for any
      text; <SDK>, <workspace>, <repo> and <home> for the folders below.
  <!-- doc-test: script[; continues][; in FOLDER][; needs ...][; sdk-root PATH][; given: ...] -->
      a shell script without prompts, which must end with status 0.
  <!-- doc-test: not run: REASON -->
      commands that cannot run here (root, a real device, Windows, the
      project's own scripts); the reason is required.
  <!-- doc-test: text -->
      no command: a file's content, a synopsis, output shown on its own.

Each run or script block starts afresh: the sample SDK installed by
`cmake --install` of the build into <SDK>/tools/vok, <SDK>/rootstraps linked
to the fetched rootstraps, a copy of examples/hello in <workspace>/hello
(<workspace> is <SDK>/workspace), HOME an empty folder <home>, and the
commands, in one bash per block, starting from <workspace>/hello/Debug (or
FOLDER, relative to <workspace>). `given:` commands prepare the state the
example assumes; `continues` goes on in the folders of the page's block
before (a new bash, from FOLDER). `needs` names programs, or `rootstraps`
(the device sysroots scripts/rootstraps fetches), without which the block is
reported and not run (failed for the rootstraps under
VOK_REQUIRE_THIRD_PARTY, as in the end-to-end tests); `sdk-root` names the
SDK root as the page writes it (an installed package's), to stand for <SDK>.

The links between the pages are checked too: each leads to a file, and to a
heading of it when it names one; README.md links every page of doc/; and
the README of each folder of src/, which the developer guide's code layout
links, names each module of its folder.

Usage: doc_examples.py SOURCE_DIR BUILD_DIR WORK_DIR [PAGE...]
(the pages default to README.md, doc/*.md and bench/README.md)
Exit status 0 when every example passed, 1 otherwise, 77 when the host is
not the x86_64 machine the transcripts were made on.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys

MARKER = re.compile(r"^<!--\s*doc-test:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")


class Block:
    def __init__(self, page, line, lines, marker):
        self.page, self.line, self.lines, self.marker = page, line, lines, marker

    def where(self):
        return "%s:%d" % (self.page, self.line)


def code_blocks(page, text):
    """The page's fenced and indented code blocks, each with the marker on
    the nearest non-blank line before it (None when there is none)."""
    lines = text.split("\n")
    blocks = []
    i = 0
    prev = ""  # the last non-blank line before i
    prev_blank = True
    while i < len(lines):
        line = lines[i]
        m = FENCE.match(line)
        if m:
            fence, start, body = m.group(1), i, []
            i += 1
            while i < len(lines) and not lines[i].lstrip().startswith(fence):
                body.append(lines[i])
                i += 1
            blocks.append(Block(page, start + 1, body, marker_of(prev)))
            prev, prev_blank = lines[i] if i < len(lines) else "", False
            i += 1
            continue
        if prev_blank and (line.startswith("    ") or line.startswith("\t")) and line.strip():
            start, body = i, []
            while i < len(lines) and (not lines[i].strip() or lines[i].startswith("    ")
                                      or lines[i].startswith("\t")):
                body.append(lines[i][1:] if lines[i].startswith("\t") else lines[i][4:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            blocks.append(Block(page, start + 1, body, marker_of(prev)))
            prev, prev_blank = body[-1], False
            continue
        if line.strip():
            prev = line
            # A marker stands on its own; the block after it may follow at once.
            prev_blank = bool(MARKER.match(line))
        else:
            prev_blank = True
        i += 1
    return blocks


def marker_of(line):
    m = MARKER.match(line)
    return m.group(1) if m else None


def parse_marker(text):
    """(kind, options) of a marker's text; kind None when it is malformed."""
    if text.startswith("not run:"):
        reason = text[len("not run:"):].strip()
        return ("not run", {"reason": reason}) if reason else (None, {})
    given = ""
    if "given:" in text:
        text, given = text.split("given:", 1)
    fields = [f.strip() for f in text.split(";") if f.strip()]
    if not fields or fields[0] not in ("run", "script", "text"):
        return None, {}
    opts = {"in": "hello/Debug", "needs": [], "sdk-root": None, "given": given.strip(),
            "continues": False}
    for f in fields[1:]:
        key, _, value = f.partition(" ")
        if key == "continues" and not value:
            opts["continues"] = True
        elif key == "in" and value:
            opts["in"] = value.strip()
        elif key == "needs" and value:
            opts["needs"] = value.split()
        elif key == "sdk-root" and value:
            opts["sdk-root"] = value.strip()
        else:
            return None, {}
    return fields[0], opts


def transcript(lines):
    """[(command, [expected line, ...]), ...] of a transcript's lines."""
    steps = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("$ "):
            raise ValueError("line %r comes before any \"$ \" command" % lines[i])
        cmd = lines[i][2:]
        i += 1
        while cmd.endswith("\\") and i < len(lines):
            cmd += "\n" + lines[i]
            i += 1
        out = []
        while i < len(lines) and not lines[i].startswith("$ "):
            out.append(lines[i])
            i += 1
        while out and not out[-1].strip():
            out.pop()
        steps.append((cmd, out))
    return steps


PLACEHOLDER = re.compile(r"(\.\.\.|<SDK>|<workspace>|<repo>|<home>)")


def expected_regex(expected, places):
    parts = []
    for line in expected:
        line = line.rstrip()
        if line.strip() == "...":
            parts.append(r"(?:[^\n]*\n)*?")
            continue
        pat = ""
        for tok in PLACEHOLDER.split(line):
            if tok == "...":
                pat += r"[^\n]*?"
            elif tok in places:
                pat += re.escape(places[tok])
            else:
                pat += re.escape(tok)
        parts.append(pat + r"\n")
    return re.compile("".join(parts))


def normalised(output):
    lines = [l.rstrip() for l in output.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return "".join(l + "\n" for l in lines)


def substitute(command, places, sdk_root_alias):
    if sdk_root_alias:
        command = command.replace(sdk_root_alias, "<SDK>")
    for name, value in places.items():
        command = command.replace(name, shlex.quote(value))
    return command


class Runner:
    def __init__(self, source, build, work):
        self.source, self.work = source, work
        self.template = os.path.join(work, "installation")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        r = subprocess.run(["cmake", "--install", build, "--prefix", self.template],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + r.stdout)
        self.count = 0
        self.places = None

    def fresh(self):
        """A new SDK root, workspace and home; the placeholders' values."""
        self.count += 1
        root = os.path.join(self.work, "b%d" % self.count)
        sdk = os.path.join(root, "sdk")
        shutil.copytree(self.template, os.path.join(sdk, "tools", "vok"), symlinks=True)
        rootstraps = os.path.join(self.source, "build", "rootstraps")
        if os.path.isdir(rootstraps):
            os.symlink(rootstraps, os.path.join(sdk, "rootstraps"))
        workspace = os.path.join(sdk, "workspace")
        shutil.copytree(os.path.join(self.source, "examples", "hello"), os.path.join(workspace, "hello"))
        home = os.path.join(root, "home")
        os.makedirs(home)
        return {"<SDK>": sdk, "<workspace>": workspace, "<repo>": self.source, "<home>": home}

    def environment(self, places):
        env = {
            "PATH": os.path.join(places["<SDK>"], "tools", "vok", "bin") + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": places["<home>"],
            "LC_ALL": "C.UTF-8",
            "SDK": places["<SDK>"],
            "WORKSPACE": places["<workspace>"],
            "REPO": self.source,
        }
        return env

    def run(self, block, kind, opts):
        """None when the block passed, else the failure's text."""
        if not opts["continues"] or self.places is None:
            self.places = self.fresh()
        places = self.places
        start = os.path.join(places["<workspace>"], opts["in"])
        os.makedirs(start, exist_ok=True)
        env = self.environment(places)
        alias = opts["sdk-root"]
        given = substitute(opts["given"], places, alias)
        folder = os.path.dirname(places["<SDK>"])
        if kind == "script":
            body = substitute("\n".join(block.lines), places, alias)
            script = "set -e\ncd %s\n%s\n%s\n" % (shlex.quote(start), given, body)
            r = self.bash(script, env, folder)
            if r.returncode != 0:
                return "the script ended with status %d:\n%s" % (r.returncode, r.stdout)
            return None
        steps = transcript(block.lines)
        # One bash for the block, so that cd and export carry over; each
        # command's output into a file of its own.
        script = ["cd %s || exit 1" % shlex.quote(start)]
        if given:
            script.append("{ %s\n} >/dev/null 2>&1 </dev/null || { echo 'the given commands failed'; exit 1; }" % given)
        for n, (cmd, _) in enumerate(steps):
            out = shlex.quote(os.path.join(folder, "out.%d" % n))
            script.append("{ %s\n} >%s 2>&1 </dev/null" % (substitute(cmd, places, alias), out))
        r = self.bash("\n".join(script) + "\n", env, folder)
        if r.returncode != 0 and "the given commands failed" in r.stdout:
            return "the given commands failed: %s" % opts["given"]
        for n, (cmd, expected) in enumerate(steps):
            path = os.path.join(folder, "out.%d" % n)
            with open(path, encoding="utf-8", errors="replace") as f:
                actual = normalised(f.read())
            if not expected_regex(expected, places).fullmatch(actual):
                return ("$ %s\nexpected:\n%s\ngot:\n%s" %
                        (cmd, "\n".join("  " + l for l in expected),
                         "".join("  " + l + "\n" for l in actual.split("\n")[:-1])))
        return None

    @staticmethod
    def bash(script, env, folder):
        return subprocess.run(["bash", "--noprofile", "--norc", "-c", script], env=env, cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)


LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchor(heading):
    """The anchor a forge gives a heading: lower case, without punctuation,
    blanks as hyphens."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(text):
    return {anchor(l.lstrip("#")) for l in text.split("\n") if re.match(r"^#{1,6} ", l)}


def link_faults(source, pages):
    """Links between the pages that lead nowhere (a file that is missing, a
    heading that is not there), and pages of doc/ that README.md does not
    link."""
    faults, texts = [], {}
    for page in pages:
        with open(os.path.join(source, page), encoding="utf-8") as f:
            texts[page] = f.read()
    for page, text in texts.items():
        for n, line in enumerate(text.split("\n"), 1):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue  # a web address
                path, _, frag = target.partition("#")
                dest = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                full = os.path.join(source, dest)
                if not os.path.exists(full):
                    faults.append("%s:%d: the link %s leads to no file" % (page, n, target))
                elif frag and dest.endswith(".md"):
                    with open(full, encoding="utf-8") as f:
                        if frag not in anchors(f.read()):
                            faults.append("%s:%d: the link %s leads to no heading" % (page, n, target))
    linked = {os.path.normpath(t.partition("#")[0]) for t in LINK.findall(texts.get("README.md", ""))}
    for page in pages:
        if page.startswith("doc/") and page not in linked:
            faults.append("README.md links no %s" % page)
    return faults


def layout_faults(source):
    """Modules of a folder of src/ that its README does not name (a module is
    a source's name without its extension, named in backquotes)."""
    faults = []
    src = os.path.join(source, "src")
    for layer in sorted(os.listdir(src)):
        readme = os.path.join(src, layer, "README.md")
        if not os.path.isfile(readme):
            continue
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        modules = {os.path.splitext(n)[0] for n in os.listdir(os.path.join(src, layer))
                   if n.endswith((".cpp", ".h"))}
        for m in sorted(modules):
            if not re.search(r"`%s(\.(cpp|h))?`" % re.escape(m), text):
                faults.append("src/%s/README.md names no module %s" % (layer, m))
    return faults


ROOTSTRAP_IDS = ("zavri-1.0-device.core", "zavri-1.0-device64.core")


def available(need, source):
    if need == "rootstraps":
        return all(os.path.exists(os.path.join(source, "build", "rootstraps", r, ".complete"))
                   for r in ROOTSTRAP_IDS)
    return shutil.which(need) is not None


def check(block, source, previous):
    """(outcome, text) of a block before it runs: "runnable", "not run" with
    the reason, "failed" with the fault, or "skipped" for a text block."""
    if block.marker is None:
        return "failed", "a code block without a doc-test marker"
    kind, opts = parse_marker(block.marker)
    if kind is None:
        return "failed", ("a marker that says neither run, script, text nor "
                          "\"not run: <reason>\": %s" % block.marker)
    if kind == "not run":
        return "not run", opts["reason"]
    if kind == "text":
        if any(l.startswith("$ ") for l in block.lines):
            return "failed", "a text block holds a \"$ \" command"
        return "skipped", "text"
    missing = [t for t in opts["needs"] if not available(t, source)]
    if "rootstraps" in missing and os.environ.get("VOK_REQUIRE_THIRD_PARTY"):
        return "failed", "the rootstraps are missing (scripts/rootstraps)"
    if missing:
        return "not run", "%s not installed" % ", ".join(missing)
    if opts["continues"] and previous != "passed":
        return "not run", "it goes on from the block before, which did not pass"
    return "runnable", ""


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    source, build, work, pages = argv[1], argv[2], argv[3], argv[4:]
    if not pages:
        pages = ["README.md"] + sorted("doc/" + p for p in os.listdir(os.path.join(source, "doc"))
                                       if p.endswith(".md")) + ["bench/README.md"]
    if os.uname().machine != "x86_64":
        print("SKIP: the transcripts are of an x86_64 host")
        return 77
    runner = None
    failures, passed, not_run = link_faults(source, pages) + layout_faults(source), 0, 0
    for page in pages:
        with open(os.path.join(source, page), encoding="utf-8") as f:
            blocks = code_blocks(page, f.read())
        previous = None  # what became of the page's last run or script block
        for block in blocks:
            outcome, text = check(block, source, previous)
            if outcome == "failed":
                failures.append("%s: %s" % (block.where(), text))
            elif outcome == "not run":
                not_run += 1
                print("not run  %s: %s" % (block.where(), text))
            if outcome != "runnable":
                if text != "text":
                    previous = outcome
                continue
            kind, opts = parse_marker(block.marker)
            if runner is None:
                runner = Runner(source, build, work)
            try:
                failure = runner.run(block, kind, opts)
            except ValueError as e:
                failure = str(e)
            if failure:
                failures.append("%s:\n%s" % (block.where(), failure))
                previous = "failed"
            else:
                passed += 1
                previous = "passed"
                print("passed   %s" % block.where())
    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d not run, %d failed" % (passed, not_run, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
