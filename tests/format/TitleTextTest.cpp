/*
 * Pins down the strings that a status title turns into. composeStatusTitle makes runs from four
 * loads and formatTitle writes them as plain text, Pango markup or JSON; hand-made runs then bring
 * characters that must be escaped, dropped or replaced. The last tests rebuild runs from text and
 * colour names, and look up formats by name.
 */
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
    // Searching backwards from position 0 can match only there, so this is a starts-with check.
    EXPECT_EQ(markup.rfind("<span size=\"small\" weight=\"semibold\" fgalpha=\"60%\">CPU </span>"
                           "<span weight=\"semibold\" font_features=\"tnum\">12%</span>   ",
                           0),
              0u)
        << markup;
    EXPECT_NE(markup.find("foreground=\"#FF9F0A\">80%</span>"), std::string::npos) << markup;
    EXPECT_NE(markup.find("foreground=\"#FF453A\">95%</span>"), std::string::npos) << markup;
    // The tag closes right after tnum, so 63% carries no foreground colour, unlike 80% and 95%.
    EXPECT_NE(markup.find("tnum\">63%</span>"), std::string::npos) << markup;
}

TEST(TitleText, JsonInTheShapeOfWaybarsCustomModules) {
    struct Case {
        std::vector<TitleRun> runs;
        const char* alert;
    };
    // The class follows the most severe value: 75 alone gives orange, and 90 beside it gives red.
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

// Markup escapes all of these but the backslash; the JSON tooltip is plain text, so there just the
// quote and the backslash are escaped.
TEST(TitleText, MarkupAndJsonEscapeWhatTheyMust) {
    const std::vector<TitleRun> runs = {{"a<b>&'\"\\", TitleRunStyle::value, TitleColor::primary}};
    EXPECT_EQ(formatTitle(runs, TitleFormat::pango),
              "<span weight=\"semibold\" font_features=\"tnum\">a&lt;b&gt;&amp;&apos;&quot;\\"
              "</span>");
    const std::string json = formatTitle(runs, TitleFormat::json);
    EXPECT_NE(json.find("\"tooltip\":\"a<b>&'\\\"\\\\\""), std::string::npos) << json;
}

// Runs from the bus may carry anything: no format lets a control character through (a line
// break would split a panel's line, an escape sequence would drive the terminal), and what is
// printable stays, escaped where the format needs it.
TEST(TitleText, ControlCharactersAreLeftOut) {
    // Without its ESC the sequence leaves [2J behind as ordinary text. U+0085 and U+009F are C1
    // controls, while U+00A0 is the first code after that range and has to stay.
    const std::vector<TitleRun> runs = {
        {"CPU\x1b[2J\n", TitleRunStyle::label, TitleColor::secondary},
        {"1\t2\x07\x7f\r%\u0085\u009f\u00a0\"<", TitleRunStyle::value, TitleColor::red}};
    EXPECT_EQ(formatTitle(runs, TitleFormat::plain), "CPU[2J12%\u00a0\"<");
    for (const auto format : {TitleFormat::plain, TitleFormat::pango, TitleFormat::json}) {
        const std::string line = formatTitle(runs, format);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // With a signed char, bytes from 0x80 up would be negative and count as below 0x20.
            const auto c = static_cast<unsigned char>(line[i]);
            EXPECT_FALSE(c < 0x20 || c == 0x7f) << line;
            if (c == 0xc2 && i + 1 < line.size()) {
                // In UTF-8 a C1 control is 0xC2 and then 0x80 to 0x9F. The mask keeps the top
                // three bits: 0x85 gives 0x80 and is caught, the 0xA0 of a no-break space stays
                // 0xA0 and passes.
                EXPECT_FALSE((static_cast<unsigned char>(line[i + 1]) & 0xe0) == 0x80) << line;
            }
        }
    }
    EXPECT_NE(formatTitle(runs, TitleFormat::pango).find(">12%\u00a0&quot;&lt;</span>"),
              std::string::npos);
    EXPECT_NE(formatTitle(runs, TitleFormat::json).find("\"tooltip\":\"CPU[2J12%\u00a0\\\"<\""),
              std::string::npos);
}

// An instance named on the command line arrives as bytes: what is not UTF-8 shows as U+FFFD,
// so that markup and JSON stay valid.
TEST(TitleText, BytesThatAreNotUTF8ShowAsReplacementCharacters) {
    // 0xFF cannot occur in UTF-8, 0xC3 lacks its second byte, and 0xE2 0x82 lacks its third yet
    // yields one U+FFFD, not two. The b is written in hex because a plain one would be read as
    // part of the escape before it.
    const std::vector<TitleRun> runs = {
        {"we\xff\x62\xc3", TitleRunStyle::value, TitleColor::primary},  // \x62: "b"
        {"  ", TitleRunStyle::separator, TitleColor::primary},
        {"\xe2\x82 CPU", TitleRunStyle::label, TitleColor::secondary}};
    EXPECT_EQ(formatTitle(runs, TitleFormat::plain), "we\uFFFDb\uFFFD  \uFFFD CPU");
    EXPECT_NE(formatTitle(runs, TitleFormat::pango).find(">we\uFFFDb\uFFFD</span>"),
              std::string::npos);
    EXPECT_NE(
        formatTitle(runs, TitleFormat::json).find("\"tooltip\":\"we\uFFFDb\uFFFD  \uFFFD CPU\""),
        std::string::npos);
}

TEST(TitleText, RunsFromTheBusTakeTheirStyleFromTheRole) {
    const auto runs = composeStatusTitle(12, 80, 95, 63);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& run : runs) pairs.emplace_back(run.text, titleColorName(run.color));
    // Only text and colour name are handed over, so equality shows that the style was recovered
    // too.
    EXPECT_EQ(runsFromRoles(pairs), runs);

    // One unknown colour name voids the whole list instead of dropping that run.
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
