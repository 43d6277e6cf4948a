/*
 * Tests the plant's access rules from the password hash up to single SQL statements. The hash is
 * checked against known results, then logins are tried with right and wrong names and passwords,
 * including the processor time a refusal takes. The remaining tests open a RawSession and try
 * statements before and after SET_ROLE, since the role is what opens the plant's tables. Refusals
 * are read as text through errorOf(), where an empty string means the statement succeeded.
 */
#include "plantfixture.h"

#include "hostdb/passwordhash.h"

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// The last vector asks for 40 bytes, more than the 32 that one SHA-256 block yields. It therefore
// covers joining a second block and cutting it to its first 8 bytes.
TEST(PasswordHash, Pbkdf2MatchesPublishedVectors)
{
    struct Vector
    {
        QByteArray password, salt;
        int iterations, length;
        const char *hex;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    };
    for (const Vector &v : vectors)
        EXPECT_EQ(pbkdf2Sha256(v.password, v.salt, v.iterations, v.length).toHex(), QByteArray(v.hex));
}

TEST(PasswordHash, SaltsDifferAndOnlyTheRightPasswordMatches)
{
    // The same password is hashed twice, so any difference between the results comes from the salt
    // alone.
    const PasswordHash one = PasswordHash::make(QStringLiteral("s3nha"), 50);
    const PasswordHash two = PasswordHash::make(QStringLiteral("s3nha"), 50);
    EXPECT_NE(one.salt, two.salt);
    EXPECT_NE(one.hash, two.hash);
    EXPECT_TRUE(one.matches(QStringLiteral("s3nha")));
    EXPECT_FALSE(one.matches(QStringLiteral("S3nha")));
    // A null password has to fail like any other wrong one.
    EXPECT_FALSE(one.matches(QString()));
}

TEST(Login, AcceptsOnlyAKnownUserWithItsPassword)
{
    PlantFixture plant;
    struct Case
    {
        QString user, password;
        bool accepted;
    };
    const Case cases[] = {
        {kUser, kPassword, true},
        {QStringLiteral("ANA"), kPassword, true}, // user names ignore case
        {kUser, QStringLiteral("wrong"), false},
        {kUser, QString(), false},
        {QStringLiteral("nobody"), kPassword, false},
        {QString(), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.user + QLatin1Char('/') + c.password));
        try {
            RawSession session(plant.path(), c.user, c.password);
            EXPECT_TRUE(c.accepted);
            // Logging in as "ana" also reports ANA, so the session keeps the upper-case form
            // whatever was typed.
            EXPECT_EQ(session.session().userName(), QStringLiteral("ANA"));
        } catch (const PlantError &error) {
            EXPECT_FALSE(c.accepted);
            // One message serves an unknown user, a wrong password and empty input, so the reply
            // doesn't tell which part was wrong.
            EXPECT_EQ(error.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        }
    }
}

// The processor time this thread spends on one refused login (the machine's load
// counts little).
double refusedLoginSeconds(const QString &path, const QString &user, const QString &password)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    // The temporary session throws inside its constructor, so the time measured covers opening the
    // file and checking the password, with no work after login.
    EXPECT_THROW(RawSession(path, user, password), PlantError);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond difference may be negative and still adds up correctly. From 2.9 s to 3.1 s
    // it is 1 second minus 0.8, which gives 0.2.
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

TEST(Login, AnUnknownUserCostsWhatAWrongPasswordCosts)
{
#ifdef __SANITIZE_ADDRESS__
    // Instrumented code costs unlike the derivation, which is not instrumented.
    GTEST_SKIP() << "timing ratio not representative under the sanitizers";
#endif
    // Rounds enough for the derivation to outweigh opening the files many times over.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.db"));
    // The builder returned here is dropped at once, so only the logins use the files during the
    // measurement.
    PlantBuilder::create(path, {kUser, kPassword, kRolePassword}, {false, 60000});
    // The least of a few tries each, taken in turns so that a busier moment of the
    // machine weighs on every kind alike.
    double wrongPassword = 1e9, unknownUser = 1e9, emptyUser = 1e9;
    // Other activity can only add to a measurement, so the smallest of four is closest to the true
    // cost.
    for (int i = 0; i < 4; ++i) {
        wrongPassword = std::min(wrongPassword, refusedLoginSeconds(path, kUser, QStringLiteral("wrong")));
        unknownUser = std::min(unknownUser, refusedLoginSeconds(path, QStringLiteral("nobody"), kPassword));
        emptyUser = std::min(emptyUser, refusedLoginSeconds(path, QString(), kPassword));
    }
    // Without the stand-in derivation an unknown user costs about a hundredth.
    for (double other : {unknownUser, emptyUser}) {
        // The bounds are loose to allow for noise. If a wrong password takes 0.030 s, the others
        // must fall between 0.010 s and 0.090 s, while a login that skipped the derivation would
        // land far below.
        EXPECT_GT(other, wrongPassword / 3) << other << " s against " << wrongPassword << " s";
        EXPECT_LT(other, wrongPassword * 3) << other << " s against " << wrongPassword << " s";
    }
}

