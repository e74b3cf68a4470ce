/*
 * Finds the user's directories and replaces files in them without leaving a half-written one.
 * Directory lookups report failure as an empty path, whereas writing throws, so callers have to
 * check the former before building a path from it. Writing goes through a temporary file that is
 * removed again on each failure after its creation.
 */
#include "shell/desktop/UserFiles.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace zorvik::UserFiles {

namespace {

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// write() may take only part of the text or be interrupted by a signal, so the loop goes on from
// `done` until all bytes are out.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "write");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string homeDirectory() {
    std::string home;
    // A HOME that is set but empty does not fall back to the password database; it ends as no
    // home.
    if (const char* variable = std::getenv("HOME")) {
        home = variable;
    } else {
        passwd entry{};
        passwd* found = nullptr;
        // Holds the strings `entry` points to, so pw_dir must be copied while it lives.
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    std::error_code error;
    if (home.empty() || home.front() != '/' || !std::filesystem::is_directory(home, error))
        return {};
    return home;
}

std::filesystem::path baseDirectory(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    // An unset, empty or relative value falls through to the home directory.
    if (xdg && *xdg == '/') return xdg;
    const std::string home = homeDirectory();
    if (home.empty()) return {};
    return std::filesystem::path(home) / fallback;
}

void writeAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw std::system_error(error, "create_directories");

    // For "settings.json" the template is ".settings.json.XXXXXX". Staying in the target's
    // directory keeps rename() within one file system, where it replaces the target in one step.
    std::string temporary =
        (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(errno, "mkstemp");
    try {
        writeAll(fd, text);
        // mkstemp creates the file for its owner only, and fchmod sets `mode` regardless of the
        // umask. Syncing before the rename keeps the new name from pointing at data not yet on
        // disk.
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail(errno, "fsync");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // Outside the try block, so a failing close is not followed by a second one on the same
    // descriptor.
    if (::close(fd) != 0) {
        // Saved because unlink may overwrite errno.
        const int saved = errno;
        ::unlink(temporary.c_str());
        fail(saved, "close");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        fail(saved, "rename");
    }
}

}  // namespace zorvik::UserFiles
