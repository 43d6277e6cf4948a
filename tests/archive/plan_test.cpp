// The archive's plain rules: which line-days a run covers, their file names, the index
// file and when an earlier run's files can stay.
#include "archive/archiveindex.h"
#include "archive/archiveplan.h"
#include "archive/pdfcheck.h"
#include "archive/workerprotocol.h"
#include "common/failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace archive;

namespace {

// The year is fixed at 2024, a leap year, and the month is May unless given: d(2) is 02/05/2024
// and d(30, 4) is 30/04/2024.
QDate d(int day, int month = 5)
{
    return QDate(2024, month, day);
}

// Dates form the outer order and lines the inner one, in the order the caller gave them: {2, 1}
// stays 2 before 1. Both ends of the period count, so 30/04 to 02/05 on two lines gives 6
// line-days and a period of one date gives 1.
TEST(ArchivePlanTest, EveryLineOnEveryDateInDateOrder)
{
    const QList<LineDay> days = planLineDays(d(30, 4), d(2), {2, 1});
    const QList<LineDay> expected{{d(30, 4), 2}, {d(30, 4), 1}, {d(1), 2},
                                  {d(1), 1},     {d(2), 2},     {d(2), 1}};
    EXPECT_EQ(days, expected);
    EXPECT_EQ(planLineDays(d(10), d(10), {7}).size(), 1);
}

// A refused period must raise common::Failure with a kind other than Internal or Database, so that
// bad input is not reported as a program or database error. An exception of another type is not
// caught here and fails the test.
TEST(ArchivePlanTest, RefusesPeriodsThatCannotBeMeant)
{
    struct Case
    {
        QDate from, to;
        QList<double> lines;
    };
    const Case cases[] = {
        {d(2), d(1), {1}},              // reversed
        {QDate(), d(1), {1}},           // no start
        {d(1), QDate(2025, 5, 3), {1}}, // more than a year
        {d(1), d(31), {}},              // no line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toString().toStdString());
        try {
            planLineDays(c.from, c.to, c.lines);
            ADD_FAILURE() << "accepted";
        } catch (const common::Failure &e) {
            EXPECT_NE(e.kind(), common::FailureKind::Internal) << e.what();
            EXPECT_NE(e.kind(), common::FailureKind::Database) << e.what();
        }
    }
    // The longest period tried that is still accepted: a whole leap year, 366 days with both ends.
    // The refused one above, 01/05/2024 to 03/05/2025, has 368.
    EXPECT_EQ(planLineDays(QDate(2024, 1, 1), QDate(2024, 12, 31), {1}).size(), 366);
}

TEST(ArchivePlanTest, FileNamesSortByDateThenLine)
{
    EXPECT_EQ(archiveFileName({d(10), 1}, ".pdf"), "R10_2024-05-10_L01.pdf");
    EXPECT_EQ(archiveFileName({d(10), 12}, ".xlsx"), "R10_2024-05-10_L12.xlsx");
    EXPECT_EQ(archiveFileName({QDate(2024, 12, 1), 105}, ".pdf"), "R10_2024-12-01_L105.pdf");

    // The lines go in as 10, 2, 1, so these nine names start out of order and the sort has work to
    // do; the expected list is built from lines already in ascending order.
    QStringList names;
    for (const LineDay &day : planLineDays(d(9), d(11), {10, 2, 1}))
        names << archiveFileName(day, ".pdf");
    QStringList sorted = names;
    sorted.sort();
    QStringList byDateThenLine;
    for (const LineDay &day : planLineDays(d(9), d(11), {1, 2, 10}))
        byDateThenLine << archiveFileName(day, ".pdf");
    EXPECT_EQ(sorted, byDateThenLine);
}

// Builds a row as the tests need it: only a Complete one gets a file name, counts and a digest,
// the other statuses leave them at their defaults. The digest has 64 characters, the length of a
// SHA-256 in hexadecimal, but belongs to no file.
IndexEntry entry(const LineDay &day, DayStatus status)
{
    IndexEntry e;
    e.day = day;
    e.status = status;
    e.filters = "situacao=2";
    if (status == DayStatus::Complete) {
        e.file = archiveFileName(day, ".pdf");
        e.pages = 3;
        e.halfCarcasses = 120;
        e.sha256 = QString(64, QLatin1Char('a'));
    }
    return e;
}

TEST(ArchiveIndexTest, CsvRoundTripKeepsEveryValue)
{
    ArchiveIndex index;
    index.put(entry({d(2), 1}, DayStatus::Complete));
    index.put(entry({d(1), 2}, DayStatus::NoOpenings));
    IndexEntry failed = entry({d(1), 1}, DayStatus::Failed);
    // The double quotes and the line break force the writer to quote this field and the reader to
    // join two physical lines into one row; a reader that splits at line ends first would fail
    // here.
    failed.message = "ORA-00942: table or view \"X\" does not exist,\nline 2";
    failed.filters = "habilitacao=UE, MI";
    index.put(failed);
    index.put(entry({d(3), 1}, DayStatus::Missing));

    // Kept in date and line order whatever the order of arrival.
    ASSERT_EQ(index.entries.size(), 4);
    EXPECT_EQ(index.entries.at(0).day, (LineDay{d(1), 1}));
    EXPECT_EQ(index.entries.at(1).day, (LineDay{d(1), 2}));

    index.entries[0].runUser = QStringLiteral("JOÃO");
    index.entries[0].runTime = QStringLiteral("2024-06-01T02:00:00-03:00");
    index.entries[0].database = QStringLiteral("host=db.planta dbname=r10");

    // A spreadsheet in a Brazilian locale splits at ";" and reads UTF-8 after the mark.
    const QByteArray csv = index.toCsv();
    // This check and the next fix the first seven and the last four column names, their order and
    // the CRLF line end. The columns between them are covered only through the round trip.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               "data;linha;arquivo;paginas;meias_carcacas;sha256;situacao;"));
    EXPECT_TRUE(csv.contains(";mensagem;usuario;gerado_em;banco\r\n"));
    EXPECT_TRUE(csv.contains("2024-05-02;1;R10_2024-05-02_L01.pdf;3;120;"));
    EXPECT_TRUE(csv.contains(";sem aberturas;"));

    const ArchiveIndex back = ArchiveIndex::fromCsv(csv);
    ASSERT_EQ(back.entries.size(), 4);
    // Both lists have the same order, so rows are compared by position. The workbook fields are
    // not set in these rows and not compared.
    for (int i = 0; i < 4; ++i) {
        const IndexEntry &a = index.entries.at(i);
        const IndexEntry &b = back.entries.at(i);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.pages, b.pages);
        EXPECT_EQ(a.halfCarcasses, b.halfCarcasses);
        EXPECT_EQ(a.sha256, b.sha256);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.filters, b.filters);
        EXPECT_EQ(a.message, b.message);
        EXPECT_EQ(a.runUser, b.runUser);
        EXPECT_EQ(a.runTime, b.runTime);
        EXPECT_EQ(a.database, b.database);
    }

    // Replacing a day's row does not add one.
    index.put(entry({d(1), 1}, DayStatus::Complete));
    EXPECT_EQ(index.entries.size(), 4);
    EXPECT_EQ(index.find({d(1), 1})->status, DayStatus::Complete);
}

