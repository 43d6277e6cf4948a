#include "hostoptions.h"

#include <gtest/gtest.h>

namespace {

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
         "--params FILE is required"},
        {"value missing", {"--params"}, false, "", std::nullopt, "needs FILE"},
        {"company not a number",
         {"--params", "p", "--company", "1,5"},
         false,
         "",
         std::nullopt,
         "needs a number"},
        {"company not finite",
         {"--params", "p", "--company", "inf"},
         false,
         "",
         std::nullopt,
         "needs a number"},
        {"unknown option", {"--params", "p", "--bogus"}, false, "", std::nullopt, "unknown option"},
        {"given twice", {"--params", "a", "--params", "b"}, false, "", std::nullopt, "twice"},
        {"switch with value", {"--help=yes"}, false, "", std::nullopt, "takes no value"},
        // A line break has no place in any value.
        {"pdf file on two lines",
         {"--params", "p", "--pdf", "/tmp/a.pdf\nlot=7"},
         false,
         "",
         std::nullopt,
         "--pdf must not contain control characters"},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto options = host::parseHostOptions(c.args, error);
        ASSERT_EQ(options.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options->paramsFile, c.params);
            EXPECT_EQ(options->company, c.company);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(HostOptions, UsageListsEveryOption)
{
    const std::string text = host::usage();
    for (const host::OptionSpec &spec : host::optionTable())
        EXPECT_NE(text.find(spec.name), std::string::npos) << spec.name;
}

} // namespace
