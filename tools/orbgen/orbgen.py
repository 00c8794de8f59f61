#!/usr/bin/env python3
"""orbgen: entity-type schemas to C++ for the Orb entity framework.

Usage: orbgen.py SCHEMA OUT_DIR [FOLDER]   (writes OUT_DIR/FOLDER/<schema base name>.h and .cpp; the source
includes its header as "FOLDER/<base>.h", so OUT_DIR is the include root)

Schema syntax (one declaration a line, '#' starts a comment, members indented under their entity; comment lines
go into the header above what follows them):

    namespace VmwareVI                      # namespace of the types below (nested: Bridging::Input)
    include "platform/switch/Lan.h"         # header giving value types or entities used here
    declare GuestWatchSessSm                # a class of this namespace defined elsewhere (for 'ptr')

    enum PowerState : U8                    # enum class with stringValue() and operator<<
      poweredOff = 0
      poweredOn = 1

    entity Vm [: Base] [as Name]            # an entity type; Base defaults to Orb::Entity. 'as': the model of a
                                            # hand-written class Name, whose type name it reports (kOrbTypeName)
      ctor vmName : Orb::String8            # constructor input after the name; read-only
      ctor commandType : Orb::String8 inherited   # an input of a base of another schema, passed on to it
      attr host : Orb::String8 [secret]     # scalar: host(), hostIs(v), onHost(); secret: masked in dumps
      computed kind : U32                   # read-only kind() the 'as' class computes; dumped, not stored
      ref role : PortGroupRole [const] [opaque]   # counted reference: role(), roleIs(p), roleDel(), onRole();
                                            # opaque: to what is no entity, not dumped
      ptr sess : GuestWatchSessSm           # plain, non-owning pointer: sess(), sessIs(p), onSess(); not dumped
      child status : SessionStatus          # named single child: status(), statusIs(name), statusDel()
      list member : RestRequest [const]     # counted references in order: memberIs(p) appends, members() lists
      queue port : U32                      # values in order: portEnq(v), ports() counts, portQueue() lists
      collection vnic : Orb::Name -> Vnic [hash|ordered]     # owning: vnic(k), vnicIs(k, ctor...), vnicDel
      values intf : Orb::String8 -> bool [hash|ordered]      # value map: intf(k), intfIs(k, v), intfDel(k)
      refs status : Orb::Name -> Status [hash|ordered]       # non-owning, keyed by the pointee's name

Every collection gives onX(key), onX() (never called) and onXorbImmediate() (replayed after binding),
iterators XIterator / XIteratorConst, xIterator(), xIteratorConst(), the count xs() (or 'count NAME')
and xDelAll(). Lists and queues notify onX() on each append. Types without ctor inputs and without 'as'
can be created by their qualified name. Every entity gives orbVisitMembers(v), which calls v.attr(name, value)
(v.secret for a secret attr), v.ref, v.ptr, v.child, v.list, v.queue, v.collection, v.values or v.refs once per
member it declares, in their order: code that shows every member (the debug views) follows the schema.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emit import Gen  # noqa: E402
from schema import SchemaError, parse  # noqa: E402


def write_if_changed(path, text):
    old = open(path).read() if os.path.exists(path) else None
    if old != text:
        with open(path, "w") as f:
            f.write(text)


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    path, folder = argv[1], argv[3] if len(argv) == 4 else ""
    out_dir = os.path.join(argv[2], folder)
    try:
        schema = parse(path)
    except (SchemaError, OSError) as err:
        sys.stderr.write(f"orbgen: {err}\n")
        return 1
    base = os.path.splitext(os.path.basename(path))[0]
    os.makedirs(out_dir, exist_ok=True)
    gen = Gen(schema, base, folder)
    write_if_changed(os.path.join(out_dir, base + ".h"), gen.header())
    write_if_changed(os.path.join(out_dir, base + ".cpp"), gen.source())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
