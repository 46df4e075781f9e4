// The file owner's parts that are the same on every system: moves and the end of an owner.

#include "host/file.h"

namespace host {

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    Adopt(other.handle_);
    other.handle_ = kNoHandle;
  }
  return *this;
}

HostFile::~HostFile() {
  Adopt(kNoHandle);
}

}  // namespace host
