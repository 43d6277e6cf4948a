#pragma once

#include "integration/dedadosparajson.h"

#include <QString>
#include <memory>
#include <vector>

/// An ordered list of field pairings keyed by result column name. Not sorted,
/// duplicates allowed, names compared without regard to letter case; a lookup finds
/// the first item of that name. Each item owns its entry.
class FieldMapTable
{
public:
    /// Appends an entry whose name is its column name; returns its index.
    int add(std::unique_ptr<TDeDadosParaJSON> entry);
    int count() const { return int(m_items.size()); }
    QString name(int index) const { return m_items.at(index)->NomeColunaDataSet(); }
    const TDeDadosParaJSON *entry(int index) const { return m_items.at(index).get(); }
    int indexOf(const QString &name) const;                  ///< -1 when absent
    const TDeDadosParaJSON *find(const QString &name) const; ///< null when absent
    /// Releases every entry.
    void clear();

private:
    std::vector<std::unique_ptr<TDeDadosParaJSON>> m_items;
};
