/*
 * Keeps the pairings in insertion order and looks them up by a linear, case-insensitive scan, so
 * an index stays valid until clear() and a duplicate name is reached only by index.
 */
#include "integration/fieldmaptable.h"

int FieldMapTable::add(std::unique_ptr<TDeDadosParaJSON> entry)
{
    m_items.push_back(std::move(entry));
    return count() - 1;
}

int FieldMapTable::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items[i]->NomeColunaDataSet().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const TDeDadosParaJSON *FieldMapTable::find(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : entry(i);
}

void FieldMapTable::clear()
{
    m_items.clear();
}
