/*
 * Builds the status title as a list of styled runs and derives plain strings from it. Composition
 * fixes the order and spacing, joining drops the styles, and the spoken form is parsed back out of
 * the joined string. That parsing relies on the spacing: one space stays inside a figure, two or
 * more divide figures.
 */
#include "format/StatusTitle.h"

#include "format/Fmt.h"

namespace zorvik {

TitleColor loadColor(double value) {
    if (value >= 90) return TitleColor::red;
    if (value >= 75) return TitleColor::orange;
    return TitleColor::primary;  // also for NaN
}

std::vector<TitleRun> composeStatusTitle(std::optional<double> cpu, std::optional<double> gpu,
                                         std::optional<double> ramPercent,
                                         std::optional<double> ssdPercent,
                                         const std::string& machine) {
    std::vector<TitleRun> runs;
    // At most 2 runs for the machine, 4 × 2 for labels and values, and 3 separators: 13.
    runs.reserve(13);
    if (!machine.empty()) {
        runs.push_back({machine, TitleRunStyle::label, TitleColor::secondary});
        runs.push_back({"  ", TitleRunStyle::separator, TitleColor::primary});
    }
    bool first = true;
    auto append = [&runs, &first](const char* label, std::optional<double> metric) {
        if (!first) runs.push_back({"   ", TitleRunStyle::separator, TitleColor::primary});
        first = false;
        runs.push_back({std::string(label) + " ", TitleRunStyle::label, TitleColor::secondary});
        // The colour follows the unrounded figure: 89.6 stays orange though it rounds to 90. An
        // absent one counts as 0, hence primary.
        runs.push_back({metric ? Fmt::menuPercent(*metric) : "—", TitleRunStyle::value,
                        loadColor(metric.value_or(0))});
    };
    append("CPU", cpu);
    append("GPU", gpu);
    append("ОЗУ", ramPercent);
    append("SSD", ssdPercent);
    return runs;
}

std::string plainTitle(const std::vector<TitleRun>& runs) {
    std::string text;
    for (const auto& run : runs) text += run.text;
    return text;
}

std::string accessibleTitle(const std::string& plain) {
    std::string words = "Zorvik — загрузка системы";
    if (plain.empty()) return words;
    words += ": ";
    // The figures are separated by runs of spaces; each run becomes one ", ".
    std::size_t i = plain.find_first_not_of(' ');
    while (i != std::string::npos) {
        // In "CPU 12%   GPU —" the gap is at 7, so "CPU 12%" is copied and the scan resumes at 10.
        // Without a gap the rest is copied and the next search ends the loop.
        const std::size_t gap = plain.find("  ", i);
        words += plain.substr(i, gap == std::string::npos ? std::string::npos : gap - i);
        i = plain.find_first_not_of(' ', gap);
        if (i != std::string::npos) words += ", ";
    }
    return words;
}

}  // namespace zorvik
