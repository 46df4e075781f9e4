// The spelling of paths that is the same on every system; what the system's own calls give
// (its links followed, a path from the root) stands with its files.

#include "host/paths.h"

#include <string>
#include <string_view>

namespace host {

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
