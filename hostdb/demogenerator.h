#pragma once

#include "hostdb/plantbuilder.h"

#include <QDate>
#include <QString>

namespace hostdb {

/// Documented demo defaults (written into the demo database and its side files only).
struct DemoDefaults
{
    static QString userName() { return QStringLiteral("DEMO"); }
    static QString password() { return QStringLiteral("demo-r10"); }
    static QString rolePassword() { return QStringLiteral("korva-role-demo"); }
    static double defaultCompany() { return 1; }
};

struct DemoOptions
{
    /// Multiplies the day's volume (head per line-day) for benchmarks.
    int scale = 1;
    quint32 seed = 8431;
    /// Head slaughtered per production line and day at scale 1.
    int headPerLineDay = 1500;
    /// Chamber openings per production line and day.
    int openingsPerLineDay = 20;
    /// Slaughter days, Monday to Saturday from firstDay.
    int days = 6;
    QDate firstDay = QDate(2024, 5, 6);
};

struct DemoSummary
{
    QDate busiestDay;
    int companies = 0;
    int lines = 0;
    qint64 openings = 0;
    qint64 carcasses = 0;
    qint64 readings = 0;
};

/// Fills an empty plant database (fresh from PlantBuilder::create) with the
/// deterministic demo plant: same options, same rows. Grants the demo companies to
/// every user of the catalogue.
DemoSummary generateDemo(PlantBuilder &plant, const DemoOptions &options = {});

/// The slaughter day with the most pH readings in the database.
QDate busiestSlaughterDay(PlantBuilder &plant);

/// Writes PATH.params (connection parameter text, CR LF lines) and PATH.settings (the
/// module settings INI with the role password), both with file mode 0600.
void writeConnectionFiles(const QString &path, const PlantAccount &account,
                          double defaultCompany);
/// The same for any backend: SERVER NAME and the [database] driver as given; with
/// roleRounds, the settings key role/min_rounds (the fewest PBKDF2 rounds the module takes
/// from a server for the role: the plant's own).
void writeConnectionFiles(const QString &path, const QString &serverName, const QString &driver,
                          const PlantAccount &account, double defaultCompany, int roleRounds = 0);
/// For a plant on a server: SERVER NAME is the client connection string, driver QPSQL,
/// role/min_rounds the rounds the plant's role password was published with.
void writeServerConnectionFiles(const QString &path, const QString &clientConnInfo,
                                const PlantAccount &account, double defaultCompany, int roleRounds);

} // namespace hostdb
