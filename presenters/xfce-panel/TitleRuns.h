#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvik::xfce {

// A run of the title as the application sends it: its text and its colour role.
enum class Role { secondary, primary, orange, red };
struct Run {
    std::string text;
    Role role = Role::primary;
    friend bool operator==(const Run&, const Run&) = default;
};

// What a title from the bus may hold: at most 16 runs of at most 32 characters, each with one
// of the known roles. Anything else is ignored and the shown title stays.
inline constexpr std::size_t maxRuns = 16;
inline constexpr std::size_t maxRunLength = 32;

// The runs of a title from a value of type (a(ss)), or nothing when the value is of another
// type or out of bounds. A run holding a control, a line break or a reordering mark (or text
// that is not UTF-8) is left out.
std::optional<std::vector<Run>> titleRuns(GVariant* parameters);

// Whether a run is a label (the secondary colour, drawn smaller).
inline bool isLabel(const Run& run) {
    return run.role == Role::secondary;
}
// Whether a run is blank: the gap between two figures.
bool isBlank(const Run& run);

// The figures of a title ("CPU 12%", "GPU —", …): the runs between the blank ones, for a
// vertical panel, which stacks them.
std::vector<std::vector<Run>> figures(const std::vector<Run>& runs);

// The title's plain text, as screen readers read it.
std::string plainText(const std::vector<Run>& runs);

}  // namespace zorvik::xfce
