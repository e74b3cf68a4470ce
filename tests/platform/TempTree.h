#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zorvik::testing {

// A directory tree built by a test under a fresh temporary directory and removed with it:
// a stand-in for / with just the files one reader needs.
class TempTree final {
  public:
    explicit TempTree(const std::string& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = parent + "/zorvik-tree-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent);
        root_ = pattern;
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes `content` to the file at `relative`, creating its directories.
    void write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // Copies a file from the fixtures directory to `relative`.
    void copyFixture(const std::string& fixture, const std::string& relative) const {
        std::ifstream in(std::string(ZORVIK_FIXTURES_DIR) + "/" + fixture, std::ios::binary);
        if (!in) throw std::runtime_error("missing fixture " + fixture);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        write(relative, content);
    }

    void makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
    }

    // Creates the symlink `relative` pointing at `target` (taken literally, often relative).
    void link(const std::string& target, const std::string& relative) const {
        const std::filesystem::path at = path(relative);
        std::filesystem::create_directories(at.parent_path());
        std::filesystem::create_symlink(target, at);
    }

  private:
    std::string root_;
};

}  // namespace zorvik::testing
