"""Schema parsing for orbgen: the text of a .schema file to Schema, Entity, Enum and Member objects."""

import re

INT_ALIASES = {"U8", "U16", "U32", "U64", "S32", "S64"}
CPP_KEYWORDS = {"friend", "class", "delete", "new", "default", "operator", "private", "public", "protected",
                "template", "this", "union", "virtual", "namespace", "register", "switch", "case", "return"}
# Flags each member kind takes besides the keyed kinds' hash|ordered and 'count NAME'.
FLAGS = {"attr": {"secret"}, "ref": {"const", "opaque"}, "list": {"const"}, "ctor": {"inherited", "latest", "filled"}}
SINGLE_KINDS = ("ctor", "attr", "computed", "ref", "ptr", "child", "list", "queue")
KEYED_KINDS = ("collection", "values", "refs")


class SchemaError(Exception):
    pass


class Member:
    def __init__(self, kind, name, line, comments, **kw):
        self.kind = kind
        self.name = name
        self.line = line
        self.comments = comments
        self.__dict__.update(kw)


class Entity:
    def __init__(self, name, base, alias, line, comments):
        self.name = name
        self.base = base
        self.alias = alias
        self.line = line
        self.comments = comments
        self.members = []

    def of(self, *kinds):
        return [m for m in self.members if m.kind in kinds]


class Enum:
    def __init__(self, name, underlying, comments):
        self.name = name
        self.underlying = underlying
        self.comments = comments
        self.values = []


class Schema:
    def __init__(self):
        self.namespace = None
        self.comments = []
        self.includes = []
        self.declared = []
        self.entities = []
        self.enums = []
        self.local = {}


def norm_type(t):
    t = t.strip()
    return "Orb::" + t if t in INT_ALIASES else t


SINGLE_RE = re.compile(r"^(%s)\s+(\w+)\s*:\s*([\w:]+)\s*(.*)$" % "|".join(SINGLE_KINDS))
KEYED_RE = re.compile(r"^(%s)\s+(\w+)\s*:\s*([\w:]+)\s*->\s*([\w:]+)\s*(.*)$" % "|".join(KEYED_KINDS))


class Parser:
    def __init__(self, path, lines):
        self.path = path
        self.lines = lines
        self.schema = Schema()
        self.current = None
        self.comments = []
        self.no = 0
        self.text = ""

    def fail(self, msg):
        raise SchemaError(f"{self.path}:{self.no}: {msg}: '{self.text}'")

    def take_comments(self):
        taken, self.comments = self.comments, []
        return taken

    def run(self):
        for self.no, raw in enumerate(self.lines, 1):
            code, _, comment = raw.partition("#")
            code = code.rstrip()
            if not code.strip():
                if comment.strip() or raw.lstrip().startswith("#"):
                    self.comments.append(comment.strip())
                continue
            self.text = code.strip()
            if code[0] in " \t":
                self.member_line()
            else:
                self.current = None
                self.top_line()
        if not self.schema.namespace:
            raise SchemaError(f"{self.path}: no namespace")
        check(self.path, self.schema)
        return self.schema

    def top_line(self):
        s, text = self.schema, self.text
        words = text.split()
        if words[0] == "namespace" and len(words) == 2:
            s.namespace = words[1]
            s.comments = self.take_comments()
        elif words[0] == "include":
            m = re.match(r'^include\s+"([^"]+)"$', text)
            if not m:
                self.fail("include takes a quoted header")
            s.includes.append(m.group(1))
        elif words[0] == "declare":
            if not re.match(r"^declare\s+\w+$", text):
                self.fail("declare takes one class name")
            s.declared.append(words[1])
        elif words[0] == "entity":
            m = re.match(r"^entity\s+(\w+)(?:\s*:\s*([\w:]+))?(?:\s+as\s+(\w+))?$", text)
            if not m:
                self.fail("bad entity line")
            self.current = Entity(m.group(1), m.group(2) or "Orb::Entity", m.group(3), self.no,
                                  self.take_comments())
            s.entities.append(self.current)
        elif words[0] == "enum":
            m = re.match(r"^enum\s+(\w+)\s*:\s*(\w+)$", text)
            if not m:
                self.fail("bad enum line")
            self.current = Enum(m.group(1), norm_type(m.group(2)), self.take_comments())
            s.enums.append(self.current)
        else:
            self.fail("unknown declaration")

    def member_line(self):
        if self.current is None:
            self.fail("member outside an entity or enum")
        if isinstance(self.current, Enum):
            m = re.match(r"^(\w+)\s*=\s*(-?\d+)$", self.text)
            if not m:
                self.fail("bad enumerator")
            self.current.values.append((m.group(1), m.group(2)))
            return
        m = SINGLE_RE.match(self.text)
        if m:
            kind, name, typ, flags = m.groups()
            flags = flags.split()
            unknown = [f for f in flags if f not in FLAGS.get(kind, set())]
            if unknown:
                self.fail(f"unknown flag {' '.join(unknown)}")
            if "inherited" in flags:
                kind = "inherited"
            self.add(kind, name, type=norm_type(typ), secret="secret" in flags, const="const" in flags,
                     opaque="opaque" in flags, renew=next((f for f in flags if f in ("latest", "filled")), None))
            return
        m = KEYED_RE.match(self.text)
        if m:
            kind, name, key, val, flags = m.groups()
            flags = flags.split()
            order = "ordered" if "ordered" in flags else "hash"
            count = name + "s"
            rest = [x for x in flags if x not in ("hash", "ordered")]
            if rest[:1] == ["count"] and len(rest) == 2:
                count = rest[1]
                rest = []
            if rest:
                self.fail(f"unknown flag {' '.join(rest)}")
            self.add(kind, name, key=norm_type(key), type=norm_type(val), order=order, count=count)
            return
        self.fail("unknown member")

    def add(self, kind, name, **kw):
        self.current.members.append(Member(kind, name, self.no, self.take_comments(), **kw))


def check(path, schema):
    names = {}
    for e in schema.entities:
        if e.name in names:
            raise SchemaError(f"{path}:{e.line}: entity {e.name} declared twice")
        names[e.name] = e
        seen = set()
        for m in e.members:
            if m.name in CPP_KEYWORDS:
                raise SchemaError(f"{path}:{m.line}: member name '{m.name}' is a C++ keyword")
            if m.name in seen or m.name == "name":
                raise SchemaError(f"{path}:{m.line}: member name '{m.name}' already in use in {e.name}")
            seen.add(m.name)
            if m.kind == "computed" and not e.alias:
                raise SchemaError(f"{path}:{m.line}: computed '{m.name}' in {e.name}, which has no completing "
                                  "class ('as') to compute it")
            if m.kind == "inherited" and e.base in names:
                raise SchemaError(f"{path}:{m.line}: inherited input '{m.name}' under a base of this schema, "
                                  "whose inputs are known")
    schema.entities = bases_first(path, schema.entities, names)
    schema.local = names


def bases_first(path, entities, names):
    ordered, placed = [], set()

    def place(e, chain=()):
        if e.name in placed:
            return
        if e.name in chain:
            raise SchemaError(f"{path}:{e.line}: {e.name} derives from itself")
        if e.base in names:
            place(names[e.base], chain + (e.name,))
        placed.add(e.name)
        ordered.append(e)

    for e in entities:
        place(e)
    return ordered


def parse(path):
    with open(path) as f:
        return Parser(path, f.readlines()).run()
