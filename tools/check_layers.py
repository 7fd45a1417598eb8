#!/usr/bin/env python3
"""Checks the sources of every layer against tools/layers.txt.

- An include of a project header must come from the layer's own folder or
  from a layer its links reach (the arrows of tools/layers.txt).
- No raw owning `new` or `delete` but the ones listed there.
- No mutable static (namespace scope, class static, function-local) but
  the ones listed there.
- A private header is included only by the files listed with it.
- Every "only" line (a file built for one platform alone) names a known
  platform and patterns that match a file of a layer.

Usage: check_layers.py [--root DIR] [--layers FILE]. Prints one line per
fault (file:line: what) and exits 1 when there is any.
"""

import argparse
import fnmatch
import os
import re
import sys
from dataclasses import dataclass, field


@dataclass
class Layer:
    name: str
    folder: str
    links: list


@dataclass
class Rules:
    layers: dict = field(default_factory=dict)  # name -> Layer
    allowed: dict = field(default_factory=dict)  # (kind, file, what) -> reason
    faults: list = field(default_factory=list)   # faults of the rules file itself
    used: set = field(default_factory=set)       # the allowed entries something needed
    private: dict = field(default_factory=dict)  # header -> the files that may include it
    only: list = field(default_factory=list)     # (where, pattern) of files built for one platform


PLATFORMS = ("desktop", "web")


def read_rules(path):
    rules = Rules()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            where = f"{path}:{number}"
            if words[0] == "layer" and len(words) >= 3:
                rules.layers[words[1]] = Layer(words[1], words[2].rstrip("/"), words[3:])
            elif words[0] in ("new", "delete", "static") and len(words) >= 4:
                rules.allowed[(words[0], words[1], words[2])] = " ".join(words[3:])
            elif words[0] == "private" and ":" in words[3:-1]:
                rules.private[words[1]] = set(words[2:words.index(":")])
            elif words[0] in ("new", "delete", "static"):
                rules.faults.append(f"{where}: an allowed {words[0]} needs a file, what it is and a reason")
            elif words[0] == "only" and len(words) >= 3 and words[1] in PLATFORMS:
                rules.only.extend((where, pattern) for pattern in words[2:])
            elif words[0] == "only":
                rules.faults.append(f"{where}: an only line needs a platform ({' or '.join(PLATFORMS)}) "
                                    "and the files built for it alone")
            else:
                rules.faults.append(f"{where}: not a layer or allowlist line: {line.strip()}")
    # Lowest first, each linking only layers above it in the file: so no
    # arrow can point back up, and no two layers reach each other.
    order = list(rules.layers)
    for layer in rules.layers.values():
        for dep in layer.links:
            if dep not in rules.layers:
                rules.faults.append(f"{path}: {layer.name} links {dep}, which is no layer")
            elif order.index(dep) >= order.index(layer.name):
                rules.faults.append(f"{path}: {layer.name} links {dep}, which is not listed before it")
    return rules


def reach(rules, name, seen=None):
    """The layers `name` links, directly or through the ones it links."""
    seen = set() if seen is None else seen
    for dep in rules.layers[name].links:
        if dep in rules.layers and dep not in seen:
            seen.add(dep)
            reach(rules, dep, seen)
    return seen


def layer_of(rules, header):
    """The layer whose folder holds `header` (the deepest one), or None."""
    best = None
    for layer in rules.layers.values():
        if header.startswith(layer.folder + "/") and "/" not in header[len(layer.folder) + 1:]:
            if best is None or len(layer.folder) > len(best.folder):
                best = layer
    return best


