#pragma once
// Paths as the system spells them: its separators, a folder and a last part, a path from the
// root, and the name a path finally stands for once its links are followed.

#include <string>
#include <string_view>

#include "host/codes.h"

namespace host {

/// Whether the system's own absolute paths begin with '/' (a data path such as /srv/board/).
#ifdef _WIN32
inline constexpr bool kPosixPaths = false;
#else
inline constexpr bool kPosixPaths = true;
#endif

/// The name that `name` finally stands for once its symbolic links are followed (the name
/// itself when it is none); a link to a missing file gives that missing file's name.
std::string FollowLinks(const std::string& name);
/// `name` as a full path from the root, its symbolic links followed, for a file that exists;
/// else `name` itself.
std::string FullPath(const std::string& name);
/// FullPath into `full`, or the system's refusal where it cannot be made (a folder deeper
/// than the system's longest path, one that may not be searched).
[[nodiscard]] IoResult FullPathOf(const std::string& name, std::string& full);
/// The folder part of `name` with its final separator, or "" for the current folder.
std::string FolderOf(const std::string& name);
/// The last part of `name`, after its folder.
std::string LastPartOf(const std::string& name);
/// Whether `path` ends with a separator of this system's: '/', and on Windows '\\' or ':'.
bool EndsWithSeparator(std::string_view path);
/// `path` with this system's separator added.
std::string WithSeparator(std::string_view path);
/// Whether `path` names a file from the root, not from the current folder: "/srv/board/"; on
/// Windows from a drive's root ("C:\\BBS\\") or a network share ("\\\\server\\bbs\\").
bool IsFullPath(std::string_view path);
/// Whether `path` starts at the root of a POSIX system's tree ("/srv/board/"); never on
/// Windows, whose paths start with a drive.
bool StartsAtPosixRoot(std::string_view path);

}  // namespace host
