#pragma once

// A small stand-in for / that each fuzz input is written into, so the readers are fuzzed
// exactly as they read the kernel's files (through the host pointed at the tree).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::fuzz {

class FuzzTree final {
  public:
    FuzzTree() {
        // Memory-backed when available: the files are rewritten for every input.
        const std::string parent = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = parent + "/zorvik-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
    }
    ~FuzzTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FuzzTree(const FuzzTree&) = delete;
    FuzzTree& operator=(const FuzzTree&) = delete;

    const std::string& root() const { return root_; }

    void write(const std::string& relative, std::string_view content) const {
        const std::filesystem::path file = root_ + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    void makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(root_ + "/" + relative);
    }

  private:
    std::string root_;
};

// The input cut at NUL bytes into at most `count` files' contents (missing ones empty).
inline std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size,
                                                std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

}  // namespace zorvik::fuzz
