#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace VmwareVI::Soap {

// Texts that many objects of an inventory repeat (a NIC's label, its port group and switch, a PCI device's
// vendor and name), each kept once. The pool keeps every text it is given for its own life (an inventory
// state's): they are few, a handful per port group, switch and kind of device.
class TextPool {
 public:
  // One of the pool's texts (or the empty one): eight bytes instead of a string of its own. Texts of one
  // pool are equal when their addresses are.
  class Text {
   public:
    Text() : text_(&none()) {}
    std::string const& str() const { return *text_; }
    bool empty() const { return text_->empty(); }
    friend bool operator==(Text a, Text b) { return a.text_ == b.text_; }
    friend bool operator==(Text a, std::string_view b) { return a.str() == b; }

   private:
    friend class TextPool;
    explicit Text(std::string const* text) : text_(text) {}
    static std::string const& none();
    std::string const* text_;
  };

  Text of(std::string&& text);

 private:
  std::unordered_set<std::string> texts_;
};

}  // namespace VmwareVI::Soap
