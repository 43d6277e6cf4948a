/*
 * Checks the host program's command line and the helpers around it. parseHostOptions turns
 * arguments into options, or returns nothing and fills an error text, so the tables pair argument
 * lists with either a result or a part of the message. Further tests cover the days of a month,
 * the command derived for an archive worker, the names in a parameter text and the usage text. The
 * worker test closes the loop by feeding the derived command back to the parser.
 */
#include "exitcodes.h"
#include "hostoptions.h"

#include <gtest/gtest.h>

namespace {

// For an accepted row paramsFile and company are compared; for a refused one only errorPart
// counts, and the other expectations are not read.
struct OptionCase
{
    const char *name;
    std::vector<std::string> args;
    bool ok;
    const char *params;
    std::optional<double> company;
    const char *errorPart;
};

TEST(HostOptions, ParsesTheCommandLine)
{
    // Two number rows mark the limits of --company: 2.5 is accepted while 1,5 is refused, so the
    // decimal sign is a point, and inf is refused although many number parsers read it. --help is
    // accepted without --params, which is otherwise required.
    const OptionCase cases[] = {
        {"params only", {"--params", "p.txt"}, true, "p.txt", std::nullopt, ""},
        {"company", {"--params", "p.txt", "--company", "12"}, true, "p.txt", 12.0, ""},
        {"inline values", {"--params=p.txt", "--company=2.5"}, true, "p.txt", 2.5, ""},
        {"help alone", {"--help"}, true, "", std::nullopt, ""},
        {"params missing",
         {"--company", "1"},
         false,
         "",
         std::nullopt,
         "--params FILE é obrigatório"},
        {"value missing", {"--params"}, false, "", std::nullopt, "precisa de FILE"},
        {"company not a number",
         {"--params", "p", "--company", "1,5"},
         false,
         "",
         std::nullopt,
         "precisa de um número"},
        {"company not finite",
         {"--params", "p", "--company", "inf"},
         false,
         "",
         std::nullopt,
         "precisa de um número"},
        {"opção desconhecida",
         {"--params", "p", "--bogus"},
         false,
         "",
         std::nullopt,
         "opção desconhecida"},
        {"given twice", {"--params", "a", "--params", "b"}, false, "", std::nullopt, "duas vezes"},
        {"switch with value", {"--help=yes"}, false, "", std::nullopt, "não leva valor"},
        // A line break has no place in any value.
        {"pdf file on two lines",
         {"--params", "p", "--pdf", "/tmp/a.pdf\nlot=7"},
         false,
         "",
         std::nullopt,
         "--pdf não pode conter caracteres de controle"},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto options = host::parseHostOptions(c.args, error);
        // This must be an ASSERT: the branch below dereferences options when c.ok is true, and an
        // empty optional must not get that far.
        ASSERT_EQ(options.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options->paramsFile, c.params);
            EXPECT_EQ(options->company, c.company);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

// An option that would be ignored, or a value that would reach the database as another
// one, is a usage error before anything runs.
TEST(HostOptions, RefusesWhatWouldBeIgnoredOrMisread)
{
    using Args = std::vector<std::string>;
    const Args archive{"--params", "p", "--archive", "/srv/r10"};
    // base is taken by value, so each call extends a copy and archive stays the same for the
    // following rows.
    const auto with = [](Args base, const Args &more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // An archive needs either --month or the pair --from and --to, and never both forms at once.
    // --line may be repeated for an archive or a panel but not for a single report, and its number
    // must be whole, at least 1 and within range: 1e308 is a whole, finite double and is still
    // refused. Panel rows that give 1 and 2 as dates expect a message about the conflicting
    // option, not about the dates.
    const struct
    {
        const char *name;
        Args args;
        const char *errorPart; ///< empty: accepted
    } cases[] = {
        {"archive of a month", with(archive, {"--month", "previous"}), ""},
        {"archive of a period", with(archive, {"--from", "01/05/2024", "--to", "31/05/2024"}), ""},
        {"archive without a period", archive, "--from e --to, ou de --month"},
        {"catching up to a month", with(archive, {"--month", "previous", "--catch-up"}), ""},
        {"catching up without a month",
         with(archive, {"--from", "01/05/2024", "--to", "31/05/2024", "--catch-up"}),
         "--catch-up precisa de --month"},
        {"catching up without an archive",
         {"--params", "p", "--pdf", "r.pdf", "--catch-up"},
         "--catch-up só vale com --archive"},
        {"month and period", with(archive, {"--month", "2024-05", "--from", "01/05/2024"}),
         "--month não se combina"},
        {"month that is none", with(archive, {"--month", "2024-13"}), "--month precisa"},
        {"month as a date", with(archive, {"--month", "05/2024"}), "--month precisa"},
        {"archive with a date", with(archive, {"--month", "previous", "--date", "01/05/2024"}),
         "não --date"},
        {"archive with a print", with(archive, {"--month", "previous", "--print"}),
         "não se combina com --pdf"},
        {"archive with a window", with(archive, {"--month", "previous", "--window"}),
         "não se combina"},
        {"period without archive",
         {"--params", "p", "--from", "01/05/2024", "--to", "31/05/2024", "--with-xlsx"},
         "só vale com --archive"},
        {"workers without archive", {"--params", "p", "--workers", "3"}, "só vale com --archive"},
        {"printer without print", {"--params", "p", "--printer", "X"}, "só vale com --print"},
        {"copies without print",
         {"--params", "p", "--pdf", "a.pdf", "--copies", "2"},
         "só vale com --print"},
        {"filter without a report", {"--params", "p", "--habilitation", "UE"}, "só vale com --pdf"},
        {"a line that is not whole",
         {"--params", "p", "--pdf", "a", "--line", "1.5"},
         "número inteiro"},
        {"a line out of range",
         {"--params", "p", "--pdf", "a", "--line", "1e308"},
         "número inteiro"},
        {"a line below one", {"--params", "p", "--pdf", "a", "--line", "0"}, "número inteiro"},
        {"panel of a period on two lines",
         {"--params",       "p",          "--panel",   "a.pdf", "--from", "01/05/2024",
          "--to",           "31/05/2024", "--line",    "1",     "--line", "2",
          "--habilitation", "UE",         "--chamber", "3",     "--age",  "1",
          "--situation",    "1"},
         ""},
        {"panel without a period",
         {"--params", "p", "--panel", "a.pdf", "--from", "01/05/2024"},
         "--panel precisa de --from e --to"},
        {"panel with a day",
         {"--params", "p", "--panel", "a.pdf", "--from", "1", "--to", "2", "--date", "01/05/2024"},
         "--date não vale com --panel"},
        {"panel by lot",
         {"--params", "p", "--panel", "a.pdf", "--from", "1", "--to", "2", "--lot", "3"},
         "--lot não vale com --panel"},
        {"panel with the report",
         {"--params", "p", "--panel", "a.pdf", "--pdf", "b.pdf", "--from", "1", "--to", "2"},
         "--panel não se combina"},
        {"panel sheet without a workbook",
         {"--params", "p", "--pdf", "a", "--with-panel"},
         "--with-panel só vale com --xlsx ou --archive"},
        {"panel sheet by lot",
         {"--params", "p", "--xlsx", "a", "--with-panel", "--lot", "3"},
         "--lot não vale com --with-panel"},
        {"panel with the month archive",
         {"--params", "p", "--archive", "d", "--month", "previous", "--with-panel"},
         ""},
        {"two lines for one report",
         {"--params", "p", "--pdf", "a", "--line", "1", "--line", "2"},
         "--line dada duas vezes"},
        {"a worker without its archive", {"--params", "p", "--archive-worker"}, "só para"},
        {"connection check only", {"--params", "p", "--company", "2", "--quiet"}, ""},
        {"version alone", {"--version"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto options = host::parseHostOptions(c.args, error);
        // The empty marker has to be tested first, because searching the error for an empty string
        // would succeed for any message.
        if (*c.errorPart == '\0') {
            EXPECT_TRUE(options.has_value()) << error;
        } else {
            // EXPECT is enough here, unlike in the test above, since options is not dereferenced
            // in this loop.
            EXPECT_FALSE(options.has_value());
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(HostOptions, ArchiveLinesAreWholeAndOnce)
{
    std::string error;
    const auto options =
        host::parseHostOptions({"--params", "p", "--archive", "d", "--month", "previous", "--line",
                                "12", "--line", "3", "--line", "12", "--line=3"},
                               error);
    ASSERT_TRUE(options.has_value()) << error;
    // The input 12, 3, 12, 3 gives 12, 3: duplicates go, and the order of first appearance stays,
    // without sorting. The last value uses the inline form, so both spellings feed the same list.
    EXPECT_EQ(options->lines, (std::vector<double>{12, 3}));
}

TEST(HostOptions, MonthNamesItsFirstAndLastDay)
{
    // Today's year and month are passed in, which keeps the results independent of the clock. They
    // matter for "previous": January 2024 goes back to December 2023. A month given by name
    // ignores them, as 2100-02 asked in June 2024 shows. The February rows cover the leap rule:
    // 2000 is divisible by 400 and has 29 days, while 2100 is divisible by 100 only and has 28.
    const struct
    {
        const char *month;
        int year, number; // today
        const char *from, *to, *folder;
    } cases[] = {
        {"previous", 2024, 6, "01/05/2024", "31/05/2024", "2024-05"},
        {"previous", 2024, 1, "01/12/2023", "31/12/2023", "2023-12"},
        {"previous", 2024, 3, "01/02/2024", "29/02/2024", "2024-02"},
        {"previous", 2023, 3, "01/02/2023", "28/02/2023", "2023-02"},
        {"2100-02", 2024, 6, "01/02/2100", "28/02/2100", "2100-02"},
        {"2000-02", 2024, 6, "01/02/2000", "29/02/2000", "2000-02"},
        {"2024-04", 2024, 6, "01/04/2024", "30/04/2024", "2024-04"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.month) + " in " + std::to_string(c.number));
        const auto period = host::monthPeriod(c.month, c.year, c.number);
        // Stops the test before period is dereferenced if no month came back.
        ASSERT_TRUE(period.has_value());
        EXPECT_EQ(period->from, c.from);
        EXPECT_EQ(period->to, c.to);
        EXPECT_EQ(period->folderName, c.folder);
    }
    // The accepted form is strict: four digits, a hyphen and two digits from 01 to 12, with
    // nothing after them. The word previous is the one exception, so next is refused like any
    // other text.
    for (const char *bad : {"", "2024-5", "2024-00", "24-05", "2024-05x", "next", "2024/05"})
        EXPECT_FALSE(host::monthPeriod(bad, 2024, 6).has_value()) << bad;
}

// A worker makes the line-days it is given and nothing else of the coordinator's
// command: no print, no window, no report of its own.
TEST(HostOptions, WorkersGetOnlyTheConnectionFolderAndFilters)
{
    std::string error;
    // A coordinator's command with options that must not be passed on: --quiet, --month,
    // --catch-up, --workers and --line are all absent from the expected list.
    const auto options = host::parseHostOptions(
        {"--params", "plant.params", "--company", "2",           "--quiet",     "--archive",
         "/srv/r10", "--month",      "previous",  "--catch-up",  "--with-xlsx", "--workers",
         "3",        "--line",       "1",         "--situation", "1",           "--habilitation",
         "UE",       "--lot",        "7"},
        error);
    ASSERT_TRUE(options.has_value()) << error;
    // Whole vectors are compared, so the order counts too: --with-xlsx comes before the filters
    // whatever its place in the original command. The company is held as a double but must be
    // written back as 2, without decimals.
    const std::vector<std::string> expected{"--params",
                                            "plant.params",
                                            "--company",
                                            "2",
                                            "--archive",
                                            "/srv/r10/2024-05",
                                            "--archive-worker",
                                            "--with-xlsx",
                                            "--situation",
                                            "1",
                                            "--habilitation",
                                            "UE",
                                            "--lot",
                                            "7"};
    // The month's folder is handed over ready made and replaces the archive root. The test
    // therefore does not depend on which month "previous" means on the day it runs.
    EXPECT_EQ(host::workerArguments(*options, "/srv/r10/2024-05"), expected);
    std::string workerError;
    // The derived command has to pass the parser as well. It carries --archive without a month or
    // a period, which is refused in an ordinary command, so --archive-worker must lift that
    // requirement.
    EXPECT_TRUE(host::parseHostOptions(expected, workerError).has_value()) << workerError;
}

TEST(HostOptions, UnknownParameterNamesAreFound)
{
    // Names are compared without regard to case but are not trimmed, so " PASSWORD" is reported
    // with its leading blank. A line without an equals sign defines no name and is passed over,
    // and x=y after the first equals sign is just a value. Unknown names come back as written, in
    // the order of the text.
    const struct
    {
        const char *text;
        std::vector<std::string> unknown;
    } cases[] = {
        {"SERVER NAME=a\r\nUSER NAME=b\r\nPASSWORD=c\r\nDEFAULT COMPANY=1\r\n", {}},
        {"server name=a\nuser name=b", {}},
        {"SERVR NAME=a\rUSER NAME=b\rDEFAULT_COMPANY=2", {"SERVR NAME", "DEFAULT_COMPANY"}},
        {"no equals sign here\r\n\r\nPASSWORD=x=y", {}},
        {" PASSWORD=x", {" PASSWORD"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::unknownParameterNames(c.text), c.unknown);
    }
}

TEST(HostOptions, UsageListsEveryOption)
{
    const std::string text = host::usage();
    // Both loops run over the program's own tables, so an option or exit code added there without
    // a matching usage entry fails here.
    for (const host::OptionSpec &spec : host::optionTable())
        EXPECT_NE(text.find(spec.name), std::string::npos) << spec.name;
    // The code must stand with two blanks on each side, directly before its meaning, so a number
    // that merely occurs elsewhere in the text does not satisfy the check.
    for (const host::ExitCodeText &e : host::kExitCodeTexts)
        EXPECT_NE(text.find("  " + std::to_string(e.code) + "  " + e.meaning), std::string::npos)
            << e.meaning;
}

} // namespace
