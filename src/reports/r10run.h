#pragma once

#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10model.h"
#include "reports/r10selection.h"

#include <stdexcept>

namespace db {
class Connection;
}

namespace engine {
class Report;
}

namespace reports {

/// Replaces the values under a key of the list-filter table KORVA.CLAUSULA_IN.
void writeClausulaIn(db::Connection &connection, int chave, const QVector<QVariant> &values);

/// One report R10 on a connection: its data sets, the model of its last start, its
/// printed layout and the filter state of that start. The window holds one; the batch
/// export makes one per call. Every output (preview, printer, PDF file, workbook, the
/// archive's index) reads the same model, read once: start() reads the openings, the
/// pages read each opening's half carcasses as they reach it, and modelo() whatever
/// the pages have not read yet.
class R10Run
{
public:
    explicit R10Run(db::Connection &connection);
    R10Run(const R10Run &) = delete;
    R10Run &operator=(const R10Run &) = delete;

    /// The one way from a selection to a report: checks the line and the date, validates
    /// every list before any is written, writes the lists into the list-filter table and
    /// reads the chamber openings and the first opening's half carcasses, all on this
    /// run's connection and in one session of it, which every later read of the model
    /// must find still open. Throws with the message for the user when a value is
    /// wrong or there is nothing to report; database errors propagate.
    void start(const R10Selection &selection);
    /// Nothing more is read of the last start's model (its preview closed): the
    /// server's snapshot ends now, not when the run goes.
    void encerrarLeitura() { m_leitor.encerrar(); }

    R10Data &data() { return m_data; }
    /// The whole model of the last start: reads what the pages have not read yet.
    const R10Modelo &modelo();
    /// The model as read so far: after start(), every opening's row at least.
    const R10Modelo &modeloLido() const { return m_modelo; }
    R10Layout &layout() { return m_layout; }
    engine::Report &report() { return m_layout.ppRelatorio; }
    /// The filter state of the last start, as the printed report reads it.
    const R10Filtros &filtros() const { return m_filtros; }

private:
    R10Data m_data;
    R10Modelo m_modelo;
    R10LeitorModelo m_leitor;
    R10Filtros m_filtros;
    R10Layout m_layout;
};

} // namespace reports
