/*
 * Holds the Oracle statements that read the report and those that offer values for its filters.
 * Relatorio finds the openings of a day, RelatorioItem and Total read one opening, and Anomalias
 * gives the texts to be tallied; counts stored by insertContagens or InsertContagem come back with
 * their descriptions through legendaAnomalias. The statements share the table KORVA.CLAUSULA_IN,
 * where each list sits under its own key and must be written before the statement that reads it
 * runs. Names in braces are not binds: they must be replaced by keys first, which the functions do
 * with comChaves and the constants leave to their user.
 */
#include "reports/r10queries.h"

namespace reports::sql {

// The decode gives 1 to the lines of the company that Get_Empresa returns and 2 to the others, so
// with company 5 current its lines come first and each group is sorted by description. A caller
// that takes the first row as its default, as selectionFromRequest does, depends on this order.
// Only active lines of process type 'M' in companies the user has permission for are offered, so
// the result can be empty.
const char *const LinhaProducao = R"(select /*PRG#8431*/ *
  from (select l.id_linha_producao,
               l.codigo_empresa,
               l.descricao,
               decode(l.codigo_empresa, KORVA.PKG_KORVA.Get_Empresa, 1, 2) campo_ordem
          from korva_pcp.linha_producao l,
               korva_fis.empresa e
         where l.codigo_empresa = e.codigo_empresa
           and l.Ativa=1
           and l.tipo_processo = 'M'
           and KORVA.PERMISSAO_EMPRESA( e.codigo_empresa) = 1)
 order by campo_ordem, descricao)";

