#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TGlobal_Library;

namespace hostdb {
class PlantBuilder;
}

/// A small plant in a temporary folder, opened through the module's data module as
/// user TESTE of company 1, on slaughter day 06/05/2024:
///
/// Lines: 10 "Linha Bovinos" (company 1, SIF 1234, place "Fábrica Norte"), 12 "Abate
/// Auxiliar" (company 1, no SIF: the company's), 11 inactive, 13 of company 3 (not granted),
/// 14 "Linha Filial" (company 4, granted, which does not print the emission date).
/// Chambers: 100 (code 1) and 101 (code 2) of type 'C', 102 (code 3) of type 'T'.
/// Openings on the day, line 10: 1 in chamber 100, 2 in chamber 101, 3 in chamber 102.
/// Destinations 1 UE, 2 CHN, 3 MI; lots 1 (seq 1) and 2 (seq 2), both to MI.
/// Carcasses (all of lot 1 weighed, one row each; of lot 2 only carcass 5):
///   1  lot 1, seq 101, 'EX', pH destination UE, read twice on side A in opening 1
///   2  lot 1, seq 102, 'NC', anomalies 101,1002..1009 (longer than 40 characters)
///   3  lot 2, seq 201, no result, no weighing
///   4  lot 1, seq 103, 'EX', company 2 (which has no parameter row), anomaly 101
///   5  lot 2, seq 202, 'EX', side-B pH destination CHN only, in opening 2
struct PlantFixture
{
    PlantFixture();
    ~PlantFixture();

    /// Runs SQL as the plant's administrator (outside the module's session).
    void exec(const QString &sql);
    /// The number of rows the module's session holds in the list-filter table under a key.
    int countClausulaIn(int chave) const;

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TGlobal_Library> library;
};
