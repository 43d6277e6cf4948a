/*
 * Keeps the record of what an archive folder holds as a semicolon-separated file, one row per
 * line-day, and decides from it whether a day must be made again. read() loads the file through
 * fromCsv() and parseCsv(); callers change rows with put(); write() turns them back into text with
 * toCsv() and replaces the file in one step. isCompleteAndUnchanged() compares the recorded hashes
 * with the files now on disk. Column order is shared by header(), toCsv() and fromCsv(), and a
 * change to one needs the same change in the others.
 */
#include "archive/archiveindex.h"

#include "engine/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>

namespace archive {

namespace {

// These texts are part of the file format and serve both directions. fromCsv() refuses a status it
// does not find here, so changing a text makes existing indexes unreadable.
constexpr std::array<std::pair<DayStatus, const char *>, 4> kStatusTexts{{
    {DayStatus::Complete, "completo"},
    {DayStatus::NoOpenings, "sem aberturas"},
    {DayStatus::Missing, "faltando"},
    {DayStatus::Failed, "erro"},
}};

// An index that cannot be read leaves the folder unusable for a run, as a folder that
// cannot be written does.
common::Failure indexError(const QString &message)
{
    return common::Failure(common::FailureKind::Output, message);
}

constexpr QChar kSeparator = u';';
constexpr QChar kEarlierSeparator = u',';
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The columns of the earlier format, without the run's.
const QStringList &earlierHeader()
{
    // The order is the one fromCsv() reads by position, 0 to 10. The names are compared exactly
    // with the file's first record.
    static const QStringList columns{QStringLiteral("data"),
                                     QStringLiteral("linha"),
                                     QStringLiteral("arquivo"),
                                     QStringLiteral("paginas"),
                                     QStringLiteral("meias_carcacas"),
                                     QStringLiteral("sha256"),
                                     QStringLiteral("situacao"),
                                     QStringLiteral("planilha"),
                                     QStringLiteral("planilha_sha256"),
                                     QStringLiteral("filtros"),
                                     QStringLiteral("mensagem")};
    return columns;
}

const QStringList &header()
{
    // The run's columns are appended after the earlier eleven, so positions 0 to 10 mean the same
    // in both formats and 11 to 13 exist just in the current one.
    static const QStringList columns =
        earlierHeader() + QStringList{QStringLiteral("usuario"), QStringLiteral("gerado_em"),
                                      QStringLiteral("banco")};
    return columns;
}

// Quotes a value that holds a separator of either format, a quote or a line break, and doubles the
// quotes inside. The value a;b is written "a;b", and 5" is written "5""".
QString csvField(const QString &value)
{
    if (!value.contains(kSeparator) && !value.contains(kEarlierSeparator) &&
        !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Splits CSV text into records of fields; quoted fields may hold commas, quotes and
// line breaks.
QList<QStringList> parseCsv(const QString &text, QChar separator)
{
    // One pass with a single character of lookahead. Inside quotes, separators and line breaks are
    // plain text, a doubled quote gives one quote, and a lone quote ends the quoted part: "a""b";c
    // gives the fields a"b and c.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Tells a blank line, which yields no record, from a line holding just "", which yields a
    // record with one empty field.
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            record << field;
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one break; a lone CR or LF is accepted too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
                record << field;
                records << record;
            }
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A quote still open at the end means the rest of the file was swallowed into one field, so
    // the text is refused rather than taken as data.
    if (quoted)
        throw indexError(QStringLiteral("Índice do arquivo: aspas sem fechamento."));
    // The last record may end without a line break.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

// The order of rows in the index: by date, and within a date by line number.
bool before(const LineDay &a, const LineDay &b)
{
    return a.date != b.date ? a.date < b.date : a.line < b.line;
}

} // namespace

QString statusText(DayStatus status)
{
    for (const auto &[value, text] : kStatusTexts) {
        if (value == status)
            return QString::fromUtf8(text);
    }
    return {};
}

std::optional<DayStatus> statusFromText(const QString &text)
{
    for (const auto &[value, name] : kStatusTexts) {
        if (text == QString::fromUtf8(name))
            return value;
    }
    return std::nullopt;
}

// Returns a pointer into entries, good only until the list changes; a caller must finish with it
// before calling put().
const IndexEntry *ArchiveIndex::find(const LineDay &day) const
{
    for (const IndexEntry &entry : entries) {
        if (entry.day == day)
            return &entry;
    }
    return nullptr;
}

void ArchiveIndex::put(const IndexEntry &entry)
{
    for (IndexEntry &existing : entries) {
        if (existing.day == entry.day) {
            existing = entry;
            return;
        }
    }
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&](const IndexEntry &e) { return before(entry.day, e.day); });
    entries.insert(at, entry);
}

QByteArray ArchiveIndex::toCsv() const
{
    QString text = header().join(kSeparator) + QStringLiteral("\r\n");
    for (const IndexEntry &e : entries) {
        const QStringList fields{e.day.date.toString(QStringLiteral("yyyy-MM-dd")),
                                 QString::number(e.day.line, 'g', 15),
                                 e.file,
                                 QString::number(e.pages),
                                 QString::number(e.halfCarcasses),
                                 e.sha256,
                                 statusText(e.status),
                                 e.workbook,
                                 e.workbookSha256,
                                 e.filters,
                                 e.message,
                                 e.runUser,
                                 e.runTime,
                                 e.database};
        QStringList quoted;
        for (const QString &f : fields)
            quoted << csvField(f);
        text += quoted.join(kSeparator) + QStringLiteral("\r\n");
    }
    return QByteArray(kByteOrderMark) + text.toUtf8();
}

ArchiveIndex ArchiveIndex::fromCsv(const QByteArray &csv)
{
    QByteArray bytes = csv;
    // The three bytes of the mark go first, so that the header tests below start at the first
    // column name.
    if (bytes.startsWith(kByteOrderMark))
        bytes.remove(0, 3);
    // The earlier format: "," and no run columns. Told by its header line.
    const bool earlier =
        bytes.startsWith(earlierHeader().join(kEarlierSeparator).toUtf8() + '\r') ||
        bytes.startsWith(earlierHeader().join(kEarlierSeparator).toUtf8() + '\n');
    const QStringList &columns = earlier ? earlierHeader() : header();
    const QList<QStringList> records =
        parseCsv(QString::fromUtf8(bytes), earlier ? kEarlierSeparator : kSeparator);
    ArchiveIndex index;
    // An empty file is an empty index, like an absent one. Text with content must begin with a
    // known header.
    if (records.isEmpty())
        return index;
    if (records.first() != columns)
        throw indexError(QStringLiteral("Índice do arquivo: cabeçalho desconhecido."));
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &f = records.at(r);
        // Record 0 is the header, so r is 1 for the first row. It counts records, not text lines:
        // a quoted line break or a skipped blank line makes the two differ.
        const auto bad = [r](const char *what) {
            return indexError(QStringLiteral("Índice do arquivo, registro %1: %2.")
                                  .arg(r)
                                  .arg(QString::fromUtf8(what)));
        };
        // Checked before the fields are read by position, since f.at() requires an index within
        // the list.
        if (f.size() != columns.size())
            throw bad("número de colunas errado");
        IndexEntry e;
        e.day.date = QDate::fromString(f.at(0), QStringLiteral("yyyy-MM-dd"));
        bool lineOk = false;
        bool pagesOk = false;
        bool countOk = false;
        // A failed conversion gives 0, which could pass for a real value, so the flags are kept
        // and tested once the row has been read.
        e.day.line = f.at(1).toDouble(&lineOk);
        e.file = f.at(2);
        e.pages = f.at(3).toInt(&pagesOk);
        e.halfCarcasses = f.at(4).toInt(&countOk);
        e.sha256 = f.at(5);
        const std::optional<DayStatus> status = statusFromText(f.at(6));
        e.workbook = f.at(7);
        e.workbookSha256 = f.at(8);
        e.filters = f.at(9);
        e.message = f.at(10);
        if (!earlier) {
            e.runUser = f.at(11);
            e.runTime = f.at(12);
            e.database = f.at(13);
        }
        if (!e.day.date.isValid() || !lineOk)
            throw bad("data ou linha inválida");
        if (!pagesOk || !countOk || !status)
            throw bad("páginas, meias carcaças ou situação inválidas");
        e.status = *status;
        // Rows keep the file's order and repeated days are not merged; find() and put() then act
        // on the first of them.
        index.entries << e;
    }
    return index;
}

