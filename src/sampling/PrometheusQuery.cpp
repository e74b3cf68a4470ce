/*
 * Builds the joined PromQL query for another machine's figures and turns the server's decoded
 * replies into those figures, or into a line saying why there are none. figuresQuery() marks each
 * part through tagged(), and readFiguresReply() sorts the samples by that same tag, so the tag
 * names must match on both sides. A reply goes through vectorResult(), its samples through
 * labelOf() and sampleValue(), and amounts through bytes() or rate(), which make unsound values
 * absent. The remaining functions word failures and clean or shorten text for display. Nothing is
 * kept between calls.
 */
#include "sampling/PrometheusQuery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "sampling/PrometheusParts.h"
#include "sampling/PrometheusReplyParts.h"

namespace zorvik::prometheus {

namespace detail {

// Devices the local disk reader does not count either: virtual block devices.
constexpr const char* virtualDevices = "(dm-|md|nbd|zram|loop|ram).*";
// Prometheus looks this far back for a rate's last two samples.
constexpr const char* rateWindow = "[5m]";

// The empty source label and empty pattern always match, so label_replace sets the tag on every
// element. `or` drops right-hand elements whose labels already occur on the left, so without
// distinct tags the label-less max() results would hide one another. `figure` goes in unescaped
// and must hold no quotes or "$".
std::string tagged(const std::string& expression, const char* figure) {
    return std::string("label_replace(") + expression + ", \"" + figureLabel + "\", \"" + figure +
           "\", \"\", \"\")";
}

std::string regexQuoted(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The host part of an instance ("host:9100" → "host", "[::1]:9100" → "::1").
std::string_view hostPart(std::string_view instance) {
    if (instance.starts_with('[')) {
        const auto close = instance.find(']');
        // In "[::1]:9100" the bracket closes at 4, so three characters are taken from 1. With no
        // closing bracket the text is treated as an unbracketed one below.
        if (close != std::string_view::npos) return instance.substr(1, close - 1);
    }
    const auto colon = instance.rfind(':');
    // Only a lone colon separates a port. A bare IPv6 address such as "fe80::1" has several and is
    // returned whole.
    if (colon != std::string_view::npos && instance.find(':') == colon) {
        return instance.substr(0, colon);
    }
    return instance;
}

std::optional<double> sampleValue(const JsonValue& sample) {
    const JsonValue* value = sample.member("value");
    if (!value || value->kind != JsonValue::Kind::array || value->array.size() != 2) return {};
    // The value is a pair of evaluation time and number, and the number is sent as a string, so a
    // JSON number here is refused.
    const JsonValue& text = value->array[1];
    if (text.kind != JsonValue::Kind::string) return {};
    double number = 0;
    const char* begin = text.string.data();
    const char* end = begin + text.string.size();
    const auto [last, error] = std::from_chars(begin, end, number);
    // The whole text must be consumed, so "12abc" is refused. from_chars accepts "NaN" as a
    // number, hence the separate test for a finite one.
    if (error != std::errc() || last != end || !std::isfinite(number)) return {};
    return number;
}

// A missing label, a label that is not a string and an empty label all come back as the same empty
// string.
std::string labelOf(const JsonValue& sample, const char* name) {
    const JsonValue* metric = sample.member("metric");
    const JsonValue* label = metric ? metric->member(name) : nullptr;
    return label && label->kind == JsonValue::Kind::string ? label->string : std::string();
}

// The result list of a successful instant query with a vector result; null otherwise.
const JsonValue* vectorResult(const JsonValue& reply) {
    const JsonValue* status = reply.member("status");
    if (!status || status->kind != JsonValue::Kind::string || status->string != "success")
        return nullptr;
    const JsonValue* data = reply.member("data");
    const JsonValue* type = data ? data->member("resultType") : nullptr;
    // A scalar result is an array too, of time and value, so testing `result` alone would let its
    // two elements pass for samples.
    if (!type || type->kind != JsonValue::Kind::string || type->string != "vector") return nullptr;
    const JsonValue* result = data->member("result");
    if (!result || result->kind != JsonValue::Kind::array) return nullptr;
    return result;
}

// A byte count: whole, not negative, and no larger than any machine has.
std::optional<std::uint64_t> bytes(std::optional<double> value) {
    // The upper bound also keeps the cast within range. NaN would pass both comparisons, so values
    // must come through sampleValue(), which refuses it.
    if (!value || *value < 0 || *value >= 0x1p62) return {};
    return static_cast<std::uint64_t>(*value);
}

// Same bounds as bytes(), but the fraction is kept and zero is a valid reading: an idle disk is
// not a missing one.
std::optional<double> rate(std::optional<double> value) {
    if (!value || *value < 0 || *value >= 0x1p62) return {};
    return value;
}

// Whether `text` is well-formed UTF-8 without controls, line breaks or the characters that
// reorder the text around them (a terminal would act on them, or show another name).
bool printable(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        const unsigned char lead = byte(0);
        // Zero marks bytes that cannot start a character: continuation bytes, 0xc0 and 0xc1, which
        // could only begin overlong forms, and anything above 0xf4.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xc2 && lead <= 0xdf ? 2
                                   : lead >= 0xe0 && lead <= 0xef ? 3
                                   : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                  : 0;
        // Must precede the reads of byte(k) below, which would otherwise run past the end on a
        // character cut short.
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the payload bits of the lead: 0x1f, 0x0f or 0x07 for two, three or four
        // bytes. For C3 A9 that gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(k) & 0xc0) != 0x80) return false;
            c = (c << 6) | (byte(k) & 0x3f);
        }
        // The smallest code point that needs this length. E0 80 AF decodes to 0x2F, below 0x800,
        // so this second spelling of "/" is refused, as are surrogates.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (length > 1 && (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))) return false;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
            c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
            (c >= 0x2066 && c <= 0x2069))
            return false;
        i += length;
    }
    // An empty text gets here too, so callers that need a name test for emptiness themselves.
    return true;
}

}  // namespace detail

