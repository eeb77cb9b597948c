#include "tarvelo/net/codec.h"

namespace tarvelo::net {

// A broken header ends the walk: pos_ moves to the end so that next() stays false.
bool PackageSplitter::fail_short() {
  error_ = "a header cut short at byte " + std::to_string(pos_);
  pos_ = stream_.size();
  return false;
}

bool PackageSplitter::fail_length(std::uint16_t tag, std::uint32_t total) {
  error_ = "package " + std::to_string(tag) + " at byte " + std::to_string(pos_) + " has a bad length " +
           std::to_string(total);
  pos_ = stream_.size();
  return false;
}

PackageList split_packages(ByteView stream) {
  PackageList list;
  PackageSplitter splitter(stream);
  PackageRef package;
  while (splitter.next(package)) list.packages.push_back(package);
  list.error = splitter.error();
  return list;
}

}  // namespace tarvelo::net