// The half carcasses are joined only to apply the filters: an opening with 40 matching ones yields
// 40 equal rows, which DISTINCT folds into one, and an opening with none is left out. The line's
// SIF is used only together with its LOCAL_PRODUCAO; otherwise the company's SIF is printed,
// followed by the line's place or else the city and state, as in "100 - City-UF". Situation 0
// keeps 'EX' and 1 keeps what differs from it; a null classification satisfies neither and shows
// only under 2. Each FILTRAR flag must be 0 or 1, as another value matches no row.
const char *const Relatorio = R"(SELECT * /*PRG#8431*/ FROM (
SELECT DISTINCT H.*,
       'Serviço de Inspeção Federal - ' ||
       CASE WHEN L.SIF IS NOT NULL AND L.LOCAL_PRODUCAO IS NOT NULL
            THEN L.SIF||' - '||L.LOCAL_PRODUCAO
            ELSE (EMP.SIF||' - '|| NVL(L.LOCAL_PRODUCAO,(EMP.CIDADE || '-' || EMP.UF)))
       END SIF,
       L.DESCRICAO DESCRICAO_LINHA,
       TRIM(USER) USUARIO,
       DECODE(:SITUACAO,0,'Conforme',DECODE(:SITUACAO,1,'Não Conforme','Todas')) SITUACAO_FILTRO
  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,
       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
       KORVA_PEC.REGISTRO_ABATE R,
       KORVA_PEC.LOTE_ABATE LO,
       KORVA_PEC.DESTINO_ABATE DA,
       KORVA_PCP.LINHA_PRODUCAO L,
       KORVA_MAT.CAMARA C,
       KORVA_FIS.EMPRESA EMP
 WHERE H.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
   AND H.ID_CAMARA = C.ID_CAMARA
   AND L.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
   AND H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
   AND R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE
   AND LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_PH, LO.ID_DESTINO_ABATE)
   AND H.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND H.DATA_ABATE = TO_DATE(:DATA_ABATE,'DD/MM/YYYY')
   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
   AND C.ATIVO = 1
   AND C.TIPO_CAMARA = 'C'
   AND (((:FILTRARCAMARA = 1) AND (C.CODIGO_CAMARA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveCamara}))) OR (:FILTRARCAMARA = 0))
   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
   AND (((:FILTRARLOTE = 1) AND (LO.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
)
ORDER BY DESCRICAO_LINHA)";

// Every half carcass read in the opening is listed, as the totals and the tally count
// it: the weighing row and the company's parameters are outer-joined. A side without a
// weighing row prints blank weights, not zero, and a company without parameters reads
// as one that disqualifies both sides together ('AB'). The weighing row is joined to
// the carcass it weighs (its lot is the carcass's), so that a half carcass carries its
// own weights only, and only to that carcass: Oracle before 12c refuses a table
// outer-joined to two others (ORA-01417). The weights are taken once per half carcass
// (MAX over its rows), not added up over its readings.
const char *const RelatorioItem = R"(SELECT /*PRG#8431*/ DISTINCT T.*
  FROM (SELECT X.LOTE,
               X.SEQUENCIAL,
               X.BANDA,
               X.NUMERO_DIA,
               X.VALOR_PH,
               X.STATUS1,
               X.STATUS2 STATUS,
               X.SEQUENCIA_ABATE,
               X.CLASSIFICACAO_RASTREABILIDADE,
               X.PROCEDENCIA,
               X.ANOMALIAS,
               X.IDADE,
               X.SEXO,
               MAX(X.PESO_BANDA) OVER(PARTITION BY X.LOTE, X.SEQUENCIAL, X.BANDA) PESO_BANDA,
               MAX(X.PESO_TOTAL) OVER(PARTITION BY X.LOTE, X.SEQUENCIAL, X.BANDA) PESO_TOTAL,
               X.ACABAMENTO,
               X.QUALIDADE_BANDA_A,
               X.QUALIDADE_BANDA_B
          FROM (SELECT I.ID_HISTORICO_ABERTURA_CAMARA,
                       L.SEQUENCIA NUMERO_LOTE,
                       R.SEQUENCIA_ABATE SEQUENCIAL,
                       DECODE(I.BANDA,1,'A','B') BANDA,
                       I.VALOR_PH,
                       I.RESULTADO_CLASSIFICACAO STATUS1,
                       SUBSTR(DECODE(T.GRAXARIA,1,T.MOTIVO_DESCLASSIFICACAO,KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(I.BANDA,1,'A','B') , 'AB'))),1,100) STATUS2,
                       L.SEQUENCIA LOTE,
                       R.SEQUENCIA_ABATE ||'-'||DECODE(I.BANDA,1,'A','B') SEQUENCIA_ABATE,
                       DA.CLASSIFICACAO_RASTREABILIDADE,
                       DA.SIGLA PROCEDENCIA,
                       SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'PH', 0, 0, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(I.BANDA,1,'A','B') , 'AB') ),0,40) ANOMALIAS,
                       NVL(D.NUMERO_DIA,R.NUMERO_BRINCO) NUMERO_DIA,
                       IDADE.DESCRICAO IDADE,
                       DECODE(R.SEXO,'F','FÊMEA',DECODE(R.SEXO,'M','MACHO', '')) SEXO,
                       DECODE(I.BANDA,1,CP.PESO1,CP.PESO2) PESO_BANDA,
                       CASE WHEN CP.ID_CARCACA_PESAGEM IS NULL THEN NULL ELSE NVL(CP.PESO1,0)+NVL(CP.PESO2,0) END PESO_TOTAL,
                       QC.DESCRICAO ACABAMENTO,
                       QC_A.DESCRICAO QUALIDADE_BANDA_A,
                       NULL QUALIDADE_BANDA_B
                  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I,
                       KORVA_PEC.REGISTRO_ABATE R,
                       KORVA_PEC.LOTE_ABATE L,
                       KORVA_PEC.DIA D,
                       KORVA_PEC.DESTINO_ABATE DA,
                       KORVA_PEC.TIPIFICACAO_GADO T,
                       KORVA_PEC.PARAMETROS P,
                       KORVA_PEC.IDADE IDADE,
                       KORVA_PEC.CARCACA_PESAGEM CP,
                       KORVA_PEC.QUALIDADE_CARCACA QC,
                       KORVA_PEC.QUALIDADE_CARCACA QC_A
                 WHERE I.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                   AND R.ID_LOTE_ABATE = L.ID_LOTE_ABATE
                   AND P.CODIGO_EMPRESA (+) = R.CODIGO_EMPRESA
                   AND R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO
                   AND R.ID_DIA = D.ID_DIA (+)
                   AND IDADE.ID_IDADE (+) = R.ID_IDADE
                   AND CP.ID_REGISTRO_ABATE (+) = R.ID_REGISTRO_ABATE
                   AND CP.ID_LOTE_ABATE (+) = R.ID_LOTE_ABATE
                   AND CP.CARCACA1 (+) = 1
                   AND QC.ID_QUALIDADE_CARCACA (+) = R.ID_QUALIDADE
                   AND QC_A.ID_QUALIDADE_CARCACA (+) = CP.ID_QUALIDADE_CARCACA
                   AND DA.ID_DESTINO_ABATE = NVL(r.procedencia_ph, L.ID_DESTINO_ABATE)
                   AND i.banda = 1
                   AND I.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA
                   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
                   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
                   AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
                   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
                UNION ALL
                SELECT I.ID_HISTORICO_ABERTURA_CAMARA,
                       L.SEQUENCIA NUMERO_LOTE,
                       R.SEQUENCIA_ABATE SEQUENCIAL,
                       DECODE(I.BANDA,1,'A','B') BANDA,
                       I.VALOR_PH,
                       I.RESULTADO_CLASSIFICACAO STATUS1,
                       SUBSTR(DECODE(T.GRAXARIA,1,T.MOTIVO_DESCLASSIFICACAO,KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(I.BANDA,1,'A','B') , 'AB'))),1,100) STATUS2,
                       L.SEQUENCIA LOTE,
                       R.SEQUENCIA_ABATE ||'-'||DECODE(I.BANDA,1,'A','B') SEQUENCIA_ABATE,
                       DA.CLASSIFICACAO_RASTREABILIDADE,
                       DA.SIGLA PROCEDENCIA,
                       SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'PH', 0, 0, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(I.BANDA,1,'A','B') , 'AB') ),0,40) ANOMALIAS,
                       NVL(D.NUMERO_DIA,R.NUMERO_BRINCO) NUMERO_DIA,
                       IDADE.DESCRICAO IDADE,
                       DECODE(R.SEXO,'F','FÊMEA',DECODE(R.SEXO,'M','MACHO', '')) SEXO,
                       DECODE(I.BANDA,1,CP.PESO1,CP.PESO2) PESO_BANDA,
                       CASE WHEN CP.ID_CARCACA_PESAGEM IS NULL THEN NULL ELSE NVL(CP.PESO1,0)+NVL(CP.PESO2,0) END PESO_TOTAL,
                       QC.DESCRICAO ACABAMENTO,
                       NULL QUALIDADE_BANDA_A,
                       QC_B.DESCRICAO QUALIDADE_BANDA_B
                  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I,
                       KORVA_PEC.REGISTRO_ABATE R,
                       KORVA_PEC.LOTE_ABATE L,
                       KORVA_PEC.DIA D,
                       KORVA_PEC.DESTINO_ABATE DA,
                       KORVA_PEC.TIPIFICACAO_GADO T,
                       KORVA_PEC.PARAMETROS P,
                       KORVA_PEC.IDADE IDADE,
                       KORVA_PEC.CARCACA_PESAGEM CP,
                       KORVA_PEC.QUALIDADE_CARCACA QC,
                       KORVA_PEC.QUALIDADE_CARCACA QC_B
                 WHERE I.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                   AND R.ID_LOTE_ABATE = L.ID_LOTE_ABATE
                   AND P.CODIGO_EMPRESA (+) = R.CODIGO_EMPRESA
                   AND R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO
                   AND R.ID_DIA = D.ID_DIA (+)
                   AND IDADE.ID_IDADE (+) = R.ID_IDADE
                   AND CP.ID_REGISTRO_ABATE (+) = R.ID_REGISTRO_ABATE
                   AND CP.ID_LOTE_ABATE (+) = R.ID_LOTE_ABATE
                   AND CP.CARCACA2 (+) = 2
                   AND QC.ID_QUALIDADE_CARCACA (+) = R.ID_QUALIDADE_B
                   AND QC_B.ID_QUALIDADE_CARCACA (+) = CP.ID_QUALIDADE_CARCACA_B
                   AND DA.ID_DESTINO_ABATE = NVL(nvl(r.procedencia_ph_b,r.procedencia_ph), L.ID_DESTINO_ABATE)
                   AND i.banda = 2
                   AND I.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA
                   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
                   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
                   AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
                   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
               ) X,
               KORVA_PEC.HISTORICO_ABERTURA_CAMARA H
         WHERE H.ID_CAMARA = :ID_CAMARA
           AND H.ID_HISTORICO_ABERTURA_CAMARA = NVL(X.ID_HISTORICO_ABERTURA_CAMARA,H.ID_HISTORICO_ABERTURA_CAMARA)
       ) T
 ORDER BY T.LOTE, T.SEQUENCIAL, T.BANDA)";

