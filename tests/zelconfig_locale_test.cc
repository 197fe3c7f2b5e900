// zelconfig in the user's locale, through the installed program and its
// installed catalogues on a pseudo-terminal: LC_MESSAGES picks the texts of
// the screens, legends and messages; English stays the default; the help
// shows the C texts where a locale has none of its own.
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

using namespace zeltest;
namespace fs = std::filesystem;

const char *const kF2 = "\x1bOQ";
const char *const kF6 = "\x1b[17~";

// The German locale, compiled by localedef into a directory of the test
// (LOCPATH), so the machine needs no locale of its own.
class Locale : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "zel-locales.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::string output = dir_ + "/de_DE.UTF-8";
        const char *argv[] = {"localedef", "--no-archive", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
        pid_t pid;
        int status = -1;
        ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ), 0)
            << "localedef (Debian package locales) is needed";
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // localedef exits 1 on warnings about the source; the locale is there.
        ASSERT_TRUE(fs::exists(output + "/LC_MESSAGES")) << "localedef could not make " << output;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // zelconfig without options on a 80x24 terminal, in the given locale
    // settings ("LANG=...", "LC_MESSAGES=..."), none inherited from the test.
    std::unique_ptr<PtyScreen> start(const std::vector<std::string> &locale, int cols = 80)
    {
        PtyOptions options;
        options.cols = cols;
        options.env = box.env();
        for (const char *name : {"LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LC_CTYPE="})
            options.env.push_back(name);
        options.env.push_back("LOCPATH=" + dir_);
        options.env.insert(options.env.end(), locale.begin(), locale.end());
        return std::make_unique<PtyScreen>(box.path(kZelconfig), std::vector<std::string>{}, options);
    }

    Sandbox box;
    static inline std::string dir_;
};

// The screen column at which `what` starts in `row` (a row's text is UTF-8,
// one character per column here); -1 when it is not there.
int column_of(const std::string &row, const std::string &what)
{
    size_t at = row.find(what);
    if (at == std::string::npos)
        return -1;
    int column = 0;
    for (size_t i = 0; i < at; ++i)
        column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return column;
}

struct LocaleCase {
    const char *name;
    std::vector<std::string> settings;
    bool german;
};

class LocaleChoice : public Locale, public ::testing::WithParamInterface<LocaleCase> {};

// The introduction, its legend, the confirmation screen's menu and its own
// legend.
TEST_P(LocaleChoice, DecidesTheLanguageOfTheScreens)
{
    auto screen = start(GetParam().settings);
    ASSERT_TRUE(screen->wait_for_input());
    bool german = GetParam().german;
    EXPECT_EQ(screen->row_text(0), german ? "  zelconfig - Einführung" : "  zelconfig - Introduction")
        << screen->text();
    EXPECT_EQ(screen->row_text(23), german ? "    F2_Weiter    F4_Überspringen    F6_Hilfe"
                                           : "    F2_Continue    F4_Bypass    F6_Help")
        << screen->text();
    screen->send(kF2);
    ASSERT_TRUE(screen->wait_for_input());
    std::string expected_item = german ? "Keine Änderungen nötig - Testen/Speichern und Beenden"
                                       : "No changes needed - Test/Save and Exit";
    EXPECT_NE(screen->text().find(expected_item), std::string::npos) << screen->text();
    EXPECT_EQ(screen->row_text(23), german ? "    F2_Weiter    F3_Ohne Speichern beenden    F6_Hilfe"
                                           : "    F2_Continue    F3_Quit Without Save    F6_Help")
        << screen->text();
    // The device labels stand right-aligned in one column, whatever their
    // characters (German ones hold umlauts: more bytes than columns).
    std::vector<int> columns;
    for (int row = 0; row < screen->rows(); ++row)
        if (int column = column_of(screen->row_text(row), ": Unknown"); column >= 0)
            columns.push_back(column);
    ASSERT_EQ(columns.size(), 4u) << screen->text();
    for (int column : columns)
        EXPECT_EQ(column, columns[0]) << screen->text();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LocaleChoice,
    ::testing::Values(LocaleCase{"German", {"LANG=de_DE.UTF-8"}, true},
                      LocaleCase{"GermanMessagesOnly", {"LANG=C.UTF-8", "LC_MESSAGES=de_DE.UTF-8", "LC_CTYPE=de_DE.UTF-8"}, true},
                      LocaleCase{"GermanWithEnglishMessages", {"LANG=de_DE.UTF-8", "LC_MESSAGES=C"}, false},
                      LocaleCase{"AllOverridesTheRest", {"LANG=C", "LC_ALL=de_DE.UTF-8"}, true},
                      LocaleCase{"Unset", {}, false},
                      LocaleCase{"LocaleTheMachineLacks", {"LANG=fr_FR.UTF-8"}, false}),
    [](const auto &info) { return info.param.name; });

// The introduction's help: the C text of its subject (no German help ships,
// and the subject names its entry in the C index), in a German legend.
TEST_F(Locale, HelpShowsTheCTextsInAGermanFrame)
{
    auto screen = start({"LANG=de_DE.UTF-8"});
    ASSERT_TRUE(screen->wait_for_input());
    screen->send(kF6);
    ASSERT_TRUE(screen->wait_for_input());
    EXPECT_EQ(screen->row_text(0), "  Navigation") << screen->text();
    EXPECT_NE(screen->text().find("Every zelconfig screen has a title line"), std::string::npos) << screen->text();
    EXPECT_EQ(screen->row_text(23), "    F3_Themen    F5_Hilfe beenden") << screen->text();
}

// A message of the start-up checks, on the error screen.
TEST_F(Locale, TerminalTooSmallIsToldInGerman)
{
    auto screen = start({"LANG=de_DE.UTF-8"}, 70);
    ASSERT_TRUE(screen->wait_for_input());
    std::string text = screen->text();
    EXPECT_NE(text.find("Die aktuelle Fenstergröße (70x24) ist leider zu klein."), std::string::npos) << text;
    EXPECT_NE(text.find("Die kleinste Fenstergröße ist 80x24.  Das Programm endet."), std::string::npos) << text;
    EXPECT_NE(text.find("Weiter mit der Eingabetaste"), std::string::npos) << text;
    screen->send("\r");
    ExitStatus status = screen->wait_exit();
    EXPECT_EQ(status.code, 1);
}

} // namespace
