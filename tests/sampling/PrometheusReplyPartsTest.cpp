#include "sampling/PrometheusReplyParts.h"

#include <gtest/gtest.h>

#include <string>

#include "sampling/PrometheusQuery.h"
#include "support/CaseNames.h"
#include "support/JsonValues.h"

namespace zorvik::prometheus {
namespace {

using namespace json;

JsonValue refusal(const char* type, JsonValue error) {
    return object({{"status", text("error")}, {"errorType", text(type)}, {"error", error}});
}

struct RefusalCase {
    const char* name;
    JsonValue reply;
    int status;
    std::optional<std::string> line;
};

class PrometheusRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PrometheusRefusal, ReadsAsTheServerSaidIt) {
    EXPECT_EQ(refusalText(GetParam().reply, GetParam().status), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrometheusRefusal,
    ::testing::Values(
        RefusalCase{"bad data", refusal("bad_data", text("1:5: parse error: unexpected \"}\"")),
                    400, "Prometheus отклонил запрос: 1:5: parse error: unexpected \"}\""},
        RefusalCase{"execution", refusal("execution", text("too many samples")), 422,
                    "Prometheus не смог выполнить запрос: too many samples"},
        RefusalCase{"timeout", refusal("timeout", text("query timed out in query execution")), 503,
                    "Prometheus временно не выполняет запросы: query timed out in query execution"},
        RefusalCase{"no reason", refusal("execution", number(3)), 422,
                    "Prometheus не смог выполнить запрос (HTTP 422)"},
        RefusalCase{"a status of 422 with a body of no error", object({}), 422,
                    "Prometheus не смог выполнить запрос (HTTP 422)"},
        RefusalCase{"an error under 200", refusal("internal", text("boom")), 200,
                    "Prometheus не смог выполнить запрос: boom"},
        RefusalCase{"controls and reordering marks",
                    refusal("bad_data", text("bad\n\x1b[2Jquery\u202eevil\t")), 400,
                    "Prometheus отклонил запрос: bad??[2Jquery?evil?"},
        RefusalCase{"an answer", object({{"status", text("success")}}), 200, std::nullopt}),
    CaseName());

TEST(PrometheusRefusal, TheServersTextIsBoundedToWholeCharacters) {
    std::string reason;
    for (int i = 0; i < 300; ++i) reason += "ж";  // two bytes each
    const auto line = refusalText(refusal("bad_data", text(reason)), 400);
    ASSERT_TRUE(line);
    const std::string prefix = "Prometheus отклонил запрос: ";
    ASSERT_EQ(line->substr(0, prefix.size()), prefix);
    EXPECT_EQ(line->substr(prefix.size()), reason.substr(0, serverTextBytes) + "…");
}

TEST(PrometheusWarnings, AreJoinedCleanedAndSkipWhatIsNoText) {
    const JsonValue reply =
        object({{"status", text("success")},
                {"warnings",
                 array({text("partial response"), number(1), text(""), text("store\x07 down")})}});
    EXPECT_EQ(warningsText(reply), "Предупреждение Prometheus: partial response; store? down");
    EXPECT_EQ(warningsText(object({{"status", text("success")}})), "");
    EXPECT_EQ(warningsText(object({{"warnings", text("not a list")}})), "");
}

JsonValue withSamples(std::vector<JsonValue> samples) {
    return object({{"status", text("success")},
                   {"data", object({{"resultType", text("vector")},
                                    {"result", array(std::move(samples))}})}});
}

JsonValue tagged(const char* figure, JsonValue time, JsonValue value) {
    return object({{"metric", object({{figureLabel, text(figure)}})},
                   {"value", array({std::move(time), std::move(value)})}});
}

TEST(PrometheusScrapeTimes, ComeFromTheScrapedPart) {
    const auto times = readScrapeTimes(
        withSamples({tagged("up", number(1700000010.5), text("1")),
                     tagged(scrapedFigure, number(1700000010.5), text("1700000004.25"))}));
    ASSERT_TRUE(times);
    EXPECT_DOUBLE_EQ(times->evaluated, 1700000010.5);
    EXPECT_DOUBLE_EQ(times->scraped, 1700000004.25);
    EXPECT_FALSE(times->recentScrapes);
    const auto counted =
        readScrapeTimes(withSamples({tagged(scrapedFigure, number(20), text("10")),
                                     tagged(recentScrapesFigure, number(20), text("30"))}));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->recentScrapes, 30);
    // The figures' query asks for it.
    EXPECT_NE(figuresQuery("web1:9100").find("timestamp(up{instance=\"web1:9100\"})"),
              std::string::npos);
    EXPECT_NE(figuresQuery("web1:9100").find("count_over_time(up{instance=\"web1:9100\"}[1m])"),
              std::string::npos);
}

TEST(PrometheusScrapeTimes, AreAbsentFromRepliesThatDoNotGiveThemSoundly) {
    for (const JsonValue& reply :
         {withSamples({tagged("up", number(1), text("1"))}),
          withSamples({tagged(scrapedFigure, text("1"), text("1"))}),
          withSamples({tagged(scrapedFigure, number(1), text("soon"))}),
          withSamples({tagged(scrapedFigure, number(1), text("NaN"))}),
          withSamples({tagged(scrapedFigure, number(1), number(1))}), object({}), number(2)}) {
        EXPECT_FALSE(readScrapeTimes(reply));
    }
}

}  // namespace
}  // namespace zorvik::prometheus
