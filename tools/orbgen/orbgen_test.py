"""orbgen's own tests: the refusals of bad schemas, comments carried into the header, the new member kinds'
shapes and the command line. That generated code compiles and works is tested by platform/orb/ModelTest.cpp."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import orbgen  # noqa: E402
from emit import Gen  # noqa: E402
from schema import SchemaError, parse  # noqa: E402


def write(directory, text, name="Model.schema"):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class GenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def parse_text(self, text):
        return parse(write(self.dir.name, text))

    def header(self, text):
        return Gen(self.parse_text(text), "Model").header()

    def source(self, text):
        return Gen(self.parse_text(text), "Model").source()


class BadSchemaTest(GenTest):
    # Schema text after 'namespace N', the line number of the fault and the message it must give.
    CASES = [
        ("include platform/x.h", 2, "include takes a quoted header"),
        ("declare A B", 2, "declare takes one class name"),
        ("entity", 2, "bad entity line"),
        ("entity A : B as", 2, "bad entity line"),
        ("enum E", 2, "bad enum line"),
        ("struct S", 2, "unknown declaration"),
        ("  attr a : U8", 2, "member outside an entity or enum"),
        ("enum E : U8\n  one", 3, "bad enumerator"),
        ("entity A\n  attr a : U8 const", 3, "unknown flag const"),
        ("entity A\n  ref r : A secret", 3, "unknown flag secret"),
        ("entity A\n  ptr p : A const", 3, "unknown flag const"),
        ("entity A\n  attr a : U8 opaque", 3, "unknown flag opaque"),
        ("entity A\n  computed k : U32", 3, "computed 'k' in A, which has no completing class ('as')"),
        ("entity AModel as A\n  computed k : U32 secret", 3, "unknown flag secret"),
        ("entity A\n  queue q : U32 const", 3, "unknown flag const"),
        ("entity A\n  list l : A secret", 3, "unknown flag secret"),
        ("entity A\n  values v : U8 -> bool sorted", 3, "unknown flag sorted"),
        ("entity A\n  field f : U8", 3, "unknown member"),
        ("entity A\n  attr a : U8\n  attr a : U16", 4, "member name 'a' already in use in A"),
        ("entity A\n  attr name : U8", 3, "member name 'name' already in use in A"),
        ("entity A\n  attr delete : U8", 3, "member name 'delete' is a C++ keyword"),
        ("entity A\nentity A", 3, "entity A declared twice"),
        ("entity A : B\nentity B : A", 2, "A derives from itself"),
        ("entity A\n  ctor a : U8\nentity B : A\n  ctor a2 : U8 inherited", 5,
         "inherited input 'a2' under a base of this schema"),
    ]

    def test_each_bad_line_is_refused_with_its_place_and_message(self):
        for text, line, message in self.CASES:
            with self.subTest(text=text):
                with self.assertRaises(SchemaError) as caught:
                    self.parse_text("namespace N\n" + text + "\n")
                self.assertIn(f"Model.schema:{line}: {message}", str(caught.exception))

    def test_a_schema_without_namespace_is_refused(self):
        with self.assertRaisesRegex(SchemaError, "no namespace"):
            self.parse_text("entity A\n")


class OutputTest(GenTest):
    def test_comments_go_above_what_follows_them(self):
        h = self.header("# The model.\nnamespace N\n\n# A thing.\n#\n# Second paragraph.\nentity A\n"
                        "  # How big.\n  attr size : U32  # not kept: trailing\n# Colours.\nenum C : U8\n  red = 1\n")
        self.assertIn("// The model.\n#pragma once", h)
        self.assertIn("// A thing.\n//\n// Second paragraph.\nclass A : public Orb::Entity {", h)
        self.assertIn("  // How big.\n  Orb::U32 const& size() const", h)
        self.assertIn("// Colours.\nenum class C : Orb::U8 {", h)

    def test_inherited_inputs_go_to_the_foreign_base_and_block_registration(self):
        text = "namespace N\nentity A : Other::Base\n  ctor kind : Orb::String8 inherited\n  attr x : U8\n"
        h, cpp = self.header(text), self.source(text)
        self.assertIn("explicit A(Orb::Name const& name, Orb::String8 const& kind);", h)
        self.assertIn("A::A(Orb::Name const& name, Orb::String8 const& kind) : Other::Base(name, kind) {}", cpp)
        self.assertIn("kXAttr = Other::Base::kOrbAttributeEnd + 0,", h)
        self.assertNotIn("kKindAttr", h)
        self.assertNotIn("TypeRegistration", cpp)

    def test_a_local_base_passes_its_inputs_on(self):
        text = "namespace N\nentity A\n  ctor a : U8\nentity B : A\n  ctor b : U16\n"
        cpp = self.source(text)
        self.assertIn("B::B(Orb::Name const& name, Orb::U8 a, Orb::U16 b) : A(name, a), b_(b) {}", cpp)

    def test_a_model_reports_its_final_class_name_and_leaves_registration_to_it(self):
        text = "namespace N\nentity AModel as A\n  attr x : U8\n"
        h, cpp = self.header(text), self.source(text)
        self.assertIn('static constexpr char kOrbTypeName[] = "N::A";', h)
        self.assertNotIn("TypeRegistration", cpp)

    def test_sequences_and_plain_pointers(self):
        h = self.header("namespace N\ndeclare Owner\nentity A\n  ptr owner : Owner\n  list part : A const\n"
                        "  queue port : U32\n")
        self.assertIn("#include <vector>", h)
        self.assertIn("class Owner;\nclass A;", h)
        for line in ["Owner* owner() const { return owner_; }",
                     "std::vector<Orb::Ptr<A const>> const& parts() const { return part_; }",
                     "void partIs(Orb::Ptr<A const> const& v);",
                     "void portEnq(Orb::U32 v);",
                     "std::size_t ports() const { return port_.size(); }",
                     "std::vector<Orb::U32> const& portQueue() const { return port_; }",
                     "virtual void onOwner() {}", "virtual void onPart() {}", "virtual void onPort() {}"]:
            self.assertIn(line, h)

    def test_renewed_inputs_get_a_mutator_and_are_renewed_by_find_or_create(self):
        text = ("namespace N\nentity B\n  ctor label : Orb::String8 latest\n  ctor peer : B::PtrConst filled\n"
                "  ctor fixed : U32\nentity A\n  collection b : Orb::Name -> B\n")
        h, cpp = self.header(text), self.source(text)
        for line in ["void labelIs(Orb::String8 const& v);", "virtual void onLabel() {}", "void peerIs("]:
            self.assertIn(line, h)
        self.assertNotIn("fixedIs", h)
        self.assertIn("  if (!inserted) (*p)->labelIs(label);\n", cpp)
        self.assertIn("  if (!inserted) if (!(*p)->peer()) (*p)->peerIs(peer);\n", cpp)

    # Members of 'entity AModel as A', what header and source must hold and what neither may.
    UNSTORED_OR_UNDUMPED = [
        ("ref manager : Other::Manager opaque\n  ref peer : AModel",
         ["Orb::Ptr<Other::Manager> const& manager() const { return manager_; }",
          "void managerDel() { managerIs(nullptr); }", 'case kManagerAttr:\n      return "manager";',
          'json_object_set_new(object, "peer", Orb::orbJson(peer_));'],
         ['"manager", Orb::orbJson']),
        ("computed kind : U32",
         ["  virtual Orb::U32 kind() const = 0;", "kKindAttr = Orb::Entity::kOrbAttributeEnd + 0,",
          'json_object_set_new(object, "kind", Orb::orbJson(kind()));'],
         ["kind_", "onKind", '"kind"))']),
    ]

    def test_opaque_references_stay_out_of_the_dump_and_computed_values_out_of_the_fields(self):
        for members, present, absent in self.UNSTORED_OR_UNDUMPED:
            with self.subTest(members=members):
                text = "namespace N\nentity AModel as A\n  " + members + "\n"
                out = self.header(text) + self.source(text)
                for line in present:
                    self.assertIn(line, out)
                for line in absent:
                    self.assertNotIn(line, out)

    def test_the_member_visit_covers_the_types_own_inputs_and_computed_values_not_a_bases_inputs(self):
        h = self.header("namespace N\nentity AModel : Other::Base as A\n  ctor kind : Orb::String8 inherited\n"
                        "  ctor row : U32\n  computed load : U32\nentity B : AModel\n")
        self.assertIn("  template <class Visitor>\n  void orbVisitMembers(Visitor&& v) const {\n"
                      '    v.attr("row", row());\n    v.attr("load", load());\n  }\n', h)
        self.assertIn("  void orbVisitMembers(Visitor&&) const {\n  }\n", h)
        self.assertNotIn('"kind"', h)


class CommandLineTest(GenTest):
    def run_main(self, *args):
        err = io.StringIO()
        with redirect_stderr(err):
            status = orbgen.main(["orbgen.py", *args])
        return status, err.getvalue()

    def test_writes_both_files_and_rewrites_only_on_change(self):
        path = write(self.dir.name, "namespace N\nentity A\n")
        out = os.path.join(self.dir.name, "gen")
        self.assertEqual(self.run_main(path, out), (0, ""))
        header = os.path.join(out, "Model.h")
        self.assertTrue(os.path.exists(os.path.join(out, "Model.cpp")))
        os.utime(header, (0, 0))
        self.run_main(path, out)
        self.assertEqual(os.stat(header).st_mtime, 0)

    def test_errors_and_usage(self):
        path = write(self.dir.name, "namespace N\nstruct S\n")
        status, err = self.run_main(path, self.dir.name)
        self.assertEqual(status, 1)
        self.assertIn("orbgen: ", err)
        self.assertIn(":2: unknown declaration: 'struct S'", err)
        self.assertEqual(self.run_main(path)[0], 2)

    def test_a_folder_places_the_files_and_names_the_header_by_it(self):
        path = write(self.dir.name, "namespace N\nentity A\n")
        self.assertEqual(self.run_main(path, self.dir.name, "platform/x")[0], 0)
        with open(os.path.join(self.dir.name, "platform", "x", "Model.cpp")) as f:
            self.assertIn('#include "platform/x/Model.h"', f.read())


class ForwardTest(GenTest):
    """The forwarding reactor: one override per callback of the entity and its schema bases, each calling the
    handler of its name (the form taking the notifier first preferred), and the replay by attribute id."""

    def test_each_callback_calls_its_handler_and_the_replay_dispatches_by_id(self):
        h = self.header("namespace N\nentity A\n  attr size : U32\n  ctor fixed : U8\nentity B : A\n"
                        "  collection c : Orb::Name -> A\n")
        forward = h[h.index("class B : public A"):]
        forward = forward[forward.index("class Forward"):forward.index("  };\n", forward.index("class Forward"))]
        for line in ["class Forward : public Orb::Forwarding<Owner, NotifieeConst, Replay...> {",
                     "    void onSize() override {",
                     "      if constexpr (requires(Owner& o, B const& n) { o.handleSize(n); })",
                     "        this->forward([&](Owner& o) { o.handleSize(*this->notifier()); });",
                     "      else if constexpr (requires(Owner& o) { o.handleSize(); })",
                     "    void onC(Orb::Name const& k) override {",
                     "      else if constexpr (requires(Owner& o, Orb::Name const& key) { o.handleC(key); })",
                     "        this->forward([&](Owner& o) { o.handleC(k); });",
                     "    void onCorbImmediate() override {",
                     "        this->forward([&](Owner& o) { o.handleC(); });",
                     "      if (id == A::kSizeAttr) return onSize();",
                     "      if (id == B::kCAttr) return onCorbImmediate();",
                     "          || id == B::kCAttr;"]:
            self.assertIn(line, forward)
        self.assertNotIn("onFixed", forward)  # an input that never changes has no callback
        self.assertIn('#include "platform/orb/Reactor.h"', h)


if __name__ == "__main__":
    unittest.main()