// Counts one opening by status. Side A takes its destination from procedencia_ph and side B from
// procedencia_ph_b, then procedencia_ph, each falling back to the lot's. DISTINCT drops repeated
// identical readings; lote_seq_banda keeps apart different half carcasses that share pH and
// status. Grouping also uses status1, which is not returned, so one text can come in two rows: 3
// and 2 must be added to 5 by the reader. :id_camara has to be the opening's own chamber, or
// nothing is returned. There is no chamber filter, since the opening is already chosen.
const char *const Total = R"(SELECT /*PRG#8431*/ status,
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
                           AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
                           AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
                           AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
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
                           AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
                           AND (((:FILTRARLOTE = 1) AND (L.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
                           AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
                       ) x,
                       korva_pec.historico_abertura_camara h
                 WHERE h.id_camara = :id_camara
                   AND h.id_historico_abertura_camara = NVL(x.id_historico_abertura_camara,h.id_historico_abertura_camara)
               ) t
         GROUP BY t.status1, t.status2))";

// Gives one row per half-carcass reading over the whole line and date, with no DISTINCT, because
// the repetitions are what a tally counts; a reading without anomalies still gives its row. Oracle
// treats the SUBSTR start 0 as 1, so the first 40 characters are kept. Where the company
// disqualifies by side the function is asked for 'A' or 'B'; otherwise, or when the outer-joined
// parameters row is absent, it is asked for 'AB', the same request for both sides of a carcass.
// The date, line and chamber conditions repeat those of Relatorio and have to change together with
// them.
const char *const Anomalias = R"(SELECT * /*PRG#8431*/ FROM (
SELECT SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'PH', 0, 0, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(HI.BANDA,1,'A','B') , 'AB') ),0,40) ANOMALIAS
  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,
       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
       KORVA_PEC.REGISTRO_ABATE R,
       KORVA_PEC.LOTE_ABATE LO,
       KORVA_PEC.DESTINO_ABATE DA,
       KORVA_PCP.LINHA_PRODUCAO L,
       KORVA_MAT.CAMARA C,
       KORVA_FIS.EMPRESA EMP,
       KORVA_PEC.PARAMETROS P
 WHERE H.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
   AND H.ID_CAMARA = C.ID_CAMARA
   AND L.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
   AND P.CODIGO_EMPRESA (+) = EMP.CODIGO_EMPRESA
   AND H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
   AND R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE
   AND LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND DA.ID_DESTINO_ABATE = NVL(r.procedencia_ph, lo.ID_DESTINO_ABATE)
   AND hi.banda =1
   AND H.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND H.DATA_ABATE = TO_DATE(:DATA_ABATE,'DD/MM/YYYY')
   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
   AND C.ATIVO = 1
   AND C.TIPO_CAMARA = 'C'
   AND (((:FILTRARCAMARA = 1) AND (C.CODIGO_CAMARA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveCamara}))) OR (:FILTRARCAMARA = 0))
   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
   AND (((:FILTRARLOTE = 1) AND (LO.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
UNION ALL
SELECT SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'PH', 0, 0, DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , DECODE(HI.BANDA,1,'A','B') , 'AB') ),0,40) ANOMALIAS
  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,
       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,
       KORVA_PEC.REGISTRO_ABATE R,
       KORVA_PEC.LOTE_ABATE LO,
       KORVA_PEC.DESTINO_ABATE DA,
       KORVA_PCP.LINHA_PRODUCAO L,
       KORVA_MAT.CAMARA C,
       KORVA_FIS.EMPRESA EMP,
       KORVA_PEC.PARAMETROS P
 WHERE H.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
   AND H.ID_CAMARA = C.ID_CAMARA
   AND L.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
   AND P.CODIGO_EMPRESA (+) = EMP.CODIGO_EMPRESA
   AND H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
   AND R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE
   AND LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND DA.ID_DESTINO_ABATE = nvl(NVL(r.procedencia_ph_b,r.procedencia_ph), lo.ID_DESTINO_ABATE)
   AND hi.banda =2
   AND H.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND H.DATA_ABATE = TO_DATE(:DATA_ABATE,'DD/MM/YYYY')
   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))
   AND C.ATIVO = 1
   AND C.TIPO_CAMARA = 'C'
   AND (((:FILTRARCAMARA = 1) AND (C.CODIGO_CAMARA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveCamara}))) OR (:FILTRARCAMARA = 0))
   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedencia}))) OR (:FILTRARPROCEDENCIA = 0))
   AND (((:FILTRARLOTE = 1) AND (LO.SEQUENCIA IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveLote}))) OR (:FILTRARLOTE = 0))
   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveIdade}))) OR (:FILTRARIDADE = 0))
))";

