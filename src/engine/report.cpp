/*
 * Holds a report's bands in a map keyed by kind, so each kind has at most one band, and finds
 * elements by asking the bands in turn.
 */
#include "engine/report.h"

#include <QDir>
#include <QStandardPaths>

namespace engine {

Report::Report(const QString &name) : m_name(name), m_fileName(defaultFileName()) {}

Report::~Report() = default;

Band &Report::addBand(BandKind kind, double heightMm)
{
    // Replacing a band destroys the old one, so references and pointers to it or its elements
    // become invalid.
    auto &slot = m_bands[kind];
    slot = std::make_unique<Band>(kind, heightMm);
    return *slot;
}

Band *Report::band(BandKind kind) const
{
    auto it = m_bands.find(kind);
    return it == m_bands.end() ? nullptr : it->second.get();
}

void Report::removeBand(BandKind kind)
{
    m_bands.erase(kind);
}

QString Report::defaultFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Report.pdf"));
}

Element *Report::findElement(const QString &name) const
{
    // Bands are searched in BandKind order; with duplicate names the first match wins.
    for (const auto &[kind, band] : m_bands) {
        if (Element *found = band->findElement(name))
            return found;
    }
    return nullptr;
}

} // namespace engine
