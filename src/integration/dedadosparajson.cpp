/*
 * Stores a data set column name, an API field name and a JSON kind exactly as given.
 */
#include "integration/dedadosparajson.h"

TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI),
      FTipoDoCampoJSON(ATipoDoCampoJSon)
{
}
