#include "format/Fmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorvik::Fmt {
namespace {

// Rounds the decimal digit string `digits` (all digits of the number, no point) up by one
// unit in its last place. Returns true when a carry ran off the front.
bool incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

// The text for a figure that cannot be true: not a number, infinite, or beyond any size
// the callers' figures can reach.
constexpr const char* noFigure = "—";

// No percentage the system shows can exceed this: a process's processor share is at most
// 100 % per processor, and no machine has ten thousand.
constexpr double percentLimit = 1e6;

// No transfer rate of any disk set reaches 2^50 bytes per second (a million ГБ/с).
constexpr double speedLimit = 1125899906842624.0;

bool isShowablePercent(double value) {
    return std::fabs(value) < percentLimit;
}

std::string wholeNumberPercent(double value) {
    if (!isShowablePercent(value)) return noFigure;
    return std::to_string(static_cast<std::int64_t>(std::round(value))) + "%";
}

}  // namespace

std::string number(double value, int digits) {
    if (digits < 0) digits = 0;
    if (!std::isfinite(value)) return noFigure;

    // Shortest round-trip form, in scientific notation: d.ddde±x.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                            std::chars_format::scientific);
    if (error != std::errc()) {
        char fallback[512];
        std::snprintf(fallback, sizeof fallback, "%.*f", digits, value);
        return fallback;
    }
    const std::string text(buffer, end);
    const auto ePos = text.find('e');
    std::string mantissa = text.substr(0, ePos);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::stoi(text.substr(ePos + 1));

    // Split into integer and fraction digits.
    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        const auto wholeLength = static_cast<std::size_t>(exponent) + 1;
        if (mantissa.size() < wholeLength) mantissa.append(wholeLength - mantissa.size(), '0');
        whole = mantissa.substr(0, wholeLength);
        fraction = mantissa.substr(wholeLength);
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }

    // Round to `digits` fraction digits, ties to even.
    const auto keep = static_cast<std::size_t>(digits);
    if (fraction.size() > keep) {
        const char first = fraction[keep];
        const bool beyondHalf = fraction.find_first_not_of('0', keep + 1) != std::string::npos;
        std::string kept = whole + fraction.substr(0, keep);
        const bool lastOdd = (kept.back() - '0') % 2 == 1;
        const bool up = first > '5' || (first == '5' && (beyondHalf || lastOdd));
        if (up && incrementDigits(kept)) kept.insert(kept.begin(), '1');
        whole = kept.substr(0, kept.size() - keep);
        fraction = kept.substr(kept.size() - keep);
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const auto lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);

    std::string result;
    const bool zero = whole == "0" && fraction.empty();
    if (value < 0 && !zero) result += '-';
    result += whole;
    if (!fraction.empty()) result += ',' + fraction;
    return result;
}

std::string percent(double value) {
    if (!isShowablePercent(value)) return noFigure;
    if (value >= 100) return wholeNumberPercent(value);
    return number(value, 1) + "%";
}

std::string menuPercent(double value) {
    return wholeNumberPercent(value);
}

std::string bytes(std::uint64_t count) {
    const double b = static_cast<double>(count);
    if (b * 9.313225746154785e-10 >= 0.95) return number(b * 9.313225746154785e-10, 1) + " ГБ";
    if (b * 9.5367431640625e-07 >= 0.95) return number(b * 9.5367431640625e-07, 0) + " МБ";
    return number(b * 0.0009765625, 0) + " КБ";
}

std::string speed(double bytesPerSecond) {
    if (bytesPerSecond >= speedLimit) return noFigure;
    if (bytesPerSecond >= 1073741824.0)
        return number(bytesPerSecond * 9.313225746154785e-10, 2) + " ГБ/с";
    if (bytesPerSecond >= 1048576.0)
        return number(bytesPerSecond * 9.5367431640625e-07, 1) + " МБ/с";
    if (bytesPerSecond >= 1024.0) return number(bytesPerSecond * 0.0009765625, 0) + " КБ/с";
    return "0 КБ/с";
}

}  // namespace zorvik::Fmt
