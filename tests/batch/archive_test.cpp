// r10host --archive end to end on a small plant: the coordinator and its worker
// processes, the files and their names, the index, a second run that keeps what is
// complete and unchanged, a day that fails, and an interrupted run.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/process.h"

#include "archive/archiveindex.h"
#include "data/globallibrary.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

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
        settings.write("[role]\npassword=papel\nmin_rounds=1000\n");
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

    // Starts a two-month run (120 line-days) in the background and returns what it printed
    // up to its progress line `until`, so that a test can act in the middle of it.
    QByteArray startLongRun(QProcess &host, const QStringList &extra, const char *until) const
    {
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(R10HOST_PATH, args("06/05/2024", "04/07/2024") + extra);
        EXPECT_TRUE(host.waitForStarted());
        QByteArray out;
        QDeadlineTimer deadline(120000);
        while (!out.contains(until) && !deadline.hasExpired() &&
               host.state() == QProcess::Running) {
            host.waitForReadyRead(1000);
            out += host.readAll();
        }
        return out;
    }

    // Nothing half written: every file of the folder is a report, a workbook or the index.
    void expectOnlyCompleteFiles() const
    {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            EXPECT_TRUE(
                QRegularExpression("^(R10_\\d{4}-\\d\\d-\\d\\d_L\\d+\\.(pdf|xlsx)|R10_indice\\.csv|"
                                   "\\.R10_arquivo\\.lock)$")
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
    // Who made it, when, from which database.
    EXPECT_EQ(done.runUser, "TESTE");
    EXPECT_EQ(done.database, plant.path);
    EXPECT_TRUE(QDateTime::fromString(done.runTime, Qt::ISODate).isValid())
        << done.runTime.toStdString();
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

    // A changed report is evidence: moved aside with both hashes, then made again.
    QByteArray edited;
    {
        QFile pdf(file(done.file));
        ASSERT_TRUE(pdf.open(QIODevice::ReadWrite | QIODevice::Append));
        pdf.write("% edited\n");
        pdf.seek(0);
        edited = pdf.readAll();
    }
    const QString editedSha = sha256File(file(done.file));
    out = archive({"--with-xlsx", "--quiet"}, &code);
    ASSERT_EQ(code, 7) << "divergent, a status of its own: " << out.toStdString();
    EXPECT_TRUE(out.contains("1 gravado(s), 0 mantido(s)")) << out.toStdString();
    EXPECT_TRUE(out.contains("1 divergente(s): R10_2024-05-06_L10.pdf divergente (registrado " +
                             done.sha256 + ", encontrado " + editedSha))
        << out.toStdString();
    const QStringList aside = QDir(file("divergentes")).entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_TRUE(aside.first().startsWith("R10_2024-05-06_L10_")) << aside.first().toStdString();
    QFile kept(file("divergentes/" + aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), edited) << "the changed file as it was found";
    const IndexEntry remade = *ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10});
    EXPECT_EQ(remade.status, DayStatus::Complete);
    EXPECT_TRUE(remade.message.contains(done.sha256) && remade.message.contains(editedSha))
        << remade.message.toStdString();
    EXPECT_EQ(sha256File(file(done.file)), remade.sha256);

    // Other filters would replace the month: refused, unless forced.
    out = archive({"--with-xlsx", "--situation", "0"}, &code);
    EXPECT_EQ(code, 2) << out.toStdString();
    EXPECT_TRUE(out.contains("foi arquivada com outros filtros (situacao=2)")) << out.toStdString();
    EXPECT_EQ(ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10})->filters, "situacao=2");
    out = archive({"--with-xlsx", "--situation", "0", "--force"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(", 0 mantido(s)")) << out.toStdString();
    EXPECT_EQ(ArchiveIndex::read(folder).find({QDate(2024, 5, 6), 10})->filters, "situacao=0");
    expectOnlyCompleteFiles();
}

// A typing error in a line or a filter value is an error before anything is made, not a
// month "sem aberturas" or of "erro".
TEST_F(ArchiveRunTest, ValuesThePlantDoesNotHaveAreRefusedBeforeTheFolderExists)
{
    const struct
    {
        const char *name;
        QStringList extra;
        const char *messagePart;
    } cases[] = {
        {"a habilitation typed wrong", {"--habilitation", "EU"}, "habilitação EU"},
        {"a line not in the plant", {"--line", "99"}, "linha 99"},
        {"an age not in the plant", {"--age", "77"}, "idade 77"},
        {"a chamber that is not a number", {"--chamber", "1x"}, "1x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        const QString out = archive(c.extra, &code);
        EXPECT_EQ(code, 2) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.messagePart))) << out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "no folder made";
    }
    // A line given twice is archived once.
    int code = -1;
    const QString out = archive({"--line", "10"}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[4/4]")) << out.toStdString();
}

