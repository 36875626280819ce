#!/usr/bin/env python3
"""Checks that no two sources of one target define the same private name.

Every target compiles its sources in batches (the unity build): neighbouring sources share one
translation unit, so a helper that two sources each keep to themselves (a static or anonymous-namespace
function, a constant, a type, a test fixture, a macro) clashes as soon as a new source shifts the two
into one batch, or worse, a call binds silently to the neighbour's overload. This check finds such
names across whole targets, whatever today's batches are, and the private names that a project header
included by the target declares in the same namespace (a neighbour that includes the header would see
both).

A private name is one that a source defines at namespace scope and that other sources cannot reach:
anything in an anonymous namespace; a static, inline or constexpr function; a static or const
variable; a class, struct, union, enum (and its enumerators when unscoped) or type alias; a gtest
test, fixture instantiation or typed suite; a macro the source defines and does not undefine.
Declarations of external functions, member definitions (qualified names), operators and explicit
specialisations are not private names.

The targets are those the CMake files make (kept in TARGETS below; a target of one source cannot
clash). Prints every clash with the files that define the name and exits 1 when there is one.
"""
import glob
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


# ---- The targets of more than one source, as the CMake files list them ----

def tree(folder, exclude=()):
    """Every .cpp under `folder` (recursively), without the paths in `exclude`."""
    found = glob.glob(os.path.join(ROOT, folder, "**", "*.cpp"), recursive=True)
    return sorted(p for p in (os.path.relpath(f, ROOT) for f in found) if p not in exclude)


def flat(folder):
    return sorted(os.path.relpath(f, ROOT) for f in glob.glob(os.path.join(ROOT, folder, "*.cpp")))


def without_main(paths):
    return [p for p in paths if os.path.basename(p) != "main.cpp"]


LEDGER_TEST_SUPPORT = [f"tests/support/{n}.cpp" for n in (
    "LoopbackHttpServer", "LoopbackListener", "LoopbackSmtpSink", "TestCertificate", "TestEnv", "TestMain")]
LEDGER_TEST_FOLDERS = ("ledger/core", "ledger/sync", "ledger/exchange", "foundation", "services")
# Sources that tests/CMakeLists.txt adds to a test program besides its own folder.
TEST_EXTRAS = {
    "test_ledger_sync": ["tests/server/RelayProcess.cpp"],
    "test_screens_sync": ["tests/server/RelayProcess.cpp"],
    "test_screens_exchange": ["tests/services/MimeReader.cpp"],
    "test_screens_home": ["tests/services/MimeReader.cpp"],
}


def test_programs():
    folders = ["foundation", "services", "ui", "web", "app"]
    for layer in ("ledger", "screens"):
        folders += sorted(os.path.relpath(d, os.path.join(ROOT, "tests"))
                          for d in glob.glob(os.path.join(ROOT, "tests", layer, "*")) if os.path.isdir(d))
    for folder in folders:
        srcs = tree(f"tests/{folder}")
        if not srcs:
            continue
        program = "test_" + folder.replace("/", "_")
        match = re.match(r"screens/(.+)$", folder)
        if match:
            srcs += [p for p in tree(f"tests/ledger/{match.group(1)}") if not p.endswith("Test.cpp")]
        yield program, srcs + TEST_EXTRAS.get(program, [])


def targets():
    yield "bv_foundation", without_main(tree("Platform/foundation"))
    yield "bv_wire", without_main(tree("wire"))
    yield "bv_ui", without_main(tree("Platform/ui"))
    yield "bv_services", without_main(tree("Platform/services"))
    yield "bv_web", without_main(tree("Platform/web"))
    yield "bv_ledger", tree("Classes/ledger")
    yield "bv_classes", tree("Classes/screens", exclude=("Classes/screens/app/main.cpp",))
    yield "bv_relay", without_main(flat("server"))
    yield "bv_test_ledger_support", LEDGER_TEST_SUPPORT
    yield "bv_test_support", tree("tests/support", exclude=LEDGER_TEST_SUPPORT)
    yield from test_programs()
    yield "test_server", flat("tests/server")
    yield "bank_files_replay", ["fuzz/BankFileFuzz.cpp", "fuzz/FuzzReplay.cpp"]
    yield "screen_request_replay", ["fuzz/ScreenRequestFuzz.cpp", "fuzz/FuzzReplay.cpp"]
    yield "e2e_family", tree("e2e/family") + ["tests/server/RelayProcess.cpp"]


