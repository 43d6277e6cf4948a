// The window's "Planilha" button: the report's rows as a workbook through a save dialog,
// read back with an independent XLSX reader.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/modal.h"
#include "tests/common/process.h"

#include "data/globallibrary.h"
#include "lookup/pesquisaglobal7report.h"
#include "reports/nullabledateedit.h"
#include "reports/r10workbook.h"
#include "reports/rmaparegistrophv10.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(WorkbookWindowTest, PlanilhaWritesTheRowsWhereTheUserSaysThroughTheSameCode)
{
    PlantFixture plant;
    F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(*Global_Library->DBXConnection);
    auto form = std::make_unique<TF_RMapaRegistroPHV10>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->SelectLinha(10));
    form->cxDateEditDataAbate->setDate(QDate(2024, 5, 6));

    // The save dialog offers the archive's name; the user picks a folder and a name
    // without the extension.
    const QString chosen = plant.dir.filePath("minha-planilha");
    QString offered;
    r10test::SeenMessage seen;
    std::unique_ptr<r10test::ModalWatch> message;
    r10test::ModalWatch dialog([&](QWidget *modal) {
        auto *save = qobject_cast<QFileDialog *>(modal);
        if (!save)
            return false;
        offered = save->selectedFiles().value(0);
        // As the user would: another folder, a name typed without the extension.
        save->setDirectory(plant.dir.path());
        auto *name = save->findChild<QLineEdit *>("fileNameEdit");
        if (!name)
            return false;
        name->setText("minha-planilha");
        // The confirmation follows the dialog: watched for only once the dialog is up.
        message = r10test::answerMessageBox(seen);
        QMetaObject::invokeMethod(save, "accept");
        return true;
    });
    QTest::mouseClick(form->B_Planilha, Qt::LeftButton);
    EXPECT_TRUE(offered.endsWith("R10_2024-05-06_L10.xlsx")) << offered.toStdString();
    EXPECT_TRUE(seen.text.startsWith("Planilha gravada com ")) << seen.text.toStdString();

    const QString file = chosen + ".xlsx";
    int code = -1;
    const QString json = runProcess("/usr/bin/python3", {R10_READXLSX_PATH, file}, &code);
    ASSERT_EQ(code, 0) << json.toStdString() << seen.text.toStdString();
    const QJsonArray sheets =
        QJsonDocument::fromJson(json.toUtf8()).object().value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 3);
    const int rows = sheets.at(0).toObject().value("rows").toArray().size() - 1;
    EXPECT_TRUE(seen.text.contains(QStringLiteral("com %1 meias carcaças").arg(rows)))
        << seen.text.toStdString();

    // The same code as the batch export: the same rows as a workbook written directly.
    const QString direct = plant.dir.filePath("direta.xlsx");
    reports::R10Workbook::write(reports::lerModelo(form->dados(), form->Filtros), direct);
    const QJsonArray directSheets =
        QJsonDocument::fromJson(
            runProcess("/usr/bin/python3", {R10_READXLSX_PATH, direct}).toUtf8())
            .object()
            .value("sheets")
            .toArray();
    EXPECT_EQ(directSheets, sheets);

    form.reset();
    delete F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
}

} // namespace
