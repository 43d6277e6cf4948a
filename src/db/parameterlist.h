#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace db {

/// Ordered name=value list of a connection. Names compare without regard to case,
/// values are kept exactly as given.
class ParameterList
{
public:
    QString value(const QString &name) const; ///< empty when absent
    bool contains(const QString &name) const;
    void setValue(const QString &name, const QString &value); ///< replaces in place or appends
    void remove(const QString &name);
    void clear();
    int count() const { return int(m_entries.size()); }
    const std::vector<std::pair<QString, QString>> &entries() const { return m_entries; }
    QStringList toStringList() const; ///< "name=value" lines
    bool operator==(const ParameterList &other) const = default;

private:
    std::vector<std::pair<QString, QString>> m_entries;
};

} // namespace db
