#include "format/StatusTitle.h"

#include "format/Fmt.h"

namespace zorvik {

TitleColor loadColor(double value) {
    if (value >= 90) return TitleColor::red;
    if (value >= 75) return TitleColor::orange;
    return TitleColor::primary;  // also for NaN
}

std::vector<TitleRun> composeStatusTitle(double cpu, std::optional<double> gpu, double ramPercent,
                                         double ssdPercent) {
    std::vector<TitleRun> runs;
    runs.reserve(11);
    auto append = [&runs](const char* label, std::string value, double metric) {
        if (!runs.empty()) runs.push_back({"   ", TitleRunStyle::separator, TitleColor::primary});
        runs.push_back({std::string(label) + " ", TitleRunStyle::label, TitleColor::secondary});
        runs.push_back({std::move(value), TitleRunStyle::value, loadColor(metric)});
    };
    append("CPU", Fmt::menuPercent(cpu), cpu);
    append("GPU", gpu ? Fmt::menuPercent(*gpu) : "—", gpu.value_or(0));
    append("ОЗУ", Fmt::menuPercent(ramPercent), ramPercent);
    append("SSD", Fmt::menuPercent(ssdPercent), ssdPercent);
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
        const std::size_t gap = plain.find("  ", i);
        words += plain.substr(i, gap == std::string::npos ? std::string::npos : gap - i);
        i = plain.find_first_not_of(' ', gap);
        if (i != std::string::npos) words += ", ";
    }
    return words;
}

}  // namespace zorvik