// What the monthly timer runs: a whole month into a folder of its own under DIR.
TEST_F(ArchiveRunTest, AMonthGoesIntoItsOwnFolder)
{
    int code = -1;
    // In the sanitizer build LeakSanitizer's own tracer dies (signal 11) at the exit of a
    // month of days mostly without openings, and prints that where --quiet wants nothing;
    // this test is about the folder and the silence, so its run skips the leak check.
    QProcessEnvironment month = env;
    month.insert("ASAN_OPTIONS", month.value("ASAN_OPTIONS") + ":detect_leaks=0");
    const QString out = runProcess(R10HOST_PATH,
                                   {"--params", plant.dir.filePath("plant.params"), "--quiet",
                                    "--archive", folder, "--month", "2024-05", "--line", "10"},
                                   &code, month);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out, QString()) << "--quiet";
    const ArchiveIndex index = ArchiveIndex::read(folder + "/2024-05");
    ASSERT_EQ(index.entries.size(), 31);
    EXPECT_EQ(index.entries.first().day, (LineDay{QDate(2024, 5, 1), 10}));
    EXPECT_EQ(index.entries.last().day, (LineDay{QDate(2024, 5, 31), 10}));
    EXPECT_EQ(index.find({QDate(2024, 5, 6), 10})->status, DayStatus::Complete);
}

