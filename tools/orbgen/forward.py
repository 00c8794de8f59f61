"""The forwarding reactor of an entity: `X::Forward<Owner, Replay...>` (platform/orb/Reactor.h, Orb::Forwarding).

Each callback of the entity and of its bases in the schema calls the owner's handler of its name where the
owner declares one, the form taking the notifier first preferred; the replay runs the callback of an
attribute id. The constructor, where the owner is complete, refuses a replayed attribute without a handler the
reactor can call, and a handler of an attribute's name that it cannot call (private, other parameters): the
`requires` of a callback alone would skip either in silence.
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


def forms(entity, callback, key):
    """The requires-expressions of the handler forms a callback calls, and the forms as a message spells them."""
    h = handler_of(callback)
    if key:
        return ([f"requires(Owner& o, {entity} const& n, {param(key)}k) {{ o.{h}(n, k); }}",
                 f"requires(Owner& o, {param(key)}k) {{ o.{h}(k); }}"],
                f"{h}({param(key).strip()}) or {h}({entity} const&, {param(key).strip()})")
    return ([f"requires(Owner& o, {entity} const& n) {{ o.{h}(n); }}", f"requires(Owner& o) {{ o.{h}(); }}"],
            f"{h}() or {h}({entity} const&)")


def checks(w, g, e, cbs):
    """The constructor: per attribute, whether the owner has a handler this reactor calls, then two checks:
    replayed, and declared under the attribute's name."""
    if not any(c[0] for c in cbs):
        w("    using Orb::Forwarding<Owner, NotifieeConst, Replay...>::Forwarding;")
        return
    w("    // The owner is complete here: a replayed attribute has a handler this reactor can call, and so has every")
    w("    // handler of an attribute's name the owner declares.")
    w(f"    Forward(Orb::Ptr<{e.name} const> const& bound, Owner* owner)")
    w("        : Orb::Forwarding<Owner, NotifieeConst, Replay...>(bound, owner) {")
    w("      using Probe = Orb::HandlerProbe<Owner, OrbHandlerNames>;")
    for attr, cb, key, replay in cbs:
        if not attr:
            continue
        name = f"{attr.split('::')[0]}::{cb[2].lower()}{cb[3:]}"
        h = handler_of(cb)
        whole, whole_text = forms(e.name, replay, None)
        w(f"      constexpr bool calls{cb[2:]} = {' || '.join(whole)};")
        w(f"      static_assert(calls{cb[2:]} || !Orb::replays<{attr}, Replay...>,")
        w(f'                    "{name} is replayed: the owner needs a public {whole_text}");')
        calls = f"calls{cb[2:]}"
        if key:
            keyed, keyed_text = forms(e.name, cb, key)
            w(f"      constexpr bool calls{cb[2:]}Key = {' || '.join(keyed)};")
            calls += f" || calls{cb[2:]}Key"
            whole_text = f"{keyed_text}, {whole_text}"
        w(f"      static_assert({calls} || requires {{ &Probe::{h}; }},")
        w(f'                    "the owner\'s {h} ({name}) is not one {e.name}::Forward can call: a public '
          f'{whole_text}");')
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
    checks(w, g, e, cbs)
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
    w("")
    w("   private:")
    w("    // One of each handler name, to tell a handler the owner declares from none (Orb::HandlerProbe).")
    w("    struct OrbHandlerNames {")
    for h in dict.fromkeys(handler_of(c[1]) for c in cbs):
        w(f"      void {h}();")
    w("    };")
    w("  };")