// Reads back the tally stored under ChaveContagemAnomalias, so the counts must have been inserted
// first. Codes are compared as text with TO_CHAR(MD.CODIGO): a stored '7' finds reason 7, a stored
// '07' does not, and a code without a reason drops out of the legend. SUM lets a code be stored in
// several rows, 3 and 2 giving 5, but it also adds whatever an earlier tally left under the key,
// so that has to be cleared before a new one.
QString legendaAnomalias()
{
    return comChaves(
        QStringLiteral("SELECT MD.CODIGO, MD.DESCRICAO , SUM(CL.NUMERO) QTDE\n"
                       "  FROM KORVA_PEC.MOTIVO_DESCLASSIFICACAO MD, KORVA.CLAUSULA_IN CL\n"
                       " WHERE CL.CARACTER = TO_CHAR(MD.CODIGO)\n"
                       "   AND CL.CHAVE = {ChaveContagemAnomalias}\n"
                       " GROUP BY MD.CODIGO, MD.DESCRICAO\n"
                       " ORDER BY MD.CODIGO"));
}

// A company without a parameters row returns no row at all, which the reader must tell apart from
// a row whose switch is off or null.
const char *const ParametroDataEmissao = "select data_emissao_relatorio\n"
                                         "  from korva_pec.parametros\n"
                                         "  where codigo_empresa = :codigo_empresa";

