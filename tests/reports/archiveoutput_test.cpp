// What the month archive writes of one report: the workbook of its rows, read back by
// an independent XLSX reader and compared with the report's queries, and the PDF/A-1b
// file, checked with the PDF tools that are at hand.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/pdfwords.h"
#include "tests/common/process.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/errors.h"
#include "engine/pdfdevice.h"
#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10run.h"
#include "reports/r10workbook.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace reports;

namespace {

// Checks one report's archive output from the outside, by writing the workbook and the PDF and
// reading them back with other programs. The run helper starts those programs. The workbook comes
// back as JSON through readWorkbook, sheet picks one sheet by name, and expectCell holds a cell
// against the database field it came from. The tests share a fixture that puts up the plant and
// opens the report's queries on its connection, so expected values are read from the same data as
// the files. The later tests look at file modes, PDF/A-1b marks and the row counts of the outputs.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    return runProcess(program, args, exitCode);
}

// A non-zero exit code is recorded with the reader's output but does not stop the test. Output
// that is not JSON parses to an empty object, which then shows up as a missing sheet in the next
// step.
QJsonObject readWorkbook(const QString &path)
{
    int code = -1;
    // Debian's interpreter, which has the XLSX reader the set-up installs.
    const QString json =
        run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(R10_READXLSX_PATH), path}, &code);
    EXPECT_EQ(code, 0) << json.toStdString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Goes through the sheets until the name matches. A missing one is a failure but not an abort: the
// caller gets an empty object, whose "rows" is an empty array, so row counts are asserted before
// rows are indexed.
QJsonObject sheet(const QJsonObject &book, const QString &name)
{
    for (const QJsonValue &s : book.value("sheets").toArray()) {
        if (s.toObject().value("name").toString() == name)
            return s.toObject();
    }
    ADD_FAILURE() << "no sheet " << name.toStdString();
    return {};
}

// The types whose cells expectCell wants as numbers. A type left out here is compared as a date or
// as text instead.
bool isNumberType(db::DataType t)
{
    return t == db::DataType::SByte || t == db::DataType::Int16 || t == db::DataType::Int32 ||
           t == db::DataType::Int64 || t == db::DataType::Double || t == db::DataType::Bcd ||
           t == db::DataType::FmtBcd;
}

// One cell against the field it was written from: same kind, same value.
void expectCell(const QJsonObject &cell, const db::Field &field, const std::string &where)
{
    const QString kind = cell.value("kind").toString();
    // Null is asked first, because a null field has a type too and would otherwise be expected as
    // a number or a date.
    if (field.isNull()) {
        EXPECT_EQ(kind, "empty") << where;
    } else if (isNumberType(field.dataType())) {
        EXPECT_EQ(kind, "number") << where;
        // The value has been through decimal text in the file and in the JSON, so doubles are
        // compared with a tolerance.
        EXPECT_NEAR(cell.value("value").toDouble(), field.asFloat(), 1e-9) << where;
    } else if (field.dataType() == db::DataType::Date ||
               field.dataType() == db::DataType::DateTime ||
               field.dataType() == db::DataType::DateTimeStamp) {
        EXPECT_EQ(kind, "date") << where;
        // Just the calendar day is compared; a time of day in the field plays no part.
        EXPECT_EQ(cell.value("value").toString(), field.asDate().toString("yyyy-MM-dd")) << where;
    } else if (field.asString().isEmpty()) {
        // An empty text is expected as an empty cell, the same as null, and not as a text cell of
        // length zero.
        EXPECT_EQ(kind, "empty") << where;
    } else {
        EXPECT_EQ(kind, "text") << where;
        EXPECT_EQ(cell.value("value").toString(), field.asString()) << where;
    }
}

// Members are built in the order declared, so the plant stands before the report's data takes the
// connection from Global_Library, and it is destroyed after that data.
class ArchiveOutputTest : public ::testing::Test
{
protected:
    R10Filtros filtros() const
    {
        R10Filtros f;
        f.idLinhaProducao = 10;
        f.dataAbate = QDate(2024, 5, 6);
        f.situacao = 2;
        return f;
    }

    PlantFixture plant;
    R10Data data{*Global_Library->DBXConnection};
};

