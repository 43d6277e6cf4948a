/*
 * Keeps name=value pairs in a vector and finds them by a linear scan that ignores case. setValue()
 * uses the same lookup as the readers, so it never adds a second entry for a name, and insertion
 * order is the order toStringList() writes.
 */
#include "db/parameterlist.h"

namespace db {

namespace {

template<typename Entries>
auto findEntry(Entries &entries, const QString &name)
{
    return std::find_if(entries.begin(), entries.end(), [&](const auto &entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// An absent name and a stored empty value both give an empty text; contains() tells them apart.
QString ParameterList::value(const QString &name) const
{
    const auto it = findEntry(m_entries, name);
    return it == m_entries.end() ? QString() : it->second;
}

bool ParameterList::contains(const QString &name) const
{
    return findEntry(m_entries, name) != m_entries.end();
}

void ParameterList::setValue(const QString &name, const QString &value)
{
    // Setting "Host" after "HOST" changes the value but keeps the first spelling and its place.
    const auto it = findEntry(m_entries, name);
    if (it == m_entries.end())
        m_entries.emplace_back(name, value);
    else
        it->second = value;
}

void ParameterList::remove(const QString &name)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const auto &entry) {
                                       return entry.first.compare(name, Qt::CaseInsensitive) == 0;
                                   }),
                    m_entries.end());
}

void ParameterList::clear()
{
    m_entries.clear();
}

QStringList ParameterList::toStringList() const
{
    QStringList lines;
    for (const auto &[name, value] : m_entries)
        lines << name + QLatin1Char('=') + value;
    return lines;
}

} // namespace db
