// A print from the preview that produces nothing tells the user: a page range beyond
// the last page, a print to file whose file cannot be written.
#include "faultplant.h"

#include "forms/preview7.h"
#include "reports/r10run.h"
#include "tests/common/modal.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using faults::FaultPlant;

struct PrintCase
{
    const char *name;
    QString file;
    int from;
    int to;
    const char *message;
};

/// Fills the platform print dialog as a user would: print to file, the file name, the
/// page range, then OK.
void fillPrintDialog(QPrintDialog *dialog, const PrintCase &c)
{
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(fileName, nullptr) << "print to file is offered";
    fileName->setText(c.file);
    if (c.from > 0) {
        auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
        auto *from = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
        auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
        ASSERT_TRUE(range && from && to);
        range->setChecked(true);
        to->setValue(c.to);
        from->setValue(c.from);
    }
    dialog->accept();
}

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
        r10test::ModalWatch watch([&](QWidget *modal) {
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                fillPrintDialog(dialog, c);
                return false;
            }
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                    yes->click(); // "overwrite it?"
                } else {
                    warnings << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
                return false;
            }
            if (modal == &preview && !driven) {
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
        ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(c.message)))
            << warnings[0].toStdString();
        if (c.from > 0) {
            EXPECT_FALSE(QFileInfo::exists(c.file)) << "no empty file is left";
        }
    }
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

} // namespace