using namespace detail;

std::string quoted(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        // A raw line break may not stand inside a double-quoted PromQL literal, so it is written
        // as a backslash and "n".
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

std::string figuresQuery(const std::string& instance) {
    // (Qualified: with a std::string, the call would also find std::quoted, and pick it.)
    const std::string of = "instance=\"" + prometheus::quoted(instance) + "\"";
    // The brace is left open on purpose: the busy rate adds a mode matcher before closing it, the
    // total closes it at once.
    const std::string cpu = "node_cpu_seconds_total{" + of;
    const std::string disks = of + ",device!~\"" + virtualDevices + "\"";
    // The order matters: first escaped for the regular expression, then for the string literal.
    // "web1.lan" becomes "web1\.lan", then "web1\\.lan", and the PromQL parser removes one layer.
    const std::string host = prometheus::quoted(regexQuoted(hostPart(instance)));
    // A part without data adds no element and leaves the others intact. The CPU part divides busy
    // by total time per core, so 0.25 means a quarter busy, and its `cpu` label survives to give
    // the reader the core's number.
    const std::vector<std::string> parts = {
        tagged("max(up{" + of + "})", "up"),
        // When the machine was last scraped: the pace of asking, and whether it is current.
        tagged("max(timestamp(up{" + of + "}))", scrapedFigure),
        tagged("max(count_over_time(up{" + of + "}[1m]))", recentScrapesFigure),
        tagged("sum by (cpu) (irate(" + cpu + ",mode!~\"idle|iowait\"}" + rateWindow +
                   ")) / sum by (cpu) (irate(" + cpu + "}" + rateWindow + "))",
               "cpu"),
        tagged("max(node_memory_MemTotal_bytes{" + of + "})", "memTotal"),
        tagged("max(node_memory_MemAvailable_bytes{" + of + "})", "memAvailable"),
        tagged("max(node_filesystem_size_bytes{" + of + ",mountpoint=\"/\"})", "fsSize"),
        tagged("max(node_filesystem_free_bytes{" + of + ",mountpoint=\"/\"})", "fsFree"),
        tagged("max(node_filesystem_avail_bytes{" + of + ",mountpoint=\"/\"})", "fsAvail"),
        tagged("sum(irate(node_disk_read_bytes_total{" + disks + "}" + rateWindow + "))", "read"),
        tagged("sum(irate(node_disk_written_bytes_total{" + disks + "}" + rateWindow + "))",
               "write"),
        // The card's exporter runs on the same machine, on a port of its own.
        tagged("max({__name__=~\"DCGM_FI_DEV_GPU_UTIL|node_drm_gpu_busy_percent\",instance=~\"" +
                   host + "(:[0-9]+)?\"})",
               "gpu"),
    };
    std::string query;
    for (const auto& part : parts) {
        if (!query.empty()) query += " or ";
        query += part;
    }
    return query;
}

std::string instancesQuery() {
    return "group by (instance) (node_uname_info)";
}

MachineFigures readFiguresReply(const JsonValue& reply, const std::string& instance) {
    MachineFigures figures;
    const JsonValue* result = vectorResult(reply);
    if (!result) {
        figures.problem = failureText(Failure::notJson);
        return figures;
    }
    // Holds an empty value for a tagged sample whose number was unsound; get() treats that like a
    // missing one. Tags not asked for below, such as those of the scrape times, stay here unused.
    std::map<std::string, std::optional<double>, std::less<>> single;
    // Keyed by number, not by label text, so that core 10 comes after core 2.
    std::map<long, double> cores;
    for (const JsonValue& sample : result->array) {
        const std::string figure = labelOf(sample, figureLabel);
        const auto value = sampleValue(sample);
        if (figure == "cpu") {
            const std::string index = labelOf(sample, "cpu");
            long number = 0;
            const auto [last, error] =
                std::from_chars(index.data(), index.data() + index.size(), number);
            if (error != std::errc() || last != index.data() + index.size() || !value) continue;
            // The query gives a fraction, the figures hold percent: 0.25 becomes 25, and 1.02 is
            // held at 100.
            cores[number] = std::clamp(*value * 100.0, 0.0, 100.0);
        } else if (!figure.empty()) {
            single[figure] = value;
        }
    }
    auto get = [&single](const char* name) -> std::optional<double> {
        const auto found = single.find(name);
        return found == single.end() ? std::nullopt : found->second;
    };

    const auto up = get("up");
    if (!up) {
        figures.problem = "Prometheus не знает экземпляр «" + instance + "»";
        return figures;
    }
    if (*up < 1) {
        // What the server holds of it is from before: its exporter no longer answers.
        figures.problem =
            std::string(staleText) + ": экземпляр «" + instance + "» не отвечает Prometheus";
        return figures;
    }

    std::vector<std::string> missing;
    if (!cores.empty()) {
        double sum = 0;
        for (const auto& [index, share] : cores) {
            // Shares are packed in order of core number: with only cores 0 and 2 reported, core 2
            // is at position 1.
            figures.cpuCores.push_back(share);
            sum += share;
        }
        figures.cpu = sum / static_cast<double>(cores.size());
    } else {
        missing.emplace_back("CPU");
    }

    // Unlike the other figures, an absent or out-of-range GPU reading is not listed in `missing`.
    if (const auto gpu = get("gpu"); gpu && *gpu >= 0 && *gpu <= 100) figures.gpu = gpu;

    const auto total = bytes(get("memTotal")), available = bytes(get("memAvailable"));
    if (total && available && *total > 0) {
        // Used memory is total minus available: 16 GiB with 12 available gives 4. Without the min,
        // available above total would wrap the unsigned difference to a huge number.
        figures.memory = MachineFigures::Memory{*total - std::min(*available, *total), *total};
    } else {
        missing.emplace_back("ОЗУ");
    }

    const auto size = bytes(get("fsSize")), free = bytes(get("fsFree")),
               avail = bytes(get("fsAvail"));
    if (size && free && avail && *size > 0) {
        // As df: what is in use of what a user can fill; reserved blocks count as neither.
        const std::uint64_t used = *size - std::min(*free, *size);
        // With size 100, free 30 and avail 25, used is 70 and the capacity 95; the 5 reserved are
        // left out.
        figures.volume = MachineFigures::Volume{used + *avail, *avail};
    } else {
        missing.emplace_back("SSD");
    }

    const auto read = rate(get("read")), write = rate(get("write"));
    if (read && write) {
        figures.disk = MachineFigures::Disk{*read, *write};
    } else {
        missing.emplace_back("диск");
    }

    // A partial reading is still returned: `problem` can be set beside figures that were read.
    if (!missing.empty()) {
        std::string names;
        for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
        figures.problem = "Нет данных в Prometheus: " + names;
    }
    return figures;
}

std::optional<std::vector<std::string>> readInstancesReply(const JsonValue& reply) {
    const JsonValue* result = vectorResult(reply);
    // An unusable reply gives nothing, while a valid one without instances gives an empty list.
    if (!result) return std::nullopt;
    std::set<std::string> names;
    for (const JsonValue& sample : result->array) {
        std::string name = labelOf(sample, "instance");
        if (!name.empty() && printable(name)) names.insert(std::move(name));
    }
    return std::vector<std::string>(names.begin(), names.end());
}

std::string failureText(Failure failure, int httpStatus) {
    switch (failure) {
        case Failure::refused:
            return "Prometheus недоступен: соединение отклонено";
        case Failure::timedOut:
            return "Prometheus недоступен: нет ответа";
        case Failure::hostNotFound:
            return "Prometheus недоступен: сервер не найден";
        case Failure::secureChannel:
            return "Prometheus недоступен: ошибка TLS";
        case Failure::denied:
            return "Prometheus отказал в доступе (HTTP " + std::to_string(httpStatus) + ")";
        case Failure::httpError:
            return "Prometheus ответил ошибкой HTTP " + std::to_string(httpStatus);
        case Failure::notJson:
            return "Prometheus прислал непонятный ответ";
        case Failure::tooLarge:
            return "Prometheus прислал слишком большой ответ";
        case Failure::network:
            // Shares the text after the switch, which also serves a value outside the enumerators.
            break;
    }
    return "Prometheus недоступен: ошибка сети";
}

std::string shortName(std::string_view instance) {
    std::string_view host = hostPart(instance);
    const bool address =
        host.find_first_not_of("0123456789.:abcdefABCDEF") == std::string_view::npos &&
        (host.find(':') != std::string_view::npos ||
         std::count(host.begin(), host.end(), '.') == 3);
    if (!address) host = host.substr(0, host.find('.'));
    // ":9100" has an empty host part, so the instance is shown as it came.
    return host.empty() ? std::string(instance) : std::string(host);
}

std::string withoutCredentials(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        const auto scheme = text.find("://", from);
        if (scheme == std::string_view::npos) break;
        const std::size_t authority = scheme + 3;
        // The address runs to the next blank or quote; its host part to the first of "/?#".
        const auto spanEnd = text.find_first_of(" \t\n\"'", authority);
        const std::string_view span = text.substr(
            authority, spanEnd == std::string_view::npos ? spanEnd : spanEnd - authority);
        const auto segmentEnd = span.find_first_of("/?#");
        const std::string_view segment = span.substr(0, segmentEnd);
        // The last "@" counts, as a password may hold one itself: "u:p@ss@h" leaves "h".
        auto at = segment.rfind('@');
        if (at == std::string_view::npos) {
            // "user:pass/word@host": a password may hold "/", "?" and "#" too. Only
            // "host:port" followed by a query or fragment is taken for an address with none.
            const auto colon = segment.find(':');
            const bool port =
                colon != std::string_view::npos &&
                segment.find_first_not_of("0123456789", colon + 1) == std::string_view::npos &&
                segmentEnd != std::string_view::npos && span[segmentEnd] != '/';
            // In "user:12/word@host" the digits are followed by "/", so the last "@" of the whole
            // span is used and "host" remains. "host:9090?q=a@b" counts as a port with a query and
            // stays unchanged.
            if (colon != std::string_view::npos && !port) at = span.rfind('@');
        }
        out.append(text.substr(from, authority - from));
        from = at == std::string_view::npos ? authority : authority + at + 1;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace zorvik::prometheus
