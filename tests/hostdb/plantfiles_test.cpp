/*
 * Checks what PlantBuilder writes to disk and how it treats files it can't use. Helpers make plain
 * text files and foreign or altered SQLite files, which are then given to PlantBuilder::open,
 * RawSession or PlantBuilder::create. Each refusal is checked as a PlantError, and where a file
 * was there beforehand its bytes are compared to show it was left as it was.
 */
#include "plantfixture.h"

#include "hostdb/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// A failed ASSERT returns from this helper only, so the calling test carries on with the failure
// recorded. The bytes reach the disk when the QFile goes out of scope, before the caller uses the
// path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Goes straight to SQLite, so tests can make databases, or alter a plant's, in ways the builder is
// not asked to.
void sqliteExec(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
}

TEST(PlantFiles, CreateWritesPrivateFilesThatOpenAgain)
{
    PlantFixture plant;
    // A plant is a main file plus one file for each schema, and the permissions have to hold for
    // them all.
    QStringList files{plant.path()};
    for (const QString &name : schemaNames())
        files << schemaFilePath(plant.path(), name);
    for (const QString &file : files) {
        SCOPED_TRACE(qPrintable(file));
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
    PlantBuilder reopened = PlantBuilder::open(plant.path());
    EXPECT_EQ(reopened.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE")).toInt(), 4);
    // Declared types stay Oracle's: the data layer types its fields from them.
    EXPECT_EQ(reopened.scalar(QStringLiteral(
                  "SELECT type FROM pragma_table_info('CARCACA_PESAGEM', 'KORVA_PEC') WHERE name = 'PESO1'")),
              QVariant(QStringLiteral("NUMBER(10,3)")));
    // No password is stored in clear.
    const QByteArray catalogue = fileBytes(plant.path());
    EXPECT_FALSE(catalogue.contains(kPassword.toUtf8()));
    EXPECT_FALSE(catalogue.contains(kRolePassword.toUtf8()));
}

TEST(PlantFiles, BadFilesAreRefusedAndLeftUntouched)
{
    QTemporaryDir dir;
    PlantFixture plant;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(text, "SERVER NAME=somewhere\r\n");
    // A valid SQLite database with a table of its own, so being readable by SQLite is not enough
    // to pass for a plant.
    const QString stranger = dir.filePath(QStringLiteral("other.db"));
    sqliteExec(stranger, "CREATE TABLE T (A); INSERT INTO T VALUES (1)");
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    writeFile(empty, QByteArray());
    const QString older = plant.path();
    // The tables stay intact and only the version number drops, so the refusal must come from the
    // version check.
    sqliteExec(older, "PRAGMA user_version = 0");
    PlantFixture partial;
    // The main file is still good here, so opening has to notice that a schema file beside it is
    // gone.
    QFile::remove(schemaFilePath(partial.path(), QStringLiteral("KORVA_MAT")));

    struct Case
    {
        QString path;
        // A fragment of the expected message, enough to tell the reasons for refusal apart.
        const char *message;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.db")), "Não há banco da planta"},
        {dir.path(), "não é um banco da planta"},
        {text, "não é um banco da planta"},
        {stranger, "não é um banco da planta"},
        {empty, "não é um banco da planta"},
        {older, "versão 0 do esquema da planta, mais antiga"},
        {partial.path(), "KORVA_MAT' do banco da planta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        const QByteArray before = fileBytes(c.path);
        // fileBytes() gives empty bytes for a missing file and for an empty one alike, so
        // existence is recorded separately. It shows that a refused open didn't create missing.db.
        const bool existed = QFileInfo::exists(c.path);
        try {
            PlantBuilder::open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const PlantError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << qPrintable(error.message());
        }
        // The missing path and the folder are left out because RawSession fails on them in
        // sqlite3_open_v2, with its own "cannot open" message instead of the fragment expected
        // here.
        if (existed && QFileInfo(c.path).isFile()) {
            try {
                RawSession session(c.path, kUser, kPassword);
                ADD_FAILURE() << "session opened";
            } catch (const PlantError &error) {
                EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << qPrintable(error.message());
            }
        }
        EXPECT_EQ(fileBytes(c.path), before);
        EXPECT_EQ(QFileInfo::exists(c.path), existed);
    }
}

TEST(PlantFiles, CreateRefusesAnExistingFileUnlessToldToReplaceAPlantDatabase)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("precious.txt"));
    writeFile(text, "keep me");
    CreateOptions replace;
    replace.kdfIterations = 1000;
    replace.overwrite = true;
    const PlantAccount account{kUser, kPassword, kRolePassword};

    EXPECT_THROW(PlantBuilder::create(text, account, {false, 1000}), PlantError);
    // Permission to overwrite covers plant databases only, so a text file is refused even with the
    // option set.
    EXPECT_THROW(PlantBuilder::create(text, account, replace), PlantError);
    EXPECT_EQ(fileBytes(text), QByteArray("keep me"));

    PlantFixture plant;
    const QString path = plant.path();
    EXPECT_THROW(PlantBuilder::create(path, account, {false, 1000}), PlantError);
    PlantBuilder fresh = PlantBuilder::create(path, account, replace);
    // The fixture had four carcasses. Zero shows that the replacement starts empty and keeps no
    // rows of the old schema files.
    EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE")).toInt(), 0);

    EXPECT_THROW(PlantBuilder::create(dir.filePath(QStringLiteral("no/such/folder/p.db")), account,
                                      {false, 1000}),
                 PlantError);
}

TEST(PlantFiles, AFailedCreateLeavesNoFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.db"));
    // The null user password makes creation fail. The folder must then hold neither the main file
    // nor a schema file.
    EXPECT_THROW(PlantBuilder::create(path, {kUser, QString(), kRolePassword}, {false, 1000}), PlantError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

} // namespace
