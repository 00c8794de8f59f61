"""One class per member kind: what each member adds to the class, its notifiee, the header and the source.

Every hook takes the generator `g` (output lists g.h and g.cpp, helpers) and the entity `e`; a kind writes only
the hooks it needs.
"""

SCALAR_BY_VALUE = {"bool", "double", "float", "Orb::U8", "Orb::U16", "Orb::U32", "Orb::U64", "Orb::S32",
                   "Orb::S64", "U8", "U16", "U32", "U64", "S32", "S64"}


def cap(name):
    return name[0].upper() + name[1:]


def param(t):
    return f"{t} " if t in SCALAR_BY_VALUE else f"{t} const& "


class Kind:
    has_id = True  # has an attribute id, attributeString and a field

    def __init__(self, m):
        self.m = m
        self.c = cap(m.name)

    def decl(self, g, e):
        pass

    def field(self):
        return None

    def callbacks(self):
        return [f"virtual void on{self.c}() {{}}"]

    def inline(self, g, e):
        pass

    def dtor(self, g):
        pass

    def defs(self, g, e):
        pass

    def dump(self, g):
        pass

    def load(self, g):
        pass

    def renewal(self):
        return None

    def visit(self):
        """The call orbVisitMembers makes for this member: v.KIND(name, what the getter gives); None for none."""
        return None

    def visited(self, kind, getter):
        return f'v.{kind}("{self.m.name}", {getter});'

    def set_if_changed(self, g, e, signature):
        """An inline mutator that stores a changed value and notifies."""
        m, w = self.m, g.h.append
        w(f"inline void {e.name}::{m.name}Is({signature}) {{")
        w(f"  if ({m.name}_ == v) return;")
        w(f"  {m.name}_ = v;")
        w("  " + g.notify(f"on{self.c}()"))
        w("}")


class Inherited(Kind):
    """A constructor input the foreign base takes and holds."""
    has_id = False

    def callbacks(self):
        return []


class Settable(Kind):
    """What the single-valued kinds share: a getter, a mutator that notifies on a change, one field."""
    init = ""

    def getter(self):
        return f"{self.held()} const&"

    def decl(self, g, e):
        m, w = self.m, g.h.append
        w(f"  {self.getter()} {m.name}() const {{ return {m.name}_; }}")
        w(f"  void {m.name}Is({self.arg()});")

    def field(self):
        return f"{self.held()} {self.m.name}_{self.init};"

    def inline(self, g, e):
        self.set_if_changed(g, e, self.arg())


class Attr(Settable):
    init = "{}"

    def held(self):
        return self.m.type

    def arg(self):
        return f"{param(self.m.type)}v"

    def visit(self):
        return self.visited("secret" if self.m.secret else "attr", f"{self.m.name}()")

    def dump(self, g):
        m, w = self.m, g.cpp.append
        if m.secret:
            w(f'  json_object_set_new(object, "{m.name}", json_string({m.name}_ == {m.type}{{}} ? "" : "*****"));')
        else:
            w(f'  json_object_set_new(object, "{m.name}", Orb::orbJson({m.name}_));')

    def load(self, g):
        m = self.m
        if not m.secret:
            g.cpp.append(f'  if (json_t const* v = json_object_get(object, "{m.name}")) '
                         f"{m.name}Is(Orb::orbFromJson<{m.type}>(v));")


class Ctor(Attr):
    """A constructor input after the name; read-only unless a repeated find-or-create renews it (latest: the
    later value wins; filled: an entry without one takes it), which gives it a mutator."""

    def renewed(self):
        return getattr(self.m, "renew", None)

    def decl(self, g, e):
        if self.renewed():
            return super().decl(g, e)
        g.h.append(f"  {self.getter()} {self.m.name}() const {{ return {self.m.name}_; }}")

    def callbacks(self):
        return super().callbacks() if self.renewed() else []

    def inline(self, g, e):
        if self.renewed():
            super().inline(g, e)

    def renewal(self):
        """What a find-or-create does to an existing entry `*p` for this input; None for nothing."""
        n = self.m.name
        if self.renewed() == "latest":
            return f"(*p)->{n}Is({n});"
        if self.renewed() == "filled":
            return f"if (!(*p)->{n}()) (*p)->{n}Is({n});"
        return None

    def load(self, g):
        pass


