/*
 * Writes the report model into an XLSX workbook with three sheets: half carcasses, totals by
 * status and legend. write() walks the model and hands values to a Sheet, which picks the cell
 * type and counts rows, while Workbook owns the library's handle, the shared cell formats and the
 * target file. The library builds its file in memory, and commit() then copies the bytes to the
 * target, so a failure before that point never commits the target. Sheets hold pointers into the
 * open workbook and must not write after commit().
 */
#include "reports/r10workbook.h"

#include "engine/errors.h"
#include "engine/outputfile.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace reports {

namespace {

// Captions of the item fields: the printed column headings where the report prints the
// field, plain Portuguese names for the fields it does not print.
QString itemCaption(const QString &field)
{
    static const QMap<QString, QString> captions{
        {QStringLiteral("LOTE"), QStringLiteral("Lote")},
        {QStringLiteral("SEQUENCIAL"), QStringLiteral("Seq.")},
        {QStringLiteral("BANDA"), QStringLiteral("Banda")},
        {QStringLiteral("NUMERO_DIA"), QStringLiteral("D.I.A.")},
        {QStringLiteral("VALOR_PH"), QStringLiteral("Valor pH")},
        {QStringLiteral("STATUS1"), QStringLiteral("Classificação")},
        {QStringLiteral("STATUS"), QStringLiteral("Conforme Para")},
        {QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("Sequência Abate")},
        {QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"),
         QStringLiteral("Classificação Rastreabilidade")},
        {QStringLiteral("PROCEDENCIA"), QStringLiteral("Habilitação")},
        {QStringLiteral("ANOMALIAS"), QStringLiteral("Motivo Desclassificação")},
        {QStringLiteral("IDADE"), QStringLiteral("Idade")},
        {QStringLiteral("SEXO"), QStringLiteral("Sexo")},
        {QStringLiteral("PESO_BANDA"), QStringLiteral("Peso Banda")},
        {QStringLiteral("PESO_TOTAL"), QStringLiteral("Peso Total")},
        {QStringLiteral("ACABAMENTO"), QStringLiteral("Acabamento")},
        {QStringLiteral("QUALIDADE_BANDA_A"), QStringLiteral("Qualidade Banda A")},
        {QStringLiteral("QUALIDADE_BANDA_B"), QStringLiteral("Qualidade Banda B")},
    };
    // A field without a caption appears under its own name, so a new column of the query needs no
    // change here. The lookup is case-sensitive: "LOTE" gives "Lote", but "lote" stays "lote".
    return captions.value(field, field);
}

// The numbers a field of the model holds (db::Field::value()).
bool isNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

// One workbook being written. libxlsxwriter writes by file name only, so it writes into
// a file that lives in memory and has no name in any folder (it goes with the process,
// killed or not); the bytes then reach the target through the one way every output of
// the report is written.
class Workbook
{
public:
    explicit Workbook(const QString &fileName) : m_output(fileName)
    {
        // MFD_CLOEXEC keeps the descriptor from leaking into programs this process may execute.
        m_memory = ::memfd_create("r10-planilha", MFD_CLOEXEC);
        if (m_memory < 0)
            throw failure(QString::fromLocal8Bit(std::strerror(errno)));
        // The proc path gives the nameless file a name the library can open: descriptor 7 becomes
        // "/proc/self/fd/7".
        m_book =
            workbook_new(QByteArray("/proc/self/fd/" + QByteArray::number(m_memory)).constData());
        if (!m_book)
            throw failure(QStringLiteral("a planilha não pôde ser criada"));
        // Formats belong to the workbook and are freed when it closes, so they are neither deleted
        // here nor usable afterwards.
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        m_date = workbook_add_format(m_book);
        // XLSX stores a date as a serial number; without this format the cell would show that
        // number.
        format_set_num_format(m_date, "dd/mm/yyyy");
        m_weight = workbook_add_format(m_book);
        // Three decimals with grouping: 1234.5 shows as 1,234.500, with the separators of the
        // reader's locale.
        format_set_num_format(m_weight, "#,##0.000");
        m_ph = workbook_add_format(m_book);
        format_set_num_format(m_ph, "0.00");
    }