// What the monthly timer runs with --catch-up: a missed month and a failed one are made
// at the next run, each in its own folder; a complete month is left as it is.
TEST_F(ArchiveRunTest, AScheduledRunCatchesUpOnMissedAndFailedMonths)
{
    QProcessEnvironment quiet = env;
    quiet.insert("ASAN_OPTIONS", quiet.value("ASAN_OPTIONS") + ":detect_leaks=0");
    const auto scheduled = [&](const char *month, int *code) {
        return runProcess(R10HOST_PATH,
                          {"--params", plant.dir.filePath("plant.params"), "--quiet", "--archive",
                           folder, "--month", month, "--catch-up", "--line", "10"},
                          code, quiet);
    };
    // March archived; April missed (the machine was off); in May one day cannot be
    // written (a folder where its report should go).
    ArchiveIndex march;
    for (QDate day(2024, 3, 1); day.month() == 3; day = day.addDays(1)) {
        IndexEntry e;
        e.day = {day, 10};
        e.status = DayStatus::NoOpenings;
        march.put(e);
    }
    ASSERT_TRUE(QDir().mkpath(folder + "/2024-03"));
    march.write(folder + "/2024-03");
    const QString blocker = folder + "/2024-05/R10_2024-05-06_L10.pdf";
    ASSERT_TRUE(QDir().mkpath(blocker));

    int code = -1;
    QString out = scheduled("2024-05", &code);
    EXPECT_EQ(code, 4) << "May is incomplete: " << out.toStdString();
    EXPECT_TRUE(out.contains("2024-05")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/2024-02")) << "not before the complete month";
    const ArchiveIndex april = ArchiveIndex::read(folder + "/2024-04");
    EXPECT_EQ(april.entries.size(), 30) << "April was made";
    EXPECT_EQ(ArchiveIndex::read(folder + "/2024-05").find({QDate(2024, 5, 6), 10})->status,
              DayStatus::Failed);

    // June's run makes May again, leaves April as it is.
    QDir(blocker).removeRecursively();
    const QByteArray aprilIndex = [&] {
        QFile f(folder + "/2024-04/" + ArchiveIndex::fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    out = scheduled("2024-06", &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // June had no slaughter: said on standard error (the journal), not counted as failure.
    EXPECT_TRUE(out.contains("2024-06")) << out.toStdString();
    EXPECT_FALSE(out.contains("2024-05")) << "--quiet: May made, nothing to say";
    EXPECT_EQ(ArchiveIndex::read(folder + "/2024-05").find({QDate(2024, 5, 6), 10})->status,
              DayStatus::Complete);
    EXPECT_EQ(ArchiveIndex::read(folder + "/2024-06").entries.size(), 30);
    QFile april2(folder + "/2024-04/" + ArchiveIndex::fileName());
    ASSERT_TRUE(april2.open(QIODevice::ReadOnly));
    EXPECT_EQ(april2.readAll(), aprilIndex) << "a complete month is not run again";
}

// Two runs into one folder would each rewrite the other's files and index: the second is
// refused and says who holds the folder.
TEST_F(ArchiveRunTest, ASecondRunIntoTheSameFolderIsRefused)
{
    QProcess first;
    const QByteArray out = startLongRun(first, {"--workers", "1"}, "[1/120]");
    ASSERT_TRUE(out.contains("[1/120]")) << out.toStdString();
    int code = -1;
    const QString second = archive({}, &code, "06/05/2024", "04/07/2024");
    EXPECT_EQ(code, 6) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("já está sendo arquivada por outra execução "
                                               "(processo %1 do usuário")
                                    .arg(first.processId())))
        << second.toStdString();
    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(120000));
    expectOnlyCompleteFiles();
}

TEST_F(ArchiveRunTest, AFailingDayIsListedAndTheNextRunCompletesIt)
{
    // A folder where the day's report should go: that day cannot be written.
    ASSERT_TRUE(QDir().mkpath(file("R10_2024-05-06_L10.pdf")));
    int code = -1;
    QString out = archive({}, &code);
    EXPECT_EQ(code, 4) << "incomplete";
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
    QByteArray out = startLongRun(host, {"--workers", "1"}, "[3/120]");
    ASSERT_TRUE(out.contains("[3/120]")) << out.toStdString();
    ::kill(static_cast<pid_t>(host.processId()), SIGINT);
    ASSERT_TRUE(host.waitForFinished(120000));
    out += host.readAll();
    EXPECT_EQ(host.exitCode(), 4) << "incomplete";
    EXPECT_TRUE(out.contains("interrompido")) << out.toStdString();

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

// A service manager stops a service with SIGTERM, to every process of it: the days under
// way finish as with Ctrl+C, none is left as an error.
TEST_F(ArchiveRunTest, AStopRequestLetsTheDaysUnderWayFinish)
{
    QProcess host;
    QByteArray out = startLongRun(host, {}, "[3/120]");
    ASSERT_TRUE(out.contains("[3/120]")) << out.toStdString();
    // As systemd does with KillMode=control-group: the coordinator and its workers.
    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    const QByteArray workers =
        runProcess("pgrep", {"-P", QString::number(host.processId())}).toUtf8();
    for (const QByteArray &pid : workers.split('\n')) {
        if (!pid.trimmed().isEmpty())
            ::kill(static_cast<pid_t>(pid.trimmed().toInt()), SIGTERM);
    }
    ASSERT_TRUE(host.waitForFinished(120000));
    out += host.readAll();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 4) << out.toStdString();
    EXPECT_TRUE(out.contains("(interrompido)")) << out.toStdString();
    const ArchiveIndex index = ArchiveIndex::read(folder);
    for (const IndexEntry &e : index.entries)
        EXPECT_NE(e.status, DayStatus::Failed) << e.file.toStdString() << e.message.toStdString();
    expectOnlyCompleteFiles();
}

// What a scheduler sees: one exit status per kind of outcome, and nothing at all on
// success with --quiet (no Qt warning either, without a session's runtime folder).
TEST_F(ArchiveRunTest, ExitStatusesTellWhatHappened)
{
    const QString params = plant.dir.filePath("plant.params");
    QFile wrong(plant.dir.filePath("wrong.params"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=errada\r\n")
                    .arg(plant.path)
                    .toLocal8Bit());
    wrong.close();
    const QString pdf = plant.dir.filePath("R10.pdf");
    QProcessEnvironment session = env;
    session.remove("XDG_RUNTIME_DIR");
    session.remove("DISPLAY");
    session.remove("WAYLAND_DISPLAY");
    session.remove("QT_QPA_PLATFORM");
    // This table is about statuses and messages; in the sanitizer build its runs skip the
    // leak check at exit, which libcups fails (it frees its per-thread state only when a
    // thread ends, and the unloaded module takes libcups with it) and whose tracer dies
    // at the end of some runs here. The other archive tests keep it.
    session.insert("ASAN_OPTIONS", session.value("ASAN_OPTIONS") + ":detect_leaks=0");
    QProcessEnvironment noPrintService = session;
    noPrintService.insert("CUPS_SERVER", plant.dir.filePath("nenhum-cups.sock"));
    QProcessEnvironment missingSettings = session;
    missingSettings.insert("R10_SETTINGS", plant.dir.filePath("nao-existe.ini"));
    const QStringList day{"--line", "10", "--date", "06/05/2024"};
    // The edge: parameter files a host cannot use, a plant file the user cannot open.
    const QString emptyParams = plant.dir.filePath("vazio.params");
    QFile(emptyParams).open(QIODevice::WriteOnly);
    const QString paramsFolder = plant.dir.filePath("params.d");
    QDir().mkpath(paramsFolder);
    const QString lockedPlant = plant.dir.filePath("trancada.db");
    ASSERT_TRUE(QFile::copy(plant.path, lockedPlant));
    const QString lockedParams = plant.dir.filePath("trancada.params");
    {
        QFile p(lockedParams);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=senha\r\n")
                    .arg(lockedPlant)
                    .toLocal8Bit());
    }
    // Not writable for this user: a mode for anyone but root, the immutable flag for root.
    const bool root = ::geteuid() == 0;
    QFile::setPermissions(lockedPlant, QFile::ReadOwner | QFile::ReadGroup);
    const bool locked = !root || runProcess("chattr", {"+i", lockedPlant}).isEmpty();
    const char *lockedReason = root ? "Operation not permitted" : "Permission denied";
    const struct
    {
        const char *name;
        QStringList args;
        QProcessEnvironment env;
        int code;
        const char *outputPart; ///< null: nothing at all on either stream
        QString paramsFile = {}; ///< empty: the plant's
    } cases[] = {
        {"done, quietly", QStringList{"--quiet", "--pdf", pdf} + day, session, 0, nullptr},
        {"done", QStringList{"--pdf", pdf} + day, session, 0, "relatório gravado em"},
        {"no slaughter that day",
         {"--pdf", pdf, "--line", "10", "--date", "01/01/2020"},
         session,
         3,
         "Nenhuma abertura"},
        {"a month without openings",
         {"--archive", folder, "--from", "01/01/2020", "--to", "02/01/2020", "--line", "10"},
         session,
         3,
         "Nenhum dia do período"},
        {"an output folder that is not there",
         QStringList{"--pdf", plant.dir.filePath("nao/existe/R10.pdf")} + day, session, 6,
         "nao/existe"},
        {"settings file not there", QStringList{"--pdf", pdf} + day, missingSettings, 2,
         "nao-existe.ini\" (R10_SETTINGS) não pode ser lido"},
        {"a window without a display", {"--window"}, session, 2, "--window precisa de uma tela"},
        {"a print service that is not running", QStringList{"--print"} + day, noPrintService, 6,
         "não está em execução"},
        {"an option without its action", {"--printer", "X"}, session, 2, "só vale com --print"},
        {"a module that is not there",
         {"--module", plant.dir.filePath("nada.so")},
         session,
         1,
         "nada.so"},
        {"a parameter file that is a folder", QStringList{"--pdf", pdf} + day, session, 2,
         "params.d: é uma pasta, não um arquivo", paramsFolder},
        {"an empty parameter file", QStringList{"--pdf", pdf} + day, session, 2,
         "vazio.params está vazio", emptyParams},
        {"a plant file the user cannot open", QStringList{"--pdf", pdf} + day, session, 5,
         lockedReason, lockedParams},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paramsFile == lockedParams && !locked) {
            ADD_FAILURE() << "the plant file could not be made unwritable";
            continue;
        }
        int code = -1;
        const QString out = runProcess(
            R10HOST_PATH,
            QStringList{"--params", c.paramsFile.isEmpty() ? params : c.paramsFile} + c.args, &code,
            c.env);
        EXPECT_EQ(code, c.code) << out.toStdString();
        if (c.outputPart)
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.outputPart))) << out.toStdString();
        else
            EXPECT_EQ(out, QString()) << "nothing on success with --quiet";
        EXPECT_FALSE(out.contains("(status")) << out.toStdString();
        EXPECT_FALSE(out.contains("DBSyncXE: unable")) << out.toStdString();
    }
    if (root)
        runProcess("chattr", {"-i", lockedPlant});
    int code = -1;
    const QString out = runProcess(
        R10HOST_PATH, QStringList{"--params", plant.dir.filePath("wrong.params")}, &code, session);
    EXPECT_EQ(code, 5) << "database refused the login: " << out.toStdString();
}

} // namespace
