#pragma once

#include <cstdint>
#include <string>

namespace zorvik::Fmt {

// Russian number texts: decimal comma, no grouping, ties to even on the shortest decimal
// form of the value, trailing zeros dropped. At most `digits` fraction digits.
// Every operation gives the dash "—" for a value that cannot be a true figure, never
// "NaN": `number` for NaN and infinities (finite values are written out in full), the
// percentages and speeds also for values far beyond any real one.
std::string number(double value, int digits);

// 12,3% below 100; whole numbers from 100 on (halves away from zero).
std::string percent(double value);

// Whole-number percentage for the status title, halves away from zero.
std::string menuPercent(double value);

// Byte amount in КБ, МБ or ГБ (powers of 1024), switching units at 0.95 of the next one.
std::string bytes(std::uint64_t count);

// Transfer speed in КБ/с, МБ/с or ГБ/с; "0 КБ/с" below 1024 B/s, for negatives and NaN;
// the dash for infinity and rates no disks reach.
std::string speed(double bytesPerSecond);

}  // namespace zorvik::Fmt
