#pragma once

#include "integration/fieldmaptable.h"

/// The field maps of the traceability service's messages. They exist between
/// createFieldMaps() (at library load) and releaseFieldMaps() (at unload); null
/// otherwise.
extern FieldMapTable *MapeamentoEscalaAbate;
extern FieldMapTable *MapeamentoNotaFiscalProdutor;
extern FieldMapTable *MapeamentoCarcaca;
extern FieldMapTable *MapeamentoPesagemLote;
extern FieldMapTable *MapeamentoPesagem;
extern FieldMapTable *MapeamentoCarcacaLote;
extern FieldMapTable *MapeamentoLoteFornecedor;
extern FieldMapTable *MapeamentoLadoCarcaca;

namespace integration {

/// Builds the eight tables in their fixed order (a second call rebuilds them).
void createFieldMaps();
/// Releases every entry of every table, then the tables.
void releaseFieldMaps();

} // namespace integration
