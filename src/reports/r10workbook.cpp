#include "reports/r10workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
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
    return captions.value(field, field);
}

bool isNumber(db::DataType type)
{
    switch (type) {
    case db::DataType::SByte:
    case db::DataType::Int16:
    case db::DataType::Int32:
    case db::DataType::Int64:
    case db::DataType::Double:
    case db::DataType::Bcd:
    case db::DataType::FmtBcd:
        return true;
    default:
        return false;
    }
}

bool isDate(db::DataType type)
{
    return type == db::DataType::Date || type == db::DataType::DateTime ||
           type == db::DataType::DateTimeStamp;
}

// One workbook being written to a temporary file; libxlsxwriter writes by file name.
class Workbook
{
public:
    explicit Workbook(const QString &fileName) : m_target(fileName)
    {
        // The finished file is renamed over the target: a device or a pipe must never be
        // replaced that way.
        const QFileInfo target(fileName);
        if (target.exists() && !target.isFile())
            throw failure(QStringLiteral("o destino não é um arquivo comum"));
        // The temporary file is only reserved here; libxlsxwriter creates it anew.
        QTemporaryFile reserve(
            QFileInfo(fileName).absoluteDir().filePath(QStringLiteral(".r10-XXXXXX.xlsx")));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw failure(reserve.errorString());
        m_temp = reserve.fileName();
        reserve.close();
        m_book = workbook_new(QFile::encodeName(m_temp).constData());
        if (!m_book) {
            QFile::remove(m_temp);
            throw failure(QStringLiteral("a planilha não pôde ser criada"));
        }
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "dd/mm/yyyy");
        m_weight = workbook_add_format(m_book);
        format_set_num_format(m_weight, "#,##0.000");
        m_ph = workbook_add_format(m_book);
        format_set_num_format(m_ph, "0.00");
    }

    ~Workbook()
    {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_temp);
        }
    }

    lxw_worksheet *addSheet(const QString &name)
    {
        lxw_worksheet *sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
        if (!sheet)
            throw failure(QStringLiteral("folha \"%1\" não pôde ser criada").arg(name));
        return sheet;
    }

    void commit()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR) {
            QFile::remove(m_temp);
            throw failure(QString::fromUtf8(lxw_strerror(error)));
        }
        if (std::rename(QFile::encodeName(m_temp).constData(),
                        QFile::encodeName(m_target).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(m_temp);
            throw failure(reason);
        }
    }

    std::runtime_error failure(const QString &reason) const
    {
        return std::runtime_error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                                      .arg(m_target, reason)
                                      .toStdString());
    }

    lxw_format *m_header = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_weight = nullptr;
    lxw_format *m_ph = nullptr;

private:
    QString m_target;
    QString m_temp;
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
            worksheet_set_column(m_sheet, c, c, std::max<double>(10, header.at(c).size() + 2),
                                 nullptr);
        }
    }

    void text(int column, const QString &value)
    {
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
        lxw_datetime dt{value.year(), value.month(), value.day(), 0, 0, 0};
        check(worksheet_write_datetime(m_sheet, m_row, column, &dt, m_book.m_date));
    }

    /// A field cell typed after the field: null stays empty.
    void field(int column, const db::Field &f, lxw_format *numberFormat = nullptr)
    {
        if (f.isNull())
            return;
        if (isNumber(f.dataType()))
            number(column, f.asFloat(), numberFormat);
        else if (isDate(f.dataType()))
            date(column, f.asDate());
        else
            text(column, f.asString());
    }

    void nextRow() { ++m_row; }

    void finish()
    {
        worksheet_freeze_panes(m_sheet, 1, 0);
        check(worksheet_autofilter(m_sheet, 0, 0, std::max(0, m_row - 1), m_columns - 1));
    }

    int rows() const { return m_row - 1; }

private:
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw m_book.failure(QString::fromUtf8(lxw_strerror(error)));
    }

    Workbook &m_book;
    lxw_worksheet *m_sheet;
    int m_columns;
    int m_row = 1;
};

} // namespace

int R10Workbook::write(R10Data &data, const R10Filtros &filtros, const QString &fileName)
{
    Workbook book(fileName);
    db::Query &relatorio = data.Q_Relatorio;
    db::Query &itens = data.Q_RelatorioItem;

    // The items query's fields make the heading, even for a report without openings.
    data.OpenDetalhe(0, 0, filtros);
    const QStringList openingHeader{QStringLiteral("Data do Abate"),
                                    QStringLiteral("Linha Produção"), QStringLiteral("Abertura"),
                                    QStringLiteral("Câmara")};
    QStringList header = openingHeader;
    QStringList itemFields;
    for (const db::Field &f : itens.fields()) {
        itemFields << f.fieldName();
        header << itemCaption(f.fieldName());
    }
    Sheet items(book, itemsSheet(), header);
    QMap<QString, double> totais;
    for (relatorio.first(); !relatorio.eof(); relatorio.next()) {
        data.OpenDetalhe(
            relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA")).asFloat(),
            relatorio.fieldByName(QStringLiteral("ID_CAMARA")).asFloat(), filtros);
        somarTotais(data.Q_Total, totais);
        for (itens.first(); !itens.eof(); itens.next()) {
            items.date(0, relatorio.fieldByName(QStringLiteral("DATA_ABATE")).asDate());
            items.text(1, relatorio.fieldByName(QStringLiteral("DESCRICAO_LINHA")).asString());
            items.field(2, relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA")));
            items.field(3, relatorio.fieldByName(QStringLiteral("ID_CAMARA")));
            for (int c = 0; c < itemFields.size(); ++c) {
                const QString &name = itemFields.at(c);
                lxw_format *format = nullptr;
                if (name.startsWith(QLatin1String("PESO_")))
                    format = book.m_weight;
                else if (name == QLatin1String("VALOR_PH"))
                    format = book.m_ph;
                items.field(openingHeader.size() + c, itens.fieldByName(name), format);
            }
            items.nextRow();
        }
    }
    items.finish();

    Sheet totals(book, totalsSheet(), {QStringLiteral("Status"), QStringLiteral("Quantidade")});
    for (auto it = totais.cbegin(); it != totais.cend(); ++it) {
        totals.text(0, it.key());
        totals.number(1, it.value());
        totals.nextRow();
    }
    totals.finish();

    data.CountAnomalias(filtros);
    data.OpenLegenda();
    Sheet legend(
        book, legendSheet(),
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade")});
    db::Query &legenda = data.qLegendaAnomalias;
    for (legenda.first(); !legenda.eof(); legenda.next()) {
        legend.field(0, legenda.fieldByName(QStringLiteral("CODIGO")));
        legend.field(1, legenda.fieldByName(QStringLiteral("DESCRICAO")));
        legend.field(2, legenda.fieldByName(QStringLiteral("QTDE")));
        legend.nextRow();
    }
    legend.finish();

    const int rows = items.rows();
    book.commit();
    return rows;
}

} // namespace reports
