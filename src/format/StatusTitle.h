#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvik {

// Colour role of a run of the status title; the shell maps roles to real colours.
enum class TitleColor { secondary, primary, orange, red };

enum class TitleRunStyle {
    label,      // 9 pt semibold, secondary colour, raised 0.4 pt
    value,      // 11 pt semibold, tabular digits, coloured by load, raised 0.2 pt
    separator,  // three spaces, no style of its own
};

struct TitleRun {
    std::string text;
    TitleRunStyle style = TitleRunStyle::separator;
    TitleColor color = TitleColor::primary;
    friend bool operator==(const TitleRun&, const TitleRun&) = default;
};

// Red from 90, orange from 75 (both inclusive, on the unrounded value), else primary.
TitleColor loadColor(double value);

// The eleven runs of "CPU 12%   GPU —   ОЗУ 40%   SSD 63%"; an absent figure reads "—".
// With a machine's name, two runs more before them: "web1  CPU 12%   …", the name a label.
std::vector<TitleRun> composeStatusTitle(std::optional<double> cpu, std::optional<double> gpu,
                                         std::optional<double> ramPercent,
                                         std::optional<double> ssdPercent,
                                         const std::string& machine = {});

// The runs' texts joined: the title without styles (tooltips, window titles, labels).
std::string plainTitle(const std::vector<TitleRun>& runs);

// What screen readers read for the status item: "Zorvik — загрузка системы: CPU 12%, GPU —,
// ОЗУ 40%, SSD 63%" (the plain title's figures, separated by commas).
std::string accessibleTitle(const std::string& plain);

}  // namespace zorvik