class Computed(Kind):
    """A read-only value the completing class computes (a pure virtual getter); dumped, never stored or loaded."""

    def decl(self, g, e):
        g.h.append(f"  virtual {self.m.type} {self.m.name}() const = 0;")

    def callbacks(self):
        return []

    def visit(self):
        return self.visited("attr", f"{self.m.name}()")

    def dump(self, g):
        g.cpp.append(f'  json_object_set_new(object, "{self.m.name}", Orb::orbJson({self.m.name}()));')


class Ref(Settable):
    """A counted reference; an opaque one (to what is no entity: a manager, a state machine) is not dumped."""

    def held(self):
        return f"Orb::Ptr<{self.m.type}{' const' if self.m.const else ''}>"

    def arg(self):
        return f"{self.held()} const& v"

    def decl(self, g, e):
        super().decl(g, e)
        g.h.append(f"  void {self.m.name}Del() {{ {self.m.name}Is(nullptr); }}")

    def visit(self):
        return self.visited("ref", f"{self.m.name}()")

    def dump(self, g):
        if not self.m.opaque:
            g.cpp.append(f'  json_object_set_new(object, "{self.m.name}", Orb::orbJson({self.m.name}_));')


class Plain(Settable):
    """A plain, non-owning pointer (the pointee owns this entity); not dumped: its type may be incomplete here."""
    init = " = nullptr"

    def held(self):
        return f"{self.m.type}*"

    def getter(self):
        return self.held()

    def arg(self):
        return f"{self.m.type}* v"

    def visit(self):
        return self.visited("ptr", f"{self.m.name}()")