# ---- Reading a source: tokens without comments, literals or preprocessor lines ----

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|[uUL])?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|[uUL])?'(?:\\.|[^'\\\n])*')
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>::|->|\[\[|\]\]|[{}()\[\];,<>=:~*&.])
  | (?P<other>\S)
""", re.S | re.X)
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)", re.M)
UNDEF = re.compile(r"^[ \t]*#[ \t]*undef[ \t]+(\w+)", re.M)
DIRECTIVE = re.compile(r"^[ \t]*#(?:[^\n\\]|\\.)*", re.M | re.S)


def read_tokens(text):
    """(token, line) pairs; a literal is "<literal>", a directive's lines are left out."""
    text = DIRECTIVE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    tokens, line, counted = [], 1, 0
    for m in TOKEN.finditer(text):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if kind == "comment":
            continue
        line += text.count("\n", counted, m.start())
        counted = m.start()
        tokens.append((m.group(0) if kind in ("ident", "punct", "other") else "<literal>", line))
    return tokens


# ---- Finding the private names a source defines at namespace scope ----

TYPE_KEYS = {"class", "struct", "union", "enum"}
SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "const", "extern", "thread_local",
              "volatile", "typename", "unsigned", "signed", "mutable"}
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}


def skip_group(tokens, i, open_, close):
    """The index just past the group that opens at tokens[i]."""
    depth = 0
    while i < len(tokens):
        if tokens[i][0] == open_:
            depth += 1
        elif tokens[i][0] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError(f"unbalanced {open_!r}")


def macro_arguments(tokens, i):
    """The identifiers of each top-level argument of the call whose '(' is tokens[i]."""
    args, current, depth = [], [], 0
    end = skip_group(tokens, i, "(", ")")
    for value, _ in tokens[i + 1:end - 1]:
        if value in "([{":
            depth += 1
        elif value in ")]}":
            depth -= 1
        if value == "," and depth == 0:
            args.append(current)
            current = []
        else:
            current.append(value)
    args.append(current)
    return args, end


