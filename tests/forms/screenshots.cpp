// Writes pictures of the form framework's windows to the folder given as the only
// argument: the preview on a sample report and a report form on the printable base.

#include "forms/numedit.h"
#include "forms/preview7.h"
#include "forms/printform7.h"

#include "engine/viewer.h"
#include "samplereport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {

bool save(QWidget &w, const QString &path)
{
    // Lets pending layout and paint events run, so that the picture shows the latest state of the
    // window.
    QApplication::processEvents();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which is when Qt picks its platform. Offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is built because it removes Qt's own options from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Set before the first widget exists, because a default locale reaches only what is created
    // later.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;

    {
        // Declared before the preview, so it outlives the viewer that is given a pointer to its
        // report.
        formstest::SampleReport sample(120);
        forms::TCF_Preview7 preview;
        preview.ppViewer1->setReport(&sample.report);
        preview.resize(1200, 800);
        preview.show();
        // The waits that follow are bounded and their results dropped, so a slow run still
        // produces a picture.
        QApplication::setActiveWindow(&preview);
        (void)QTest::qWaitForWindowActive(&preview);
        (void)QTest::qWaitFor([&] { return preview.ppViewer1->isComplete(); }, 5000);
        // &= does not short-circuit: after one failure the remaining pictures are still written,
        // and the exit code becomes 1.
        ok &= save(preview, out.filePath("preview.png"));
        preview.SpeedButton5->click();
        // In the order of zoomItems(), index 1 is the whole page. The change handler is called
        // directly, so the picture does not depend on a signal from the combo.
        preview.AdrockComboBox1->setCurrentIndex(1);
        preview.AdrockComboBox1Change();
        ok &= save(preview, out.filePath("preview-whole-page.png"));
        preview.close();
    }
    {
        forms::TCF_Print_Form7 form;
        form.setWindowTitle(QString::fromUtf8("Registro de pH em Meias Carcaças"));
        auto *layout = new QFormLayout(form.clientArea());
        layout->setContentsMargins(12, 12, 12, 12);
        auto *line = new QComboBox;
        line->addItem("1 - Linha de abate bovinos");
        auto *date = new QDateEdit(QDate(2024, 5, 2));
        date->setDisplayFormat("dd/MM/yyyy");
        auto *situation = new QComboBox;
        situation->addItems({"Conforme", QString::fromUtf8("Não Conforme"), "Todas"});
        situation->setCurrentIndex(2);
        auto *lots = new QPlainTextEdit("101\n102");
        auto *page = new forms::TNumEdit;
        page->SetDecimals(0);
        page->SetValue(1234);
        layout->addRow("Linha:", line);
        layout->addRow("Data:", date);
        layout->addRow(QString::fromUtf8("Situação:"), situation);
        layout->addRow("Lotes:", lots);
        layout->addRow(QString::fromUtf8("Número:"), page);
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
        // Fixes which field is drawn with the focus.
        line->setFocus();
        ok &= save(form, out.filePath("print-form.png"));
    }
    return ok ? 0 : 1;
}
