#include "reports/querypipeline.h"

#include "db/query.h"

namespace reports {

QueryPipeline::QueryPipeline(const QString &name, db::Query &query) : Pipeline(name), m_query(query)
{
}

void QueryPipeline::first()
{
    if (!m_query.isOpen())
        m_query.open();
    m_query.first();
}

void QueryPipeline::next()
{
    m_query.next();
}

bool QueryPipeline::eof() const
{
    return !m_query.isOpen() || m_query.eof();
}

QStringList QueryPipeline::fieldNames() const
{
    QStringList names;
    if (!m_query.isOpen())
        return names;
    for (int i = 0; i < m_query.fieldCount(); ++i)
        names << m_query.field(i).fieldName();
    return names;
}

bool QueryPipeline::hasField(const QString &field) const
{
    return m_query.isOpen() && m_query.findField(field) != nullptr;
}

QVariant QueryPipeline::value(const QString &field) const
{
    if (!m_query.isOpen() || m_query.recordCount() == 0)
        return {};
    db::Field *f = m_query.findField(field);
    if (!f)
        return {};
    // Past the end the last row still answers, for footers and summaries, typed as in a row:
    // next() past the last row leaves the query on it, so the field reads that row.
    return f->value();
}

} // namespace reports
