// Database faults during a report, on a real plant file: in the batch path (the
// function behind the batch export), and after the start of a report shown in the
// preview window.
#include "faultplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/viewer.h"
#include "forms/numedit.h"
#include "forms/preview7.h"
#include "reports/r10pdfrun.h"
#include "reports/r10run.h"
#include "tests/common/modal.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

using faults::FaultPlant;

enum class Fault { StoredProgram, Locked, FileOverwritten, FileTruncated, FileReplaced };

struct FaultCase
{
    const char *name;
    Fault fault;
    const char *message; ///< part of the database's message the user must see
};

const FaultCase kFaults[] = {
    {"a stored program raises on one carcass", Fault::StoredProgram, "ORA-20999: falha injetada"},
    {"another writer holds the lock beyond the busy timeout", Fault::Locked, "locked"},
    {"the schema file is overwritten while the report runs", Fault::FileOverwritten,
     "not a database"},
    {"the schema file is emptied while the report runs", Fault::FileTruncated, "no such table"},
    // The session would go on reading the old file, which nobody writes any more.
    {"the schema file is replaced by another while the report runs", Fault::FileReplaced,
     "gere-o novamente"},
};

/// Starts a fault at the right moment for a report already running: the stored program
/// and the file faults wait for carcass 2000 (a later page); the lock is taken now and
/// held by the returned object.
std::unique_ptr<faults::WriterLock> inject(FaultPlant &plant, Fault fault)
{
    switch (fault) {
    case Fault::StoredProgram:
        plant.raiseOnCarcass(true);
        break;
    case Fault::FileOverwritten:
        plant.atFaultCarcass([file = plant.pecFile()] { faults::overwriteInPlace(file); });
        break;
    case Fault::FileTruncated:
        plant.atFaultCarcass([file = plant.pecFile()] { QFile::resize(file, 0); });
        break;
    case Fault::FileReplaced:
        plant.atFaultCarcass([file = plant.pecFile()] { faults::replaceByACopy(file); });
        break;
    case Fault::Locked:
        return std::make_unique<faults::WriterLock>(plant.pecFile());
    }
    return nullptr;
}

TEST(DatabaseFaults, TheLockWaitIsTheConnectionsOwnParameter)
{
    // Read back from SQLite itself: the plant session's own set-up gives way to it.
    auto waitOf = [](db::Connection &connection) {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(connection.sqliteHandle(), "PRAGMA busy_timeout", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const int ms = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return ms;
    };
    FaultPlant plant;
    db::Connection &connection = *plant.library->DBXConnection;
    EXPECT_EQ(waitOf(connection), FaultPlant::kBusyTimeoutMs);
    connection.close();
    connection.params().setValue(QStringLiteral("BusyTimeout"), QString());
    connection.open();
    EXPECT_EQ(waitOf(connection), 5000) << "the default";
}

TEST(DatabaseFaults, BatchRunEndsInTheDatabasesMessageAndLeavesTheEarlierFile)
{
    for (const FaultCase &c : kFaults) {
        SCOPED_TRACE(c.name);
        FaultPlant plant;
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("R10.pdf"));
        reports::R10PdfRequest request;
        request.fileName = pdf;
        request.linha = 10;
        request.data = QStringLiteral("06/05/2024");
        ASSERT_GT(reports::writeR10Pdf(*plant.library->DBXConnection, request), 2)
            << "several pages";
        const QByteArray earlier = faults::fileBytes(pdf);
        const QStringList before = faults::folderEntries(out.path());

        std::string message;
        {
            const auto lock = inject(plant, c.fault);
            try {
                reports::writeR10Pdf(*plant.library->DBXConnection, request);
            } catch (const std::exception &e) {
                message = e.what();
            }
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(faults::fileBytes(pdf), earlier) << "the earlier report stays byte for byte";
        EXPECT_EQ(faults::folderEntries(out.path()), before) << "no temporary file is left";
    }
}

struct Seen
{
    QString text;
    bool previewVisibleMeanwhile = false;
};

/// Shows the report in the preview, generating in idle time or not; once page 1 is
/// up, runs `drive`. Message boxes are answered and recorded.
std::vector<Seen> runPreview(engine::Report &report, bool background,
                             const std::function<void(forms::TCF_Preview7 &)> &drive)
{
    forms::TCF_Preview7 preview;
    preview.ppViewer1->setBackgroundGeneration(background);
    std::vector<Seen> seen;
    bool driven = false;
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.push_back({box->text(), preview.isVisible()});
            box->button(QMessageBox::Ok)->click();
            return false;
        }
        if (modal != &preview) {
            ADD_FAILURE() << "unexpected " << modal->metaObject()->className();
            modal->close();
            return false;
        }
        if (!driven) {
            driven = true;
            EXPECT_TRUE(preview.Executed) << "page 1 was generated when the window showed";
            EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 1);
            drive(preview);
        }
        if (preview.isVisible())
            preview.close();
        return true;
    });
    preview.Execute(report);
    EXPECT_TRUE(driven);
    return seen;
}

TEST(DatabaseFaults, APreviewWhoseDatabaseFailsLaterShowsTheDatabasesMessage)
{
    // The pages read each opening as they reach it: a database that fails after the
    // start stops the paging at the opening it could not read, with the database's own
    // message (again each time the user asks for a page beyond it), and the pages
    // already made stay in the preview. The report is then incomplete for good: its
    // print is refused before the print dialog, even once the database answers again.
    for (const bool background : {false, true}) {
        for (const FaultCase &c : kFaults) {
            SCOPED_TRACE(std::string(c.name) +
                         (background ? ", pages made in idle time" : ", paging to the end"));
            FaultPlant plant;
            reports::R10Run run(*plant.library->DBXConnection);
            run.start(FaultPlant::selecaoDoDia());
            std::unique_ptr<faults::WriterLock> lock = inject(plant, c.fault);
            if (c.fault == Fault::FileOverwritten)
                faults::overwriteInPlace(plant.pecFile());
            else if (c.fault == Fault::FileTruncated)
                QFile::resize(plant.pecFile(), 0);
            else if (c.fault == Fault::FileReplaced)
                faults::replaceByACopy(plant.pecFile());
            const auto seen =
                runPreview(run.report(), background, [&](forms::TCF_Preview7 &preview) {
                    QTest::keyClick(preview.NumEdit1, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(preview.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
                    EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 1) << "page 1 stays";
                    lock.reset();
                    plant.raiseOnCarcass(false);
                    QTest::mouseClick(preview.B_Imprime, Qt::LeftButton);
                });
            ASSERT_GE(seen.size(), 2u) << "the failure and the refused print are shown";
            EXPECT_TRUE(seen.back().text.contains(QLatin1String("gere-o novamente")))
                << seen.back().text.toStdString();
            for (const Seen &message : seen) {
                EXPECT_TRUE(message.text.contains(QString::fromUtf8(c.message)))
                    << message.text.toStdString();
                EXPECT_TRUE(message.previewVisibleMeanwhile);
            }
        }
    }
}

} // namespace
