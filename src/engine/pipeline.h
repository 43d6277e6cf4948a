#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace engine {

/// Rows a report walks through. Field names compare without regard to case.
class Pipeline
{
public:
    explicit Pipeline(const QString &name) : m_name(name) {}
    virtual ~Pipeline() = default;
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    QString name() const { return m_name; }

    /// Goes to the first row (opening the data if needed); every traversal starts here,
    /// so a report printed again reads the data again.
    virtual void first() = 0;
    virtual void next() = 0;
    /// Past the last row (or no rows at all): the report's stop rule.
    virtual bool eof() const = 0;

    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString &field) const = 0;
    /// The current row's value; past the end, the last row's (so footers and summaries
    /// still show the last row); null when there are no rows.
    virtual QVariant value(const QString &field) const = 0;

private:
    QString m_name;
};

} // namespace engine
