// Ownership of the build's directory nodes and its failure reason.
#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

IsoTree::IsoTree(std::time_t build_time, BuildOptions options)
    : build_time_(build_time), options_(options) {
  root_self_.role = EntryRole::Dot;
  root_self_.is_directory = true;
  root_self_.container = &root_;
  root_self_.directory = &root_;
  // The root is its own parent, which is what is_root() tests. Its self entry stands in no listing
  // but must be set, because is_moved() reads through self without a null check.
  root_.parent = &root_;
  root_.self = &root_self_;
}

IsoDirectory* IsoTree::add_directory(IsoDirectory& parent, std::string whole_path, std::string name,
                                     bool first) {
  // The count starts at 1 for the root, so 65,534 directories can be added.
  if (directory_count_ >= kMaxDirectories) {
    fail("the folder holds more than 65,535 directories");
    return nullptr;
  }
  ++directory_count_;
  auto node = std::make_unique<IsoDirectory>();
  node->parent = &parent;
  node->depth = parent.depth + 1;
  node->whole_path = std::move(whole_path);
  node->name = std::move(name);
  // The node's self is still null here and must be set before is_moved() or shown_parent() is
  // called.
  IsoDirectory* added = node.get();
  if (first) {
    parent.children.push_front(std::move(node));
  } else {
    parent.children.push_back(std::move(node));
  }
  return added;
}

bool IsoTree::fail(std::string reason) {
  // failed() tests only whether this text is empty, so a reason must have some text.
  if (failure_.empty()) failure_ = std::move(reason);
  return false;
}

}  // namespace grelm::iso
