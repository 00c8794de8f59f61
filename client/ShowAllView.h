#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// "show guestwatch all" as the switch CLI shows it: the agent's document (its "_renderMode" says which
// view) as a table of the VM entries behind each interface, or the one VM's fields as labelled lines.
namespace Client {

// What the document does not say about this switch: its names (a neighbour key that names them is this
// switch) and its port-channels with their members.
struct SwitchContext {
  std::vector<std::string> names;                                // e.g. "leaf1", "leaf1.lab"
  std::map<std::string, std::vector<std::string>> portChannels;  // name -> members
};

// The rendered text; none when `document` is not a show-all document.
std::optional<std::string> showAllView(std::string const& document, SwitchContext const& context);

}  // namespace Client
