#include "format/TitleText.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

TEST(TitleText, PlainIsTheTitlesText) {
    EXPECT_EQ(formatTitle(composeStatusTitle(12, std::nullopt, 40, 63), TitleFormat::plain),
              "CPU 12%   GPU —   ОЗУ 40%   SSD 63%");
}

TEST(TitleText, PangoDimsLabelsAndColoursValuesByLoad) {
    const std::string markup = formatTitle(composeStatusTitle(12, 80, 95, 63), TitleFormat::pango);
    EXPECT_EQ(markup.rfind("<span size=\"small\" weight=\"semibold\" fgalpha=\"60%\">CPU </span>"
                           "<span weight=\"semibold\" font_features=\"tnum\">12%</span>   ",
                           0),
              0u)
        << markup;
    EXPECT_NE(markup.find("foreground=\"#FF9F0A\">80%</span>"), std::string::npos) << markup;
    EXPECT_NE(markup.find("foreground=\"#FF453A\">95%</span>"), std::string::npos) << markup;
    EXPECT_NE(markup.find("tnum\">63%</span>"), std::string::npos) << markup;
}

TEST(TitleText, JsonInTheShapeOfWaybarsCustomModules) {
    struct Case {
        std::vector<TitleRun> runs;
        const char* alert;
    };
    const Case cases[] = {
        {composeStatusTitle(12, std::nullopt, 40, 63), "normal"},
        {composeStatusTitle(12, 75, 40, 63), "orange"},
        {composeStatusTitle(90, 75, 40, 63), "red"},
    };
    for (const auto& c : cases) {
        const std::string json = formatTitle(c.runs, TitleFormat::json);
        EXPECT_EQ(json.rfind("{\"text\":\"<span size=\\\"small\\\"", 0), 0u) << json;
        EXPECT_NE(json.find(",\"tooltip\":\"" + plainTitle(c.runs) + "\","), std::string::npos)
            << json;
        EXPECT_NE(json.find(std::string(",\"class\":\"") + c.alert + "\"}"), std::string::npos)
            << json;
        EXPECT_EQ(json.find('\n'), std::string::npos);
    }
}

TEST(TitleText, MarkupAndJsonEscapeWhatTheyMust) {
    const std::vector<TitleRun> runs = {
        {"a<b>&'\"\\\n", TitleRunStyle::value, TitleColor::primary}};
    EXPECT_EQ(formatTitle(runs, TitleFormat::pango),
              "<span weight=\"semibold\" font_features=\"tnum\">a&lt;b&gt;&amp;&apos;&quot;\\\n"
              "</span>");
    const std::string json = formatTitle(runs, TitleFormat::json);
    EXPECT_NE(json.find("\"tooltip\":\"a<b>&'\\\"\\\\\\n\""), std::string::npos) << json;
}

TEST(TitleText, RunsFromTheBusTakeTheirStyleFromTheRole) {
    const auto runs = composeStatusTitle(12, 80, 95, 63);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& run : runs) pairs.emplace_back(run.text, titleColorName(run.color));
    EXPECT_EQ(runsFromRoles(pairs), runs);

    pairs.back().second = "purple";
    EXPECT_EQ(runsFromRoles(pairs), std::nullopt);
}

TEST(TitleText, FormatsByName) {
    EXPECT_EQ(titleFormatNamed("plain"), TitleFormat::plain);
    EXPECT_EQ(titleFormatNamed("pango"), TitleFormat::pango);
    EXPECT_EQ(titleFormatNamed("json"), TitleFormat::json);
    EXPECT_EQ(titleFormatNamed("JSON"), std::nullopt);
    EXPECT_EQ(titleFormatNamed(""), std::nullopt);
}

}  // namespace
}  // namespace zorvik