// Each statement fails, with a message holding messagePart.
void expectRefused(RawSession &s, std::initializer_list<const char *> statements,
                   const char *messagePart = "")
{
    // With the default messagePart any error text passes, because every string contains the empty
    // one. The check that the error is not empty then carries the test.
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        const QString error = s.errorOf(QString::fromUtf8(sql));
        EXPECT_NE(error, QString());
        EXPECT_TRUE(error.contains(QLatin1String(messagePart))) << error.toStdString();
    }
}

TEST(Authorizer, OnlyListedFunctionsCanBeCalled)
{
    PlantFixture plant;
    RawSession s(plant.path(), kUser, kPassword);
    const char *listed[] = {
        "SELECT COUNT(*), MAX(1), ROUND(2.5), COALESCE(NULL, 1) FROM temp.NLS_SESSION_PARAMETERS",
        "SELECT 1 WHERE 'ab' LIKE 'a%'",
        "SELECT USER()",
    };
    // The same session is used for both rounds, so the second shows that enabling the role doesn't
    // widen the set of callable functions.
    for (bool withRole : {false, true}) {
        SCOPED_TRACE(withRole ? "with the role" : "without the role");
        if (withRole)
            s.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
        // fts3_tokenizer hands out a pointer into libsqlite3; the others read the build,
        // fill memory or serve no Oracle text.
        expectRefused(s,
                      {"SELECT hex(fts3_tokenizer('simple'))", "SELECT fts3_tokenizer('simple')",
                       "SELECT sqlite_compileoption_get(0)", "SELECT zeroblob(1000000000)",
                       "SELECT randomblob(8)", "SELECT load_extension('/tmp/x.so')",
                       "SELECT printf('%p', 1)", "SELECT SUM(LENGTH(hex(1)))"},
                      "not authorized");
        // These must keep working in both rounds, or a rule that refused everything would pass the
        // test.
        for (const char *sql : listed) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(s.errorOf(QString::fromUtf8(sql)), QString());
        }
    }
}

TEST(Authorizer, NothingOfThePlantShowsBeforeTheRole)
{
    PlantFixture plant;
    // ANALYZE creates the sqlite_stat1 tables. Without them the statements below would fail for
    // want of a table and prove nothing about access.
    plant.builder().exec(QStringLiteral("ANALYZE"));
    RawSession s(plant.path(), kUser, kPassword);
    expectRefused(s, {"SELECT COUNT(*) FROM KORVA_PEC.sqlite_stat1",
                      "SELECT stat FROM KORVA_PEC.sqlite_stat1 WHERE tbl = 'REGISTRO_ABATE'",
                      "SELECT COUNT(*) FROM KORVA_PEC.sqlite_master",
                      "SELECT sql FROM KORVA_PEC.sqlite_schema",
                      "PRAGMA KORVA_PEC.table_info(REGISTRO_ABATE)",
                      "PRAGMA table_info(REGISTRO_ABATE)", "PRAGMA KORVA_PEC.page_count",
                      "SELECT COUNT(*) FROM pragma_table_info('REGISTRO_ABATE', 'KORVA_PEC')"});
    // The catalogue's statistics count its users, whatever the role.
    EXPECT_NE(s.errorOf(QStringLiteral("SELECT stat FROM main.sqlite_stat1")), QString());
    EXPECT_EQ(s.errorOf(QStringLiteral("PRAGMA busy_timeout = 1000")), QString());

    s.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
    // The stat text begins with the table's row count, and the cast keeps only that leading
    // number. Four matches the fixture's carcasses.
    EXPECT_EQ(
        s.scalar(QStringLiteral("SELECT MAX(CAST(stat AS INTEGER)) FROM KORVA_PEC.sqlite_stat1 "
                                "WHERE tbl = 'REGISTRO_ABATE'"))
            .toInt(),
        4);
    EXPECT_EQ(s.errorOf(QStringLiteral("PRAGMA KORVA_PEC.table_info(REGISTRO_ABATE)")), QString());
    // The role opens the plant's schemas but not the main catalogue, so this stays refused after
    // SET_ROLE.
    EXPECT_NE(s.errorOf(QStringLiteral("SELECT stat FROM main.sqlite_stat1")), QString());
}

