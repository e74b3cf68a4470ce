// Another machine's process groups through Prometheus: the parts of the joined query that ask
// for them, and what their reader makes of the server's answers, sound or not.
#include "sampling/PrometheusGroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/PrometheusReplies.h"

namespace zorvik::prometheus {
namespace {

using namespace zorvik::testing::prometheus;

constexpr std::uint64_t MiB = 1ULL << 20;

// The four samples of one group, as the joined query answers them.
std::vector<JsonValue> group(const std::string& name, std::string cpu, std::string memory,
                             std::string disk, std::string count) {
    // Only the shared groupname label ties the four samples together, and the values travel as
    // text, so a test can send something that is not a number.
    return {sample("groupCpu", std::move(cpu), {{"groupname", name}}),
            sample("groupMemory", std::move(memory), {{"groupname", name}}),
            sample("groupDisk", std::move(disk), {{"groupname", name}}),
            sample("groupCount", std::move(count), {{"groupname", name}})};
}

// Flattens the groups into one list, so the reader has to skip the unrelated samples and gather
// each group again by its label.
std::vector<JsonValue> joined(std::vector<std::vector<JsonValue>> groups) {
    // The figures' own parts come along in the same answer.
    std::vector<JsonValue> samples{sample("up", "1"), sample("cpu", "0.5", {{"cpu", "0"}})};
    for (auto& g : groups)
        for (auto& s : g) samples.push_back(std::move(s));
    return samples;
}

// Finding a row by name keeps the tests independent of row order. The pointer leads into
// groups.rows, so the ProcessGroups must outlive it; a missing name gives nullptr.
const ProcessGroup* named(const ProcessGroups& groups, const std::string& name) {
    for (const auto& g : groups.rows)
        if (g.name == name) return &g;
    return nullptr;
}

TEST(PrometheusGroupsReply, EachGroupHasItsFigures) {
    const ProcessGroups groups = readGroupsReply(
        reply(joined({group("burner", "0.985", std::to_string(12 * MiB), "4096.5", "3"),
                      group("nginx", "0.02", std::to_string(300 * MiB), "0", "12")})),
        "web1:9100");
    // An empty absence means there are rows to show; otherwise it holds the line explaining why
    // there are none.
    EXPECT_EQ(groups.absence, "");
    ASSERT_EQ(groups.rows.size(), 2u);
    const ProcessGroup* burner = named(groups, "burner");
    ASSERT_TRUE(burner);
    ASSERT_TRUE(burner->cpu);
    // The answer carries a fraction of a processor and the row a percentage: 0.985 * 100 = 98.5.
    EXPECT_DOUBLE_EQ(*burner->cpu, 98.5);  // of one processor, as a process row's share
    EXPECT_EQ(burner->memory, 12 * MiB);
    EXPECT_EQ(burner->diskPerSec, 4096.5);
    EXPECT_EQ(burner->count, 3u);
    const ProcessGroup* nginx = named(groups, "nginx");
    ASSERT_TRUE(nginx);
    EXPECT_EQ(nginx->count, 12u);
    EXPECT_EQ(nginx->memory, 300 * MiB);
}

struct BrokenFigure {
    const char* name;
    const char* value;
};

class PrometheusGroupsBrokenFigure : public ::testing::TestWithParam<BrokenFigure> {};

// A value no machine can have leaves the figure absent, never shown as if it were true; the
// group's other figures stay.
TEST_P(PrometheusGroupsBrokenFigure, IsAbsentAndTheOthersStay) {
    const std::string bad = GetParam().value;
    // Every bad value is tried in each of the four figures, with the other three left sound, so a
    // reader that drops the whole group on one bad sample fails here.
    for (const char* figure : {"groupCpu", "groupMemory", "groupDisk", "groupCount"}) {
        SCOPED_TRACE(figure);
        std::vector<JsonValue> samples = group("g", "0.5", "1048576", "100", "2");
        for (auto& s : samples)
            if (s.member("metric")->member(figureLabel)->string == figure)
                s = sample(figure, bad, {{"groupname", "g"}});
        const ProcessGroups groups = readGroupsReply(reply(joined({samples})), "web1:9100");
        ASSERT_EQ(groups.rows.size(), 1u);
        const ProcessGroup& g = groups.rows[0];
        // Comparing the two conditions checks both directions: the broken figure must be absent
        // and the others must be present.
        EXPECT_EQ(!g.cpu, std::string(figure) == "groupCpu");
        EXPECT_EQ(!g.memory, std::string(figure) == "groupMemory");
        EXPECT_EQ(!g.diskPerSec, std::string(figure) == "groupDisk");
        // An unreadable count still leaves the row in place, unlike a count of zero, which removes
        // the group.
        EXPECT_EQ(!g.count, std::string(figure) == "groupCount");
    }
}

// 1e300 is finite but far beyond a 64-bit integer, so a check for NaN and infinity alone would let
// it through. The cases carry separate names because googletest accepts only letters, digits and
// underscores in a test's name, which rules out "+Inf" or an empty text.
INSTANTIATE_TEST_SUITE_P(Values, PrometheusGroupsBrokenFigure,
                         ::testing::Values(BrokenFigure{"NaN", "NaN"}, BrokenFigure{"Inf", "+Inf"},
                                           BrokenFigure{"MinusInf", "-Inf"},
                                           BrokenFigure{"Negative", "-1"},
                                           BrokenFigure{"Huge", "1e300"},
                                           BrokenFigure{"Text", "many"}, BrokenFigure{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrometheusGroupsReply, AFractionOfAProcessIsNoCount) {
    const ProcessGroups groups =
        readGroupsReply(reply(joined({group("g", "0.1", "1", "1", "2.5")})), "web1:9100");
    ASSERT_EQ(groups.rows.size(), 1u);
    // 2.5 is neither rounded nor truncated; the figure is dropped while the row stays.
    EXPECT_FALSE(groups.rows[0].count);
}

// Both groups have zero cpu, memory and disk, so only the count tells them apart: an idle group
// with one living process must remain.
TEST(PrometheusGroupsReply, AGroupWhoseProcessesEndedIsLeftOut) {
    const ProcessGroups groups = readGroupsReply(
        reply(joined({group("gone", "0", "0", "0", "0"), group("here", "0", "0", "0", "1")})),
        "web1:9100");
    ASSERT_EQ(groups.rows.size(), 1u);
    EXPECT_EQ(groups.rows[0].name, "here");
}

struct NameCase {
    const char* label;
    std::string sent;
    std::string shown;  // empty: the group is left out
};

class PrometheusGroupNames : public ::testing::TestWithParam<NameCase> {};

// A process names itself: characters that would act on the text or reorder it are dropped,
// so the group still shows, under a name that cannot pass for another.
TEST_P(PrometheusGroupNames, AreShownWithoutCharactersThatActOnTheText) {
    const ProcessGroups groups =
        readGroupsReply(reply(joined({group(GetParam().sent, "0.1", "1", "1", "1")})), "h:9100");
    if (GetParam().shown.empty()) {
        // A name with nothing left after cleaning would make a blank row, so the group goes
        // instead.
        EXPECT_TRUE(groups.rows.empty());
        return;
    }
    ASSERT_EQ(groups.rows.size(), 1u);
    EXPECT_EQ(groups.rows[0].name, GetParam().shown);
}

// Only the acting character goes, not what follows it: the escape byte is dropped but "[2J" stays
// as plain text. In the broken UTF-8 case 0xC3 expects a continuation byte and "(" is not one, so
// "(" is kept. The Delete literal is split because "\x7fb" would be read as a single hex escape.
// Long names are cut from 1000 characters to 256.
INSTANTIATE_TEST_SUITE_P(
    Names, PrometheusGroupNames,
    ::testing::Values(
        NameCase{"Plain", "nginx", "nginx"}, NameCase{"Cyrillic", "сервер", "сервер"},
        NameCase{"Escape", "ab\x1b[2Jc", "ab[2Jc"}, NameCase{"LineBreak", "a\nb\rc", "abc"},
        NameCase{"Delete",
                 "a\x7f"
                 "b",
                 "ab"},
        NameCase{"RightToLeftOverride", "evil\u202Egpj.exe", "evilgpj.exe"},
        NameCase{"Isolate", "a\u2066b\u2069", "ab"}, NameCase{"C1Control", "a\u0085b", "ab"},
        NameCase{"BrokenUtf8", "a\xff\xc3(b", "a(b"}, NameCase{"OnlyControls", "\x01\x02", ""},
        NameCase{"Empty", "", ""}, NameCase{"Long", std::string(1000, 'x'), std::string(256, 'x')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PrometheusGroupsReply, NamesThatReadAlikeStayApart) {
    // Both names are shown as "ab", so samples have to be gathered by the label as sent. Gathering
    // by the cleaned name would mix two groups' figures in one row.
    const ProcessGroups groups = readGroupsReply(
        reply(joined({group("ab", "0.1", "1", "1", "1"), group("a\x01"
                                                               "b",
                                                               "0.2", "1", "1", "1")})),
        "h:9100");
    EXPECT_EQ(groups.rows.size(), 2u);
}

TEST(PrometheusGroupsReply, AtMostSixtyGroupsTheBusiestFirst) {
    std::vector<std::vector<JsonValue>> many;
    // Cpu rises with the index, from 0 for g0 to 0.499 for g499, so the busiest groups come last
    // in the answer.
    for (int i = 0; i < 500; ++i)
        many.push_back(group("g" + std::to_string(i), std::to_string(i / 1000.0), "1", "1", "1"));
    const ProcessGroups groups = readGroupsReply(reply(joined(std::move(many))), "h:9100");
    ASSERT_EQ(groups.rows.size(), groupLimit);
    // Of the names read (the first ones of an answer far larger than asked), the busiest.
    EXPECT_TRUE(named(groups, "g239"));
    // If reading stops after 240 names, for example, the sixty busiest are g180 to g239, which
    // puts g179 just outside. g499 is the busiest of all but lies beyond the names read.
    EXPECT_FALSE(named(groups, "g179"));
    EXPECT_FALSE(named(groups, "g499"));
}

TEST(PrometheusGroupsReply, WithoutGroupsTheLineSaysWhatToInstallOnThatHost) {
    // An answer with the machine's own figures but no groups and an answer with no samples at all
    // must lead to the same line.
    for (const auto& samples : {joined({}), std::vector<JsonValue>{}}) {
        const ProcessGroups groups = readGroupsReply(reply(samples), "web1.lan:9100");
        EXPECT_TRUE(groups.rows.empty());
        EXPECT_EQ(groups.absence, groupsMissingText("web1.lan:9100"));
    }
    const std::string line = groupsMissingText("web1.lan:9100");
    // The closing quote right after the host shows that the port was cut off, as the advice
    // concerns the machine and not one exporter's address.
    EXPECT_NE(line.find("«web1.lan»"), std::string::npos) << line;
    EXPECT_NE(line.find("prometheus-process-exporter"), std::string::npos) << line;
    EXPECT_NE(line.find("{{.Comm}}"), std::string::npos) << line;
}

TEST(PrometheusGroupsReply, ARepliesThatIsNoAnswerSaysSo) {
    JsonValue failed = reply({});
    // Overwrites the reply's first member, so this depends on reply() putting the status there.
    failed.object[0].second.string = "error";
    const ProcessGroups groups = readGroupsReply(failed, "h:9100");
    EXPECT_TRUE(groups.rows.empty());
    // The failure text takes the place of the installation advice, which would mislead when the
    // server itself reported an error.
    EXPECT_EQ(groups.absence, failureText(Failure::notJson));
}

struct QueryCase {
    SortMode order;
    const char* key;  // the metric the leading groups are picked by
};

class PrometheusGroupsQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PrometheusGroupsQuery, AsksForTheLeadingGroupsOnTheInstancesHost) {
    // Looks for fragments instead of comparing the whole query, so its layout can change as long
    // as these parts survive.
    const std::string query = groupsQuery("web1.lan:9100", GetParam().order);
    for (const char* part :
         {"\"groupCpu\"", "\"groupMemory\"", "\"groupDisk\"", "\"groupCount\"",
          "namedprocess_namegroup_cpu_seconds_total", "namedprocess_namegroup_memory_bytes",
          "memtype=\"resident\"", "namedprocess_namegroup_read_bytes_total",
          "namedprocess_namegroup_write_bytes_total", "namedprocess_namegroup_num_procs"})
        EXPECT_NE(query.find(part), std::string::npos) << part;
    // Any port of the host: the process exporter's is not the node exporter's.
    EXPECT_NE(query.find(R"(instance=~"web1\\.lan(:[0-9]+)?")"), std::string::npos) << query;
    // An exact match on the node exporter's port would find none of the process exporter's series.
    // In the pattern above, the backslash is doubled because the PromQL string uses up one level,
    // leaving an escaped dot for the regular expression.
    EXPECT_EQ(query.find("instance=\"web1.lan:9100\""), std::string::npos);
    // Summing by groupname comes before topk, so a group spread over several series is ranked once
    // by its total. Only the opening of the expression is compared, so the disk case checks no
    // further than the read counter.
    const std::string leading = std::string("topk(60, (sum by (groupname) (") + GetParam().key;
    EXPECT_NE(query.find(leading), std::string::npos) << query;
}

// Cpu and disk come from growing counters and need irate to become a rate, while resident memory
// is a level and is ranked as it stands.
INSTANTIATE_TEST_SUITE_P(
    Orders, PrometheusGroupsQuery,
    ::testing::Values(QueryCase{SortMode::cpu, "irate(namedprocess_namegroup_cpu_seconds_total"},
                      QueryCase{SortMode::memory, "namedprocess_namegroup_memory_bytes"},
                      QueryCase{SortMode::disk, "irate(namedprocess_namegroup_read_bytes_total"}));

TEST(PrometheusGroupsQueryHost, AHostileInstanceCannotBreakOutOfItsString) {
    // Left unescaped, the quote and brace would close the selector, "or vector(1)" would join the
    // query, and "#" would turn the rest into a comment.
    const std::string query = groupsQuery("a\"}) or vector(1) #:9100", SortMode::cpu);
    EXPECT_EQ(query.find("a\"}"), std::string::npos) << query;
    const std::string six = groupsQuery("[::1]:9100", SortMode::cpu);
    // Brackets would form a character class in a regular expression, so they are escaped. The
    // second alternative accepts the bare address, without brackets or port.
    EXPECT_NE(six.find(R"(instance=~"\\[::1\\](:[0-9]+)?|::1")"), std::string::npos) << six;
}

}  // namespace
}  // namespace zorvik::prometheus