class Scanner:
    def __init__(self, tokens):
        self.tokens = tokens
        self.names = {}  # name -> first line
        self.spaces = {}  # name (an alias without its type) -> the named namespaces it is declared in
        self.namespace = []

    def add(self, name, line):
        self.names.setdefault(name, line)
        self.spaces.setdefault(name.split(" = ")[0], set()).add("::".join(n for n in self.namespace if n))

    def scan(self):
        """The private names of a source."""
        self.block(0, anonymous=False, end=len(self.tokens))
        return self

    def scan_everything(self):
        """Every name a header declares at namespace scope, as if it were all private."""
        self.block(0, anonymous=True, end=len(self.tokens))
        return self

    def block(self, i, anonymous, end):
        """Declarations at namespace scope from tokens[i] up to `end` (the closing brace or the end)."""
        while i < end:
            i = self.declaration(i, anonymous, end)

    def declaration(self, i, anonymous, end):
        tokens = self.tokens
        value, line = tokens[i]
        if value in (";", "}"):
            return i + 1
        if value == "namespace":
            j = i + 1
            while tokens[j][0] not in ("{", "=", ";"):
                j += 1
            if tokens[j][0] != "{":  # a namespace alias
                return self.to_semicolon(j)
            close = skip_group(tokens, j, "{", "}") - 1
            self.namespace.append("".join(v for v, _ in tokens[i + 1:j] if v != "inline"))
            self.block(j + 1, anonymous or j == i + 1, close)
            self.namespace.pop()
            return close + 1
        if value == "extern" and tokens[i + 1][0] == "<literal>" and tokens[i + 2][0] == "{":
            close = skip_group(tokens, i + 2, "{", "}") - 1
            self.block(i + 3, anonymous, close)
            return close + 1
        if value in ("using", "typedef"):
            return self.alias(i)
        if value in ("static_assert", "friend"):
            return self.to_semicolon(i)
        if value == "template":
            if tokens[i + 1][0] == "<" and tokens[i + 2][0] == ">":
                return self.skip_declaration(i)  # an explicit specialisation
            return self.declaration(skip_group(tokens, i + 1, "<", ">"), anonymous, end)
        if value in TEST_MACROS and tokens[i + 1][0] == "(":
            args, j = macro_arguments(tokens, i + 1)
            self.add("_".join(a[-1] for a in args if a) + "_Test", line)
            return self.skip_declaration(j)
        if value in ("INSTANTIATE_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P") and tokens[i + 1][0] == "(":
            args, j = macro_arguments(tokens, i + 1)
            self.add(f"gtest_{args[0][-1]}_{args[1][-1]}", line)
            return self.to_semicolon(j)
        if value in ("TYPED_TEST_SUITE", "TYPED_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P") and tokens[i + 1][0] == "(":
            args, j = macro_arguments(tokens, i + 1)
            self.add(f"gtest_{value}_{args[0][-1]}", line)
            return self.to_semicolon(j)
        return self.entity(i, anonymous)

    def to_semicolon(self, i):
        tokens = self.tokens
        while tokens[i][0] != ";":
            if tokens[i][0] in "({[":
                i = skip_group(tokens, i, tokens[i][0], {"(": ")", "{": "}", "[": "]"}[tokens[i][0]])
            else:
                i += 1
        return i + 1

    def skip_declaration(self, i):
        """Past a declaration that ends with a body (and maybe a ';') or a ';'."""
        tokens = self.tokens
        while tokens[i][0] not in (";", "{"):
            if tokens[i][0] in "([":
                i = skip_group(tokens, i, tokens[i][0], ")" if tokens[i][0] == "(" else "]")
            else:
                i += 1
        if tokens[i][0] == "{":
            i = skip_group(tokens, i, "{", "}")
            if i < len(tokens) and tokens[i][0] == ";":
                i += 1
            return i
        return i + 1

    def alias(self, i):
        tokens = self.tokens
        if tokens[i][0] == "using":
            if tokens[i + 1][0] == "namespace" or tokens[i + 2][0] != "=":
                return self.to_semicolon(i)  # a using-directive or -declaration
            name, line = tokens[i + 1]
            j = self.to_semicolon(i)
            self.add(name + " = " + " ".join(v for v, _ in tokens[i + 3:j - 1]), line)
            return j
        j = self.to_semicolon(i)
        body = [v for v, _ in tokens[i + 1:j - 1]]
        name_index = j - 2
        while name_index > i and (tokens[name_index][0] in ("]", ")") or not re.match(r"\w+$", tokens[name_index][0])):
            name_index -= 1
        name, line = tokens[name_index]
        self.add(name + " = " + " ".join(body[:name_index - i - 1]), line)
        return j

    def entity(self, i, anonymous):
        """A function, variable or type at namespace scope; records its name when it is private."""
        tokens = self.tokens
        start = i
        specifiers = set()
        while tokens[i][0] in SPECIFIERS or tokens[i][0] in ("[[", "alignas", "__attribute__"):
            if tokens[i][0] == "[[":
                i = skip_group(tokens, i, "[[", "]]")
            elif tokens[i][0] in ("alignas", "__attribute__"):
                i = skip_group(tokens, i + 1, "(", ")")
            else:
                specifiers.add(tokens[i][0])
                i += 1
        if tokens[i][0] in TYPE_KEYS:
            return self.type_definition(i, anonymous, specifiers)
        private = anonymous or bool(specifiers & {"static", "inline", "constexpr", "consteval"})
        # The declarator: the name before '(' is a function (or a variable initialised with
        # parentheses), the name before '=', '{', '[' or ';' a variable.
        j = i
        while True:
            value = tokens[j][0]
            if value == "<" and j > start and re.match(r"\w+$", tokens[j - 1][0]) and tokens[j - 1][0] != "operator":
                j = self.skip_template_arguments(j)
                continue
            if value == "operator":
                return self.skip_declaration(j)
            if value in ("(", "=", "{", "[", ";", ","):
                break
            j += 1
        name, line = tokens[j - 1]
        qualified = tokens[j - 2][0] == "::" if j - 2 >= 0 else False
        if not re.match(r"[A-Za-z_]\w*$", name) or name in SPECIFIERS:
            return self.skip_declaration(j)
        if tokens[j][0] == "(":
            after = skip_group(tokens, j, "(", ")")
            k = after
            while tokens[k][0] not in ("{", ";", "=", ","):
                if tokens[k][0] == ":":
                    k = self.past_initializers(k + 1)
                elif tokens[k][0] in "([":
                    k = skip_group(tokens, k, tokens[k][0], ")" if tokens[k][0] == "(" else "]")
                else:
                    k += 1
            is_function_body = tokens[k][0] == "{"
            if j == i:
                # No type before the name: a macro invocation (or a constructor, which is qualified).
                return self.skip_declaration(k) if is_function_body else self.to_semicolon(k)
            if not is_function_body and "const" in specifiers:
                private = True  # a const variable initialised with parentheses
            if private and not qualified and "extern" not in specifiers:
                self.add(name, line)
            if is_function_body:
                end_body = skip_group(tokens, k, "{", "}")
                return end_body + 1 if end_body < len(tokens) and tokens[end_body][0] == ";" else end_body
            return self.variable_tail(k, private and not qualified and "extern" not in specifiers)
        if j == i:
            return self.to_semicolon(j)
        # `T const x` and `T* const x` are const variables too.
        private = private or "const" in specifiers or tokens[j - 2][0] in ("const", "constexpr")
        if "extern" in specifiers or qualified:
            private = False
        if private:
            self.add(name, line)
        return self.variable_tail(j, private)

    def past_initializers(self, k):
        """From the first member initialiser of a constructor to its body's '{'."""
        tokens = self.tokens
        while True:
            while tokens[k][0] not in ("(", "{"):
                k += 1
            k = skip_group(tokens, k, tokens[k][0], ")" if tokens[k][0] == "(" else "}")
            if tokens[k][0] == "...":
                k += 1
            if tokens[k][0] != ",":
                return k
            k += 1

    def variable_tail(self, j, private):
        """Past the rest of a variable declaration, recording further declarators (`int a = 1, b;`)."""
        tokens = self.tokens
        while tokens[j][0] != ";":
            value = tokens[j][0]
            if value in "({[":
                j = skip_group(tokens, j, value, {"(": ")", "{": "}", "[": "]"}[value])
                continue
            if value == "<" and re.match(r"\w+$", tokens[j - 1][0]):
                j = self.skip_template_arguments(j)
                continue
            if value == "," and private:
                k = j + 1
                while tokens[k][0] in ("*", "&"):
                    k += 1
                if re.match(r"[A-Za-z_]\w*$", tokens[k][0]):
                    self.add(tokens[k][0], tokens[k][1])
            j += 1
        return j + 1

    def skip_template_arguments(self, j):
        """Past `<...>` of a template's arguments (nested angles and groups inside)."""
        tokens = self.tokens
        depth = 0
        while True:
            value = tokens[j][0]
            if value == "<":
                depth += 1
            elif value == ">":
                depth -= 1
                if depth == 0:
                    return j + 1
            elif value in "({[":
                j = skip_group(tokens, j, value, {"(": ")", "{": "}", "[": "]"}[value])
                continue
            elif value in (";", "{"):
                return j  # not template arguments after all (a comparison)
            j += 1

    def type_definition(self, i, anonymous, specifiers):
        """`class X {...};`, `enum class E : int {...};`, `struct X;`, `struct {...} table[] = ...;`"""
        tokens = self.tokens
        key = tokens[i][0]
        j = i + 1
        scoped = key == "enum" and tokens[j][0] in ("class", "struct")
        if scoped:
            j += 1
        while tokens[j][0] in ("[[", "alignas"):
            j = skip_group(tokens, j, "[[", "]]") if tokens[j][0] == "[[" else skip_group(tokens, j + 1, "(", ")")
        name = None
        if re.match(r"[A-Za-z_]\w*$", tokens[j][0]) and tokens[j][0] not in ("final",):
            name, line = tokens[j]
            j += 1
            if tokens[j][0] == "<":
                return self.skip_declaration(i)  # a partial or explicit specialisation
            if tokens[j][0] == "::":
                return self.skip_declaration(i)  # a nested class defined out of its class
        while tokens[j][0] not in ("{", ";", "="):
            if tokens[j][0] == "<":
                j = self.skip_template_arguments(j)
            elif tokens[j][0] == "(":
                j = skip_group(tokens, j, "(", ")")
            else:
                j += 1
        if tokens[j][0] != "{":
            # A forward declaration, or an elaborated type in a declaration (`static struct tm* x;`).
            return self.to_semicolon(i)
        close = skip_group(tokens, j, "{", "}")
        if name:
            self.add(name, line)
        if key == "enum" and not scoped:
            for value, at in self.enumerators(j, close):
                self.add(value, at)
        if tokens[close][0] == ";":
            return close + 1
        # Declarators after the body: `struct {...} kTable[] = {...};`
        k = close
        while tokens[k][0] in ("*", "&", "const"):
            k += 1
        private = anonymous or bool(specifiers & {"static", "const", "constexpr", "inline"})
        if private and re.match(r"[A-Za-z_]\w*$", tokens[k][0]):
            self.add(tokens[k][0], tokens[k][1])
        return self.variable_tail(k + 1, private)

    def enumerators(self, open_, close):
        tokens = self.tokens
        expect = True
        depth = 0
        for k in range(open_ + 1, close - 1):
            value = tokens[k][0]
            if value in "([{":
                depth += 1
            elif value in ")]}":
                depth -= 1
            elif value == "," and depth == 0:
                expect = True
                continue
            if expect and depth == 0 and re.match(r"[A-Za-z_]\w*$", value):
                yield tokens[k]
                expect = False


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def private_names(path):
    """The scanner of a source, its names with the macros it defines and does not undefine."""
    text = read(path)
    scanner = Scanner(read_tokens(text)).scan()
    undefined = set(UNDEF.findall(text))
    for m in DEFINE.finditer(text):
        if m.group(1) not in undefined:
            scanner.names.setdefault("#define " + m.group(1), text.count("\n", 0, m.start()) + 1)
    return scanner


