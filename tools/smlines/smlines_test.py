"""smlines' own tests: which files make a machine and how its lines are classed."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import smlines  # noqa: E402

HEADER = """#pragma once
// A comment line is no code.
namespace GuestWatch {

class FooSm : public Orb::StateMachine<FooSm> {
 public:
  Orb::Ptr<Foo const> foo() const { return orbFoo_.notifier(); }
  void fooIs(Orb::Ptr<Foo const> const& f) {
    orbFoo_.is(f, this);
  }
  void handleBar() { doBar(); }
  void handleFoo();

 private:
  int count_ = 0;
};

}  // namespace GuestWatch
"""

SOURCE = """#include "vms/FooSm.h"

namespace GuestWatch {

namespace {
constexpr int kLimit = 3;
}  // namespace

FooSm::FooSm(Inputs const& in) {
  orbFoo_.is(in.foo, this);
}

void FooSm::handleFoo() {
  if (count_ < kLimit) ++count_;
}

Orb::Name FooSm::name() const { return foo()->name(); }

}  // namespace GuestWatch
"""

SPLIT = """#include "vms/FooSm.h"

void FooSm::doBar() {
  step("}");
}
"""


class SmLinesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        for folder in smlines.FOLDERS:
            os.makedirs(os.path.join(self.dir.name, folder), exist_ok=True)
        for name, text in [("FooSm.h", HEADER), ("FooSm.cpp", SOURCE), ("FooBar.cpp", SPLIT),
                           ("FooSmTest.cpp", SPLIT), ("Other.cpp", "int other() { return 1; }\n")]:
            with open(os.path.join(self.dir.name, "vms", name), "w") as f:
                f.write(text)

    def path(self, name):
        return os.path.join(self.dir.name, "vms", name)

    def test_a_machine_is_its_header_its_source_and_the_sources_defining_its_members(self):
        self.assertEqual(smlines.machine_groups(self.dir.name),
                         {"vms/FooSm": ["vms/FooSm.h", "vms/FooBar.cpp", "vms/FooSm.cpp"]})

    def test_handlers_and_steps_are_handler_lines_the_rest_plumbing(self):
        # Header: only the inline handler (one line) is a handler line.
        self.assertEqual(smlines.count_file(self.path("FooSm.h")), (13, 1))
        # Source: the anonymous namespace's table and handleFoo; not the constructor nor the accessor.
        self.assertEqual(smlines.count_file(self.path("FooSm.cpp")), (9, 4))
        # A brace in a string does not end the function.
        self.assertEqual(smlines.count_file(self.path("FooBar.cpp")), (1, 3))


if __name__ == "__main__":
    unittest.main()
