#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/StatusTitle.h"

namespace zorvik {

// The title as text for panels and status bars that show a command's output.
enum class TitleFormat {
    plain,  // "CPU 12%   GPU —   ОЗУ 40%   SSD 63%"
    pango,  // Pango markup: small dimmed labels, values orange or red by their load
    json,   // one line for waybar's custom modules: text (markup), tooltip (plain), class
};

std::optional<TitleFormat> titleFormatNamed(std::string_view name);

// The name of a colour role as it travels over the bus ("secondary", "primary", "orange",
// "red"), and back.
std::string_view titleColorName(TitleColor color);
std::optional<TitleColor> titleColorNamed(std::string_view name);

// Runs received as (text, colour role) pairs: secondary runs are labels, runs of spaces are
// separators, the rest values. Nothing when a role is unknown.
std::optional<std::vector<TitleRun>> runsFromRoles(
    const std::vector<std::pair<std::string, std::string>>& runs);

// The title in `format`, one line without its newline; control characters in the runs' texts
// are left out.
std::string formatTitle(const std::vector<TitleRun>& runs, TitleFormat format);

}  // namespace zorvik