# ---- The project's headers a target's sources include, and the names they declare ----

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def included_headers(path):
    """The project headers `path` includes: beside it, from the root or from tests/ (the test support)."""
    folder = os.path.dirname(path)
    for name in INCLUDE.findall(read(path)):
        for candidate in (os.path.normpath(os.path.join(folder, name)), name, os.path.join("tests", name)):
            if candidate.endswith(".h") and os.path.isfile(os.path.join(ROOT, candidate)):
                yield candidate
                break


def header_closure(sources):
    seen, todo = set(), list(sources)
    while todo:
        for header in included_headers(todo.pop()):
            if header not in seen:
                seen.add(header)
                todo.append(header)
    return seen


def clashes(sources, names_of):
    """{name: [(path, line)]} for every name that more than one source defines (aliases: differently)."""
    by_name = {}
    for path in sources:
        for name, line in names_of(path).names.items():
            key = name.split(" = ")[0]
            by_name.setdefault(key, []).append((path, line, name))
    found = {}
    for key, places in by_name.items():
        if len({p for p, _, _ in places}) < 2:
            continue
        if " = " in places[0][2] and len({n for _, _, n in places}) == 1:
            continue  # one alias, declared alike in each source
        found[key] = [(p, line) for p, line, _ in places]
    return found


