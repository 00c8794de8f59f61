#!/usr/bin/env python3
"""orbgen: entity-type schemas to C++ for the Orb entity framework.

Usage: orbgen.py SCHEMA OUT_DIR   (writes OUT_DIR/<schema base name>.h and .cpp)

Schema syntax (one declaration a line, '#' starts a comment, members indented under their entity):

    namespace VmwareVI                      # namespace of the types below (nested: Bridging::Input)
    include "platform/switch/Lan.h"         # header giving value types or entities used here

    enum PowerState : U8                    # enum class with stringValue() and operator<<
      poweredOff = 0
      poweredOn = 1

    entity Vm [: Base]                      # an entity type; Base defaults to Orb::Entity
      ctor vmName : Orb::String8            # constructor input after the name; read-only
      attr host : Orb::String8 [secret]     # scalar: host(), hostIs(v), onHost(); secret: masked in dumps
      ref role : PortGroupRole [const]      # counted reference: role(), roleIs(p), roleDel(), onRole()
      child status : SessionStatus          # named single child: status(), statusIs(name), statusDel()
      collection vnic : Orb::Name -> Vnic [hash|ordered]     # owning: vnic(k), vnicIs(k, ctor...), vnicDel
      values intf : Orb::String8 -> bool [hash|ordered]      # value map: intf(k), intfIs(k, v), intfDel(k)
      refs status : Orb::Name -> Status [hash|ordered]       # non-owning, keyed by the pointee's name

Every collection gives onX(key), onX() (never called) and onXorbImmediate() (replayed after binding),
iterators XIterator / XIteratorConst, xIterator(), xIteratorConst(), the count xs() (or 'count NAME')
and xDelAll(). Types without ctor inputs can be created by their qualified name.
"""

import os
import re
import sys

SCALAR_BY_VALUE = {"bool", "double", "float", "Orb::U8", "Orb::U16", "Orb::U32", "Orb::U64", "Orb::S32",
                   "Orb::S64", "U8", "U16", "U32", "U64", "S32", "S64"}
INT_ALIASES = {"U8", "U16", "U32", "U64", "S32", "S64"}
CPP_KEYWORDS = {"friend", "class", "delete", "new", "default", "operator", "private", "public", "protected",
                "template", "this", "union", "virtual", "namespace", "register", "switch", "case", "return"}


class SchemaError(Exception):
    pass


def cap(name):
    return name[0].upper() + name[1:]


class Member:
    def __init__(self, kind, name, line, **kw):
        self.kind = kind
        self.name = name
        self.line = line
        self.__dict__.update(kw)


class Entity:
    def __init__(self, name, base, line):
        self.name = name
        self.base = base
        self.line = line
        self.members = []

    def of(self, *kinds):
        return [m for m in self.members if m.kind in kinds]


class Enum:
    def __init__(self, name, underlying):
        self.name = name
        self.underlying = underlying
        self.values = []


class Schema:
    def __init__(self):
        self.namespace = None
        self.includes = []
        self.entities = []
        self.enums = []


def norm_type(t):
    t = t.strip()
    return "Orb::" + t if t in INT_ALIASES else t


