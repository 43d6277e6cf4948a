#pragma once

#include "engine/pipeline.h"

namespace db {
class Query;
}

namespace reports {

/// The rows of a database query as a report's pipeline (the engine knows no database). first()
/// opens the query when it is closed and goes to its first row; a query re-opened by an event
/// handler is simply read from the start.
class QueryPipeline : public engine::Pipeline
{
public:
    QueryPipeline(const QString &name, db::Query &query);

    db::Query &query() const { return m_query; }

    void first() override;
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    bool hasField(const QString &field) const override;
    QVariant value(const QString &field) const override;

private:
    db::Query &m_query;
};

} // namespace reports