ArchiveIndex ArchiveIndex::read(const QString &folder)
{
    QFile file(QDir(folder).filePath(fileName()));
    // Absence is normal for a new folder, while a file that exists and cannot be opened is an
    // error. Treating it as empty would let write() replace the earlier record.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw indexError(QStringLiteral("Não foi possível ler \"%1\": %2")
                             .arg(file.fileName(), file.errorString()));
    return fromCsv(file.readAll());
}

void ArchiveIndex::write(const QString &folder) const
{
    QSaveFile file(QDir(folder).filePath(fileName()));
    const QByteArray bytes = toCsv();
    // The reason is taken before commit(), which forgets it when it discards the file.
    QString reason;
    // The conditions stop at the first failure. A short write counts as one, and flush() brings
    // out errors of buffered data while the reason can still be read.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        reason = file.errorString();
    // With a reason set, commit() is not reached; the temporary file is dropped with the QSaveFile
    // and the old index stays. Otherwise a commit() that fails supplies its own reason.
    if (!reason.isEmpty() || !file.commit())
        throw engine::OutputError(
            QStringLiteral("Não foi possível gravar \"%1\": %2")
                .arg(file.fileName(), reason.isEmpty() ? file.errorString() : reason));
}

QString sha256File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is hashed as a stream, without loading it whole. An empty file still has a 64-digit
    // hash, so an empty result means failure and nothing else.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool isCompleteAndUnchanged(const IndexEntry *previous, const QString &folder,
                            const QString &filters, bool withWorkbook)
{
    // The filters are compared as text, so the same filters written differently count as a change.
    if (!previous || previous->status != DayStatus::Complete || previous->filters != filters)
        return false;
    const QDir dir(folder);
    const auto unchanged = [&](const QString &name, const QString &sha) {
        // An empty recorded hash must be refused first: sha256File() returns empty text for an
        // unreadable file, and the two would compare equal.
        return !name.isEmpty() && !sha.isEmpty() && sha256File(dir.filePath(name)) == sha;
    };
    if (!unchanged(previous->file, previous->sha256))
        return false;
    // Without a workbook asked for, one recorded earlier is not checked here, and its absence does
    // not cause the day to be made again.
    return !withWorkbook || unchanged(previous->workbook, previous->workbookSha256);
}

} // namespace archive