def strip_code(text):
    """The text with comments, strings and character literals blanked out
    (line breaks kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def blank_directives(code):
    """Preprocessor lines (and their continuations) blanked out."""
    lines = code.split("\n")
    going = False
    for i, line in enumerate(lines):
        if going or line.lstrip().startswith("#"):
            going = line.rstrip().endswith("\\")
            lines[i] = ""
    return "\n".join(lines)


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
WORD = re.compile(r"[A-Za-z_]\w*")


def check_includes(rules, layer, rel, lines, faults):
    reachable = reach(rules, layer.name)
    folders = {l.folder.split("/")[0] for l in rules.layers.values()}
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        header = m.group(2)
        if m.group(1) == "<" and header.split("/")[0] not in folders:
            continue  # a system or library header
        target = layer_of(rules, header)
        if header in rules.private and rel not in rules.private[header]:
            faults.append(f'{rel}:{number}: includes "{header}", which only '
                          f'{", ".join(sorted(rules.private[header]))} may include (tools/layers.txt)')
        elif target is None:
            faults.append(f'{rel}:{number}: includes "{header}", which is in no layer of tools/layers.txt')
        elif target.name != layer.name and target.name not in reachable:
            faults.append(f'{rel}:{number}: includes "{header}": the arrow {layer.folder} -> {target.folder} '
                          f"({layer.name} -> {target.name}) is not in tools/layers.txt")


def statements(code):
    """(kind of scope, statement text, line of its start, what ends it) for
    every statement and block opening, `kind` being ns, class, enum, code or
    init (the braces of an initialiser)."""
    stack = ["ns"]
    stmt, start = [], None
    line = 1
    for c in code:
        if c == "\n":
            line += 1
        if c in ";{}":
            text = re.sub(r"^(?:(?:public|private|protected)\s*:(?!:)\s*)+", "", "".join(stmt).strip())
            scope = stack[-1]
            if c == "{":
                yield scope, text, start or line, "{"
                stack.append(block_kind(scope, text))
            elif c == ";":
                yield scope, text, start or line, ";"
            else:
                if text:
                    yield scope, text, start or line, "}"
                if len(stack) > 1:
                    stack.pop()
            stmt, start = [], None
        else:
            if start is None and not c.isspace():
                start = line
            stmt.append(c)


def block_kind(scope, text):
    if scope == "enum":
        return "init"
    if re.search(r"\bnamespace\b", text) or re.fullmatch(r'extern\s*""', text):
        return "ns"
    if re.search(r"\benum\b", text):
        return "enum"
    if "(" not in text and re.search(r"\b(class|struct|union)\b", text) and "=" not in text:
        return "class"
    if scope in ("ns", "class") and is_variable(text):
        return "init"
    if scope == "code" and leading_static(text):
        return "init"
    return "code" if scope != "init" else "init"


SKIP_FIRST = {"using", "typedef", "friend", "static_assert", "namespace", "return", "template",
              "class", "struct", "union", "enum", "public", "private", "protected", "goto",
              "break", "continue", "case", "default"}


# Words that qualify a declaration without being its type or its name.
QUALIFIERS = {"static", "inline", "extern", "thread_local", "explicit", "virtual", "constexpr", "constinit",
              "consteval", "mutable", "friend", "volatile", "const", "struct", "class", "enum", "typename"}
# Types spelled in lower case that may stand alone as an unnamed parameter.
LOWER_TYPES = {"void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "auto",
               "string", "string_view", "path", "function", "vector", "map", "set", "optional", "span", "mutex"}
VALUES = {"nullptr", "true", "false", "this", "new", "sizeof", "alignof", "noexcept"}
QUALIFIED = re.compile(r"~?[A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)*")


def without_templates(text):
    """Template arguments taken out, so that `std::function<void(int)>` has
    no parentheses of its own."""
    while True:
        shorter = re.sub(r"<[^<>;{}]*>", "", text)
        if shorter == text:
            return text
        text = shorter


def split_top(text):
    """text split at its commas outside brackets."""
    items, depth, item = [], 0, []
    for c in text:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            items.append("".join(item))
            item = []
        else:
            item.append(c)
    items.append("".join(item))
    return items


def is_parameter(item):
    """Whether one item between a declaration's parentheses reads as a
    parameter (`int`, `Bar b`, `const Bar& b = {}`) rather than a value
    (`1`, `"x"`, `kMax`, `std::move(y)`)."""
    item = item.split("=")[0].strip()
    if item == "..." or re.search(r"\(\s*[*&]", item):
        return True  # a variadic or a function pointer
    if not item or item[0] in "&*!-+~\"'(" or item[0].isdigit() or re.search(r"[\"'(.+\-/%?|^]", item):
        return False
    names = [n for n in QUALIFIED.findall(item) if n not in QUALIFIERS]
    if not names or any(n in VALUES for n in names):
        return False
    if len(names) >= 2 or re.search(r"[*&]\s*$", item):
        return True  # a type and a name, or a pointer or reference type
    last = names[0].split("::")[-1]
    return last in LOWER_TYPES or last.endswith("_t") or (last[0].isupper() and not re.match(r"k[A-Z]", last))


def is_variable(text):
    """Whether a namespace- or class-scope statement declares an object:
    also one built with parentheses (`Foo x(1);`), told apart from a
    function declaration (`Foo f(int);`, `Foo f();`) by what stands between
    them."""
    text = re.sub(r"^\s*\[\[[^\]]*\]\]\s*", "", text)
    words = WORD.findall(text)
    if len(words) < 2 or words[0] in SKIP_FIRST or "operator" in words:
        return False
    text = without_templates(text)
    paren = text.find("(")
    if paren < 0 or "=" in text[:paren]:
        return True
    declared = [n for n in QUALIFIED.findall(text[:paren]) if n not in QUALIFIERS]
    if len(declared) < 2:
        return False  # a constructor, or a macro's use
    depth, end = 0, len(text)
    for i in range(paren, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            end = i
            break
    inner = text[paren + 1:end].strip()
    if not inner:
        return False  # `Foo f();` declares a function
    return not is_parameter(split_top(inner)[0])


def is_const(text):
    head = re.sub(r"<[^<>]*>", "", text.split("=")[0])
    return bool(re.search(r"\b(constexpr|constinit|consteval)\b", head)) or bool(
        re.search(r"\bconst\b(?!\s*[*&])", head) and "*" not in head) or bool(re.search(r"\*\s*const\b", head))


def leading_static(text):
    return bool(re.match(r"^(?:inline\s+)?(static|thread_local)\b", text))


def declared_name(text):
    head = without_templates(text).split("=")[0]
    head = re.split(r"[\[({]", head)[0]
    names = WORD.findall(head)
    return names[-1] if names else "?"


def check_statics(rules, rel, code, faults):
    for scope, text, line, end in statements(code):
        if end == "}" or not text:
            continue
        if scope == "ns":
            mutable = is_variable(text) and not is_const(text) and not re.search(r"\bextern\b", text)
        elif scope == "class":
            mutable = leading_static(text) and is_variable(text) and not is_const(text)
        elif scope == "code":
            mutable = leading_static(text) and not is_const(text)
        else:
            continue
        if not mutable:
            continue
        name = declared_name(text)
        if ("static", rel, name) in rules.allowed:
            rules.used.add(("static", rel, name))
            continue
        kind = {"ns": "at namespace scope", "class": "a class static", "code": "function-local"}[scope]
        faults.append(f"{rel}:{line}: mutable static {name} ({kind}): not a singleton of the design "
                      f"nor listed in tools/layers.txt")


NEW = re.compile(r"\bnew\b\s*(?:\([^)]*\)\s*)?(?:\(\s*)?((?:[A-Za-z_][\w:]*)(?:<[^;]*?>)?)")
DELETE = re.compile(r"\bdelete\b\s*(?:\[\s*\]\s*)?([\w.\->:\[\]]*)")


def check_new_delete(rules, rel, code, faults):
    for number, line in enumerate(code.split("\n"), 1):
        for m in NEW.finditer(line):
            if re.search(r"\boperator\s*$", line[:m.start()]):
                continue
            what = m.group(1)
            rules.used.add(("new", rel, what))
            if ("new", rel, what) not in rules.allowed:
                faults.append(f"{rel}:{number}: raw owning new {what}: not listed in tools/layers.txt")
        for m in DELETE.finditer(line):
            before = line[:m.start()]
            if re.search(r"=\s*$", before) or re.search(r"\boperator\s*$", before):
                continue
            what = m.group(1) or "?"
            rules.used.add(("delete", rel, what))
            if ("delete", rel, what) not in rules.allowed:
                faults.append(f"{rel}:{number}: raw delete {what}: not listed in tools/layers.txt")


def check(root, layers_file):
    rules = read_rules(layers_file)
    faults = list(rules.faults)
    sources = []
    for layer in rules.layers.values():
        folder = os.path.join(root, layer.folder)
        if not os.path.isdir(folder):
            faults.append(f"{layer.folder}: the folder of layer {layer.name} is missing")
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = f"{layer.folder}/{name}"
            sources.append(rel)
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            code = blank_directives(strip_code(text))
            check_includes(rules, layer, rel, text.split("\n"), faults)
            check_statics(rules, rel, code, faults)
            check_new_delete(rules, rel, code, faults)
    for where, pattern in rules.only:
        if not any(fnmatch.fnmatchcase(rel, pattern) for rel in sources):
            faults.append(f"{where}: only {pattern} matches no file of a layer")
    # A list that outlives what it excuses would excuse the next one.
    for kind, rel, what in sorted(set(rules.allowed) - rules.used):
        faults.append(f"tools/layers.txt: {kind} {rel} {what} is allowed, but nothing there needs it: "
                      "remove the entry")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--layers", default=None)
    args = parser.parse_args()
    layers_file = args.layers or os.path.join(args.root, "tools", "layers.txt")
    faults = check(args.root, layers_file)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