    ~Workbook()
    {
        // Still set only when commit() did not run; closing then just frees the library's memory,
        // and the target is never committed.
        if (m_book)
            workbook_close(m_book);
        if (m_memory >= 0)
            ::close(m_memory);
    }

    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_worksheet *addSheet(const QString &name)
    {
        // The library returns null for a name it refuses, such as a duplicate or one over 31
        // characters.
        lxw_worksheet *sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
        if (!sheet)
            throw failure(QStringLiteral("folha \"%1\" não pôde ser criada").arg(name));
        return sheet;
    }

    void commit()
    {
        // The library assembles the file during this call and frees the workbook even when it
        // fails. The pointer is therefore cleared before the error is examined, or the destructor
        // would close it a second time.
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            throw failure(QString::fromUtf8(lxw_strerror(error)));
        QFile memory;
        // A QFile opened on a descriptor does not close it, so m_memory still belongs to the
        // destructor.
        if (!memory.open(m_memory, QIODevice::ReadOnly) || !memory.seek(0))
            throw failure(memory.errorString());
        QIODevice *out = m_output.device();
        char buffer[65536];
        // Zero ends the copy and a negative count is a read error. A file of 150,000 bytes passes
        // in pieces of 65,536, 65,536 and 18,928.
        for (qint64 n; (n = memory.read(buffer, sizeof buffer)) != 0;) {
            if (n < 0)
                throw failure(memory.errorString());
            if (out->write(buffer, n) != n)
                throw failure(out->errorString());
        }
        // Reached only after the last byte was accepted; an exception earlier skips it.
        m_output.commit();
    }

    lxw_workbook *book() const { return m_book; }

    // Builds the exception for the caller to throw. It names the target the user chose, not the
    // file in memory.
    engine::OutputError failure(const QString &reason) const
    {
        return engine::OutputError(engine::OutputFile::failureMessage(m_output.fileName(), reason));
    }

    lxw_format *m_header = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_weight = nullptr;
    lxw_format *m_ph = nullptr;

private:
    // Opened first: a target that cannot be written stops the workbook before any work.
    engine::OutputFile m_output;
    // Zero is a valid descriptor, so -1 marks "not open" and the destructor tests for >= 0.
    int m_memory = -1;
    lxw_workbook *m_book = nullptr;
};

// Writes a header row and typed cells, and finally freezes and filters the header.
class Sheet
{
public:
    Sheet(Workbook &book, const QString &name, const QStringList &header)
        : m_book(book), m_sheet(book.addSheet(name)), m_columns(header.size())
    {
        for (int c = 0; c < header.size(); ++c) {
            check(worksheet_write_string(m_sheet, 0, c, header.at(c).toUtf8().constData(),
                                         book.m_header));
            // The width follows the caption, with a floor of 10: "Lote" needs 4 + 2 = 6 and gets
            // 10, "Classificação" gets 13 + 2 = 15.
            worksheet_set_column(m_sheet, c, c, std::max<double>(10, header.at(c).size() + 2),
                                 nullptr);
        }
    }

    void text(int column, const QString &value)
    {
        // Nothing is written for an empty text, so the cell is truly blank to filters and
        // formulas.
        if (value.isEmpty())
            return;
        check(worksheet_write_string(m_sheet, m_row, column, value.toUtf8().constData(), nullptr));
    }

    void number(int column, double value, lxw_format *format = nullptr)
    {
        check(worksheet_write_number(m_sheet, m_row, column, value, format));
    }

    void date(int column, const QDate &value)
    {
        if (!value.isValid())
            return;
        // The time parts stay zero, so the cell holds a whole day and equal dates group together
        // in the filter.
        lxw_datetime dt{value.year(), value.month(), value.day(), 0, 0, 0};
        check(worksheet_write_datetime(m_sheet, m_row, column, &dt, m_book.m_date));
    }

