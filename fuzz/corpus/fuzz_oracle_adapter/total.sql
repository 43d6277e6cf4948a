SELECT /*PRG#8431*/ status,
       quantidade
  FROM (SELECT t.status1,
               t.status2 status,
               count(t.banda) quantidade
          FROM (SELECT DISTINCT x.*
                  FROM (SELECT i.Id_Historico_Abertura_Camara,
                               to_char(l.sequencia,'00')||'-'||to_char(r.sequencia_abate,'0000')||'-'||i.banda lote_seq_banda,
                               d.numero_dia,
                               i.valor_ph,
                               i.resultado_classificacao STATUS1,
                               SUBSTR(DECODE(T.GRAXARIA,1,T.MOTIVO_DESCLASSIFICACAO,KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE)),1,100) STATUS2,
                               i.banda
                          FROM korva_pec.historico_abertura_camara_item i,
                               korva_pec.registro_abate r,
                               korva_pec.lote_abate l,
                               korva_pec.dia d,
                               korva_pec.tipificacao_gado t,
                               korva_pec.destino_abate da
                         WHERE i.id_registro_abate = r.id_registro_abate
                           AND r.id_lote_abate = l.id_lote_abate
                           AND r.id_dia = d.id_dia (+)
                           AND i.Id_Historico_Abertura_Camara = :Id_Historico_Abertura_Camara
                           AND r.id_tipificacao = t.id_tipificacao_gado
                           AND da.id_destino_abate = NVL(r.procedencia_ph, L.ID_DESTINO_ABATE)
                           AND i.banda = 1
                           AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
                           AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3))) OR (:FILTRARPROCEDENCIA = 0))
                           AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 4))) OR (:FILTRARLOTE = 0))
                           AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 6))) OR (:FILTRARIDADE = 0))
                        UNION ALL
                        SELECT i.Id_Historico_Abertura_Camara,
                               to_char(l.sequencia,'00')||'-'||to_char(r.sequencia_abate,'0000')||'-'||i.banda lote_seq_banda,
                               d.numero_dia,
                               i.valor_ph,
                               i.resultado_classificacao STATUS1,
                               SUBSTR(DECODE(T.GRAXARIA,1,T.MOTIVO_DESCLASSIFICACAO,KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE)),1,100) STATUS2,
                               i.banda
                          FROM korva_pec.historico_abertura_camara_item i,
                               korva_pec.registro_abate r,
                               korva_pec.lote_abate l,
                               korva_pec.dia d,
                               korva_pec.tipificacao_gado t,
                               korva_pec.destino_abate da
                         WHERE i.id_registro_abate = r.id_registro_abate
                           AND r.id_lote_abate = l.id_lote_abate
                           AND r.id_dia = d.id_dia (+)
                           AND i.Id_Historico_Abertura_Camara = :Id_Historico_Abertura_Camara
                           AND r.id_tipificacao = t.id_tipificacao_gado
                           AND da.id_destino_abate = NVL(nvl(r.procedencia_ph_b,r.procedencia_ph), L.ID_DESTINO_ABATE)
                           AND i.banda = 2
                           AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
                           AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3))) OR (:FILTRARPROCEDENCIA = 0))
                           AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 4))) OR (:FILTRARLOTE = 0))
                           AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 6))) OR (:FILTRARIDADE = 0))
                       ) x,
                       korva_pec.historico_abertura_camara h
                 WHERE h.id_camara = :id_camara
                   AND h.id_historico_abertura_camara = NVL(x.id_historico_abertura_camara,h.id_historico_abertura_camara)
               ) t
         GROUP BY t.status1, t.status2)