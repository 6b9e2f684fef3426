// A path that names nothing, said on the host's error stream: the screen and the exit code of a
// program stay as they are, and the user still learns that the path was mistyped.
#pragma once

#include <string_view>

#include "engine/cells/short_str.h"

namespace vorn {

// Whether `path` ([drive:][dir\][mask], as a program scans it) names nothing at all: its
// directory does not exist, or its last part has no wildcard and names nothing the host has
// there. A wildcard that matches nothing in a directory that exists names something (an empty
// match), and so does a name that no search returns but the host has (a device, a FIFO). Decided
// by one directory search, whose result code tells the cases apart, and for a name it did not
// find, by looking the name up.
bool NamesNothing(const ShortStr& path);

// Says "PATH: path not found" for the host when NamesNothing(path).
void SayIfPathNotFound(const ShortStr& path);
// Says "PATH: path not found" for the host, for a path known to name nothing (one too long for
// any DOS path).
void SayPathNotFound(std::string_view path);

}  // namespace vorn
