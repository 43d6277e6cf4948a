/*
 * Checks how the host's parameter text, one NAME=value per line, is read and turned into
 * connection parameters. ConnectionParameterText is made either from the host's raw bytes through
 * fromHost or from a QString; value() then looks up one name, and applyTo() writes the entries
 * into a db::ParameterList. The tests go from line splitting and name matching, through decoding
 * and the null pointer, to the effect of applying two texts in turn to the same list.
 */
#include "common/failure.h"
#include "db/parameterlist.h"
#include "module/connectionparams.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using module::ConnectionParameterText;

// The last four fields are the expected values of the four names looked up. An empty string covers
// both a name that is absent and one given without a value, since value() answers the same for
// both.
struct ParamCase
{
    const char *name;
    const char *text;
    const char *server;
    const char *user;
    const char *password;
    const char *company;
};

TEST(ConnectionParameterText, ReadsTheHostsLines)
{
    // A line is split at its first equals sign and neither side is trimmed. So "SERVER NAME =
    // plant" defines a name ending in a blank, which the lookup of SERVER NAME does not find,
    // while "USER NAME= ana " keeps both blanks in its value.
    const ParamCase cases[] = {
        {"crlf", "SERVER NAME=plant\r\nUSER NAME=ana\r\nPASSWORD=pw\r\nDEFAULT COMPANY=12", "plant",
         "ana", "pw", "12"},
        {"lf only", "SERVER NAME=plant\nUSER NAME=ana\nPASSWORD=pw\nDEFAULT COMPANY=12\n", "plant",
         "ana", "pw", "12"},
        {"cr only", "SERVER NAME=plant\rUSER NAME=ana\rPASSWORD=pw\rDEFAULT COMPANY=12\r", "plant",
         "ana", "pw", "12"},
        {"mixed breaks", "SERVER NAME=plant\r\nUSER NAME=ana\rPASSWORD=pw\nDEFAULT COMPANY=3",
         "plant", "ana", "pw", "3"},
        {"names ignore case", "server name=plant\r\nUser Name=ana", "plant", "ana", "", ""},
        {"blanks around = belong to name and value", "SERVER NAME = plant\r\nUSER NAME= ana ", "",
         " ana ", "", ""},
        {"value keeps every later =", "PASSWORD=a=b==c", "", "", "a=b==c", ""},
        {"first line of a name wins", "USER NAME=first\r\nUSER NAME=second", "", "first", "", ""},
        {"empty value still wins", "USER NAME=\r\nUSER NAME=second", "", "", "", ""},
        {"lines without = name nothing", "SERVER NAME\r\nSERVER NAME=plant", "plant", "", "", ""},
        {"other names ignored", "HOST=x\r\nDriverID=Ora", "", "", "", ""},
        {"empty text", "", "", "", "", ""},
        {"descriptor with = and ()",
         "SERVER NAME=(DESCRIPTION=(ADDRESS=(HOST=db)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))",
         "(DESCRIPTION=(ADDRESS=(HOST=db)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))", "", "", ""},
    };
    for (const ParamCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = ConnectionParameterText::fromHost(c.text);
        EXPECT_EQ(text.value(QStringLiteral("SERVER NAME")), QString::fromUtf8(c.server));
        EXPECT_EQ(text.value(QStringLiteral("USER NAME")), QString::fromUtf8(c.user));
        EXPECT_EQ(text.value(QStringLiteral("PASSWORD")), QString::fromUtf8(c.password));
        EXPECT_EQ(text.value(QStringLiteral("DEFAULT COMPANY")), QString::fromUtf8(c.company));
    }
}

TEST(ConnectionParameterText, DecodesTheLocalesEightBitText)
{
    // C3 A3 is ã in UTF-8, so the expected result presumes a UTF-8 locale. The second escape ends
    // at the o because o is not a hexadecimal digit.
    const auto text = ConnectionParameterText::fromHost("USER NAME=Jo\xC3\xA3o");
    EXPECT_EQ(text.value(QStringLiteral("user name")), QString::fromUtf8("João"));
    // Bytes the encoding cannot read still give a text (the database then refuses it).
    const auto bad = ConnectionParameterText::fromHost("USER NAME=\xFF\xFE");
    // Only a non-empty result is required; which characters replace the unreadable bytes is left
    // open.
    EXPECT_FALSE(bad.value(QStringLiteral("USER NAME")).isEmpty());
}

TEST(ConnectionParameterText, NullTextIsRefused)
{
    // The exception is caught by hand because its kind has to be inspected as well as its type.
    try {
        ConnectionParameterText::fromHost(nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const common::Failure &e) {
        EXPECT_EQ(e.kind(), common::FailureKind::BadRequest);
    }
}

TEST(ConnectionParameterText, FillsTheConnectionParameters)
{
    db::ParameterList params;
    // Set beforehand to show that applyTo leaves entries alone that the text does not cover.
    params.setValue(QStringLiteral("DriverID"), QStringLiteral("Ora"));
    ConnectionParameterText(
        QStringLiteral("SERVER NAME=plant.db\nUSER NAME=ana\nPASSWORD=pw\nDEFAULT COMPANY=12"))
        .applyTo(params);
    // Three names change on the way: SERVER NAME fills Database, USER NAME fills User_Name and
    // PASSWORD fills Password. DEFAULT COMPANY keeps its own name.
    EXPECT_EQ(params.value(QStringLiteral("Database")), QStringLiteral("plant.db"));
    EXPECT_EQ(params.value(QStringLiteral("User_Name")), QStringLiteral("ana"));
    EXPECT_EQ(params.value(QStringLiteral("Password")), QStringLiteral("pw"));
    EXPECT_EQ(params.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("12"));
    EXPECT_EQ(params.value(QStringLiteral("DriverID")), QStringLiteral("Ora"));

    // A later text without a company takes the entry away; missing names empty the rest.
    ConnectionParameterText(QStringLiteral("SERVER NAME=other.db\nDEFAULT COMPANY="))
        .applyTo(params);
    EXPECT_FALSE(params.contains(QStringLiteral("DEFAULT COMPANY")));
    EXPECT_EQ(params.value(QStringLiteral("Database")), QStringLiteral("other.db"));
    // The list is reused, so ana from the first text would still show here if a missing name were
    // skipped. Checking contains as well as the value tells an emptied entry from a removed one.
    EXPECT_TRUE(params.contains(QStringLiteral("User_Name")));
    EXPECT_EQ(params.value(QStringLiteral("User_Name")), QString());
}

} // namespace
