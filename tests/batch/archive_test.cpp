// r10host --archive end to end on a small plant: the coordinator and its worker
// processes, the files and their names, the index, a second run that keeps what is
// complete and unchanged, a day that fails, and an interrupted run.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/process.h"

#include "archive/archiveindex.h"
#include "data/globallibrary.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace archive;

namespace {

class ArchiveRunTest : public ::testing::Test
{
protected:
    ArchiveRunTest()
    {
        plant.library.reset(); // the host and its workers connect on their own
        Global_Library = nullptr;
        QFile params(plant.dir.filePath("plant.params"));
        EXPECT_TRUE(params.open(QIODevice::WriteOnly));
        params.write(
            QStringLiteral(
                "SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=senha\r\nDEFAULT COMPANY=1\r\n")
                .arg(plant.path)
                .toLocal8Bit());
        QFile settings(plant.dir.filePath("plant.settings"));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[role]\npassword=papel\n");
        env.insert("R10_SETTINGS", plant.dir.filePath("plant.settings"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    QStringList args(const QString &from, const QString &to) const
    {
        return {"--params",  plant.dir.filePath("plant.params"),
                "--archive", folder,
                "--from",    from,
                "--to",      to,
                "--line",    "10",
                "--line",    "12"};
    }

    QString archive(const QStringList &extra, int *code, const QString &from = "05/05/2024",
                    const QString &to = "06/05/2024")
    {
        return runProcess(R10HOST_PATH, args(from, to) + extra, code, env);
    }

    QString file(const QString &name) const { return QDir(folder).filePath(name); }

    // Nothing half written: every file of the folder is a report, a workbook or the index.
    void expectOnlyCompleteFiles() const
    {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            EXPECT_TRUE(QRegularExpression(
                            "^(R10_\\d{4}-\\d\\d-\\d\\d_L\\d+\\.(pdf|xlsx)|R10_indice\\.csv)$")
                            .match(name)
                            .hasMatch())
                << "left in the folder: " << name.toStdString();
        }
        const ArchiveIndex index = ArchiveIndex::read(folder);
        for (const IndexEntry &e : index.entries) {
            if (e.status == DayStatus::Complete) {
                EXPECT_EQ(sha256File(file(e.file)), e.sha256) << e.file.toStdString();
            }
        }
    }

    PlantFixture plant;
    QString folder = plant.dir.filePath("arquivo");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

TEST_F(ArchiveRunTest, WritesEveryLineDayOnceAndKeepsWhatIsCompleteAndUnchanged)
{
    int code = -1;
    QString out = archive({"--with-xlsx"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[4/4]")) << out.toStdString();

    // The index lists every line-day of the period in date and line order; only the day
    // with openings has files.
    ArchiveIndex index = ArchiveIndex::read(folder);
    ASSERT_EQ(index.entries.size(), 4);
    const QList<LineDay> days{{QDate(2024, 5, 5), 10},
                              {QDate(2024, 5, 5), 12},
                              {QDate(2024, 5, 6), 10},
                              {QDate(2024, 5, 6), 12}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(index.entries.at(i).day, days.at(i));
    const IndexEntry done = *index.find({QDate(2024, 5, 6), 10});
    EXPECT_EQ(done.status, DayStatus::Complete);
    EXPECT_EQ(done.file, "R10_2024-05-06_L10.pdf");
    EXPECT_EQ(done.workbook, "R10_2024-05-06_L10.xlsx");
    EXPECT_GT(done.pages, 0);
    EXPECT_GT(done.halfCarcasses, 3);
    EXPECT_EQ(sha256File(file(done.file)), done.sha256);
    EXPECT_EQ(sha256File(file(done.workbook)), done.workbookSha256);
    for (const LineDay &day : {days.at(0), days.at(1), days.at(3)}) {
        EXPECT_EQ(index.find(day)->status, DayStatus::NoOpenings);
        EXPECT_TRUE(index.find(day)->file.isEmpty());
    }
    const QString pdfinfo = runProcess("pdfinfo", {file(done.file)});
    EXPECT_TRUE(pdfinfo.contains("Linha Bovinos - 06/05/2024")) << pdfinfo.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(done.pages))
                    .match(pdfinfo)
                    .hasMatch());
    expectOnlyCompleteFiles();

    // Again: nothing complete is rewritten.
    const QDateTime written = QFileInfo(file(done.file)).lastModified();
    QThread::msleep(1100);
    out = archive({"--with-xlsx"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("0 gravado(s), 1 mantido(s), 3 sem aberturas")) << out.toStdString();
    EXPECT_EQ(QFileInfo(file(done.file)).lastModified(), written);

    // A changed report is made again; other filters make every day again.
    {
        QFile pdf(file(done.file));
        ASSERT_TRUE(pdf.open(QIODevice::Append));
        pdf.write("% edited\n");
    }
    out = archive({"--with-xlsx"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("1 gravado(s), 0 mantido(s)")) << out.toStdString();
    out = archive({"--with-xlsx", "--situation", "0"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(", 0 mantido(s)")) << out.toStdString();
    EXPECT_EQ(ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10})->filters, "situacao=0");
    expectOnlyCompleteFiles();
}

TEST_F(ArchiveRunTest, AFailingDayIsListedAndTheNextRunCompletesIt)
{
    // A folder where the day's report should go: that day cannot be written.
    ASSERT_TRUE(QDir().mkpath(file("R10_2024-05-06_L10.pdf")));
    int code = -1;
    QString out = archive({}, &code);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(
        out.contains("Arquivo incompleto: 0 gravado(s), 0 mantido(s), 3 sem aberturas, 1 com erro"))
        << out.toStdString();
    const IndexEntry failed = *ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10});
    EXPECT_EQ(failed.status, DayStatus::Failed);
    EXPECT_FALSE(failed.message.isEmpty());
    QDir(file("R10_2024-05-06_L10.pdf")).removeRecursively();
    expectOnlyCompleteFiles();

    out = archive({}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10})->status,
              DayStatus::Complete);
    expectOnlyCompleteFiles();
}

TEST_F(ArchiveRunTest, AnInterruptedRunLeavesCompleteFilesAndSaysWhatIsMissing)
{
    // Two months of two lines with one worker: long enough to be interrupted midway.
    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(R10HOST_PATH, args("06/05/2024", "04/07/2024") + QStringList{"--workers", "1"});
    ASSERT_TRUE(host.waitForStarted());
    QByteArray out;
    QDeadlineTimer deadline(120000);
    while (!out.contains("[3/120]") && !deadline.hasExpired() &&
           host.state() == QProcess::Running) {
        host.waitForReadyRead(1000);
        out += host.readAll();
    }
    ASSERT_TRUE(out.contains("[3/120]")) << out.toStdString();
    ::kill(static_cast<pid_t>(host.processId()), SIGINT);
    ASSERT_TRUE(host.waitForFinished(120000));
    out += host.readAll();
    EXPECT_NE(host.exitCode(), 0);
    EXPECT_TRUE(out.contains("interrupted")) << out.toStdString();

    const ArchiveIndex index = ArchiveIndex::read(folder);
    ASSERT_EQ(index.entries.size(), 120);
    int missing = 0;
    for (const IndexEntry &e : index.entries)
        missing += e.status == DayStatus::Missing ? 1 : 0;
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, 118);
    EXPECT_TRUE(out.contains(QStringLiteral("%1 faltando (interrompido)").arg(missing).toUtf8()))
        << out.toStdString();
    EXPECT_EQ(index.find({QDate(2024, 5, 6), 10})->status, DayStatus::Complete);
    expectOnlyCompleteFiles();

    int code = -1;
    const QString again = archive({"--workers", "1"}, &code, "06/05/2024", "04/07/2024");
    EXPECT_EQ(code, 0) << again.toStdString();
    EXPECT_TRUE(again.contains("1 mantido(s)")) << again.toStdString();
    expectOnlyCompleteFiles();
}

} // namespace
