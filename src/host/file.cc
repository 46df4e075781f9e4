// The file owner's parts that are the same on every system: moves and the end of an owner.

#include "host/file.h"

#include <string>
#include <string_view>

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

std::string LastPartOf(const std::string& name) {
  return name.substr(FolderOf(name).size());
}

bool EndsWithSeparator(std::string_view path) {
  if (path.empty()) return false;
  const char last = path.back();
  return last == '/' || (!kPosixPaths && (last == '\\' || last == ':'));
}

std::string WithSeparator(std::string_view path) {
  return std::string(path) + (kPosixPaths ? "/" : "\\");
}

bool IsFullPath(std::string_view path) {
  if (kPosixPaths) return path.starts_with('/');
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive && path[1] == ':' && separator(path[2]);
}

bool StartsAtPosixRoot(std::string_view path) {
  return kPosixPaths && path.starts_with('/');
}

}  // namespace host