def hidden_header_names(sources, names_of, declared_in):
    """(source, line, name, header) for every private name that a header the target's sources include
    declares in the same namespace: a neighbour in the batch that includes the header would see both."""
    declared = {}
    for header in sorted(header_closure(sources)):
        for name, spaces in declared_in(header).spaces.items():
            for space in spaces:
                declared.setdefault((name, space), header)
    for path in sources:
        scanner = names_of(path)
        for name, spaces in sorted(scanner.spaces.items()):
            for space in sorted(spaces):
                if (name, space) in declared:
                    yield path, scanner.names.get(name, 0), name, declared[(name, space)]


def main():
    cache, headers, failures = {}, {}, []

    def scanned(path, store, scan):
        if path not in store:
            try:
                store[path] = scan(path)
            except (ValueError, IndexError) as error:
                print(f"{path}: cannot read its declarations ({error})")
                store[path] = Scanner([])
                failures.append(path)
        return store[path]

    def names_of(path):
        return scanned(path, cache, private_names)

    def declared_in(header):
        return scanned(header, headers, lambda h: Scanner(read_tokens(read(h))).scan_everything())

    faults = targets_read = 0
    for target, sources in targets():
        targets_read += 1
        sources = [s for s in dict.fromkeys(sources) if os.path.exists(os.path.join(ROOT, s))]
        for name, places in sorted(clashes(sources, names_of).items()):
            faults += 1
            where = ", ".join(f"{p}:{line}" for p, line in places)
            print(f"{target}: the private name {name} is defined in more than one source: {where}")
        for path, line, name, header in hidden_header_names(sources, names_of, declared_in):
            faults += 1
            print(f"{target}: the private name {name} of {path}:{line} is declared by {header} too")
    if faults or failures:
        print(f"{faults} private names clash within a target; give each a name of its own "
              "(or one shared helper in a header)")
        return 1
    print(f"Private names hold: {sum(len(n.names) for n in cache.values())} in {len(cache)} sources of "
          f"{targets_read} targets, none defined twice in a target or declared by a header it includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
