/*
 * Runs argument lists through parseCommandLine and checks the mode, options and error text that
 * come back, then feeds parsed results to sourceKey and sourceArguments. The help and version
 * texts are checked on their own. Two rules run through the tests: an error text exists exactly
 * when the mode is invalid, and credentials inside a URL may be kept in the parsed result but must
 * not appear in an error. The tests share no state, so they can run in any order.
 */
#include "shell/app/CommandLine.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

TEST(CommandLine, OptionsOfTheTitleCommand) {
    using Mode = CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        bool follow;
        TitleFormat format;
    };
    // Order is free, so --follow and --format may come before --title; whether --title is there
    // can only be judged once the whole list is read. Help wins over an unknown option before it,
    // as in --title --bogus --help. Names must match in full: --versions and -help are refused.
    const Case cases[] = {
        {{}, Mode::run, false, TitleFormat::plain},
        {{"--title"}, Mode::title, false, TitleFormat::plain},
        {{"--title", "--follow"}, Mode::title, true, TitleFormat::plain},
        {{"--title", "--format", "pango"}, Mode::title, false, TitleFormat::pango},
        {{"--format=json", "--follow", "--title"}, Mode::title, true, TitleFormat::json},
        {{"--title", "--format", "xml"}, Mode::invalid, false, TitleFormat::plain},
        {{"--title", "--format"}, Mode::invalid, false, TitleFormat::plain},
        {{"--follow"}, Mode::invalid, false, TitleFormat::plain},
        {{"--format", "json"}, Mode::invalid, false, TitleFormat::plain},
        {{"--title", "extra"}, Mode::invalid, false, TitleFormat::plain},
        {{"-t"}, Mode::invalid, false, TitleFormat::plain},
        {{"--help"}, Mode::help, false, TitleFormat::plain},
        {{"-h"}, Mode::help, false, TitleFormat::plain},
        {{"--title", "--bogus", "--help"}, Mode::help, false, TitleFormat::plain},
        {{"--version"}, Mode::version, false, TitleFormat::plain},
        {{"--version", "--help"}, Mode::version, false, TitleFormat::plain},  // the first wins
        {{"--versions"}, Mode::invalid, false, TitleFormat::plain},
        {{"-help"}, Mode::invalid, false, TitleFormat::plain},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.error.empty(), c.mode != Mode::invalid);
        // For a refused line only the mode and the error are promised, so the follow and format
        // values in those rows are mere fillers.
        if (c.mode == Mode::invalid) continue;
        EXPECT_EQ(line.follow, c.follow);
        EXPECT_EQ(line.format, c.format);
    }
    EXPECT_EQ(parseCommandLine({"--title", "--format", "xml"}).error,
              "Неизвестный формат «xml»: plain, pango или json");
}

TEST(CommandLine, UnknownOptionPointsToTheHelp) {
    EXPECT_EQ(parseCommandLine({"--bogus"}).error,
              "Неизвестный параметр «--bogus». Справка: zorvik --help");
}

TEST(CommandLine, ErrorsNeverRepeatAPassword) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--title", "--format", "http://u:secret@h"},
         "Неизвестный формат «http://h»: plain, pango или json"},
        {{"--title", "--format=https://u:se/cr#et@h:9090"},
         "Неизвестный формат «https://h:9090»: plain, pango или json"},
        {{"--prometheus=http://u:se/cret@h", "--bogus=http://u:se#cret@h"},
         "Неизвестный параметр «--bogus=http://h». Справка: zorvik --help"},
    };
    for (const auto& [arguments, error] : cases)
        EXPECT_EQ(parseCommandLine(arguments).error, error);
}