// Stores a single count, with the key as a bind. The row reaches the legend only when :CHAVE is
// ChaveContagemAnomalias and :HABILITACAO, despite its name, carries the reason's code as text.
const char *const InsertContagem = "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)\n"
                                   "VALUES ( :CHAVE , :HABILITACAO, :QTDE )";

// Builds one INSERT that stores `linhas` counts in a single execution instead of one per count.
// `linhas` must be at least 1: with 0 the text ends after the column list and is not a statement.
// The caller binds HABILITACAO1 and QTDE1 up to the number it asked for; the text depends on that
// number alone, so it can be prepared once and executed again for batches of the same size.
QString insertContagens(int linhas)
{
    QString sql = QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)\n");
    // Counting starts at 1 because `i` becomes the suffix of the bind names.
    for (int i = 1; i <= linhas; ++i) {
        // The separator goes before every row but the first. It has to be UNION ALL: a plain UNION
        // would merge two rows with the same code and count, and the legend's SUM would lose one
        // of them.
        if (i > 1)
            sql += QStringLiteral("UNION ALL\n");
        // The first arg() fills %1 with the key and the second fills both places of %2, so the
        // order of the two calls matters. The second row becomes "SELECT key, :HABILITACAO2,
        // TO_NUMBER(:QTDE2) FROM DUAL". TO_NUMBER fixes the type of the count, which a bare bind
        // in a select list does not show, and so accepts a count bound as text.
        sql += QStringLiteral("SELECT %1, :HABILITACAO%2, TO_NUMBER(:QTDE%2) FROM DUAL\n")
                   .arg(int(ChaveContagemAnomalias))
                   .arg(i);
    }
    return sql;
}

// Offers the destinations of type 'P' that are not yet in the filter list, so one already chosen
// does not appear twice. Inactive ones are returned too, with `ativo` for the reader to judge. The
// quoted aliases are the exact column names, accents and case included, and renaming one affects
// whoever reads the column by name. The key in braces must be filled in before this runs.
const char *const PesquisaProcedencia = R"(select 0 SEL,
       d.sigla "Destino",
       d.descricao "Descrição",
       d.ativo
  from korva_pec.destino_abate d
 where d.tipo_destino = 'P'
   and not exists (select 1 from korva.clausula_in c where c.chave = {ChaveProcedencia} and c.caracter = d.sigla)
 order by prioridade)";

// Leaves out the ages already in the list. Unlike the NOT EXISTS used for the destinations, NOT IN
// returns nothing at all if the list holds a null NUMERO, so rows under this key must have their
// number filled in.
const char *const PesquisaIdade = R"(SELECT 0 SEL,
       I.ID_IDADE "Código",
       I.DESCRICAO "Descrição"
  FROM KORVA_PEC.IDADE I
 WHERE I.ID_IDADE NOT IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN C WHERE C.CHAVE = {ChaveIdade})
 ORDER BY I.ID_IDADE ASC)";

