"""The forwarding reactor of an entity: `X::Forward<Owner, Replay...>` (platform/orb/Reactor.h, Orb::Forwarding).

Each callback of the entity and of its bases in the schema calls the owner's handler of its name where the
owner declares one, the form taking the notifier first preferred; the replay runs the callback of an
attribute id.
"""

from members import Keyed, cap, kind_of, param


def callbacks(g, e):
    """(attribute id, callback, key type or None, replay callback) of the entity and its schema bases."""
    out = []
    chain = []
    while e:
        chain.append(e)
        e = g.s.local.get(e.base)
    for ent in reversed(chain):
        for m in ent.members:
            k = kind_of(m)
            if not k.callbacks():
                continue
            attr = f"{ent.name}::k{cap(m.name)}Attr"
            if isinstance(k, Keyed):
                out.append((attr, f"on{cap(m.name)}", m.key, f"on{cap(m.name)}orbImmediate"))
                out.append((None, f"on{cap(m.name)}orbImmediate", None, None))
            else:
                out.append((attr, f"on{cap(m.name)}", None, f"on{cap(m.name)}"))
    return out


def handler_of(callback):
    name = callback[2:].replace("orbImmediate", "")
    return "handle" + name


def call(w, entity, callback, key):
    h = handler_of(callback)
    arg, sep, given = ("key", ", ", f", {param(key)}key") if key else ("", "", "")
    w(f"    void {callback}({param(key) + 'k' if key else ''}) override {{")
    w(f"      if constexpr (requires(Owner& o, {entity} const& n{given}) {{ o.{h}(n{sep}{arg}); }})")
    w(f"        this->forward([&](Owner& o) {{ o.{h}(*this->notifier(){sep}{'k' if key else ''}); }});")
    w(f"      else if constexpr (requires(Owner& o{given}) {{ o.{h}({arg}); }})")
    w(f"        this->forward([&](Owner& o) {{ o.{h}({'k' if key else ''}); }});")
    w("    }")


def forward_decl(g, e):
    """The nested template, written into the entity's class."""
    w = g.h.append
    base = "Orb::Forwarding<Owner, NotifieeConst, Replay...>"
    cbs = callbacks(g, e)
    w("  // Calls the owner's handler of each attribute that has one; a rebinding replays those listed")
    w("  // (platform/orb/Reactor.h).")
    w("  template <class Owner, Orb::AttributeId... Replay>")
    w(f"  class Forward : public {base} {{")
    w("   public:")
    w(f"    using {base}::Forwarding;")
    ids = [c[0] for c in cbs if c[0]]
    w("    static constexpr bool orbReplayable(Orb::AttributeId id) {")
    w("      return Orb::isReplayFlag(id)" + "".join(f"\n          || id == {i}" for i in ids) + ";")
    w("    }")
    w('    static_assert((orbReplayable(Replay) && ...), "a replayed id is an attribute with a callback");')
    for _, cb, key, _ in cbs:
        call(w, e.name, cb, key)
    w("")
    w("   protected:")
    w("    void orbReplayAttr([[maybe_unused]] Orb::AttributeId id) override {")
    for attr, _, _, replay in cbs:
        if attr:
            w(f"      if (id == {attr}) return {replay}();")
    w("    }")
    w("  };")
