"""The layer check against small trees planted with one fault each, laid out
by the real tools/layers.txt."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

RULES = os.path.join(HERE, "layers.txt")


class Tree:
    """A scratch source tree with every layer's folder and the real rules
    (plus any allowlist lines given)."""

    def __init__(self, files, extra_rules=""):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        rules = check_layers.read_rules(RULES)
        for layer in rules.layers.values():
            os.makedirs(os.path.join(self.root, layer.folder), exist_ok=True)
        os.makedirs(os.path.join(self.root, "tools"))
        with open(RULES, encoding="utf-8") as f:
            text = f.read()
        # Only the layers: the real allowlist names files this tree lacks.
        text = "\n".join(l for l in text.split("\n") if l.startswith(("layer ", "#")))
        self.layers = os.path.join(self.root, "tools", "layers.txt")
        with open(self.layers, "w", encoding="utf-8") as f:
            f.write(text + "\n" + textwrap.dedent(extra_rules))
        for rel, body in files.items():
            with open(os.path.join(self.root, rel), "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(body))

    def faults(self):
        return check_layers.check(self.root, self.layers)

    def close(self):
        self.dir.cleanup()


def faults_of(files, extra_rules=""):
    tree = Tree(files, extra_rules)
    try:
        return tree.faults()
    finally:
        tree.close()


class PlantedInclude(unittest.TestCase):
    def test_an_upward_include_is_named_with_its_file_line_and_arrow(self):
        tree = Tree({
            "platform/core/scene.cpp": """\
                #include "platform/core/scene.h"

                #include "platform/ui/canvas.h"
                """,
        })
        try:
            run = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), "--root", tree.root],
                                 capture_output=True, text=True)
        finally:
            tree.close()
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.strip().split("\n"), [
            'platform/core/scene.cpp:3: includes "platform/ui/canvas.h": the arrow platform/core -> platform/ui '
            "(platform_core -> platform_ui) is not in tools/layers.txt"])

    def test_includes_against_the_arrows(self):
        cases = [
            # (file, included header, breaks an arrow)
            ("platform/ui/a.cpp", '"platform/ui/b.h"', False),          # its own layer
            ("platform/ui/a.cpp", '"platform/render/b.h"', False),      # a link
            ("platform/ui/a.cpp", '"platform/core/b.h"', False),        # reached through render
            ("platform/engine/a.cpp", '"platform/services/b.h"', False),
            ("game/a.cpp", '"board/b.h"', False),                       # reached through economy
            ("game/a.cpp", "<SDL.h>", False),                           # not ours
            ("platform/render/a.cpp", '"platform/ui/b.h"', True),       # backends do not see ui
            ("platform/core/a.h", '"platform/engine/b.h"', True),
            ("platform/core/a.h", '"board/b.h"', True),                 # the platform knows no rules
            ("platform/ui/a.cpp", '"platform/services/b.h"', True),
            ("economy/a.cpp", '"services/b.h"', True),
            ("services/a.cpp", '"game/b.h"', True),
            ("game/a.cpp", '"app/b.h"', True),
            ("game/a.cpp", "<game/b.h>", False),                        # its own, in angle brackets
            ("economy/a.cpp", "<game/b.h>", True),
            ("game/a.cpp", '"tests/b.h"', True),                        # in no layer
            ("game/a.cpp", '"platform/b.h"', True),
        ]
        for rel, header, breaks in cases:
            with self.subTest(file=rel, header=header):
                found = faults_of({rel: f"// what a.cpp is\n#include {header}\n"})
                self.assertEqual(len(found), 1 if breaks else 0, found)
                if breaks:
                    self.assertTrue(found[0].startswith(f"{rel}:2: includes"), found)


class PrivateHeader(unittest.TestCase):
    def test_a_private_header_is_included_only_by_its_files(self):
        rule = "private platform/store/file_io.h platform/store/posix_files.cpp : the helpers beneath the disk\n"
        include = '#include "platform/store/file_io.h"\n'
        cases = [
            ("platform/store/posix_files.cpp", []),
            ("platform/store/null_files.cpp", ["platform/store/null_files.cpp:1: includes"]),
            ("platform/services/ad_sandbox.cpp", ["platform/services/ad_sandbox.cpp:1: includes"]),
        ]
        for rel, wanted in cases:
            with self.subTest(file=rel):
                found = faults_of({rel: include}, rule)
                self.assertEqual([f.split(' "')[0] for f in found], wanted)
                if found:
                    self.assertIn("which only platform/store/posix_files.cpp may include", found[0])
        found = faults_of({}, "private platform/store/file_io.h platform/store/posix_files.cpp\n")
        self.assertTrue(any("not a layer or allowlist line" in f for f in found), found)


class Statics(unittest.TestCase):
    def flagged(self, code, extra_rules=""):
        found = faults_of({"game/a.cpp": code}, extra_rules)
        return [f.split("mutable static ")[1].split(" ")[0] for f in found if "mutable static" in f]

    def test_what_counts_as_a_mutable_static(self):
        cases = [
            ("namespace { int counter = 0; }", ["counter"]),
            ("std::atomic<int> gNext{1};", ["gNext"]),
            ("const char* gName = nullptr;", ["gName"]),           # the pointer can be moved
            ("static const int kOne = 1;\nconstexpr int kTwo = 2;\nconst char* const kName = \"x\";", []),
            ("void F() {\n  static int calls = 0;\n  ++calls;\n}", ["calls"]),
            ("void F() {\n  static std::mutex m;\n  std::lock_guard l(m);\n}", ["m"]),
            ("void F() {\n  static constexpr int kMax = 3;\n  int x = static_cast<int>(kMax);\n}", []),
            ("class A {\n public:\n  static A* current;\n  static int Count();\n"
             "  static constexpr int kMax = 3;\n  int field = 0;\n};", ["current"]),
            ("template <class T>\nclass B {\n private:\n  static inline T last{};\n};", ["last"]),
            ("A* A::current = nullptr;", ["current"]),
            ("struct S { int field = 0; };\nint Twice(int x);\nusing Ints = std::vector<int>;\nclass C;", []),
            ("enum class E { One = 1, Two };\nextern int gElsewhere;", []),
            # Built with parentheses or braces, told apart from a function's declaration.
            ("Foo gFoo(1);", ["gFoo"]),
            ("namespace {\nstd::string gName(\"x\");\nFoo gOther{2};\n}", ["gName", "gOther"]),
            ("Foo gA(kMax), gB(2);", ["gA"]),
            ("Foo gMoved(std::move(other));\nstd::vector<int> gSizes(3, 0);\nFoo gLast(-1);", ["gMoved", "gSizes", "gLast"]),
            ("std::function<void(int)> gHook;\nstd::function<void()> gDone(nullptr);", ["gHook", "gDone"]),
            ("A::Registry A::registry(Make());\nstd::unique_ptr<Foo> gOwned(new Foo);", ["registry", "gOwned"]),
            ("class A {\n  static inline Foo made(1);\n  static Foo Make(Bar b);\n  explicit A(Bar b);\n};", ["made"]),
            ("Foo F(int);\nFoo G(int a, const Bar& b = {});\nFoo H();\nFoo I(Bar);\nFoo J(std::size_t);", []),
            ("Foo K(Bar*);\nFoo L(void (*done)(int));\nint M(int) noexcept;\nFoo N(int) = delete;", []),
            ("const Foo kFoo(1);\nconstexpr Foo kBar{2};\nstatic const std::string kName(\"x\");", []),
            ("Engine::Engine(Config c) : a_(1), b_{2} {}\nTEST(Suite, Name) {\n  Foo local(1);\n}", []),
            ("// static int x;\n/* int y = 0; */\nconstexpr const char* kText = \"static int z;\";", []),
        ]
        for code, names in cases:
            with self.subTest(code=code):
                self.assertEqual(self.flagged(code), names)

    def test_a_listed_static_passes_and_a_stale_entry_is_named(self):
        code = "void F() {\n  static int calls = 0;\n}"
        self.assertEqual(faults_of({"game/a.cpp": code}, "static game/a.cpp calls counted once a process\n"), [])
        stale = "tools/layers.txt: static game/a.cpp calls is allowed, but nothing there needs it: remove the entry"
        for left in ("void F() {\n  int calls = 0;\n}", "void F() {\n  static const int calls = 0;\n}"):
            with self.subTest(code=left):
                self.assertEqual(faults_of({"game/a.cpp": left}, "static game/a.cpp calls counted once\n"), [stale])
        self.assertEqual(faults_of({}, "static game/a.cpp calls counted once a process\n"), [stale])

    def test_a_link_to_a_layer_not_below_is_refused(self):
        cases = [
            ("layer low low game nowhere\n", ["low links nowhere, which is no layer"]),
            ("layer low low high\nlayer high high low\n", ["low links high, which is not listed before it"]),
            ("layer low low low\n", ["low links low, which is not listed before it"]),
        ]
        for lines, wanted in cases:
            with self.subTest(lines=lines):
                tree = Tree({}, lines)
                try:
                    for folder in ("low", "high"):
                        os.makedirs(os.path.join(tree.root, folder))
                    found = tree.faults()
                finally:
                    tree.close()
                self.assertEqual([f.split(": ", 1)[1] for f in found], wanted)

    def test_only_lines_name_a_platform_and_files_that_are_there(self):
        files = {"platform/render/sdl_a.cpp": "int A();\n", "platform/render/b.cpp": "int B();\n"}
        cases = [
            ("only desktop platform/render/sdl_*.cpp\n", []),
            ("only web platform/render/b.cpp platform/render/sdl_a.cpp\n", []),
            ("only desktop platform/render/posix_*.cpp\n", ["only platform/render/posix_*.cpp matches no file of a layer"]),
            ("only phone platform/render/b.cpp\n",
             ["an only line needs a platform (desktop or web) and the files built for it alone"]),
            ("only web\n", ["an only line needs a platform (desktop or web) and the files built for it alone"]),
        ]
        for lines, wanted in cases:
            with self.subTest(lines=lines):
                found = faults_of(files, lines)
                self.assertEqual([f.split(": ", 1)[1] for f in found], wanted)

    def test_an_entry_without_a_reason_is_refused(self):
        found = faults_of({"game/a.cpp": "int x = 0;\n"}, "static game/a.cpp x\n")
        self.assertTrue(any("needs a file, what it is and a reason" in f for f in found), found)


class NewAndDelete(unittest.TestCase):
    def test_raw_new_and_delete(self):
        cases = [
            ("void F() {\n  Foo* f = new Foo(1);\n}", ["new Foo"]),
            ("void F() {\n  auto* p = new (buffer) Foo;\n}", ["new Foo"]),
            ("void F() {\n  int* a = new int[4];\n  delete[] a;\n}", ["new int", "delete a"]),
            ("void F(Foo* p) { delete p; }", ["delete p"]),
            ("struct A {\n  A(const A&) = delete;\n  A& operator=(const A&) = delete;\n};", []),
            ("void* operator new(std::size_t n);\nvoid operator delete(void* p) noexcept;", []),
            ("void F() {\n  auto p = std::make_unique<Foo>();\n  // a new Foo\n  Log(\"delete it\");\n}", []),
        ]
        for code, what in cases:
            with self.subTest(code=code):
                found = faults_of({"game/a.cpp": code})
                got = [f.split(": ")[1].replace("raw owning ", "").replace("raw ", "") for f in found]
                self.assertEqual(got, what)

    def test_a_listed_new_passes(self):
        # Inside a function: at namespace scope f would be a mutable static.
        found = faults_of({"game/a.cpp": "void F() {\n  std::unique_ptr<Foo> f(new Foo);\n}\n"},
                          "new game/a.cpp Foo private constructor, straight into a unique_ptr\n")
        self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main()
