// The paths of a codec (its reference and the fast paths for particular instruction sets) and
// how one is chosen by name. A path is a table of functions with a `name` ("scalar", "ssse3",
// "avx2", ...) and a `supported()` test; every codec lists its paths in the same order,
// reference first and fastest last, under the same names, so one TAVREL_CODEC value chooses
// the path of every codec.
#pragma once

#include <array>
#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// What a TAVREL_CODEC value chooses: the path, and the line (without its line end) that tells
// the user a forced name was not honoured and what runs instead, or empty.
template <typename Path>
struct PathChoice {
    const Path* codec;
    std::string message;
};

// The named path when it is among `paths` and supported, else the last supported one. `forced`
// is the variable's value, nullptr or empty when it is not set.
template <typename Path>
PathChoice<Path> ChoosePath(const char* forced, std::span<const Path* const> paths) {
    PathChoice<Path> choice{paths.front(), {}};
    for (const Path* path : paths) {
        if (path->supported()) choice.codec = path;
    }
    if (forced == nullptr || *forced == '\0') return choice;
    const std::string name = forced;
    for (const Path* path : paths) {
        if (name != path->name) continue;
        if (path->supported()) return {path, {}};
        std::string set;
        for (const char c : name)
            set += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        choice.message = "tavrel: TAVREL_CODEC=" + name + ": this processor lacks " + set +
                         "; using " + choice.codec->name;
        return choice;
    }
    std::string known;
    for (const Path* path : paths) known += (known.empty() ? "" : ", ") + std::string(path->name);
    choice.message = "tavrel: TAVREL_CODEC=" + name + ": no such codec path (" + known +
                     "); using " + choice.codec->name;
    return choice;
}

// The paths a build of one codec has, reference first, fastest last.
template <typename Path, std::size_t N>
class PathRegistry {
  public:
    constexpr explicit PathRegistry(std::array<const Path*, N> paths) : m_paths(paths) {}

    std::span<const Path* const> All() const { return m_paths; }
    const Path& Reference() const { return *m_paths.front(); }

    // The named path if this build has it and the machine supports it, else nullptr.
    const Path* Find(std::string_view name) const {
        for (const Path* path : m_paths) {
            if (name == path->name && path->supported()) return path;
        }
        return nullptr;
    }

    // The named path as Find gives it, else the reference.
    const Path& FindOrReference(std::string_view name) const {
        const Path* path = Find(name);
        return path ? *path : Reference();
    }

  private:
    std::array<const Path*, N> m_paths;
};

}  // namespace tavrel
