// Report files are complete or untouched: every failure leaves an earlier file at the
// path byte for byte, no temporary file beside it, and says why.
#include "faultplant.h"

#include "engine/errors.h"
#include "engine/pdfdevice.h"
#include "module/r10report.h"
#include "reports/r10run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using faults::FaultPlant;

// Only compared byte for byte, so it need not be a complete PDF.
const QByteArray kEarlier = "%PDF-1.4 the report of yesterday, which must survive\n";

// A failed ASSERT leaves just this helper, not the calling test. The file is closed on return, so
// its bytes are on disk before the report is written.
void writeEarlier(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kEarlier);
}

TEST(ReportFiles, EveryFailureLeavesTheEarlierFileAndNoTemporary)
{
    FaultPlant plant;
    reports::R10Run run(*plant.library->DBXConnection);
    // Started once with the fault off; the same run is written again for each failing target and
    // for the final good one.
    run.start(FaultPlant::selecaoDoDia());
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/R10.pdf");
    writeEarlier(target);
    // A folder bearing the name of a report, so the third case finds its target taken by something
    // that is not a file.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pasta.pdf")));

    struct Case
    {
        const char *name;
        QString file;
        const char *messagePart;
        std::function<void()> before;
    };
    // Writes to /dev/full fail with the system's "no space" error, which gives a full disk without
    // filling one.
    const Case cases[] = {
        {"a full device", QStringLiteral("/dev/full"), "No space left on device", {}},
        {"a folder that does not exist",
         folder + QStringLiteral("/nao/existe/R10.pdf"),
         "Não foi possível gravar",
         {}},
        {"a folder where the file should be",
         folder + QStringLiteral("/pasta.pdf"),
         "Não foi possível gravar",
         {}},
    };
    // Taken after R10.pdf and pasta.pdf are in place; any extra name in a later listing is a
    // leftover of a failed write.
    const QStringList entries = faults::folderEntries(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        std::string message;
        try {
            // The device is a temporary, destroyed even when write throws, so whatever its
            // destructor cleans up is gone before the folder is checked.
            engine::PdfDevice(c.file).write(run.report());
            ADD_FAILURE() << "written without error";
        } catch (const std::exception &e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        EXPECT_EQ(faults::fileBytes(target), kEarlier);
        EXPECT_EQ(faults::folderEntries(folder), entries);
    }
    // A writer that renamed a finished file over its target would have turned the device into a
    // regular file, which a process running as root could do.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile()) << "the device was not replaced";

    // A stored program failing on a later page stops the report there: the file
    // written so far is dropped and the earlier one stays.
    {
        plant.raiseOnCarcass(true);
        reports::R10Run failing(*plant.library->DBXConnection);
        std::string message;
        try {
            // Both start and write are inside the try, as the error may come from either; the
            // message must carry the text the SQL function raised.
            failing.start(FaultPlant::selecaoDoDia());
            engine::PdfDevice(target).write(failing.report());
            ADD_FAILURE() << "written without error";
        } catch (const std::exception &e) {
            message = e.what();
        }
        // Switched off again because the good report at the end uses the same plant and reaches
        // the same carcass.
        plant.raiseOnCarcass(false);
        EXPECT_NE(message.find(FaultPlant::kMensagemFalha), std::string::npos) << message;
        EXPECT_EQ(faults::fileBytes(target), kEarlier);
        EXPECT_EQ(faults::folderEntries(folder), entries);
    }

    // Root is not held back by folder permissions, so the write would succeed and the case would
    // prove nothing.
    if (geteuid() != 0) {
        // Without write permission no entry can be created or renamed in the folder, although
        // R10.pdf itself stays writable.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_THROW(engine::PdfDevice(target).write(run.report()), engine::OutputError);
        // Restored before the checks, and so that the temporary folder can be removed at the end.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        EXPECT_EQ(faults::fileBytes(target), kEarlier);
        EXPECT_EQ(faults::folderEntries(folder), entries);
    }

    // And when all goes well the file is replaced by the complete report.
    const int pages = engine::PdfDevice(target).write(run.report());
    // More than two pages shows that the plant is long enough for a fault to strike after the
    // first page.
    EXPECT_GT(pages, 2);
    EXPECT_TRUE(faults::pdfChecks(target));
    // The report took the place of the earlier file under the same name, so the listing has not
    // changed.
    EXPECT_EQ(faults::folderEntries(folder), entries);
}

/// r10host on the fault plant, writing to `pdf`; `limitBytes` > 0 caps the size of any
/// file the process writes (the kernel refuses the write beyond it, as a full disk does).
/// With `killedAtLimit` the process is killed where the kernel refuses the write.
faults::Run runHost(FaultPlant &plant, const QString &pdf, qint64 limitBytes = 0,
                    const QStringList &extra = {}, const QString &output = QStringLiteral("--pdf"),
                    bool killedAtLimit = false)
{
    // Written afresh for each run, so a test may call this repeatedly with the same plant.
    const QString params = plant.writeHostFiles();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R10_SETTINGS"), plant.settingsPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    if (limitBytes > 0) {
        // Runs in the child between fork and exec, so the limit never touches the test process.
        // Only calls that are allowed after a fork belong here; the values are captured by copy.
        host.setChildProcessModifier([limitBytes, killedAtLimit] {
            const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Exceeding the limit sends SIGXFSZ, which kills by default. When ignored, the write
            // fails with an error the host can report, and an ignored signal stays ignored across
            // exec. SIG_DFL is set explicitly because an inherited "ignore" would survive as well.
            signal(SIGXFSZ, killedAtLimit ? SIG_DFL : SIG_IGN);
        });
    }
    // An archive takes its period from the extra options, a report its day from here.
    QStringList arguments{QStringLiteral("--params"), params, output, pdf, QStringLiteral("--line"),
                          QStringLiteral("10")};
    if (output != QLatin1String("--archive"))
        arguments << QStringLiteral("--date") << QStringLiteral("06/05/2024");
    host.start(QStringLiteral(R10HOST_PATH), arguments + extra);
    faults::Run run;
    // A timeout or a death by signal leaves exitCode at -1, which the tests read as non-zero.
    if (host.waitForFinished(120000) && host.exitStatus() == QProcess::NormalExit)
        run.exitCode = host.exitCode();
    run.output = QString::fromLocal8Bit(host.readAll());
    return run;
}

