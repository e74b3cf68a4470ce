#include "sampling/PrometheusGroups.h"

#include <cmath>
#include <map>
#include <vector>

#include "sampling/PrometheusParts.h"
#include "sampling/PrometheusQuery.h"

namespace zorvik::prometheus {

using namespace detail;

namespace {

constexpr const char* rateWindow = "[5m]";
// Longer names are cut: the row shows a few dozen characters at most.
constexpr std::size_t longestName = 256;
// A reply naming more groups than this is no answer to the query; the rest are not read.
constexpr std::size_t mostNamesRead = 4 * groupLimit;
// No machine has more processes than the kernel has pids, or more processors than this.
constexpr double mostProcesses = 4194304;
constexpr double mostProcessors = 65536;

// The targets on `instance`'s host: its own port or any other.
std::string onHost(const std::string& instance) {
    const std::string host = regexQuoted(hostPart(instance));
    const bool address6 = host.find(':') != std::string::npos;
    const std::string pattern =
        address6 ? "\\[" + host + "\\](:[0-9]+)?|" + host : host + "(:[0-9]+)?";
    return "instance=~\"" + prometheus::quoted(pattern) + "\"";
}

std::string perGroup(const std::string& expression) {
    return "sum by (groupname) (" + expression + ")";
}

// `text` without the characters printable() refuses; a broken sequence is dropped whole.
std::string shownName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < longestName;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        length = std::min(length, text.size() - i);
        const std::string_view character = text.substr(i, length);
        if (!printable(character)) {
            ++i;  // a lead or continuation byte out of place: on to the next one
            continue;
        }
        if (out.size() + length > longestName) break;
        out.append(character);
        i += length;
    }
    return out;
}

std::optional<std::uint32_t> processCount(std::optional<double> value) {
    if (!value || *value < 0 || *value > mostProcesses || std::floor(*value) != *value) return {};
    return static_cast<std::uint32_t>(*value);
}

std::optional<double> processorShare(std::optional<double> secondsPerSecond) {
    if (!secondsPerSecond || *secondsPerSecond < 0 || *secondsPerSecond > mostProcessors) return {};
    return *secondsPerSecond * 100.0;
}

}  // namespace

std::string groupsQuery(const std::string& instance, SortMode order) {
    const std::string of = onHost(instance);
    auto counter = [&of](const char* metric) {
        return perGroup(std::string("irate(") + metric + "{" + of + "}" + rateWindow + ")");
    };
    const std::string cpu = counter("namedprocess_namegroup_cpu_seconds_total");
    const std::string memory =
        perGroup("namedprocess_namegroup_memory_bytes{" + of + ",memtype=\"resident\"}");
    const std::string disk = counter("namedprocess_namegroup_read_bytes_total") + " + " +
                             counter("namedprocess_namegroup_write_bytes_total");
    const std::string count = perGroup("namedprocess_namegroup_num_procs{" + of + "}");
    const std::string& key = order == SortMode::cpu      ? cpu
                             : order == SortMode::memory ? memory
                                                         : disk;
    // The leading groups among those that have processes: an exporter keeps a group whose
    // processes all ended.
    const std::string leading = "topk(" + std::to_string(groupLimit) + ", (" + key +
                                ") and on (groupname) (" + count + " > 0))";
    std::string query;
    for (const auto& [expression, figure] :
         {std::pair{cpu, "groupCpu"}, std::pair{memory, "groupMemory"},
          std::pair{disk, "groupDisk"}, std::pair{count, "groupCount"}}) {
        if (!query.empty()) query += " or ";
        query += tagged("(" + expression + ") and on (groupname) " + leading, figure);
    }
    return query;
}

ProcessGroups readGroupsReply(const JsonValue& reply, const std::string& instance) {
    ProcessGroups groups;
    const JsonValue* result = vectorResult(reply);
    if (!result) {
        groups.absence = failureText(Failure::notJson);
        return groups;
    }
    // By the name as the server sent it: two names that read alike once cleaned stay apart.
    std::map<std::string, ProcessGroup, std::less<>> byName;
    for (const JsonValue& sample : result->array) {
        const std::string figure = labelOf(sample, figureLabel);
        if (!figure.starts_with("group")) continue;
        const std::string name = labelOf(sample, "groupname");
        auto found = byName.find(name);
        if (found == byName.end()) {
            if (byName.size() >= mostNamesRead) continue;
            ProcessGroup group;
            group.name = shownName(name);
            if (group.name.empty()) continue;
            found = byName.emplace(name, std::move(group)).first;
        }
        ProcessGroup& group = found->second;
        const auto value = sampleValue(sample);
        if (figure == "groupCpu") {
            group.cpu = processorShare(value);
        } else if (figure == "groupMemory") {
            group.memory = bytes(value);
        } else if (figure == "groupDisk") {
            group.diskPerSec = rate(value);
        } else if (figure == "groupCount") {
            group.count = processCount(value);
        }
    }
    for (auto& [name, group] : byName) {
        // A group whose processes all ended is no part of the list.
        if (group.count == 0u) continue;
        groups.rows.push_back(std::move(group));
    }
    if (groups.rows.size() > groupLimit) {
        groups.rows = sortedGroups(std::move(groups.rows), SortMode::cpu, groupLimit);
    }
    if (groups.rows.empty()) groups.absence = groupsMissingText(instance);
    return groups;
}

std::string groupsMissingText(const std::string& instance) {
    const std::string host(hostPart(instance));
    return "Нет данных о процессах: Prometheus не собирает метрики namedprocess_namegroup_* "
           "с хоста «" +
           host +
           "». Установите на нём prometheus-process-exporter с группировкой по имени "
           "(name: \"{{.Comm}}\") и добавьте его в цели Prometheus — на любом порту этого "
           "хоста.";
}

}  // namespace zorvik::prometheus