// A folder archived by the earlier release keeps its complete days.
TEST(ArchiveIndexTest, ReadsTheEarlierFormat)
{
    // This format has commas between fields, no mark at the start and no user, time or database
    // columns. The ";" inside the filters must stay part of the value, so the reader cannot split
    // at both characters. The missing columns come back empty.
    const ArchiveIndex index = ArchiveIndex::fromCsv(
        "data,linha,arquivo,paginas,meias_carcacas,sha256,situacao,planilha,planilha_sha256,"
        "filtros,mensagem\r\n2024-05-01,1,R10_2024-05-01_L01.pdf,2,40,abc,completo,,,"
        "situacao=2;habilitacao=UE,\r\n");
    ASSERT_EQ(index.entries.size(), 1);
    EXPECT_EQ(index.entries.at(0).status, DayStatus::Complete);
    EXPECT_EQ(index.entries.at(0).filters, "situacao=2;habilitacao=UE");
    EXPECT_TRUE(index.entries.at(0).runUser.isEmpty());
}

// Each text fails for one reason: an unknown header, a row with 3 fields out of 11, an unknown
// status word, and a quote that is never closed. Reading must throw, not return the rows it
// managed to understand. Empty input is different: it is an index without entries.
TEST(ArchiveIndexTest, RefusesAnIndexItCannotRead)
{
    for (const char *csv :
         {"nome,outro\r\n",
          "data,linha,arquivo,paginas,meias_carcacas,sha256,situacao,planilha,"
          "planilha_sha256,filtros,mensagem\r\n2024-05-01,1,a.pdf\r\n",
          "data,linha,arquivo,paginas,meias_carcacas,sha256,situacao,planilha,planilha_sha256,"
          "filtros,mensagem\r\n2024-05-01,1,a.pdf,1,1,x,pronto,,,,\r\n",
          "data,linha,arquivo,paginas,meias_carcacas,sha256,situacao,planilha,planilha_sha256,"
          "filtros,mensagem\r\n2024-05-01,1,\"a.pdf,1,1,x,completo,,,,\r\n"}) {
        EXPECT_THROW(ArchiveIndex::fromCsv(csv), std::runtime_error) << csv;
    }
    EXPECT_TRUE(ArchiveIndex::fromCsv("").entries.isEmpty());
}