    /// A cell typed after the value: null stays empty.
    void field(int column, const QVariant &value, lxw_format *numberFormat = nullptr)
    {
        if (value.isNull())
            return;
        // The number format reaches numeric cells only; a date-time loses its time of day, and
        // whatever is left becomes text.
        if (isNumber(value))
            number(column, value.toDouble(), numberFormat);
        else if (value.typeId() == QMetaType::QDate)
            date(column, value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            date(column, value.toDateTime().date());
        else
            text(column, value.toString());
    }

    void nextRow() { ++m_row; }

    void finish()
    {
        worksheet_freeze_panes(m_sheet, 1, 0);
        // The range runs from the header to the last row written: after five rows m_row is 6 and
        // the range ends at row 5. With no rows it covers the header alone.
        check(worksheet_autofilter(m_sheet, 0, 0, std::max(0, m_row - 1), m_columns - 1));
    }

    int rows() const { return m_row - 1; }

private:
    // Turns a refusal by the library, such as a row beyond the sheet's limit or a text that is too
    // long, into the exception that ends the export.
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw m_book.failure(QString::fromUtf8(lxw_strerror(error)));
    }

    Workbook &m_book;
    lxw_worksheet *m_sheet;
    int m_columns;
    // Row 0 is the header, so data starts at 1 and rows() subtracts it again.
    int m_row = 1;
};

} // namespace

int R10Workbook::write(const R10Modelo &modelo, const QString &fileName,
                       const std::function<void(lxw_workbook *)> &moreSheets)
{
    Workbook book(fileName);
    const QStringList openingHeader{QStringLiteral("Data do Abate"),
                                    QStringLiteral("Linha Produção"), QStringLiteral("Abertura"),
                                    QStringLiteral("Câmara")};
    const QStringList openingFields{QStringLiteral("DATA_ABATE"), QStringLiteral("DESCRICAO_LINHA"),
                                    QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA"),
                                    QStringLiteral("ID_CAMARA")};
    QStringList header = openingHeader;
    // One entry per item column, without the opening's columns: formats.at(0) belongs to sheet
    // column 4.
    QList<lxw_format *> formats;
    for (const QString &name : modelo.colunasItem) {
        header << itemCaption(name);
        if (name.startsWith(QLatin1String("PESO_"), Qt::CaseInsensitive))
            formats << book.m_weight;
        else if (name.compare(QLatin1String("VALOR_PH"), Qt::CaseInsensitive) == 0)
            formats << book.m_ph;
        else
            formats << nullptr;
    }
    Sheet items(book, itemsSheet(), header);
    // The opening's four values repeat on each of its rows, so that rows stay complete when sorted
    // or filtered. An opening without items adds no row.
    for (int a = 0; a < int(modelo.aberturas.size()); ++a) {
        for (const QVariantList &item : modelo.aberturas.at(size_t(a)).itens) {
            for (int c = 0; c < openingFields.size(); ++c)
                items.field(c, modelo.valorAbertura(a, openingFields.at(c)));
            // An item may not hold more values than modelo.colunasItem has names, because formats
            // is indexed by the same position.
            for (int c = 0; c < item.size(); ++c)
                items.field(openingHeader.size() + c, item.at(c), formats.at(c));
            items.nextRow();
        }
    }
    items.finish();

    Sheet totals(book, totalsSheet(), {QStringLiteral("Status"), QStringLiteral("Quantidade")});
    for (const auto &[status, quantidade] : modelo.totais) {
        totals.text(0, status);
        totals.number(1, quantidade);
        totals.nextRow();
    }
    totals.finish();

    Sheet legend(
        book, legendSheet(),
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade")});
    for (int l = 0; l < modelo.legenda.linhas.size(); ++l) {
        legend.field(0, modelo.legenda.valor(l, QStringLiteral("CODIGO")));
        legend.field(1, modelo.legenda.valor(l, QStringLiteral("DESCRICAO")));
        legend.field(2, modelo.legenda.valor(l, QStringLiteral("QTDE")));
        legend.nextRow();
    }
    legend.finish();

    // Runs while the workbook is still open; the pointer must not be kept, since commit() frees
    // the workbook.
    if (moreSheets)
        moreSheets(book.book());
    const int rows = items.rows();
    book.commit();
    return rows;
}

} // namespace reports
