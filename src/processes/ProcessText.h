#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// Text as the kernel and ps hand it over is raw bytes. These helpers turn it into the
// texts the process list shows.

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view bytes);

// The last component of a path: "/usr/bin/bash" → "bash", "/usr/bin/" → "bin", "/" → "/".
std::string lastPathComponent(std::string_view path);

// The executable's path as the kernel (or ps) gives it, or empty when it names no file on
// disk: an anonymous memory file ("/memfd:name (deleted)") or a file removed since the
// process started ("/path (deleted)").
std::string_view pathOnDisk(std::string_view path);

}  // namespace zorvik