TEST(ReportFiles, R10HostReportsAFullDiskWithANonZeroExitAndKeepsTheEarlierReport)
{
    FaultPlant plant;
    plant.library.reset(); // the host connects on its own
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("r.pdf"));

    // A complete report replaces an earlier file.
    writeEarlier(pdf);
    faults::Run run = runHost(plant, pdf);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("relatório gravado em")))
        << run.output.toStdString();
    EXPECT_TRUE(faults::pdfChecks(pdf));
    // The complete report is both the file to protect and the measure for the next limit: if it
    // has 100000 bytes, the next run is stopped at 50000.
    const QByteArray earlier = faults::fileBytes(pdf);
    const QStringList entries = faults::folderEntries(out.path());

    // The disk fills up half-way through the new report.
    run = runHost(plant, pdf, earlier.size() / 2);
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("relatório gravado")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Não foi possível gravar")))
        << run.output.toStdString();
    EXPECT_EQ(faults::fileBytes(pdf), earlier) << "the earlier report is intact";
    EXPECT_EQ(faults::folderEntries(out.path()), entries) << "no temporary file is left";

    // The same host without a size limit, where the error comes from the device and its system
    // text must reach the output.
    run = runHost(plant, QStringLiteral("/dev/full"));
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("No space left on device")))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("relatório gravado")))
        << run.output.toStdString();
}

TEST(ReportFiles, EveryOutputThatCannotBeWrittenIsTheSameFileError)
{
    FaultPlant plant;
    plant.library.reset();
    QTemporaryDir out;
    // A plain file, so no folder can be created beneath it; the archive case uses it as a parent.
    const QString plainFile = out.filePath(QStringLiteral("arquivo"));
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Only the archive case needs these, since runHost gives --date to the other outputs.
    const QStringList day{QStringLiteral("--from"), QStringLiteral("06/05/2024"),
                          QStringLiteral("--to"), QStringLiteral("06/05/2024")};
    struct Case
    {
        const char *name;
        const char *option;
        QString target;
        QStringList extra;
    };
    const Case cases[] = {
        {"a report into a missing folder",
         "--pdf",
         out.filePath(QStringLiteral("nao/existe/r.pdf")),
         {}},
        {"a workbook into a missing folder",
         "--xlsx",
         out.filePath(QStringLiteral("nao/existe/r.xlsx")),
         {}},
        {"a workbook onto a full device", "--xlsx", QStringLiteral("/dev/full"), {}},
        {"an archive folder that cannot be made", "--archive", plainFile + QStringLiteral("/mes"),
         day},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const faults::Run run = runHost(plant, c.target, 0, c.extra, QString::fromLatin1(c.option));
        // PDF, workbook and archive must all end with the same exit code, so a script calling the
        // host can recognise a file error whatever the output.
        EXPECT_EQ(run.exitCode, 6) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("Não foi possível")))
            << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("(status"))) << run.output.toStdString();
    }
}

