/*
 * Writes log lines into a temporary folder and compares the resulting files byte by byte, line
 * ends included. The time is a constant and the fixture sets the separators, so file names and
 * time stamps are known in advance. log() passes these to data::appendLog, which makes the folder
 * when it is missing, and contents() reads a file back. The last test asks for the folder used in
 * real runs but writes nothing there.
 */
#include "data/operationlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Month, minute and second have one digit, so a lost leading zero would show in 240131 or in
// 31/01/2024 14:05:09.
const QDateTime kNow(QDate(2024, 1, 31), QTime(14, 5, 9));

class OperationLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = TFormatSettings::fromSystem();
        m_settings.DateSeparator = u'/';
        m_settings.TimeSeparator = u':';
    }
    // SetUp creates neither exe nor LogPDV, so the first line logged has to create both. The
    // trailing slash is needed because file names are appended directly.
    QString folder() const { return m_dir.filePath(QStringLiteral("exe/LogPDV/")); }
    void log(const QString &msg, const QString &nome = {}, const QDateTime &now = kNow)
    {
        data::appendLog(folder(), msg, nome, now, m_settings);
    }
    QByteArray contents(const QString &file) const
    {
        // A file that can't be opened gives a marker text, so a missing log can't pass for an
        // empty one.
        QFile f(folder() + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    TFormatSettings m_settings;
};

TEST_F(OperationLog, WritesTheThreeKindsOfLine)
{
    // INICIO or FIM in capitals leaves out the time stamp, and FIM also adds an empty line. With
    // both in one message INICIO decides, so no empty line follows. Lower-case "inicio" counts as
    // an ordinary message and gets the stamp.
    const struct
    {
        const char *msg;
        const char *lines;
    } cases[] = {
        {"INICIO da carga", "INICIO da carga\r\n"},
        {"FIM da carga", "FIM da carga\r\n\r\n"},
        {"CONFIMADO", "CONFIMADO\r\n\r\n"}, // FIM inside a longer word counts
        {"INICIO e FIM", "INICIO e FIM\r\n"},
        {"inicio em minúsculas", "31/01/2024 14:05:09 - inicio em minúsculas\r\n"},
        {"Venda 42 gravada", "31/01/2024 14:05:09 - Venda 42 gravada\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg);
        // appendLog adds to an existing file, so the line of the case before has to go first.
        QFile::remove(folder() + QStringLiteral("Notificacoes_240131.txt"));
        log(QString::fromUtf8(c.msg));
        EXPECT_EQ(contents(QStringLiteral("Notificacoes_240131.txt")),
                  QString::fromUtf8(c.lines).toLocal8Bit());
    }
}

TEST_F(OperationLog, AppendsPerDayAndPrefix)
{
    log(QStringLiteral("INICIO"));
    log(QStringLiteral("um"));
    log(QStringLiteral("FIM"));
    log(QStringLiteral("venda"), QStringLiteral("Vendas_"));
    log(QStringLiteral("outro dia"), {}, kNow.addDays(1));
    EXPECT_EQ(contents(QStringLiteral("Notificacoes_240131.txt")),
              QByteArray("INICIO\r\n31/01/2024 14:05:09 - um\r\nFIM\r\n\r\n"));
    EXPECT_EQ(contents(QStringLiteral("Vendas_240131.txt")),
              QByteArray("31/01/2024 14:05:09 - venda\r\n"));
    EXPECT_EQ(contents(QStringLiteral("Notificacoes_240201.txt")),
              QByteArray("01/02/2024 14:05:09 - outro dia\r\n"));
}

TEST_F(OperationLog, APrefixCannotLeaveTheLogFolder)
{
    // Slashes and backslashes become underscores while dots stay: "../fora_" turns into
    // ".._fora_". With no separator left the result is one file name, and ".." stops meaning the
    // parent folder once the date and extension follow it.
    const struct
    {
        const char *nome;
        const char *file;
    } cases[] = {
        {"../fora_", ".._fora_240131.txt"},
        {"../../../tmp/x", ".._.._.._tmp_x240131.txt"},
        {"/etc/passwd_", "_etc_passwd_240131.txt"},
        {"a\\b", "a_b240131.txt"},
        {"..", "..240131.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(data::logFileName(QString::fromLatin1(c.nome), kNow.date()),
                  QString::fromLatin1(c.file));
        log(QStringLiteral("x"), QString::fromLatin1(c.nome));
        EXPECT_TRUE(QFile::exists(folder() + QString::fromLatin1(c.file)));
    }
    // Nothing was written beside or above the log folder.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("exe")))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("LogPDV")});
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("exe")});
}

TEST_F(OperationLog, AFolderThatCannotBeHadIsQuietAFileThatCannotBeWrittenRaises)
{
    // A plain file where a parent folder should be: no folder can be made there.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(data::appendLog(m_dir.filePath(QStringLiteral("blocker/LogPDV/")),
                                    QStringLiteral("m"), {}, kNow, m_settings));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("blocker/LogPDV"))));

    // The day's file is a folder: it cannot be opened for appending.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("Notificacoes_240131.txt")));
    // The folder exists this time, so the call gets past that step and fails on opening the file,
    // which raises instead of staying quiet.
    EXPECT_THROW(log(QStringLiteral("m")), data::LogWriteError);
}

TEST(OperationLogFolder, LiesBesideTheRunningExecutable)
{
    const QString folder = data::logFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/LogPDV/")));
    // chopped(8) removes the eight characters of "/LogPDV/". Canonical paths on both sides keep a
    // symbolic link from making equal folders look different.
    EXPECT_EQ(QDir(folder.chopped(8)).canonicalPath(),
              QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}

} // namespace
