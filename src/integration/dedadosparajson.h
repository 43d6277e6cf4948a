#pragma once

#include <QString>

/// The kind of a JSON value in the traceability service's messages.
enum class TJSONTipoCampo {
    tpString,
    tpNumeric,
    tpInteger,
    tpBoolean,
    tpDate,
    tpDateTime,
    tpMoney
};

/// One pairing of a query result column with a field of the service's JSON.
class TDeDadosParaJSON
{
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon);

    QString NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString &Value) { FNomeColunaDataSet = Value; }
    QString NomeColunaAPI() const { return FNomeColunaAPI; }
    void SetNomeColunaAPI(const QString &Value) { FNomeColunaAPI = Value; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo Value) { FTipoDoCampoJSON = Value; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};
