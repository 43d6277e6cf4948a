-- Indexes the server keeps beyond the plant file's, for the pH panel's join path. A
-- period's readings are read from the index of their openings alone, and their
-- carcasses' lot, pH destinations, situation and age from the index of the carcass ids:
-- index-only scans, which skip the tables once the visibility map says their pages are
-- all visible (the publisher vacuums the plant it loaded; autovacuum keeps it so). The
-- owner role makes them, in the data schemas, named with their schema.
CREATE INDEX historico_abertura_item_leitura
  ON korva_pec_dados.historico_abertura_camara_item (id_historico_abertura_camara)
  INCLUDE (id_registro_abate, banda, valor_ph);
CREATE INDEX registro_abate_destino_ph
  ON korva_pec_dados.registro_abate (id_registro_abate)
  INCLUDE (id_lote_abate, procedencia_ph, procedencia_ph_b, resultado_classificacao, id_idade);