TEST(ArchiveIndexTest, AnEarlierDayStaysOnlyWhenCompleteAndUnchanged)
{
    QTemporaryDir dir;
    const LineDay day{d(10), 1};
    // WriteOnly empties an existing file, so later calls replace the content. The file closes when
    // the lambda returns, which puts the bytes on disk before they are hashed.
    const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeFile("R10_2024-05-10_L01.pdf", "%PDF-1.4 report");
    writeFile("R10_2024-05-10_L01.xlsx", "PK workbook");

    IndexEntry done = entry(day, DayStatus::Complete);
    // The row needs the digest of the file just written, because the one from entry() would never
    // match. The check compares digests and does not ask for a well-formed PDF: these few bytes
    // are accepted.
    done.sha256 = sha256File(dir.filePath("R10_2024-05-10_L01.pdf"));
    EXPECT_EQ(done.sha256.size(), 64);
    done.workbook = "R10_2024-05-10_L01.xlsx";
    done.workbookSha256 = sha256File(dir.filePath(done.workbook));

    // The last argument tells whether the run wants a workbook too. A workbook that exists but is
    // not asked for is no reason to make the day again; one that is asked for and not recorded is,
    // as the noWorkbook row shows. A null row means the day was never archived.
    EXPECT_TRUE(isCompleteAndUnchanged(&done, dir.path(), "situacao=2", false));
    EXPECT_TRUE(isCompleteAndUnchanged(&done, dir.path(), "situacao=2", true));
    EXPECT_FALSE(isCompleteAndUnchanged(nullptr, dir.path(), "situacao=2", false));
    EXPECT_FALSE(isCompleteAndUnchanged(&done, dir.path(), "situacao=0", false)) << "other filters";

    IndexEntry noWorkbook = done;
    noWorkbook.workbook.clear();
    noWorkbook.workbookSha256.clear();
    EXPECT_TRUE(isCompleteAndUnchanged(&noWorkbook, dir.path(), "situacao=2", false));
    EXPECT_FALSE(isCompleteAndUnchanged(&noWorkbook, dir.path(), "situacao=2", true))
        << "workbook now asked for";

    // The files and digests still match in these rows, so the status alone must turn them down.
    for (DayStatus status : {DayStatus::Missing, DayStatus::Failed, DayStatus::NoOpenings}) {
        IndexEntry other = done;
        other.status = status;
        EXPECT_FALSE(isCompleteAndUnchanged(&other, dir.path(), "situacao=2", false))
            << statusText(status).toStdString();
    }

    // The changes build up, so their order matters: the workbook is edited while the report is
    // still intact, which leaves the workbook as the only cause of the first refusal. The report
    // is edited and then removed after that.
    writeFile("R10_2024-05-10_L01.xlsx", "PK edited");
    EXPECT_FALSE(isCompleteAndUnchanged(&done, dir.path(), "situacao=2", true))
        << "workbook changed";
    writeFile("R10_2024-05-10_L01.pdf", "%PDF-1.4 edited");
    EXPECT_FALSE(isCompleteAndUnchanged(&done, dir.path(), "situacao=2", false))
        << "report changed";
    QFile::remove(dir.filePath("R10_2024-05-10_L01.pdf"));
    EXPECT_FALSE(isCompleteAndUnchanged(&done, dir.path(), "situacao=2", false)) << "report gone";
}

// A folder without an index reads as an empty one, so a first run needs no special case. The
// second write must replace the first, and the listing includes hidden files to show that no
// temporary or backup file stays behind.
TEST(ArchiveIndexTest, WrittenIndexReadsBackAndReplacesTheOldOne)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ArchiveIndex::read(dir.path()).entries.isEmpty());
    ArchiveIndex index;
    index.put(entry({d(1), 1}, DayStatus::Complete));
    index.write(dir.path());
    index.put(entry({d(2), 1}, DayStatus::Missing));
    index.write(dir.path());
    EXPECT_EQ(ArchiveIndex::read(dir.path()).entries.size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"R10_indice.csv"});
}