def parse(path):
    schema = Schema()
    current = None
    member_re = re.compile(r"^(ctor|attr|ref|child)\s+(\w+)\s*:\s*([\w:]+)\s*(.*)$")
    coll_re = re.compile(r"^(collection|values|refs)\s+(\w+)\s*:\s*([\w:]+)\s*->\s*([\w:]+)\s*(.*)$")
    with open(path) as f:
        lines = f.readlines()
    for no, raw in enumerate(lines, 1):
        text = raw.split("#", 1)[0].rstrip()
        if not text.strip():
            continue
        indented = text[0] in " \t"
        text = text.strip()

        def fail(msg):
            raise SchemaError(f"{path}:{no}: {msg}: '{text}'")

        if not indented:
            current = None
            words = text.split()
            if words[0] == "namespace" and len(words) == 2:
                schema.namespace = words[1]
            elif words[0] == "include":
                m = re.match(r'^include\s+"([^"]+)"$', text)
                if not m:
                    fail("include takes a quoted header")
                schema.includes.append(m.group(1))
            elif words[0] == "entity":
                m = re.match(r"^entity\s+(\w+)(?:\s*:\s*([\w:]+))?$", text)
                if not m:
                    fail("bad entity line")
                current = Entity(m.group(1), m.group(2) or "Orb::Entity", no)
                schema.entities.append(current)
            elif words[0] == "enum":
                m = re.match(r"^enum\s+(\w+)\s*:\s*(\w+)$", text)
                if not m:
                    fail("bad enum line")
                current = Enum(m.group(1), norm_type(m.group(2)))
                schema.enums.append(current)
            else:
                fail("unknown declaration")
            continue
        if current is None:
            fail("member outside an entity or enum")
        if isinstance(current, Enum):
            m = re.match(r"^(\w+)\s*=\s*(-?\d+)$", text)
            if not m:
                fail("bad enumerator")
            current.values.append((m.group(1), m.group(2)))
            continue
        m = member_re.match(text)
        if m:
            kind, name, typ, flags = m.groups()
            flags = flags.split()
            allowed = {"attr": {"secret"}, "ref": {"const"}}.get(kind, set())
            if set(flags) - allowed:
                fail(f"unknown flag {' '.join(set(flags) - allowed)}")
            current.members.append(Member(kind, name, no, type=norm_type(typ), secret="secret" in flags,
                                          const="const" in flags))
            continue
        m = coll_re.match(text)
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
                fail(f"unknown flag {' '.join(rest)}")
            current.members.append(Member(kind, name, no, key=norm_type(key), type=norm_type(val), order=order,
                                          count=count))
            continue
        fail("unknown member")
    if not schema.namespace:
        raise SchemaError(f"{path}: no namespace")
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
    # Bases first, so a derived class follows its base.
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

    for e in schema.entities:
        place(e)
    schema.entities = ordered
    schema.local = names
    return schema


def param(t):
    return f"{t} " if t in SCALAR_BY_VALUE else f"{t} const& "


