// A print from the preview that produces nothing tells the user: a page range beyond
// the last page, a print to file whose file cannot be written.
#include "faultplant.h"

#include "forms/preview7.h"
#include "reports/r10run.h"
#include "tests/common/modal.h"
#include "tests/common/printdialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using faults::FaultPlant;

// A from and to of 0 mark the case without a page range, and the check for a leftover file relies
// on that. The message has to appear somewhere inside the warning, not equal it.
struct PrintCase
{
    const char *name;
    QString file;
    int from;
    int to;
    const char *message;
};

TEST(PrintFromThePreview, APrintThatProducesNothingSaysSo)
{
    FaultPlant plant;
    reports::R10Run run(*plant.library->DBXConnection);
    run.start(FaultPlant::selecaoDoDia());
    QTemporaryDir out;
    const PrintCase cases[] = {
        {"a page range beyond the last page", out.filePath(QStringLiteral("range.pdf")), 50, 60,
         "além da última página"},
        {"a file on a full device", QStringLiteral("/dev/full"), 0, 0, "No space left on device"},
    };
    for (const PrintCase &c : cases) {
        SCOPED_TRACE(c.name);
        forms::TCF_Preview7 preview;
        preview.ppViewer1->setBackgroundGeneration(false);
        QStringList warnings;
        bool driven = false;
        // The watch answers whichever modal is up: the print dialog is filled in from the case, a
        // message box is dismissed, and the preview itself gets the click on its print button.
        r10test::ModalWatch watch([&](QWidget *modal) {
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                r10test::printToFile(dialog, c.file, c.from, c.to);
                return false;
            }
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // A box offering Yes is taken as the overwrite question and is not recorded, so
                // warnings holds just the texts of the other boxes.
                if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                    yes->click(); // "overwrite it?"
                } else {
                    warnings << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
                return false;
            }
            if (modal == &preview && !driven) {
                // Set before the click, so that a second report of the preview while the click is
                // still running cannot press the button again.
                driven = true;
                preview.B_Imprime->click();
                EXPECT_TRUE(preview.isVisible()) << "the preview stays after the failed print";
                EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 1);
                preview.close();
                return true;
            }
            return false;
        });
        preview.Execute(run.report());
        EXPECT_TRUE(driven);
        // Fatal, because the next check reads warnings[0].
        ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(c.message)))
            << warnings[0].toStdString();
        if (c.from > 0) {
            EXPECT_FALSE(QFileInfo::exists(c.file)) << "no empty file is left";
        }
    }
    // isFile is true for a regular file but not for a device node, so this catches a print that
    // replaced /dev/full with an ordinary file.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

} // namespace
