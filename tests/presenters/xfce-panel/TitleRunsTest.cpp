// What the XFCE panel plugin takes from a title on the bus: the bounds and checks the GNOME
// Shell extension makes too, and the figures a vertical panel stacks.
#include "TitleRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik::xfce {
namespace {

// A (a(ss)) value of the given pairs, as the application sends it.
GVariant* title(const std::vector<std::pair<std::string, std::string>>& runs) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ss)"));
    for (const auto& [text, role] : runs)
        g_variant_builder_add(&builder, "(ss)", text.c_str(), role.c_str());
    return g_variant_ref_sink(g_variant_new("(a(ss))", &builder));
}

std::optional<std::vector<Run>> read(GVariant* value) {
    auto runs = titleRuns(value);
    g_variant_unref(value);
    return runs;
}

const std::vector<std::pair<std::string, std::string>> sample = {
    {"CPU ", "secondary"}, {"12%", "primary"},    {"   ", "primary"},    {"GPU ", "secondary"},
    {"80%", "orange"},     {"   ", "primary"},    {"ОЗУ ", "secondary"}, {"95%", "red"},
    {"   ", "primary"},    {"SSD ", "secondary"}, {"—", "primary"}};

TEST(TitleRunsTest, TakesTheApplicationsTitle) {
    const auto runs = read(title(sample));
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), sample.size());
    EXPECT_EQ((*runs)[4], (xfce::Run{"80%", Role::orange}));
    EXPECT_EQ((*runs)[7], (xfce::Run{"95%", Role::red}));
    EXPECT_EQ(plainText(*runs), "CPU 12%   GPU 80%   ОЗУ 95%   SSD —");
}

// A title out of bounds is ignored as a whole (the shown one stays); a run holding a control,
// a line break or a reordering mark is left out alone.
TEST(TitleRunsTest, IgnoresTitlesOutOfBoundsAndLeavesOutRunsWithControls) {
    std::vector<std::pair<std::string, std::string>> many(17, {"x", "primary"});
    std::vector<std::pair<std::string, std::string>> sixteen(16, {"x", "primary"});
    const std::string longest(32, 'x');
    const std::string thirtyTwoCyrillic = [] {
        std::string s;
        for (int i = 0; i < 32; ++i) s += "Ж";
        return s;
    }();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> runs;
        std::optional<std::size_t> kept;  // nothing: the title is ignored
    };
    const Case cases[] = {
        {"17 runs", many, std::nullopt},
        {"16 runs", sixteen, 16},
        {"a run of 33 characters", {{longest + "x", "primary"}}, std::nullopt},
        {"a run of 32 characters", {{longest, "primary"}}, 1},
        {"32 two-byte characters", {{thirtyTwoCyrillic, "primary"}}, 1},
        {"an unknown role", {{"CPU ", "secondary"}, {"12%", "blue"}}, std::nullopt},
        {"a line break", {{"CPU ", "secondary"}, {"1\n2%", "primary"}}, 1},
        {"an escape", {{"\x1b[31m", "primary"}, {"12%", "primary"}}, 1},
        {"a C1 control", {{"a\xc2\x85", "primary"}}, 0},
        {"a right-to-left override", {{"\xe2\x80\xae%21", "primary"}, {"x", "red"}}, 1},
        {"an isolate", {{"\xe2\x81\xa6x", "primary"}}, 0},
        {"the line separator",
         {{"a\xe2\x80\xa8"
           "b",
           "primary"}},
         0},
        {"no runs", {}, 0},
    };
    for (const Case& c : cases) {
        const auto runs = read(title(c.runs));
        ASSERT_EQ(runs.has_value(), c.kept.has_value()) << c.what;
        if (runs) {
            EXPECT_EQ(runs->size(), *c.kept) << c.what;
        }
    }
}

TEST(TitleRunsTest, IgnoresValuesOfAnotherType) {
    EXPECT_FALSE(titleRuns(nullptr));
    for (GVariant* other : {g_variant_new("(s)", "CPU 12%"), g_variant_new("(as)", nullptr),
                            g_variant_new("(a(si))", nullptr)}) {
        g_variant_ref_sink(other);
        EXPECT_FALSE(read(other)) << g_variant_get_type_string(other);
    }
}

TEST(TitleRunsTest, StacksTheFiguresBetweenTheGaps) {
    const auto runs = read(title(sample));
    ASSERT_TRUE(runs);
    const auto stacked = figures(*runs);
    ASSERT_EQ(stacked.size(), 4u);
    EXPECT_EQ(plainText(stacked[1]), "GPU 80%");
    EXPECT_EQ(plainText(stacked[3]), "SSD —");
    // Another machine's name before the figures is a figure of its own.
    const auto named = read(title(
        {{"web1", "secondary"}, {"  ", "primary"}, {"CPU ", "secondary"}, {"1%", "primary"}}));
    ASSERT_TRUE(named);
    ASSERT_EQ(figures(*named).size(), 2u);
    EXPECT_EQ(plainText(figures(*named)[0]), "web1");
}

}  // namespace
}  // namespace zorvik::xfce
