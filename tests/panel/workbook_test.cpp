#include "panelplant.h"

#include "process.h"

#include "archive/archiverun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The workbook as openpyxl reads it: sheet names, the panel sheet's chart kinds and its
// rows of values.
const char *const kLeitor = R"(
import json, sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames, "charts": [], "rows": []}
if "Painel" in book.sheetnames:
    sheet = book["Painel"]
    out["charts"] = [type(c).__name__ + ":" + str(getattr(c, "type", None) or "") for c in sheet._charts]
    for row in sheet.iter_rows(values_only=True):
        out["rows"].append([v.strftime("%d/%m/%Y") if isinstance(v, datetime.datetime)
                            else round(v, 6) if isinstance(v, float) else v for v in row[:9]])
print(json.dumps(out))
)";

QJsonObject lerPlanilha(const QString &file)
{
    int code = -1;
    const QString json = runProcess("/usr/bin/python3", {"-c", kLeitor, file}, &code);
    EXPECT_EQ(code, 0) << json.toStdString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The row whose first cell is `primeira`, as texts.
QStringList linha(const QJsonObject &planilha, const QString &primeira)
{
    for (const QJsonValue &r : planilha["rows"].toArray()) {
        const QJsonArray cells = r.toArray();
        if (!cells.isEmpty() && cells[0].toVariant().toString() == primeira) {
            QStringList texts;
            for (const QJsonValue &c : cells)
                texts << c.toVariant().toString();
            return texts;
        }
    }
    return {};
}

TEST(PanelWorkbook, WithPanelAddsTheSheetWithItsTablesAndNativeCharts)
{
    PanelPlant plant(QString::fromUtf8(kPanelRows));
    const QString file = plant.dir.filePath("R10.xlsx");
    int code = -1;
    const QString output =
        runHost(plant, {"--xlsx", file, "--with-panel", "--line", "10", "--date", "06/05/2024"},
                "minimo_leituras=2\n", &code);
    ASSERT_EQ(code, 0) << output.toStdString();
    const QJsonObject planilha = lerPlanilha(file);
    EXPECT_EQ(planilha["sheets"].toVariant().toStringList(),
              (QStringList{"Meias Carcaças", "Totais por Status", "Legenda", "Painel"}));
    // A line chart of the days, the producers' bars (those with two readings or more), the
    // histogram's columns, the days' p-chart and the producers' funnel.
    EXPECT_EQ(planilha["charts"].toVariant().toStringList(),
              (QStringList{"LineChart:", "BarChart:bar", "BarChart:col", "LineChart:",
                           "ScatterChart:"}));
    // The panel of the workbook's own line and day, shares as fractions, the mean as
    // printed (5.868 -> 5.87); then the p-chart's centre and lower limit.
    EXPECT_EQ(linha(planilha, "06/05/2024"),
              (QStringList{"06/05/2024", "6", "5", "5.87", "5.8", "0.6", "0.4", "0.6", "0"}));
    EXPECT_EQ(linha(planilha, "Ana Criadora").mid(0, 5),
              (QStringList{"Ana Criadora", "Fazenda Alfa", "Campo Grande/MS", "4", "4"}));
    EXPECT_EQ(linha(planilha, "(produtor não informado)"), QStringList());

    // Without the switch the workbook is the report's alone.
    const QString simples = plant.dir.filePath("simples.xlsx");
    runHost(plant, {"--xlsx", simples, "--line", "10", "--date", "06/05/2024"}, {}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(lerPlanilha(simples)["sheets"].toVariant().toStringList().contains("Painel"));
}

TEST(PanelArchive, AMonthWithPanelAddsThePeriodsPanelAndTheSheets)
{
    PanelPlant plant(QString::fromUtf8(kPanelRows));
    const QString folder = plant.dir.filePath("arquivo");
    int code = -1;
    const QString output = runHost(plant,
                                   {"--archive", folder, "--month", "2024-05", "--with-xlsx",
                                    "--with-panel", "--workers", "1"},
                                   {}, &code);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[painel] R10_painel_2024-05.pdf")) << output.toStdString();
    const QString pdf = folder + "/2024-05/R10_painel_2024-05.pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << output.toStdString();
    const QString text = runProcess("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("01/05/2024 a 31/05/2024")) << text.toStdString();
    // Line 10's 08/05 opening counts in the month: 13 half carcasses on lines 10 and 12.
    EXPECT_TRUE(text.contains("13 meias carcaças lidas")) << text.toStdString();
    const QJsonObject planilha = lerPlanilha(folder + "/2024-05/R10_2024-05-07_L12.xlsx");
    EXPECT_TRUE(planilha["sheets"].toVariant().toStringList().contains("Painel"));
    EXPECT_EQ(linha(planilha, "07/05/2024").mid(0, 3), (QStringList{"07/05/2024", "2", "2"}));

    // The panel is the folder's like the days' files: in the index with its hash, so an
    // edited copy is found, moved aside and told, with --quiet too, as a failure.
    const QString month = folder + "/2024-05";
    const archive::IndexEntry *row = nullptr;
    archive::ArchiveIndex index = archive::ArchiveIndex::read(month);
    row = index.find({QDate(2024, 5, 1), archive::kPeriodLine});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status, archive::DayStatus::Complete);
    EXPECT_EQ(row->file, "R10_painel_2024-05.pdf");
    EXPECT_EQ(row->sha256, archive::sha256File(pdf));
    {
        QFile edited(pdf);
        ASSERT_TRUE(edited.open(QIODevice::Append));
        edited.write("% editado\n");
    }
    const QString again = runHost(plant,
                                  {"--quiet", "--archive", folder, "--month", "2024-05",
                                   "--with-xlsx", "--with-panel", "--workers", "1"},
                                  {}, &code);
    EXPECT_EQ(code, 7) << again.toStdString();
    EXPECT_TRUE(again.contains("R10_painel_2024-05.pdf divergente (registrado " + row->sha256))
        << again.toStdString();
    EXPECT_FALSE(again.contains("(status")) << again.toStdString();
    const QStringList aside = QDir(month + "/divergentes").entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_TRUE(aside.first().startsWith("R10_painel_2024-05_")) << aside.first().toStdString();
    index = archive::ArchiveIndex::read(month);
    row = index.find({QDate(2024, 5, 1), archive::kPeriodLine});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status, archive::DayStatus::Complete);
    EXPECT_EQ(row->sha256, archive::sha256File(pdf)) << "made again under the lock";
}

} // namespace
