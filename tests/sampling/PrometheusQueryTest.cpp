#include "sampling/PrometheusQuery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/CaseNames.h"
#include "support/PrometheusReplies.h"

namespace zorvik::prometheus {
namespace {

using namespace zorvik::testing::prometheus;

constexpr std::uint64_t GiB = 1ULL << 30;

// A machine with two processors, 16 GiB of which 4 available, a 100 GiB root with 60 free of
// which 50 available to the user, and a card at 35 %.
std::vector<JsonValue> healthy() {
    return {sample("up", "1"),
            sample("cpu", "0.25", {{"cpu", "0"}}),
            sample("cpu", "0.75", {{"cpu", "1"}}),
            sample("memTotal", std::to_string(16 * GiB)),
            sample("memAvailable", std::to_string(4 * GiB)),
            sample("fsSize", std::to_string(100 * GiB)),
            sample("fsFree", std::to_string(60 * GiB)),
            sample("fsAvail", std::to_string(50 * GiB)),
            sample("read", "1024"),
            sample("write", "2048.5"),
            sample("gpu", "35")};
}

TEST(PrometheusReply, AHealthyMachineGivesEveryFigure) {
    const MachineFigures f = readFiguresReply(reply(healthy()), "web1:9100");
    EXPECT_EQ(f.problem, "");
    ASSERT_TRUE(f.cpu);
    EXPECT_DOUBLE_EQ(*f.cpu, 50.0);
    EXPECT_EQ(f.cpuCores, (std::vector<double>{25.0, 75.0}));
    EXPECT_EQ(f.gpu, 35.0);
    ASSERT_TRUE(f.memory);
    EXPECT_EQ(f.memory->used, 12 * GiB);
    EXPECT_EQ(f.memory->total, 16 * GiB);
    ASSERT_TRUE(f.volume);
    // As df: 40 GiB used of the 90 GiB a user can fill; reserved blocks count as neither.
    EXPECT_EQ(f.volume->total, 90 * GiB);
    EXPECT_EQ(f.volume->free, 50 * GiB);
    ASSERT_TRUE(f.disk);
    EXPECT_DOUBLE_EQ(f.disk->readPerSec, 1024);
    EXPECT_DOUBLE_EQ(f.disk->writePerSec, 2048.5);
}

TEST(PrometheusReply, ProcessorsComeInTheirNumbersOrder) {
    auto samples = healthy();
    samples.push_back(sample("cpu", "1", {{"cpu", "10"}}));
    samples.push_back(sample("cpu", "0", {{"cpu", "2"}}));
    const auto f = readFiguresReply(reply(samples), "web1:9100");
    EXPECT_EQ(f.cpuCores, (std::vector<double>{25.0, 75.0, 0.0, 100.0}));
}

// Each sample replaced or dropped in turn: what reads "—" and what the panel's line says.
struct BrokenCase {
    const char* name;
    const char* figure;                // the sample to change
    std::optional<std::string> value;  // its new value; absent: the sample is dropped
    bool cpu, memory, volume, disk, gpu;
    const char* problem;
};

class PrometheusBrokenReply : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PrometheusBrokenReply, AffectsOnlyItsFigures) {
    const auto& c = GetParam();
    std::vector<JsonValue> samples;
    for (auto& s : healthy()) {
        const JsonValue* metric = s.member("metric");
        if (metric->member(figureLabel)->string == c.figure) {
            if (!c.value) continue;
            std::map<std::string, std::string> labels;
            for (const auto& [name, label] : metric->object)
                if (name != figureLabel) labels[name] = label.string;
            s = sample(c.figure, *c.value, labels);
        }
        samples.push_back(std::move(s));
    }
    const auto f = readFiguresReply(reply(samples), "web1:9100");
    EXPECT_EQ(f.cpu.has_value(), c.cpu);
    EXPECT_EQ(f.memory.has_value(), c.memory);
    EXPECT_EQ(f.volume.has_value(), c.volume);
    EXPECT_EQ(f.disk.has_value(), c.disk);
    EXPECT_EQ(f.gpu.has_value(), c.gpu);
    EXPECT_EQ(f.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrometheusBrokenReply,
    ::testing::Values(BrokenCase{"unknown instance", "up", std::nullopt, false, false, false, false,
                                 false, "Prometheus не знает экземпляр «web1:9100»"},
                      BrokenCase{"instance down", "up", "0", false, false, false, false, false,
                                 "Данные устарели: экземпляр «web1:9100» не отвечает "
                                 "Prometheus"},
                      BrokenCase{"no card", "gpu", std::nullopt, true, true, true, true, false, ""},
                      BrokenCase{"a card above 100 %", "gpu", "250", true, true, true, true, false,
                                 ""},
                      BrokenCase{"no available memory", "memAvailable", std::nullopt, true, false,
                                 true, true, true, "Нет данных в Prometheus: ОЗУ"},
                      BrokenCase{"memory NaN", "memTotal", "NaN", true, false, true, true, true,
                                 "Нет данных в Prometheus: ОЗУ"},
                      BrokenCase{"memory infinite", "memTotal", "+Inf", true, false, true, true,
                                 true, "Нет данных в Prometheus: ОЗУ"},
                      BrokenCase{"memory beyond any machine", "memTotal", "1e300", true, false,
                                 true, true, true, "Нет данных в Prometheus: ОЗУ"},
                      BrokenCase{"negative volume", "fsAvail", "-5", true, true, false, true, true,
                                 "Нет данных в Prometheus: SSD"},
                      BrokenCase{"volume not a number", "fsSize", "12abc", true, true, false, true,
                                 true, "Нет данных в Prometheus: SSD"},
                      BrokenCase{"no write rate", "write", std::nullopt, true, true, true, false,
                                 true, "Нет данных в Prometheus: диск"},
                      BrokenCase{"processors' shares not numbers", "cpu", "x", false, true, true,
                                 true, true, "Нет данных в Prometheus: CPU"}),
    CaseName());

TEST(PrometheusReply, NoProcessorsNamesTheCPU) {
    std::vector<JsonValue> samples;
    for (auto& s : healthy())
        if (s.member("metric")->member(figureLabel)->string != "cpu") samples.push_back(s);
    const auto f = readFiguresReply(reply(samples), "h");
    EXPECT_FALSE(f.cpu);
    EXPECT_TRUE(f.cpuCores.empty());
    EXPECT_EQ(f.problem, "Нет данных в Prometheus: CPU");
}

TEST(PrometheusReply, RepliesThatAreNoAnswerGiveNoFigures) {
    JsonValue wrongStatus = reply(healthy());
    wrongStatus.object[0].second = text("error");
    JsonValue matrix = reply(healthy());
    matrix.object[1].second.object[0].second = text("matrix");
    JsonValue resultNotArray = reply(healthy());
    resultNotArray.object[1].second.object[1].second = number(3);
    for (const JsonValue& bad :
         {JsonValue{}, number(1), array({}), object({}), wrongStatus, matrix, resultNotArray}) {
        const auto f = readFiguresReply(bad, "h");
        EXPECT_FALSE(f.cpu || f.memory || f.volume || f.disk || f.gpu);
        EXPECT_EQ(f.problem, "Prometheus прислал непонятный ответ");
    }
}

TEST(PrometheusReply, SamplesOfTheWrongShapeAreSkipped) {
    auto samples = healthy();
    samples.push_back(number(4));
    samples.push_back(object({{"metric", number(1)}}));
    JsonValue shortValue = sample("memTotal", "1");
    shortValue.object[1].second.array.pop_back();
    samples.insert(samples.begin(), shortValue);  // an unreadable duplicate first
    JsonValue numericValue = sample("read", "1");
    numericValue.object[1].second.array[1] = number(5);
    samples.push_back(numericValue);  // a number where the text belongs, after the good one
    const auto f = readFiguresReply(reply(samples), "h");
    ASSERT_TRUE(f.memory);
    EXPECT_EQ(f.memory->total, 16 * GiB);
    EXPECT_FALSE(f.disk);  // the later, unreadable read rate wins
}

TEST(PrometheusReply, InstancesAreListedOnceInOrder) {
    auto withInstance = [](const char* name) {
        return object({{"metric", object({{"instance", text(name)}})},
                       {"value", array({number(1), text("1")})}});
    };
    EXPECT_EQ(readInstancesReply(reply({withInstance("b:9100"), withInstance("a:9100"),
                                        withInstance("b:9100"), object({})})),
              (std::vector<std::string>{"a:9100", "b:9100"}));
    EXPECT_EQ(readInstancesReply(reply({})), std::vector<std::string>{});
    EXPECT_FALSE(readInstancesReply(number(1)));
    // Names a terminal would act on, or that would print as two or as another, are left out.
    EXPECT_EQ(readInstancesReply(reply({withInstance("\x1b]0;owned\x07"), withInstance("\x1b[2J"),
                                        withInstance("a:9100\nb:9100"), withInstance("\t"),
                                        withInstance("ev\u202elive:9100"), withInstance("\xc2\x9b"),
                                        withInstance("\xff"), withInstance("хост-1:9100")})),
              (std::vector<std::string>{"хост-1:9100"}));
}

TEST(PrometheusQuery, AsksForEveryFigureOfTheOneInstanceInOneExpression) {
    const std::string query = figuresQuery("web1:9100");
    for (const char* figure : {"up", "cpu", "memTotal", "memAvailable", "fsSize", "fsFree",
                               "fsAvail", "read", "write", "gpu"}) {
        EXPECT_NE(query.find(std::string("\"") + figureLabel + "\", \"" + figure + "\""),
                  std::string::npos)
            << figure;
    }
    EXPECT_NE(query.find("mode!~\"idle|iowait\""), std::string::npos);
    EXPECT_NE(query.find("mountpoint=\"/\""), std::string::npos);
    EXPECT_NE(query.find("instance=~\"web1(:[0-9]+)?\""), std::string::npos);
}

TEST(PrometheusQuery, AnInstanceNameCannotBreakOutOfItsString) {
    const std::string query = figuresQuery("a\"} or vector(1) or x{y=\"");
    EXPECT_EQ(query.find("instance=\"a\"}"), std::string::npos);
    EXPECT_NE(query.find("instance=\"a\\\"} or vector(1)"), std::string::npos);
    EXPECT_EQ(quoted("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
}

TEST(PrometheusNames, ShortNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"web1.example.org:9100", "web1"},
        {"web1:9100", "web1"},
        {"10.0.0.7:9100", "10.0.0.7"},
        {"127.0.0.1:9100", "127.0.0.1"},
        {"[::1]:9100", "::1"},
        {"gpu-box", "gpu-box"},
        {":9100", ":9100"},
    };
    for (const auto& [instance, expected] : cases) EXPECT_EQ(shortName(instance), expected);
}

TEST(PrometheusNames, CredentialsAreRemovedFromAnyURL) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@host:9090/prom", "https://host:9090/prom"},
        {"http://host:9090", "http://host:9090"},
        {"see http://a:b@h1/x and https://c@h2", "see http://h1/x and https://h2"},
        {"http://u:p@ss@h:1?q=a@b", "http://h:1?q=a@b"},
        {"no address here: user:pw@host", "no address here: user:pw@host"},
        {"http://", "http://"},
        // A password may hold what ends an address's host part.
        {"http://u:a/b@h:9090/p", "http://h:9090/p"},
        {"http://u:a#b?c@h", "http://h"},
        {"http://u:12/3@h", "http://h"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(withoutCredentials(text), expected);
}

TEST(PrometheusFailures, TheirLines) {
    EXPECT_EQ(failureText(Failure::refused), "Prometheus недоступен: соединение отклонено");
    EXPECT_EQ(failureText(Failure::denied, 401), "Prometheus отказал в доступе (HTTP 401)");
    EXPECT_EQ(failureText(Failure::httpError, 502), "Prometheus ответил ошибкой HTTP 502");
}

}  // namespace
}  // namespace zorvik::prometheus
