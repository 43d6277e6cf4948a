#pragma once

#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10selection.h"

#include <stdexcept>

namespace db {
class Connection;
}

namespace engine {
class Report;
}

namespace reports {

/// No chamber opening passes the filters: nothing to report, which a scheduled run tells
/// apart from a failure.
class NothingToReport : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Replaces the values under a key of the list-filter table KORVA.CLAUSULA_IN.
void writeClausulaIn(int chave, const QVector<QVariant> &values);

/// One report R10 on a connection: its data sets, its printed layout and the filter
/// state of its last start. The window holds one; the batch export makes one per call.
/// Every output (preview, printer, PDF file) reads the same data sets through report().
class R10Run
{
public:
    explicit R10Run(db::Connection &connection);
    R10Run(const R10Run &) = delete;
    R10Run &operator=(const R10Run &) = delete;

    /// The one way from a selection to a report: checks the line and the date, validates
    /// every list before any is written, writes the lists into the list-filter table and
    /// opens the chamber openings. Throws with the message for the user when a value is
    /// wrong or there is nothing to report.
    void start(const R10Selection &selection);

    R10Data &data() { return m_data; }
    R10Layout &layout() { return m_layout; }
    engine::Report &report() { return m_layout.ppRelatorio; }
    /// The filter state of the last start, as the printed report reads it.
    const R10Filtros &filtros() const { return m_filtros; }

private:
    R10Data m_data;
    R10Filtros m_filtros;
    R10Layout m_layout;
};

} // namespace reports