TEST_F(ArchiveOutputTest, WorkbookHoldsEveryRowOfTheQueriesTyped)
{
    const R10Filtros f = filtros();
    const QString file = plant.dir.filePath("R10.xlsx");
    // The model is read and written first; the same queries are then opened again below to supply
    // the expected values. The returned count is checked against the sheet at the end of the walk.
    const int rows = R10Workbook::write(lerModelo(data, f), file);
    const QJsonObject book = readWorkbook(file);

    QStringList names;
    for (const QJsonValue &s : book.value("sheets").toArray())
        names << s.toObject().value("name").toString();
    EXPECT_EQ(names, QStringList({"Meias Carcaças", "Totais por Status", "Legenda"}));

    // Half carcasses: the openings in the report's order, each opening's item rows in
    // the query's order, every field of the items query.
    const QJsonObject items = sheet(book, R10Workbook::itemsSheet());
    const QJsonArray itemRows = items.value("rows").toArray();
    EXPECT_EQ(items.value("freeze").toString(), "A2");
    const QJsonArray header = itemRows.at(0).toArray();
    EXPECT_EQ(items.value("filter").toString().left(3), "A1:");
    QStringList captions;
    for (const QJsonValue &c : header)
        captions << c.toObject().value("value").toString();
    for (const char *caption :
         {"Data do Abate", "Linha Produção", "Lote", "Valor pH", "Classificação", "Conforme Para",
          "Peso Banda", "Peso Total", "Motivo Desclassificação"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;

    // Row 0 is the heading, so data begins at 1. The counter is not reset between openings, since
    // the sheet lists their items one after another.
    int row = 1;
    int compared = 0;
    data.OpenRelatorio(f);
    for (data.Q_Relatorio.first(); !data.Q_Relatorio.eof(); data.Q_Relatorio.next()) {
        // The item rows and the totals belong to one opening, so they have to be opened again each
        // time Q_Relatorio moves.
        data.OpenDetalhe(data.Q_Relatorio.fieldByName("ID_HISTORICO_ABERTURA_CAMARA").asFloat(),
                         data.Q_Relatorio.fieldByName("ID_CAMARA").asFloat(), f);
        db::Query &q = data.Q_RelatorioItem;
        for (q.first(); !q.eof(); q.next(), ++row) {
            // A sheet with too few rows ends the test here, before a row past its end is read.
            ASSERT_LT(row, itemRows.size());
            const QJsonArray cells = itemRows.at(row).toArray();
            const std::string where = "row " + std::to_string(row);
            expectCell(cells.at(0).toObject(), data.Q_Relatorio.fieldByName("DATA_ABATE"),
                       where + " date");
            expectCell(cells.at(1).toObject(), data.Q_Relatorio.fieldByName("DESCRICAO_LINHA"),
                       where + " line");
            expectCell(cells.at(2).toObject(),
                       data.Q_Relatorio.fieldByName("ID_HISTORICO_ABERTURA_CAMARA"),
                       where + " opening");
            // The items query's fields start after four leading columns: field 0 is in column 4,
            // field 17 in column 21.
            for (int c = 0; c < q.fieldCount(); ++c) {
                const db::Field &field = q.field(c);
                expectCell(cells.at(4 + c).toObject(), field,
                           where + " " + field.fieldName().toStdString());
                ++compared;
            }
            EXPECT_EQ(cells.at(0).toObject().value("format").toString(), "dd/mm/yyyy");
            // The weight column is found by its caption, so it may move. A half carcass without a
            // weighing has an empty cell there, and the number format is asked of number cells
            // alone.
            const int peso = captions.indexOf("Peso Banda");
            if (cells.at(peso).toObject().value("kind") == "number") {
                EXPECT_EQ(cells.at(peso).toObject().value("format").toString(), "#,##0.000");
            }
        }
    }
    // After the walk the counter is one past the last row compared, which is the heading plus the
    // data: ten items leave it at 11, the size of a sheet with ten items.
    EXPECT_EQ(row, itemRows.size()) << "rows beyond the queries' rows";
    EXPECT_EQ(rows, itemRows.size() - 1);
    EXPECT_GT(rows, 3);
    // Keeps the walk from passing on too little: more than three rows of 18 fields, so more than
    // 54 cells, must have been compared.
    EXPECT_GT(compared, 3 * 18);

    // Totals by status over every opening, as the printed summary counts them.
    QMap<QString, double> totais;
    for (data.Q_Relatorio.first(); !data.Q_Relatorio.eof(); data.Q_Relatorio.next()) {
        data.OpenDetalhe(data.Q_Relatorio.fieldByName("ID_HISTORICO_ABERTURA_CAMARA").asFloat(),
                         data.Q_Relatorio.fieldByName("ID_CAMARA").asFloat(), f);
        // Adds the totals of the opening just opened to the running map, so a status found in both
        // openings ends as one entry with the sum.
        somarTotais(data.Q_Total, totais);
    }
    const QJsonArray totalRows = sheet(book, R10Workbook::totalsSheet()).value("rows").toArray();
    ASSERT_EQ(totalRows.size(), totais.size() + 1);
    int t = 1;
    // QMap iterates in key order, so the sheet's rows are expected sorted by status text, after
    // the heading.
    for (auto it = totais.cbegin(); it != totais.cend(); ++it, ++t) {
        const QJsonArray cells = totalRows.at(t).toArray();
        EXPECT_EQ(cells.at(0).toObject().value("value").toString(), it.key());
        EXPECT_EQ(cells.at(1).toObject().value("kind").toString(), "number");
        EXPECT_EQ(cells.at(1).toObject().value("value").toDouble(), it.value());
    }

    // The legend: the reasons of the tally with their counts.
    data.CountAnomalias(f);
    // The anomalies are counted for these filters first; the legend opened next lists the reasons
    // with those counts.
    data.OpenLegenda();
    const QJsonArray legendRows = sheet(book, R10Workbook::legendSheet()).value("rows").toArray();
    ASSERT_EQ(legendRows.size(), data.qLegendaAnomalias.recordCount() + 1);
    // An empty legend would let the loop below compare nothing.
    EXPECT_GT(data.qLegendaAnomalias.recordCount(), 0);
    int l = 1;
    for (data.qLegendaAnomalias.first(); !data.qLegendaAnomalias.eof();
         data.qLegendaAnomalias.next(), ++l) {
        const QJsonArray cells = legendRows.at(l).toArray();
        expectCell(cells.at(0).toObject(), data.qLegendaAnomalias.fieldByName("CODIGO"),
                   "legend code");
        expectCell(cells.at(1).toObject(), data.qLegendaAnomalias.fieldByName("DESCRICAO"),
                   "legend text");
        expectCell(cells.at(2).toObject(), data.qLegendaAnomalias.fieldByName("QTDE"),
                   "legend count");
    }
}

TEST_F(ArchiveOutputTest, WorkbookOfADayWithoutOpeningsAndAFailedWrite)
{
    R10Filtros f = filtros();
    // No opening exists on this date, so the model has no item rows and the sheet holds its
    // heading alone.
    f.dataAbate = QDate(2020, 1, 1);
    const R10Modelo vazio = lerModelo(data, f);
    const QString file = plant.dir.filePath("vazio.xlsx");
    EXPECT_EQ(R10Workbook::write(vazio, file), 0);
    const QJsonObject book = readWorkbook(file);
    const QJsonArray rows = sheet(book, R10Workbook::itemsSheet()).value("rows").toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_GT(rows.at(0).toArray().size(), 18) << "the heading names every field even without rows";

    // A folder that does not exist: an error, and nothing written anywhere.
    const QString missing = plant.dir.filePath("nada/R10.xlsx");
    // The folder "nada" is never made by the test, and the write must not make it either.
    EXPECT_THROW(R10Workbook::write(vazio, missing), std::runtime_error);
    EXPECT_FALSE(QFile::exists(missing));
    // A device is written in place, never replaced by a file.
    EXPECT_EQ(R10Workbook::write(vazio, "/dev/null"), 0);
    // Writing to a temporary file and renaming it over the target would leave a regular file where
    // the device was.
    EXPECT_TRUE(QFileInfo("/dev/null").isSymLink() || !QFileInfo("/dev/null").isFile());
    // On Linux /dev/full opens normally and fails on writing with "no space left", so the error
    // arises after a successful open and still has to reach the caller.
    EXPECT_THROW(R10Workbook::write(vazio, "/dev/full"), engine::OutputError);
}

TEST_F(ArchiveOutputTest, WorkbookAndPdfFilesFollowTheUmaskAndLeaveNoTemporary)
{
    const R10Filtros f = filtros();
    const R10Modelo modelo = lerModelo(data, f);
    R10Layout layout(modelo, f);
    const QString folder = plant.dir.filePath("saida");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two masks show that the mode follows the umask and is not a fixed value: 0666 without 022 is
    // 0644, and without 027 it is 0640.
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is put back right after the two writes and
        // before anything is asserted.
        const mode_t previous = ::umask(mask);
        const QString xlsx = QDir(folder).filePath("R10.xlsx");
        const QString pdf = QDir(folder).filePath("R10.pdf");
        // Removed first so that the second round creates new files; a file left from the first
        // could keep its 0644.
        QFile::remove(xlsx);
        QFile::remove(pdf);
        R10Workbook::write(modelo, xlsx);
        engine::PdfDevice(pdf).write(layout.ppRelatorio);
        ::umask(previous);
        struct stat info;
        for (const QString &file : {xlsx, pdf}) {
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << file.toStdString();
        }
    }
    // Hidden and system entries are listed too, so a temporary file with a leading dot would be
    // seen.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"R10.pdf", "R10.xlsx"}));
}

TEST_F(ArchiveOutputTest, ArchivedPdfIsPdfA1bWithEmbeddedFontsAndNoTransparency)
{
    const R10Filtros f = filtros();
    const R10Modelo modelo = lerModelo(data, f);
    R10Layout layout(modelo, f);
    const QString file = plant.dir.filePath("R10_2024-05-06_L10.pdf");
    engine::PdfDevice device(file);
    engine::PdfArchiveInfo info;
    info.title =
        QStringLiteral("R10 - Registro de pH em Meias Carcaças - Linha Bovinos - 06/05/2024");
    info.description = QStringLiteral("Linha Bovinos (10), abate de 06/05/2024");
    info.author = QStringLiteral("TESTE");
    // The archive information has to be on the device before the write that the checks below look
    // into.
    device.setArchiveInfo(info);
    ASSERT_GT(device.write(layout.ppRelatorio), 0);

    int code = -1;
    const QString check = run("qpdf", {"--check", file}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();

    // The first two lines of pdffonts are the column heading and its rule of dashes.
    const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts) {
        // Columns: name, type, encoding, emb, sub, uni, object id.
        const QStringList cols = font.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << font.toStdString();
        // Counted from the end, because a type such as "CID TrueType" splits into two words, while
        // the tail is fixed: emb, sub, uni and the two numbers of the object id. With nine words
        // in a line, "emb" is at 9 - 5 = 4.
        EXPECT_EQ(cols.at(cols.size() - 5), "yes") << "not embedded: " << font.toStdString();
    }

    // Uncompressed, the file shows its metadata and every graphics state.
    const QString plain = plant.dir.filePath("plain.pdf");
    // The streams are unpacked and object streams dissolved, so that plain byte searches reach
    // what was compressed.
    run("qpdf", {"--qdf", "--object-streams=disable", file, plain});
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The packet header carries the byte-order mark as UTF-8 (ef bb bf), encoded once.
    EXPECT_TRUE(
        bytes.contains("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"));
    // These are the three bytes of the mark taken as Latin-1 characters and encoded a second time.
    EXPECT_FALSE(bytes.contains("\xC3\xAF\xC2\xBB\xC2\xBF"));
    EXPECT_TRUE(bytes.contains("<pdfaid:part>1</pdfaid:part>"));
    EXPECT_TRUE(bytes.contains("<pdfaid:conformance>B</pdfaid:conformance>"));
    EXPECT_TRUE(bytes.contains("/OutputIntents"));
    EXPECT_TRUE(bytes.contains("Linha Bovinos (10), abate de 06/05/2024"));
    EXPECT_TRUE(bytes.contains("<rdf:li>TESTE</rdf:li>"));
    // PDF/A-1 allows no transparency, so groups, soft masks and partly opaque graphics states are
    // looked for one by one.
    EXPECT_FALSE(bytes.contains("/Transparency"));
    // Matches a reference to a mask object such as "/SMask 12 0 R"; "/SMask /None" does not match.
    EXPECT_FALSE(QRegularExpression("/SMask\\s+\\d+\\s+0\\s+R")
                     .match(QString::fromLatin1(bytes))
                     .hasMatch());
    // Matches an opacity written as a fraction, such as "/ca 0.5" or "/CA .5"; "/ca 1" passes.
    EXPECT_FALSE(
        QRegularExpression("/(CA|ca)\\s+0?\\.\\d").match(QString::fromLatin1(bytes)).hasMatch());

    // The creation date of the document information and of the metadata are one.
    const QRegularExpressionMatch info0 =
        QRegularExpression("/CreationDate \\(D:(\\d{14})").match(QString::fromLatin1(bytes));
    const QRegularExpressionMatch xmp0 =
        QRegularExpression("<xmp:CreateDate>(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)("
                           "Z|[+-]\\d\\d:\\d\\d)<")
            .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(info0.hasMatch() && xmp0.hasMatch());
    QString xmpDigits;
    // The six groups joined give the form of the other date: 2024-05-06T10:20:30 becomes
    // 20240506102030. The zone is matched but not compared.
    for (int i = 1; i <= 6; ++i)
        xmpDigits += xmp0.captured(i);
    EXPECT_EQ(info0.captured(1), xmpDigits);

    const QString pdfinfo = run("pdfinfo", {file});
    EXPECT_TRUE(pdfinfo.contains("Linha Bovinos - 06/05/2024")) << pdfinfo.toStdString();
}

TEST_F(ArchiveOutputTest, RowsListedTotalsBoxWorkbookRowsAndIndexCountAgree)
{
    // Opening 1 holds a half carcass without a weighing row and one of a company without
    // parameters: every output counts them alike.
    R10Run run(*Global_Library->DBXConnection);
    R10Selection selection;
    selection.idLinhaProducao = 10;
    selection.dataAbate = QDate(2024, 5, 6);
    // The PDF, the workbook and the counts below are all taken from this one run.
    run.start(selection);
    const QString pdf = plant.dir.filePath("R10.pdf");
    ASSERT_GT(engine::PdfDevice(pdf).write(run.report()), 0);
    const QString xlsx = plant.dir.filePath("R10.xlsx");
    const int workbookRows = R10Workbook::write(run.modelo(), xlsx);

    // Rows listed: the side letters in the "Banda" column (14.6 to 23.3 mm past the margin).
    const std::vector<PdfWord> words = pdfWords(pdf);
    // Points per millimetre. Word boxes are in points, and 6.35 mm is the left margin taken off
    // before a position is compared with a column.
    const double mm = 72 / 25.4;
    int listed = 0;
    // Starts far to the right so that the first "Total" found replaces it; the leftmost one wins,
    // which is the label in the totals box.
    QRectF totalLabel(1e9, 0, 0, 0);
    for (const PdfWord &w : words) {
        const double x = w.box.center().x() / mm - 6.35;
        // The limits on x keep out a lone A or B printed in another column.
        if ((w.text == "A" || w.text == "B") && x > 14.6 && x < 23.3)
            ++listed;
        if (w.text == "Total" && w.box.left() < totalLabel.left())
            totalLabel = w.box;
    }
    // The totals box: the number on the line of its "Total", under the quantity column.
    QString box;
    for (const PdfWord &w : words) {
        // Same line means centres less than 2 points apart. The 64 mm limit on the right edge
        // leaves out words further along that line.
        if (qAbs(w.box.center().y() - totalLabel.center().y()) < 2 &&
            w.box.left() > totalLabel.right() && w.box.right() / mm - 6.35 < 64)
            box = w.text;
    }
    const QJsonArray sheetRows =
        sheet(readWorkbook(xlsx), R10Workbook::itemsSheet()).value("rows").toArray();

    // Eight half carcasses in opening 1 and two in opening 2. The fixed number keeps the outputs
    // from agreeing on a wrong count.
    EXPECT_EQ(listed, 10);
    EXPECT_EQ(box, QString::number(listed));
    EXPECT_EQ(sheetRows.size() - 1, listed);
    EXPECT_EQ(workbookRows, listed);
    EXPECT_EQ(run.modelo().meiasCarcacas(), listed); // what the archive's index records
    EXPECT_EQ(run.modelo().totalMeiasCarcacas(), listed);
}

} // namespace
