/*
 * Splits and joins paths at the last '/' as plain strings.
 */
#include "platform/paths.h"

namespace tavrel::platform {

// A folder that already ends in '/' gets no second one: "out/" and "x" give "out/x".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    // A root-level path keeps "/" as its folder: "/a" gives "/", while "a" gives "".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tavrel::platform
