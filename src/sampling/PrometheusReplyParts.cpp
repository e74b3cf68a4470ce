/*
 * Reads what a reply says besides the figures: when the machine was last scraped, why the server
 * refused a query, and its warnings. Each reader takes the decoded JSON and checks the kind of
 * every member it uses, so a reply of another shape yields an empty result or a more general line.
 * Server text goes through shown() before it enters a line.
 */
#include "sampling/PrometheusReplyParts.h"

#include <charconv>
#include <cmath>

#include "platform/linux/ProcessKill.h"
#include "sampling/PrometheusQuery.h"

namespace zorvik::prometheus {

namespace {

const JsonValue* stringMember(const JsonValue& value, const char* name) {
    const JsonValue* member = value.member(name);
    return member && member->kind == JsonValue::Kind::string ? member : nullptr;
}

// The server's text as the line shows it: cleaned, bounded, an ellipsis where it was cut.
std::string shown(const std::string& text) {
    // Cleaning never lengthens a text: bounded by its own size, it is all there.
    const std::string whole = platform::shownText(text, text.size());
    // Cleaning can shorten a text by itself, so the cut is detected against the fully cleaned
    // text, not the original.
    std::string out = platform::shownText(text, serverTextBytes);
    if (out.size() < whole.size()) out += "…";
    return out;
}

}  // namespace

std::optional<ScrapeTimes> readScrapeTimes(const JsonValue& reply) {
    const JsonValue* data = reply.member("data");
    const JsonValue* result = data ? data->member("result") : nullptr;
    if (!result || result->kind != JsonValue::Kind::array) return std::nullopt;
    // The evaluation's time and the value of the part tagged `figure`, where sound.
    auto part = [result](const char* figure) -> std::optional<std::pair<double, double>> {
        for (const JsonValue& sample : result->array) {
            const JsonValue* metric = sample.member("metric");
            const JsonValue* tag = metric ? stringMember(*metric, figureLabel) : nullptr;
            // The first sample with the tag decides: if its value is unsound the part is absent,
            // and no later sample is tried.
            if (!tag || tag->string != figure) continue;
            const JsonValue* value = sample.member("value");
            if (!value || value->kind != JsonValue::Kind::array || value->array.size() != 2 ||
                value->array[0].kind != JsonValue::Kind::number ||
                value->array[1].kind != JsonValue::Kind::string)
                return std::nullopt;
            const std::string& text = value->array[1].string;
            double number = 0;
            const auto [last, error] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc() || last != text.data() + text.size() ||
                !std::isfinite(number) || !std::isfinite(value->array[0].number))
                return std::nullopt;
            // Both times come from the reply, so an evaluation at 1000 and a scrape at 990 give an
            // age of 10 seconds without the local clock.
            return std::pair(value->array[0].number, number);
        }
        return std::nullopt;
    };
    const auto scraped = part(scrapedFigure);
    if (!scraped) return std::nullopt;
    ScrapeTimes times{scraped->first, scraped->second, std::nullopt};
    // The scrape count is optional: without a sound one the times are still returned.
    if (const auto recent = part(recentScrapesFigure); recent && recent->second >= 0)
        times.recentScrapes = recent->second;
    return times;
}

std::optional<std::string> refusalText(const JsonValue& reply, int httpStatus) {
    const JsonValue* status = stringMember(reply, "status");
    const bool refused = httpStatus == 400 || httpStatus == 422 || httpStatus == 503;
    // Either sign is enough: one of these HTTP statuses, even with an unusable body, or an "error"
    // status in the body under any code. Otherwise the caller gets nothing and has to word the
    // failure itself.
    if (!refused && !(status && status->string == "error")) return std::nullopt;
    std::string line = httpStatus == 400 ? "Prometheus отклонил запрос"
                       : httpStatus == 503 ? "Prometheus временно не выполняет запросы"
                                           : "Prometheus не смог выполнить запрос";
    const JsonValue* error = stringMember(reply, "error");
    // The server's own reason replaces the HTTP number, which is added below only when there is no
    // reason and the code is neither 0 nor 200.
    if (error && !error->string.empty()) return line + ": " + shown(error->string);
    if (httpStatus != 0 && httpStatus != 200) line += " (HTTP " + std::to_string(httpStatus) + ")";
    return line;
}

std::string warningsText(const JsonValue& reply) {
    const JsonValue* warnings = reply.member("warnings");
    if (!warnings || warnings->kind != JsonValue::Kind::array) return {};
    std::string all;
    for (const JsonValue& warning : warnings->array) {
        if (warning.kind != JsonValue::Kind::string || warning.string.empty()) continue;
        all += (all.empty() ? "" : "; ") + warning.string;
    }
    // Warnings are joined before shown() is applied, so the length limit covers them together, not
    // one by one.
    return all.empty() ? std::string() : "Предупреждение Prometheus: " + shown(all);
}

}  // namespace zorvik::prometheus