class Gen:
    def __init__(self, schema, base_name):
        self.s = schema
        self.base_name = base_name
        self.h = []
        self.cpp = []

    def qual(self, e):
        return f"{self.s.namespace}::{e.name}"

    def ctor_params(self, ent_type):
        e = self.s.local.get(ent_type)
        return e.of("ctor") if e else []

    def store(self, m):
        tmpl = "RbTreeMap" if m.order == "ordered" else "HashMap"
        if m.kind == "values":
            v = m.type
        else:
            v = f"Orb::Ptr<{m.type}>"
        return f"Orb::{tmpl}<{m.key}, {v}>"

    # ---- header
    def header(self):
        w = self.h.append
        w("// Generated by tools/orbgen from " + self.base_name + ".schema: do not edit.")
        w("#pragma once")
        w("")
        for inc in ["platform/orb/Collection.h", "platform/orb/Entity.h", "platform/orb/Exception.h",
                    "platform/orb/Notifiee.h", "platform/orb/ValueText.h"]:
            w(f'#include "{inc}"')
        for inc in self.s.includes:
            w(f'#include "{inc}"')
        w("")
        w(f"namespace {self.s.namespace} {{")
        w("")
        for en in self.s.enums:
            self.enum_decl(en)
        for e in self.s.entities:
            w(f"class {e.name};")
        w("")
        for e in self.s.entities:
            self.class_decl(e)
        for e in self.s.entities:
            self.inline_defs(e)
        w(f"}}  // namespace {self.s.namespace}")
        return "\n".join(self.h) + "\n"

    def enum_decl(self, en):
        w = self.h.append
        w(f"enum class {en.name} : {en.underlying} {{")
        for n, v in en.values:
            w(f"  {n} = {v},")
        w("};")
        w(f"char const* stringValue({en.name} v);")
        w(f"std::ostream& operator<<(std::ostream& os, {en.name} v);")
        w(f"bool valueFromString(std::string const& text, {en.name}& v);")
        w("")

    def class_decl(self, e):
        w = self.h.append
        q = self.qual(e)
        base = e.base
        w(f"class {e.name} : public {base} {{")
        w(" public:")
        w(f"  using Ptr = Orb::Ptr<{e.name}>;")
        w(f"  using PtrConst = Orb::Ptr<{e.name} const>;")
        w(f"  static constexpr Orb::U8 kOrbLevel = {base}::kOrbLevel + 1;")
        ids = [m.name for m in e.members]
        w("  enum : Orb::AttributeId {")
        for i, n in enumerate(ids):
            w(f"    k{cap(n)}Attr = {base}::kOrbAttributeEnd + {i},")
        w(f"    kOrbAttributeEnd = {base}::kOrbAttributeEnd + {len(ids)},")
        w("  };")
        w("")
        ctor = e.of("ctor")
        args = "".join(f", {param(m.type)}{m.name}" for m in ctor)
        w(f"  explicit {e.name}(Orb::Name const& name{args}{' = Orb::Name()' if not ctor else ''});")
        w(f"  ~{e.name}() override;")
        w("")
        for m in e.members:
            getattr(self, "decl_" + m.kind)(e, m)
        w(f'  char const* orbTypeName() const override {{ return "{q}"; }}')
        w("  std::string attributeString(Orb::AttributeId id) const override;")
        w("  void orbDumpAttributes(json_t* object) const override;")
        w("  void orbLoadAttributes(json_t const* object) override;")
        w("")
        self.notifiee_decl(e)
        w("")
        w(" private:")
        for m in e.members:
            if m.kind in ("ctor", "attr"):
                w(f"  {m.type} {m.name}_{{}};")
            elif m.kind == "ref":
                w(f"  Orb::Ptr<{m.type}{' const' if m.const else ''}> {m.name}_;")
            elif m.kind == "child":
                w(f"  Orb::Ptr<{m.type}> {m.name}_;")
            else:
                w(f"  {cap(m.name)}Map {m.name}_;")
        w("};")
        w("")

    def decl_ctor(self, e, m):
        self.h.append(f"  {m.type} const& {m.name}() const {{ return {m.name}_; }}")

    def decl_attr(self, e, m):
        w = self.h.append
        w(f"  {m.type} const& {m.name}() const {{ return {m.name}_; }}")
        w(f"  void {m.name}Is({param(m.type)}v);")

    def decl_ref(self, e, m):
        w = self.h.append
        t = f"Orb::Ptr<{m.type}{' const' if m.const else ''}>"
        w(f"  {t} const& {m.name}() const {{ return {m.name}_; }}")
        w(f"  void {m.name}Is({t} const& v);")
        w(f"  void {m.name}Del() {{ {m.name}Is(nullptr); }}")

    def decl_child(self, e, m):
        w = self.h.append
        w(f"  Orb::Ptr<{m.type}> const& {m.name}() const {{ return {m.name}_; }}")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is(Orb::Name const& childName);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del();")

    def decl_coll_common(self, e, m):
        w = self.h.append
        c = cap(m.name)
        w(f"  using {c}Map = {self.store(m)};")
        w(f"  using {c}Iterator = Orb::MapIterator<{c}Map, {e.name}>;")
        w(f"  using {c}IteratorConst = Orb::MapIterator<{c}Map, {e.name} const>;")
        w(f"  {c}Iterator {m.name}Iterator() {{ return {c}Iterator(Ptr(this), {m.name}_); }}")
        w(f"  {c}IteratorConst {m.name}IteratorConst() const {{ return {c}IteratorConst(PtrConst(this), {m.name}_); }}")
        w(f"  std::size_t {m.count}() const {{ return {m.name}_.size(); }}")
        w(f"  void {m.name}DelAll();")

    def decl_collection(self, e, m):
        w = self.h.append
        c = cap(m.name)
        self.decl_coll_common(e, m)
        args = "".join(f", {param(x.type)}{x.name}" for x in self.ctor_params(m.type))
        w(f"  Orb::Ptr<{m.type}> {m.name}({param(m.key)}k) const;")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is({param(m.key)}k{args});")
        w(f"  // Enters a ready-made entry (of a derived type, say) when the key is free; returns what is held.")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is({param(m.key)}k, Orb::Ptr<{m.type}> const& entry);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({param(m.key)}k);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")
        w(f"  virtual void {m.name}Notify({param(m.key)}) {{}}")

    def decl_values(self, e, m):
        w = self.h.append
        c = cap(m.name)
        self.decl_coll_common(e, m)
        w(f"  {m.type} {m.name}({param(m.key)}k) const;")
        w(f"  void {m.name}Is({param(m.key)}k, {param(m.type)}v);")
        w(f"  {m.type} {m.name}Del({param(m.key)}k);")
        w(f"  {m.type} {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")

    def decl_refs(self, e, m):
        w = self.h.append
        c = cap(m.name)
        self.decl_coll_common(e, m)
        w(f"  Orb::Ptr<{m.type}> {m.name}({param(m.key)}k) const;")
        w(f"  void {m.name}Is(Orb::Ptr<{m.type}> const& v);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({param(m.key)}k);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")

    def notifiee_decl(self, e):
        w = self.h.append
        base_n = "Orb::NotifieeBase" if e.base == "Orb::Entity" else f"{e.base}::NotifieeConst"
        w(f"  class NotifieeConst : public {base_n} {{")
        w("   public:")
        w(f"    explicit NotifieeConst(Orb::Ptr<{e.name} const> const& n = nullptr) : NotifieeConst(kOrbLevel) {{")
        w("      orbBind(n);")
        w("    }")
        w(f"    Orb::Ptr<{e.name} const> notifier() const {{")
        w(f"      return Orb::Ptr<{e.name} const>(static_cast<{e.name} const*>(notifierEntity().ptr()));")
        w("    }")
        w(f"    virtual void notifierIs(Orb::Ptr<{e.name} const> const& n) {{ orbBind(n); }}")
        for m in e.members:
            c = cap(m.name)
            if m.kind == "ctor":
                continue
            if m.kind in ("attr", "ref", "child"):
                w(f"    virtual void on{c}() {{}}")
            else:
                w(f"    virtual void on{c}({param(m.key)}) {{}}")
                w(f"    virtual void on{c}() {{}}")
                w(f"    virtual void on{c}orbImmediate() {{}}")
        w("")
        w("   protected:")
        w(f"    explicit NotifieeConst(Orb::U8 level) : {base_n}(level) {{}}")
        colls = e.of("collection", "values", "refs")
        if colls:
            w("    void orbReplayCollections() override {")
            if e.base != "Orb::Entity":
                w(f"      {base_n}::orbReplayCollections();")
            for m in colls:
                w(f"      on{cap(m.name)}orbImmediate();")
            w("    }")
        w("  };")
        w("  using Notifiee = NotifieeConst;")

    def notify(self, e, call):
        return (f"orbNotify<NotifieeConst>(kOrbLevel, [&](NotifieeConst& orbN) {{ orbN.{call}; }});")

    def inline_defs(self, e):
        w = self.h.append
        n = e.name
        for m in e.members:
            c = cap(m.name)
            if m.kind == "attr":
                w(f"inline void {n}::{m.name}Is({param(m.type)}v) {{")
                w(f"  if ({m.name}_ == v) return;")
                w(f"  {m.name}_ = v;")
                w("  " + self.notify(e, f"on{c}()"))
                w("}")
            elif m.kind == "ref":
                t = f"Orb::Ptr<{m.type}{' const' if m.const else ''}>"
                w(f"inline void {n}::{m.name}Is({t} const& v) {{")
                w(f"  if ({m.name}_ == v) return;")
                w(f"  {m.name}_ = v;")
                w("  " + self.notify(e, f"on{c}()"))
                w("}")
            elif m.kind == "collection":
                w(f"inline Orb::Ptr<{m.type}> {n}::{m.name}({param(m.key)}k) const {{")
                w(f"  auto const* p = {m.name}_.find(k);")
                w(f"  return p ? *p : Orb::Ptr<{m.type}>();")
                w("}")
            elif m.kind == "values":
                w(f"inline {m.type} {n}::{m.name}({param(m.key)}k) const {{")
                w(f"  auto const* p = {m.name}_.find(k);")
                w(f"  return p ? *p : {m.type}{{}};")
                w("}")
                w(f"inline void {n}::{m.name}Is({param(m.key)}k, {param(m.type)}v) {{")
                w(f"  auto [p, inserted] = {m.name}_.insert(k, v);")
                w("  if (!inserted) {")
                w("    if (*p == v) return;")
                w("    *p = v;")
                w("  }")
                w(f"  {m.key} const key(k);")
                w("  " + self.notify(e, f"on{c}(key)"))
                w("}")
            elif m.kind == "refs":
                w(f"inline Orb::Ptr<{m.type}> {n}::{m.name}({param(m.key)}k) const {{")
                w(f"  auto const* p = {m.name}_.find(k);")
                w(f"  return p ? *p : Orb::Ptr<{m.type}>();")
                w("}")
        w("")

    # ---- source
    def source(self):
        w = self.cpp.append
        w("// Generated by tools/orbgen from " + self.base_name + ".schema: do not edit.")
        w(f'#include "{self.base_name}.h"')
        w("")
        w("#include <jansson.h>")
        w("")
        w('#include "platform/orb/Json.h"')
        w('#include "platform/orb/TypeRegistry.h"')
        w("")
        w(f"namespace {self.s.namespace} {{")
        w("")
        for en in self.s.enums:
            self.enum_defs(en)
        for e in self.s.entities:
            self.class_defs(e)
        w(f"}}  // namespace {self.s.namespace}")
        return "\n".join(self.cpp) + "\n"

    def enum_defs(self, en):
        w = self.cpp.append
        w(f"char const* stringValue({en.name} v) {{")
        w("  switch (v) {")
        for n, _ in en.values:
            w(f"    case {en.name}::{n}:")
            w(f'      return "{n}";')
        w("  }")
        w('  return "";')
        w("}")
        w(f"std::ostream& operator<<(std::ostream& os, {en.name} v) {{ return os << stringValue(v); }}")
        w(f"bool valueFromString(std::string const& text, {en.name}& v) {{")
        for n, _ in en.values:
            w(f'  if (text == "{n}") return v = {en.name}::{n}, true;')
        w("  return false;")
        w("}")
        w("")

    def class_defs(self, e):
        w = self.cpp.append
        n = e.name
        ctor = e.of("ctor")
        args = "".join(f", {param(m.type)}{m.name}" for m in ctor)
        inits = "".join(f", {m.name}_({m.name})" for m in ctor)
        base_init = f"{e.base}(name)"
        w(f"{n}::{n}(Orb::Name const& name{args}) : {base_init}{inits} {{}}")
        w("")
        w(f"{n}::~{n}() {{")
        for m in e.of("collection"):
            w(f"  for (auto it = {m.name}_.first(); {m.name}_.valid(it); it = {m.name}_.next(it))")
            w(f"    if ({m.name}_.live(it)) {m.name}_.value(it)->parentIs(nullptr);")
        for m in e.of("child"):
            w(f"  if ({m.name}_) {m.name}_->parentIs(nullptr);")
        w("}")
        w("")
        for m in e.members:
            c = cap(m.name)
            if m.kind == "child":
                w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is(Orb::Name const& childName) {{")
                w(f"  if ({m.name}_ && {m.name}_->name() == childName) return {m.name}_;")
                w(f"  Orb::Ptr<{m.type}> old = std::move({m.name}_);")
                w(f"  {m.name}_ = Orb::Ptr<{m.type}>(new {m.type}(childName));")
                w(f"  {m.name}_->parentIs(this);")
                w(f"  {m.name}_->parentAttrIdIs(k{c}Attr);")
                w("  if (old) old->parentIs(nullptr);")
                w("  " + self.notify(e, f"on{c}()"))
                w(f"  return {m.name}_;")
                w("}")
                w(f"Orb::Ptr<{m.type}> {n}::{m.name}Del() {{")
                w(f"  Orb::Ptr<{m.type}> old = std::move({m.name}_);")
                w("  if (!old) return old;")
                w("  old->parentIs(nullptr);")
                w("  " + self.notify(e, f"on{c}()"))
                w("  return old;")
                w("}")
            elif m.kind == "collection":
                cps = self.ctor_params(m.type)
                args = "".join(f", {param(x.type)}{x.name}" for x in cps)
                pass_args = "".join(f", {x.name}" for x in cps)
                name_of = "k" if m.key == "Orb::Name" else "Orb::Name(Orb::valueToString(k))"
                for variant in ("make", "given"):
                    if variant == "make":
                        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is({param(m.key)}k{args}) {{")
                        w(f"  auto [p, inserted] = {m.name}_.insertWith(k, [&] {{")
                        w(f"    return Orb::Ptr<{m.type}>(new {m.type}({name_of}{pass_args}));")
                        w("  });")
                    else:
                        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is({param(m.key)}k, Orb::Ptr<{m.type}> const& given) {{")
                        w(f'  if (!given) Orb::throwNullMutatorArgument("{m.name}", "{self.qual(e)}");')
                        w(f"  auto [p, inserted] = {m.name}_.insertWith(k, [&] {{ return given; }});")
                    w("  if (!inserted) return *p;")
                    w(f"  Orb::Ptr<{m.type}> entry = *p;")
                    w("  entry->parentIs(this);")
                    w(f"  entry->parentAttrIdIs(k{c}Attr);")
                    w(f"  {m.key} const key(k);")
                    w(f"  {m.name}Notify(key);")
                    w("  " + self.notify(e, f"on{c}(key)"))
                    w("  return entry;")
                    w("}")
                w(f"Orb::Ptr<{m.type}> {n}::{m.name}Del({param(m.key)}k) {{")
                w(f"  {m.key} const key(k);")
                w(f"  auto old = {m.name}_.erase(key);")
                w(f"  if (!old) return Orb::Ptr<{m.type}>();")
                w("  (*old)->parentIs(nullptr);")
                w(f"  {m.name}Notify(key);")
                w("  " + self.notify(e, f"on{c}(key)"))
                w("  return *old;")
                w("}")
            elif m.kind == "values":
                w(f"{m.type} {n}::{m.name}Del({param(m.key)}k) {{")
                w(f"  {m.key} const key(k);")
                w(f"  auto old = {m.name}_.erase(key);")
                w(f"  if (!old) return {m.type}{{}};")
                w("  " + self.notify(e, f"on{c}(key)"))
                w("  return *old;")
                w("}")
            elif m.kind == "refs":
                q = self.qual(e)
                w(f"void {n}::{m.name}Is(Orb::Ptr<{m.type}> const& v) {{")
                w(f'  if (!v) Orb::throwNullMutatorArgument("{m.name}", "{q}");')
                w(f"  {m.key} const key(v->name());")
                w(f"  auto [p, inserted] = {m.name}_.insert(key, v);")
                w("  if (!inserted) {")
                w("    if (*p == v) return;")
                w("    *p = v;")
                w("  }")
                w("  " + self.notify(e, f"on{c}(key)"))
                w("}")
                w(f"Orb::Ptr<{m.type}> {n}::{m.name}Del({param(m.key)}k) {{")
                w(f"  {m.key} const key(k);")
                w(f"  auto old = {m.name}_.erase(key);")
                w(f"  if (!old) return Orb::Ptr<{m.type}>();")
                w("  " + self.notify(e, f"on{c}(key)"))
                w("  return *old;")
                w("}")
            if m.kind in ("collection", "values", "refs"):
                w(f"void {n}::{m.name}DelAll() {{")
                w(f"  for (auto it = {m.name}Iterator(); it; ++it) {m.name}Del(it);")
                w("}")
        w(f"std::string {n}::attributeString(Orb::AttributeId id) const {{")
        w("  switch (id) {")
        for m in e.members:
            w(f"    case k{cap(m.name)}Attr:")
            w(f'      return "{m.name}";')
        w("    default:")
        w(f"      return {e.base}::attributeString(id);")
        w("  }")
        w("}")
        w(f"void {n}::orbDumpAttributes(json_t* object) const {{")
        w(f"  {e.base}::orbDumpAttributes(object);")
        for m in e.members:
            key = f'"{m.name}"'
            if m.kind in ("ctor", "attr"):
                if m.secret:
                    w(f'  json_object_set_new(object, {key}, json_string({m.name}_ == {m.type}{{}} ? "" : "*****"));')
                else:
                    w(f"  json_object_set_new(object, {key}, Orb::orbJson({m.name}_));")
            elif m.kind == "ref":
                w(f"  json_object_set_new(object, {key}, Orb::orbJson({m.name}_));")
            elif m.kind == "child":
                w(f"  if ({m.name}_) {{")
                w(f"    json_t* child = Orb::dumpJson(*{m.name}_);")
                w(f'    json_object_set_new(child, "_name", json_string({m.name}_->name().charPtr()));')
                w(f"    json_object_set_new(object, {key}, child);")
                w("  } else {")
                w(f"    json_object_set_new(object, {key}, json_null());")
                w("  }")
            else:
                val = {"collection": "Orb::dumpJson(*it.ptr())", "values": "Orb::orbJson(it.value())",
                       "refs": "Orb::orbJson(it.value())"}[m.kind]
                w("  {")
                w("    json_t* map = json_object();")
                w(f"    for (auto it = {m.name}IteratorConst(); it; ++it)")
                w(f"      json_object_set_new(map, Orb::valueToString(it.key()).c_str(), {val});")
                w(f"    json_object_set_new(object, {key}, map);")
                w("  }")
        w("}")
        self.load_def(e)
        if not ctor:
            q = self.qual(e)
            w(f'static Orb::TypeRegistration const orbRegister{n}("{q}", [](Orb::Name const& name) {{')
            w(f"  return Orb::Ptr<Orb::Entity>(new {n}(name));")
            w("});")
        w("")


def load_def(self, e):
    w = self.cpp.append
    w(f"void {e.name}::orbLoadAttributes(json_t const* object) {{")
    w(f"  {e.base}::orbLoadAttributes(object);")
    for m in e.members:
        key = f'"{m.name}"'
        if m.kind == "attr" and not m.secret:
            w(f"  if (json_t const* v = json_object_get(object, {key})) {m.name}Is(Orb::orbFromJson<{m.type}>(v));")
        elif m.kind == "child":
            w(f"  if (json_t const* v = json_object_get(object, {key}); json_is_object(v)) {{")
            w('    json_t const* childName = json_object_get(v, "_name");')
            w(f"    {m.name}Is(Orb::Name(json_is_string(childName) ? json_string_value(childName) : \"\"))"
              "->orbLoadAttributes(v);")
            w("  }")
        elif m.kind in ("collection", "values"):
            w(f"  if (json_t const* map = json_object_get(object, {key}); json_is_object(map)) {{")
            w("    char const* text;")
            w("    json_t* v;")
            w("    json_object_foreach(const_cast<json_t*>(map), text, v) {")
            w(f"      {m.key} k{{}};")
            w(f"      if (!Orb::valueFromText(std::string(text), k)) continue;")
            if m.kind == "values":
                w(f"      {m.name}Is(k, Orb::orbFromJson<{m.type}>(v));")
            else:
                cps = self.ctor_params(m.type)
                args = "".join(f", Orb::orbFromJson<{x.type}>(json_object_get(v, \"{x.name}\"))" for x in cps)
                w(f"      {m.name}Is(k{args})->orbLoadAttributes(v);")
            w("    }")
            w("  }")
    w("}")


Gen.load_def = load_def


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    path, out_dir = sys.argv[1], sys.argv[2]
    try:
        schema = parse(path)
    except (SchemaError, OSError) as err:
        sys.stderr.write(f"orbgen: {err}\n")
        return 1
    base = os.path.splitext(os.path.basename(path))[0]
    os.makedirs(out_dir, exist_ok=True)
    gen = Gen(schema, base)
    for ext, text in ((".h", gen.header()), (".cpp", gen.source())):
        out = os.path.join(out_dir, base + ext)
        old = open(out).read() if os.path.exists(out) else None
        if old != text:
            with open(out, "w") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