class Child(Kind):
    """A named single child."""

    def decl(self, g, e):
        m, w = self.m, g.h.append
        w(f"  Orb::Ptr<{m.type}> const& {m.name}() const {{ return {m.name}_; }}")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is(Orb::Name const& childName);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del();")

    def field(self):
        return f"Orb::Ptr<{self.m.type}> {self.m.name}_;"

    def visit(self):
        return self.visited("child", f"{self.m.name}()")

    def dtor(self, g):
        g.cpp.append(f"  if ({self.m.name}_) {self.m.name}_->parentIs(nullptr);")

    def defs(self, g, e):
        m, c, w, n = self.m, self.c, g.cpp.append, e.name
        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is(Orb::Name const& childName) {{")
        w(f"  if ({m.name}_ && {m.name}_->name() == childName) return {m.name}_;")
        w(f"  Orb::Ptr<{m.type}> old = std::move({m.name}_);")
        w(f"  {m.name}_ = Orb::Ptr<{m.type}>(new {m.type}(childName));")
        w(f"  {m.name}_->parentIs(this);")
        w(f"  {m.name}_->parentAttrIdIs(k{c}Attr);")
        w("  if (old) old->parentIs(nullptr);")
        w("  " + g.notify(f"on{c}()"))
        w(f"  return {m.name}_;")
        w("}")
        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Del() {{")
        w(f"  Orb::Ptr<{m.type}> old = std::move({m.name}_);")
        w("  if (!old) return old;")
        w("  old->parentIs(nullptr);")
        w("  " + g.notify(f"on{c}()"))
        w("  return old;")
        w("}")

    def dump(self, g):
        m, w = self.m, g.cpp.append
        w(f"  if ({m.name}_) {{")
        w(f"    json_t* child = Orb::dumpJson(*{m.name}_);")
        w(f'    json_object_set_new(child, "_name", json_string({m.name}_->name().charPtr()));')
        w(f'    json_object_set_new(object, "{m.name}", child);')
        w("  } else {")
        w(f'    json_object_set_new(object, "{m.name}", json_null());')
        w("  }")

    def load(self, g):
        m, w = self.m, g.cpp.append
        w(f'  if (json_t const* v = json_object_get(object, "{m.name}"); json_is_object(v)) {{')
        w('    json_t const* childName = json_object_get(v, "_name");')
        w(f"    {m.name}Is(Orb::Name(json_is_string(childName) ? json_string_value(childName) : \"\"))"
          "->orbLoadAttributes(v);")
        w("  }")


class Sequence(Kind):
    """What the two list kinds share: a vector in insertion order, dumped as an array."""

    def field(self):
        return f"std::vector<{self.item()}> {self.m.name}_;"

    def dump(self, g):
        m, w = self.m, g.cpp.append
        w("  {")
        w("    json_t* list = json_array();")
        w(f"    for (auto const& v : {m.name}_) json_array_append_new(list, Orb::orbJson(v));")
        w(f'    json_object_set_new(object, "{m.name}", list);')
        w("  }")

    def append(self, w, g, signature, check=""):
        m = self.m
        w(signature + " {")
        if check:
            w(check)
        w(f"  {m.name}_.push_back(v);")
        w("  " + g.notify(f"on{self.c}()"))
        w("}")


class List(Sequence):
    """Counted references in the order appended: xIs(p) appends, xs() lists them."""

    def item(self):
        return f"Orb::Ptr<{self.m.type}{' const' if self.m.const else ''}>"

    def visit(self):
        return self.visited("list", f"{self.m.name}s()")

    def decl(self, g, e):
        m, w = self.m, g.h.append
        w(f"  std::vector<{self.item()}> const& {m.name}s() const {{ return {m.name}_; }}")
        w("  // Appends; refuses null.")
        w(f"  void {m.name}Is({self.item()} const& v);")

    def defs(self, g, e):
        m = self.m
        self.append(g.cpp.append, g, f"void {e.name}::{m.name}Is({self.item()} const& v)",
                    f'  if (!v) Orb::throwNullMutatorArgument("{m.name}", "{g.qual(e)}");')


class Queue(Sequence):
    """Values in the order queued: xEnq(v) appends, xs() counts, xQueue() lists them."""

    def item(self):
        return self.m.type

    def visit(self):
        return self.visited("queue", f"{self.m.name}Queue()")

    def decl(self, g, e):
        m, w = self.m, g.h.append
        w(f"  void {m.name}Enq({param(m.type)}v);")
        w(f"  std::size_t {m.name}s() const {{ return {m.name}_.size(); }}")
        w(f"  std::vector<{m.type}> const& {m.name}Queue() const {{ return {m.name}_; }}")

    def inline(self, g, e):
        m = self.m
        self.append(g.h.append, g, f"inline void {e.name}::{m.name}Enq({param(m.type)}v)")


class Keyed(Kind):
    """What the three keyed kinds share: the map, its iterators, the count and xDelAll()."""

    def store(self):
        m = self.m
        tmpl = "RbTreeMap" if m.order == "ordered" else "HashMap"
        v = m.type if m.kind == "values" else f"Orb::Ptr<{m.type}>"
        return f"Orb::{tmpl}<{m.key}, {v}>"

    def field(self):
        return f"{self.c}Map {self.m.name}_;"

    def visit(self):
        return self.visited(self.m.kind, f"{self.m.name}IteratorConst()")

    def callbacks(self):
        c, m = self.c, self.m
        return [f"virtual void on{c}({param(m.key)}) {{}}", f"virtual void on{c}() {{}}",
                f"virtual void on{c}orbImmediate() {{}}"]

    def decl(self, g, e):
        m, c, w = self.m, self.c, g.h.append
        w(f"  using {c}Map = {self.store()};")
        w(f"  using {c}Iterator = Orb::MapIterator<{c}Map, {e.name}>;")
        w(f"  using {c}IteratorConst = Orb::MapIterator<{c}Map, {e.name} const>;")
        w(f"  {c}Iterator {m.name}Iterator() {{ return {c}Iterator(Ptr(this), {m.name}_); }}")
        w(f"  {c}IteratorConst {m.name}IteratorConst() const {{ return {c}IteratorConst(PtrConst(this), {m.name}_); }}")
        w(f"  std::size_t {m.count}() const {{ return {m.name}_.size(); }}")
        w(f"  void {m.name}DelAll();")
        self.keyed_decl(g, e, w)

    def lookup(self, g, e, empty):
        m, w = self.m, g.h.append
        w(f"inline {self.held()} {e.name}::{m.name}({param(m.key)}k) const {{")
        w(f"  auto const* p = {m.name}_.find(k);")
        w(f"  return p ? *p : {empty};")
        w("}")

    def held(self):
        return f"Orb::Ptr<{self.m.type}>"

    def inline(self, g, e):
        self.lookup(g, e, f"Orb::Ptr<{self.m.type}>()")

    def erase(self, g, e, empty, unparent=False):
        m, w = self.m, g.cpp.append
        w(f"{self.held()} {e.name}::{m.name}Del({param(m.key)}k) {{")
        w(f"  {m.key} const key(k);")
        w(f"  auto old = {m.name}_.erase(key);")
        w(f"  if (!old) return {empty};")
        if unparent:
            w("  (*old)->parentIs(nullptr);")
            w(f"  {m.name}Notify(key);")
        w("  " + g.notify(f"on{self.c}(key)"))
        w("  return *old;")
        w("}")

    def defs(self, g, e):
        self.keyed_defs(g, e)
        w, m = g.cpp.append, self.m
        w(f"void {e.name}::{m.name}DelAll() {{")
        w(f"  for (auto it = {m.name}Iterator(); it; ++it) {m.name}Del(it);")
        w("}")

    def dump_map(self, g, val):
        m, w = self.m, g.cpp.append
        w("  {")
        w("    json_t* map = json_object();")
        w(f"    for (auto it = {m.name}IteratorConst(); it; ++it)")
        w(f"      json_object_set_new(map, Orb::valueToString(it.key()).c_str(), {val});")
        w(f'    json_object_set_new(object, "{m.name}", map);')
        w("  }")

    def dump(self, g):
        self.dump_map(g, "Orb::orbJson(it.value())")

    def load_map(self, g, enter):
        m, w = self.m, g.cpp.append
        w(f'  if (json_t const* map = json_object_get(object, "{m.name}"); json_is_object(map)) {{')
        w("    char const* text;")
        w("    json_t* v;")
        w("    json_object_foreach(const_cast<json_t*>(map), text, v) {")
        w(f"      {m.key} k{{}};")
        w(f"      if (!Orb::valueFromText(std::string(text), k)) continue;")
        w(f"      {enter};")
        w("    }")
        w("  }")


class Collection(Keyed):
    """Owning and keyed: the owner is each entry's parent."""

    def keyed_decl(self, g, e, w):
        m, c = self.m, self.c
        args = "".join(f", {param(x.type)}{x.name}" for x in g.ctor_params(m.type))
        w(f"  Orb::Ptr<{m.type}> {m.name}({param(m.key)}k) const;")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is({param(m.key)}k{args});")
        w(f"  // Enters a ready-made entry (of a derived type, say) when the key is free; returns what is held.")
        w(f"  Orb::Ptr<{m.type}> {m.name}Is({param(m.key)}k, Orb::Ptr<{m.type}> const& entry);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({param(m.key)}k);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")
        w(f"  virtual void {m.name}Notify({param(m.key)}) {{}}")

    def dtor(self, g):
        m, w = self.m, g.cpp.append
        w(f"  for (auto it = {m.name}_.first(); {m.name}_.valid(it); it = {m.name}_.next(it))")
        w(f"    if ({m.name}_.live(it)) {m.name}_.value(it)->parentIs(nullptr);")

    def keyed_defs(self, g, e):
        m, w, n = self.m, g.cpp.append, e.name
        cps = g.ctor_params(m.type)
        args = "".join(f", {param(x.type)}{x.name}" for x in cps)
        pass_args = "".join(f", {x.name}" for x in cps)
        name_of = "k" if m.key == "Orb::Name" else "Orb::Name(Orb::valueToString(k))"
        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is({param(m.key)}k{args}) {{")
        w(f"  auto [p, inserted] = {m.name}_.insertWith(k, [&] {{")
        w(f"    return Orb::Ptr<{m.type}>(new {m.type}({name_of}{pass_args}));")
        w("  });")
        for x in cps:
            if (r := KINDS[x.kind](x).renewal()):
                w(f"  if (!inserted) {r}")
        self.enter(g)
        w(f"Orb::Ptr<{m.type}> {n}::{m.name}Is({param(m.key)}k, Orb::Ptr<{m.type}> const& given) {{")
        w(f'  if (!given) Orb::throwNullMutatorArgument("{m.name}", "{g.qual(e)}");')
        w(f"  auto [p, inserted] = {m.name}_.insertWith(k, [&] {{ return given; }});")
        self.enter(g)
        self.erase(g, e, f"Orb::Ptr<{m.type}>()", unparent=True)

    def enter(self, g):
        m, w = self.m, g.cpp.append
        w("  if (!inserted) return *p;")
        w(f"  Orb::Ptr<{m.type}> entry = *p;")
        w("  entry->parentIs(this);")
        w(f"  entry->parentAttrIdIs(k{self.c}Attr);")
        w(f"  {m.key} const key(k);")
        w(f"  {m.name}Notify(key);")
        w("  " + g.notify(f"on{self.c}(key)"))
        w("  return entry;")
        w("}")

    def dump(self, g):
        self.dump_map(g, "Orb::dumpJson(*it.ptr())")

    def load(self, g):
        args = "".join(f", Orb::orbFromJson<{x.type}>(json_object_get(v, \"{x.name}\"))"
                       for x in g.ctor_params(self.m.type))
        self.load_map(g, f"{self.m.name}Is(k{args})->orbLoadAttributes(v)")


class Values(Keyed):
    """A keyed map of plain values."""

    def held(self):
        return self.m.type

    def keyed_decl(self, g, e, w):
        m, c = self.m, self.c
        w(f"  {m.type} {m.name}({param(m.key)}k) const;")
        w(f"  void {m.name}Is({param(m.key)}k, {param(m.type)}v);")
        w(f"  {m.type} {m.name}Del({param(m.key)}k);")
        w(f"  {m.type} {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")

    def inline(self, g, e):
        m, w = self.m, g.h.append
        self.lookup(g, e, f"{m.type}{{}}")
        w(f"inline void {e.name}::{m.name}Is({param(m.key)}k, {param(m.type)}v) {{")
        w(f"  auto [p, inserted] = {m.name}_.insert(k, v);")
        w("  if (!inserted) {")
        w("    if (*p == v) return;")
        w("    *p = v;")
        w("  }")
        w(f"  {m.key} const key(k);")
        w("  " + g.notify(f"on{self.c}(key)"))
        w("}")

    def keyed_defs(self, g, e):
        self.erase(g, e, f"{self.m.type}{{}}")

    def load(self, g):
        self.load_map(g, f"{self.m.name}Is(k, Orb::orbFromJson<{self.m.type}>(v))")


class Refs(Keyed):
    """Non-owning, keyed by the pointee's name."""

    def keyed_decl(self, g, e, w):
        m, c = self.m, self.c
        w(f"  Orb::Ptr<{m.type}> {m.name}({param(m.key)}k) const;")
        w(f"  void {m.name}Is(Orb::Ptr<{m.type}> const& v);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({param(m.key)}k);")
        w(f"  Orb::Ptr<{m.type}> {m.name}Del({c}Iterator& it) {{ return {m.name}Del(it.key()); }}")

    def keyed_defs(self, g, e):
        m, w = self.m, g.cpp.append
        w(f"void {e.name}::{m.name}Is(Orb::Ptr<{m.type}> const& v) {{")
        w(f'  if (!v) Orb::throwNullMutatorArgument("{m.name}", "{g.qual(e)}");')
        w(f"  {m.key} const key(v->name());")
        w(f"  auto [p, inserted] = {m.name}_.insert(key, v);")
        w("  if (!inserted) {")
        w("    if (*p == v) return;")
        w("    *p = v;")
        w("  }")
        w("  " + g.notify(f"on{self.c}(key)"))
        w("}")
        self.erase(g, e, f"Orb::Ptr<{m.type}>()")


KINDS = {"inherited": Inherited, "ctor": Ctor, "attr": Attr, "computed": Computed, "ref": Ref, "ptr": Plain, "child": Child,
         "list": List, "queue": Queue, "collection": Collection, "values": Values, "refs": Refs}


def kind_of(m):
    return KINDS[m.kind](m)