TEST(ReportFiles, AWriterKilledHalfWayLeavesNoTemporaryBehind)
{
    FaultPlant plant;
    plant.library.reset();
    for (const char *option : {"--xlsx", "--pdf"}) {
        SCOPED_TRACE(option);
        // A new folder for each format, so the listings below hold only what this format wrote.
        QTemporaryDir out;
        // The name has no extension: the option alone chooses the format.
        const QString file = out.filePath(QStringLiteral("r"));
        faults::Run run = runHost(plant, file, 0, {}, QString::fromLatin1(option));
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QByteArray complete = faults::fileBytes(file);
        // Removed after its size is known, so the folder is empty and anything found after the
        // kill comes from the killed run.
        ASSERT_TRUE(QFile::remove(file));

        // Killed by the kernel half-way through the file, as a crash or a kill -9 would.
        run = runHost(plant, file, complete.size() / 2, {}, QString::fromLatin1(option), true);
        EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
        // The signal ends the process without running any of its cleanup code, so a half-written
        // file must have had no name in this folder at that moment.
        EXPECT_EQ(faults::folderEntries(out.path()), QStringList())
            << "nothing of the killed writer";

        // A killed run must not stand in the way of the next one, which leaves exactly one file.
        run = runHost(plant, file, 0, {}, QString::fromLatin1(option));
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(faults::folderEntries(out.path()), QStringList({QStringLiteral("r")}));
    }
}

TEST(ReportFiles, R10HostOnASmallTmpfsHoldingAnEarlierReport)
{
    // A 200 KiB tmpfs of a private mount namespace; where the system allows none, the
    // size-limit test above covers the full disk.
    if (faults::runProgram(QStringLiteral("unshare"),
                           {QStringLiteral("-rm"), QStringLiteral("true")})
            .exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here";
    FaultPlant plant;
    plant.library.reset();
    const QString params = plant.writeHostFiles();
    QTemporaryDir out;
    const QString mountPoint = out.filePath(QStringLiteral("tmpfs"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString earlier = out.filePath(QStringLiteral("earlier.pdf"));
    // An earlier report of about 185 KiB: the new one does not fit beside it.
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file takes 185 * 1024 = 189440 bytes plus the short header, out of 200 * 1024 =
        // 204800, so less than 15 KiB remain for the new report. The enclosing block closes it
        // before the script copies it.
        f.write(kEarlier + QByteArray(185 * 1024, ' '));
    }
    // $1 is the mount point, $2 the earlier report, $3 the host and $4 its parameters. A failed
    // mount or copy leaves with 90 or 91 before any "exit=" is printed. The comparison and the
    // listing have to run inside the script, because the mount exists only in its namespace and
    // vanishes with it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=200k tmpfs \"$1\" || exit 90; cp \"$2\" \"$1/r.pdf\" || exit 91; "
        "\"$3\" --params \"$4\" --pdf \"$1/r.pdf\" --line 10 --date 06/05/2024; echo \"exit=$?\"; "
        "cmp -s \"$2\" \"$1/r.pdf\" && echo earlier-intact; echo \"entries=$(ls -A \"$1\" | tr "
        "'\\n' ' ')\"");
    // With -r the user appears as root inside the new namespace, which the mount needs. The "sh"
    // after the script fills $0, so the paths start at $1.
    const faults::Run run = faults::runProgram(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
         QStringLiteral("sh"), mountPoint, earlier, QStringLiteral(R10HOST_PATH), params},
        {QStringLiteral("R10_SETTINGS=") + plant.settingsPath()});
    // Separates a setup that failed from a host that ran: without this line the checks below would
    // say nothing about the report.
    ASSERT_TRUE(run.output.contains(QLatin1String("exit="))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("exit=0"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("relatório gravado")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("earlier-intact"))) << run.output.toStdString();
    // The tr turns the newline after each name into a space, hence the space after r.pdf. A second
    // name, even a hidden one listed by -A, would break the match.
    EXPECT_TRUE(run.output.contains(QLatin1String("entries=r.pdf \n"))) << run.output.toStdString();
}

} // namespace
