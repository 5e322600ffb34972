// Splitting and joining paths as the user sees them: plain string work on '/', no access to
// the file system.
#pragma once

#include <string>

namespace tavrel::platform {

// The full path of `name` in `folder` as shown to the user ("" folder: the name alone).
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder part of a path ("" when there is none), and the last component.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

}  // namespace tavrel::platform