// Writes a number for direct use in SQL text, with a decimal point whatever the locale. Fifteen
// significant digits keep whole codes of up to 15 digits exact and free of an exponent: 1234567
// stays "1234567", where the default precision of 6 would give "1.23457e+06". They also hide
// binary noise, so 0.1 stays "0.1". From 16 digits on, the value is rounded.
QString numberLiteral(double value)
{
    return QString::number(value, 'g', 15);
}

// Writes a date in the 'DD/MM/YYYY' mask of the TO_DATE calls, so 5 March 2024 gives "05/03/2024";
// the quotes belong to the statement around it. An invalid date gives an empty text, which Oracle
// reads as null: the comparison is then never true and the search returns no rows instead of an
// error.
QString dateLiteral(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Offers the lots of a company and slaughter date that are not yet chosen. The company is that of
// the purchase order, and the join is an inner one, so a lot without an order is not listed.
// TO_DATE gives midnight, so l.data matches only when it is stored without a time. The second
// column puts the lot number before the producer and the property, as in "( 7 )producer -
// property".
QString pesquisaLote(double codigoEmpresa, const QDate &dataAbate)
{
    // The keys are filled in first and the values after, so comChaves has to leave %1 and %2 in
    // place. Company 12 then gives "o.codigo_empresa = 12". The finished text has no binds left,
    // and a new company or date needs a new text.
    return comChaves(QStringLiteral(R"(select 0 SEL,
       l.sequencia "Sequência",
       '( '||l.sequencia||' )'||korva_pec.pkg_lote_abate.nome_pecuarista_lote(l.id_lote_abate)||' - '||korva_pec.pkg_lote_abate.propriedade_rural_lote(l.id_lote_abate) "Propriedade Rural"
  from korva_pec.lote_abate l,
       korva_pec.ordem_compra_gado o
 where l.id_ordem_compra_gado = o.id_ordem_compra_gado
   and o.codigo_empresa = %1
   and l.data = TO_DATE('%2','DD/MM/YYYY')
   and not exists (select 1 from korva.clausula_in c where c.chave = {ChaveLote} and c.numero = l.sequencia)
 order by l.sequencia)"))
        .arg(numberLiteral(codigoEmpresa), dateLiteral(dataAbate));
}

// Offers chambers of type 'C' that have an address in a warehouse of the company and an opening on
// the date. Both conditions use EXISTS rather than joins, so a chamber with three addresses and
// two openings is still listed once. The opening may belong to any production line, so a chamber
// offered here can have nothing to show for the line of the report. ATIVO is returned and not
// filtered, while Relatorio takes only chambers where it is 1.
QString pesquisaCamara(double codigoEmpresa, const QDate &dataAbate)
{
    // The chambers to leave out are read under ChavePesquisaCamara, not the ChaveCamara named in
    // Relatorio, so that list must be written before the search runs. Inside its subquery C means
    // CLAUSULA_IN and hides the outer C, the chamber; in the EXISTS subqueries C is the chamber
    // again. A null NUMERO in the list would empty the result here too.
    return comChaves(QStringLiteral(R"(SELECT 0 SEL,
       C.CODIGO_CAMARA "Código",
       C.DESCRICAO "Descrição",
       C.ATIVO
  FROM KORVA_MAT.CAMARA C
 WHERE C.TIPO_CAMARA = 'C'
   AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN C WHERE C.CHAVE = {ChavePesquisaCamara})
   AND EXISTS (SELECT 1
                 FROM KORVA_MAT.ENDERECO_ALMOXARIFADO E,
                      KORVA_MAT.ALMOXARIFADO A
                WHERE E.ID_CAMARA = C.ID_CAMARA
                  AND E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                  AND A.CODIGO_EMPRESA = %1)
   AND EXISTS (SELECT 1
                 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H
                WHERE H.ID_CAMARA = C.ID_CAMARA
                  AND H.DATA_ABATE = TO_DATE('%2','DD/MM/YYYY'))
 ORDER BY C.CODIGO_CAMARA ASC)"))
        .arg(numberLiteral(codigoEmpresa), dateLiteral(dataAbate));
}

} // namespace reports::sql