TEST(CommandLine, HelpNamesEveryOptionTheFilesAndTheGnomeExtension) {
    const std::string help = helpText();
    // The comma in "-h," matters: a bare "-h" would also be found inside "--help" and prove
    // nothing.
    for (const char* part : {"--title", "--follow", "--format", "--help", "-h,", "--version",
                             "~/.config/autostart/zorvik.desktop", "~/.local/state/zorvik/answers",
                             "zorvik@example.zorvik", "«Показывать в верхней панели»"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

TEST(CommandLine, VersionIsTheAboutWindowsVersion) {
    EXPECT_EQ(versionText("1.0", "1"), "Zorvik 1.0 (1)\n");
    EXPECT_EQ(versionText("2.3", "41"), "Zorvik 2.3 (41)\n");
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST(CommandLine, OptionsOfAnotherMachine) {
    using Mode = CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::string prometheus, instance;
    };
    const std::string url = "https://u:p@prom:9090";
    // A URL needs either --instance or --list, but not both, and each of those needs the URL.
    // --list also excludes --title. The address must carry a scheme, so prom:9090 is refused, and
    // an empty instance counts as none given.
    const Case cases[] = {
        {{"--prometheus", url, "--instance", "web1:9100"}, Mode::run, url, "web1:9100"},
        {{"--instance=web1:9100", "--prometheus=" + url}, Mode::run, url, "web1:9100"},
        {{"--title", "--prometheus", url, "--instance", "w"}, Mode::title, url, "w"},
        {{"--prometheus", url, "--list"}, Mode::list, url, ""},
        {{"--list"}, Mode::invalid, "", ""},
        {{"--prometheus", url}, Mode::invalid, "", ""},
        {{"--instance", "w"}, Mode::invalid, "", ""},
        {{"--prometheus", url, "--list", "--instance", "w"}, Mode::invalid, "", ""},
        {{"--prometheus", url, "--list", "--title"}, Mode::invalid, "", ""},
        {{"--prometheus", "prom:9090", "--instance", "w"}, Mode::invalid, "", ""},
        {{"--prometheus", url, "--instance"}, Mode::invalid, "", ""},
        {{"--prometheus", url, "--instance", ""}, Mode::invalid, "", ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode);
        if (c.mode == Mode::invalid) {
            // The URL in these rows is often well formed and the fault lies elsewhere, yet the
            // message must still leave out its user and password.
            EXPECT_EQ(line.error.find("u:p@"), std::string::npos);
            continue;
        }
        // The parsed URL keeps its credentials, unlike the one quoted in errors.
        EXPECT_EQ(line.prometheus, c.prometheus);
        EXPECT_EQ(line.instance, c.instance);
    }
    // A mistyped option that holds a URL is echoed without its credentials.
    EXPECT_EQ(parseCommandLine({"--prometheus-url=https://u:p@h"}).error.find("u:p"),
              std::string::npos);
}

TEST(CommandLine, EverySourceHasItsOwnKeyAndArguments) {
    const auto remote = parseCommandLine({"--prometheus", "https://u:p@h:9090", "--instance", "a"});
    // Without a remote source the key is empty and there are no arguments to pass on; a remote one
    // has a key of 16 characters.
    EXPECT_EQ(sourceKey(parseCommandLine({})), "");
    EXPECT_EQ(sourceArguments(parseCommandLine({})), std::vector<std::string>{});
    EXPECT_EQ(sourceKey(remote).size(), 16u);
    // The same source with other credentials is the same Zorvik; another instance is not.
    EXPECT_EQ(sourceKey(remote),
              sourceKey(parseCommandLine({"--prometheus", "https://h:9090", "--instance", "a"})));
    EXPECT_NE(sourceKey(remote),
              sourceKey(parseCommandLine({"--prometheus", "https://h:9090", "--instance", "b"})));
    // Unlike the key, the arguments keep the credentials, and each option and its value are
    // separate entries, so parsing them again yields the same source.
    EXPECT_EQ(sourceArguments(remote),
              (std::vector<std::string>{"--prometheus", "https://u:p@h:9090", "--instance", "a"}));
}

}  // namespace
}  // namespace zorvik