// Fields are separated by tabs and each message ends with one line feed. Parsing gives an empty
// optional for text it does not recognise and does not throw, so other output on the same channel
// can be skipped.
TEST(WorkerProtocolTest, LinesRoundTripAndForeignOutputIsIgnored)
{
    const LineDay day{d(10), 12};
    EXPECT_EQ(protocol::dayLine(day), "2024-05-10\t12\n");
    EXPECT_EQ(protocol::parseDayLine(protocol::dayLine(day)), day);
    // In turn: nothing at all, no line number, a month 13, a line that is not a number, and one
    // field too many.
    for (const char *bad : {"", "2024-05-10", "2024-13-10\t1", "2024-05-10\tx", "a\tb\tc"})
        EXPECT_FALSE(protocol::parseDayLine(bad).has_value()) << bad;

    // The message holds a tab and a line feed, the two characters the protocol uses itself. Each
    // becomes a space on the way out, so the text comes back readable but not identical, and the
    // result stays on one line.
    protocol::DayResult result{day, DayStatus::Failed, 0, 0, "ORA-01722:\tinvalid\nnumber"};
    const QByteArray line = protocol::resultLine(result);
    EXPECT_EQ(line.count('\n'), 1);
    const auto back = protocol::parseResultLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->day, day);
    EXPECT_EQ(back->status, DayStatus::Failed);
    EXPECT_EQ(back->message, "ORA-01722: invalid number");

    const auto done =
        protocol::parseResultLine(protocol::resultLine({day, DayStatus::Complete, 4, 230, {}}));
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->pages, 4);
    EXPECT_EQ(done->halfCarcasses, 230);
    // The tag at the start is not enough: the second text has it but lacks fields, and the third
    // has its fields but an unknown status word.
    for (const char *foreign :
         {"r10host: connected\n", "R10DIA\tcompleto\n", "R10DIA\tpronto\t2024-05-10\t1\t1\t1\t\n"})
        EXPECT_FALSE(protocol::parseResultLine(foreign).has_value()) << foreign;
}

// A PDF/A file is complete only with every font inside it: the descriptor of each font
// names its embedded program and its subset; a pointer to a descriptor is not one; a
// composite font carries its map to Unicode.
TEST(ArchivePdfCheckTest, EveryFontMustBeEmbedded)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray pdf;
        // True when fontsNotEmbedded() must find nothing to report. A document without any font
        // counts as false.
        bool embedded;
    } cases[] = {
        {"embedded",
         "5 0 obj\n<< /Type /Font /FontDescriptor 6 0 R >>\nendobj\n6 0 obj\n<< /Type "
         "/FontDescriptor\n/FontName /ABCDEF+Arial\n/FontFile2 7 0 R\n>>\nendobj\n",
         true},
        {"a composite font with its map",
         "4 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Arial /ToUnicode 8 0 R "
         ">>\nendobj\n6 0 obj\n<< /Type /FontDescriptor /FontName /ABCDEF+Arial /FontFile2 7 "
         "0 R >>\nendobj\n",
         true},
        {"a composite font without its map",
         "4 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Arial >>\nendobj\n6 0 "
         "obj\n<< /Type /FontDescriptor /FontName /ABCDEF+Arial /FontFile2 7 0 R "
         ">>\nendobj\n",
         false},
        {"a subset not named as one",
         "6 0 obj\n<< /Type /FontDescriptor\n/FontName /Arial\n/FontFile2 7 0 R\n>>\nendobj\n",
         false},
        {"a descriptor without its program",
         "5 0 obj\n<< /Type /Font /FontDescriptor 6 0 R >>\nendobj\n6 0 obj\n<< /Type "
         "/FontDescriptor\n/FontName /Arial\n>>\nendobj\n",
         false},
        {"no font at all", "1 0 obj\n<< /Type /Page >>\nendobj\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name also serves as the file name, so each case has a file of its own in the
        // shared folder.
        const QString path = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.pdf);
        // The check opens the file by its path, so the bytes must have left the buffer before it
        // runs.
        file.close();
        // An empty text means that the file passed; otherwise it is the reason, which must contain
        // the path so that a message about many files tells which one failed.
        const QString reason = fontsNotEmbedded(path);
        EXPECT_EQ(reason.isEmpty(), c.embedded) << reason.toStdString();
        if (!c.embedded) {
            EXPECT_TRUE(reason.contains(path)) << reason.toStdString();
        }
    }
    // A file that does not exist gives a reason as well, so it cannot pass for one with its fonts
    // embedded.
    EXPECT_FALSE(fontsNotEmbedded(dir.filePath("nao-existe.pdf")).isEmpty());
}

} // namespace