TEST(Authorizer, PlantIsReadableOnlyWithTheRoleAndNeverWritable)
{
    PlantFixture plant;
    RawSession s(plant.path(), kUser, kPassword);
    const QString read = QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE");

    EXPECT_NE(s.errorOf(read), QString());
    // The session's own list table also waits for the role, although it lives in temp.
    EXPECT_NE(s.errorOf(QStringLiteral("INSERT INTO temp.CLAUSULA_IN (CHAVE) VALUES (1)")), QString());
    EXPECT_TRUE(s.errorOf(QStringLiteral("SELECT \"KORVA.PKG_KORVA.GET_EMPRESA\"()"))
                    .contains(QLatin1String("ORA-01031")));
    // A wrong password for a granted role and a role the user doesn't have give different Oracle
    // errors, 01979 and 01924.
    EXPECT_TRUE(s.errorOf(QStringLiteral("SELECT SET_ROLE('KORVA_USER', 'guess')"))
                    .contains(QLatin1String("ORA-01979")));
    EXPECT_TRUE(s.errorOf(QStringLiteral("SELECT SET_ROLE('DBA', 'guess')")).contains(QLatin1String("ORA-01924")));
    // Neither failed attempt may leave the role partly enabled.
    EXPECT_FALSE(s.session().roleEnabled());
    EXPECT_NE(s.errorOf(read), QString());

    // The role name is given in lower case here, as its case doesn't matter.
    s.exec(QStringLiteral("SELECT SET_ROLE('korva_user', '%1')").arg(kRolePassword));
    EXPECT_TRUE(s.session().roleEnabled());
    EXPECT_EQ(s.scalar(read).toInt(), 4);

    // Read-only data, a hidden catalogue and no way to reach other files.
    const char *refused[] = {
        "DELETE FROM KORVA_PEC.REGISTRO_ABATE",
        "UPDATE KORVA_FIS.EMPRESA SET SIF = '1'",
        "INSERT INTO KORVA.USUARIO_EMPRESA VALUES ('ANA', 2)",
        "DROP TABLE KORVA_PEC.DIA",
        "CREATE TABLE KORVA_PEC.X (A NUMBER)",
        "SELECT HASH FROM main.USUARIO",
        "SELECT COUNT(*) FROM PAPEL",
        "UPDATE main.PAPEL_USUARIO SET PAPEL = 'X'",
        "ATTACH DATABASE '/tmp/other.db' AS OTHER",
        "DETACH DATABASE KORVA",
        "PRAGMA KORVA_PEC.writable_schema = 1",
        "DROP TABLE temp.CLAUSULA_IN",
    };
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_NE(s.errorOf(QString::fromUtf8(sql)), QString());
    }
    // An error alone doesn't prove that nothing changed, so the data is counted again: still four
    // carcasses, and one user in the catalogue.
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE")).toInt(), 4);
    EXPECT_EQ(plant.builder().scalar(QStringLiteral("SELECT COUNT(*) FROM main.USUARIO")).toInt(), 1);
}

TEST(Authorizer, RoleNeedsAGrantToTheUser)
{
    PlantFixture plant;
    plant.builder().addUser(QStringLiteral("bia"), QStringLiteral("bia-secret"), 1000);
    // Removes the role from the new user, leaving a valid login without a grant. The name is
    // stored in upper case, hence 'BIA'.
    plant.builder().exec(QStringLiteral("DELETE FROM main.PAPEL_USUARIO WHERE USUARIO = 'BIA'"));
    RawSession s(plant.path(), QStringLiteral("bia"), QStringLiteral("bia-secret"));
    // The role password is right, yet the answer is the one for a role the user doesn't have.
    // Knowing the password doesn't replace the grant.
    EXPECT_TRUE(s.errorOf(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword))
                    .contains(QLatin1String("ORA-01924")));
}

TEST(Authorizer, ClosedSessionRefusesItsPrograms)
{
    PlantFixture plant;
    RawSession s(plant.path(), kUser, kPassword);
    // Only the session ends here, and the SQLite handle stays open for the next statement. The
    // RawSession destructor calls close() again, so close() must bear being called twice.
    s.session().close();
    EXPECT_NE(s.errorOf(QStringLiteral("SELECT USER()")), QString());
}

} // namespace

// A user name becomes a server role and a name in statements: only Oracle's unquoted
// names are taken, so none carries a quote, a space or a formatting marker ("ana%2" once
// made the publisher alter role "ANA32").
TEST(Login, TakesOnlyTheUserNamesOracleTakesUnquoted)
{
    PlantFixture plant;
    // These cover the accepted forms: plain letters, the signs $ and #, an accented letter, an
    // underscore and digits after the first character, and a single letter.
    for (const char *name : {"bia", "caixa$1#", "joão_2", "A"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(plant.builder().addUser(QString::fromUtf8(name), kPassword, 1000));
    }
    // Besides the forbidden characters, "1ana" and "_ana" fail on their first character alone. The
    // last name is 31 letters long, one more than Oracle's traditional limit of 30.
    for (const char *name :
         {"ana%2", "o'brien", "x\"y", "a b", "1ana", "_ana", "ana;drop", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(plant.builder().addUser(QString::fromUtf8(name), kPassword, 1000),
                     hostdb::PlantError);
    }
    // An accepted name with signs in it must also work for a login, and it comes back in upper
    // case.
    RawSession s(plant.path(), QStringLiteral("caixa$1#"), kPassword);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT USER()")).toString(), QStringLiteral("CAIXA$1#"));
}
