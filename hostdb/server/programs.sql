-- The plant's stored programs on the server. Those that need more than the plant's
-- views (the session's company, the user's grants) run with the owner role's rights,
-- check the role gate first, pin their search_path with pg_temp last and name every
-- relation with its schema.

CREATE FUNCTION KORVA.SET_NLS_PARAMETERS() RETURNS VOID
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korva_auth.papel_ativo();
  -- Day before month when a text is read as a date, as NLS_DATE_FORMAT DD/MM/YYYY.
  -- Not SET LOCAL: the setting is the session's.
  PERFORM pg_catalog.set_config('datestyle', 'ISO, DMY', false);
  PERFORM pg_catalog.set_config('r10.nls_date_format', 'DD/MM/YYYY', false);
END $$;

-- The session's company, kept in the session's role record, which only these
-- programs write: a company the user has no grant for is refused (0 or null is none).
CREATE FUNCTION KORVA.PKG_KORVA__SET_EMPRESA(CODIGO NUMERIC) RETURNS VOID
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_dados, pg_temp AS $$
BEGIN
  PERFORM korva_auth.papel_ativo();
  IF coalesce(codigo, 0) <> 0 AND NOT EXISTS (
       SELECT 1 FROM korva_dados.usuario_empresa ue
        WHERE ue.usuario = SESSION_USER::pg_catalog.text AND ue.codigo_empresa = codigo) THEN
    RAISE EXCEPTION 'ORA-20002: o usuário % não tem permissão para a empresa %',
      SESSION_USER, codigo;
  END IF;
  UPDATE korva_auth.sessao_papel s SET empresa = codigo WHERE s.pid = pg_catalog.pg_backend_pid();
END $$;

CREATE FUNCTION KORVA.PKG_KORVA__GET_EMPRESA() RETURNS NUMERIC
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
  SELECT s.empresa FROM korva_auth.sessao_papel s
   WHERE korva_auth.papel_ativo() AND s.pid = pg_catalog.pg_backend_pid()
$$;

CREATE FUNCTION KORVA.PERMISSAO_EMPRESA(CODIGO NUMERIC) RETURNS INTEGER
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_dados, pg_temp AS $$
  SELECT CASE WHEN korva_auth.papel_ativo()
               AND EXISTS (SELECT 1 FROM korva_dados.usuario_empresa ue
                            WHERE ue.usuario = SESSION_USER::pg_catalog.text
                              AND ue.codigo_empresa = codigo)
              THEN 1 ELSE 0 END
$$;

-- The programs a report calls for every row read the plant through its gated views,
-- with the caller's rights. Without the role the views are not planned at all, so they
-- need no check of their own; EXECUTE is granted to KORVA_USER only.
-- Each has a table form, NAME__LINHAS, which holds its body: a set-returning SQL
-- function of one SELECT, which the planner inlines into a calling statement's
-- subquery. The module's queries call these programs once per row; the adapter spells
-- such a call "(SELECT R10_LINHA FROM NAME__LINHAS(...) R10_LINHA)", a subquery that is
-- planned once per statement and costs an index probe per row rather than a function
-- call. The scalar program reads its table form, for any other caller.

-- A side: 'A', 'B' or 'AB' (null is the whole carcass); anything else is an error.
CREATE FUNCTION KORVA_AUTH.LADO_INVALIDO(LADO TEXT) RETURNS TEXT
LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RAISE EXCEPTION 'ORA-20001: lado inválido: %', lado;
END $$;

CREATE FUNCTION KORVA_AUTH.LADO(LADO TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN pg_catalog.upper(pg_catalog.btrim(COALESCE(lado, 'AB'))) IN ('A', 'B', 'AB')
              THEN pg_catalog.upper(pg_catalog.btrim(COALESCE(lado, 'AB')))
              ELSE korva_auth.lado_invalido(lado) END
$$;

CREATE FUNCTION KORVA_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO__LINHAS(REGISTRO NUMERIC, LADO TEXT DEFAULT 'AB')
RETURNS SETOF VARCHAR LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT pg_catalog.string_agg(d.sigla, '/' ORDER BY d.prioridade NULLS FIRST, d.sigla COLLATE "C")::VARCHAR
            FROM korva_pec.registro_abate r
            JOIN korva_pec.destino_abate d ON d.ativo = 1 AND d.tipo_destino = 'P'
            LEFT JOIN korva_pec.tipificacao_gado t ON t.id_tipificacao_gado = r.id_tipificacao
           WHERE r.id_registro_abate = registro
             AND COALESCE(t.graxaria, 0) <> 1
             AND (COALESCE(d.classificacao_rastreabilidade, 'N') <> 'S' OR r.id_dia IS NOT NULL)
             AND NOT EXISTS (SELECT 1 FROM korva_pec.historico_anomalia ha
                               JOIN korva_pec.motivo_desclassificacao_destino md
                                 ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
                              WHERE ha.id_registro_abate = r.id_registro_abate
                                AND md.id_destino_abate = d.id_destino_abate
                                AND (korva_auth.lado(lado) = 'AB' OR ha.banda IS NULL
                                     OR ha.banda = korva_auth.lado(lado)))
$$;

CREATE FUNCTION KORVA_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO(REGISTRO NUMERIC, LADO TEXT DEFAULT 'AB')
RETURNS VARCHAR LANGUAGE sql STABLE AS $$
  SELECT (SELECT r10_linha FROM korva_pec.pkg_destino_abate__concatena_destino__linhas(registro, lado) r10_linha)
$$;

-- Most carcasses have no anomaly: the ordered list runs only for the rest.
CREATE FUNCTION KORVA_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL__LINHAS(
  REGISTRO NUMERIC, PONTO TEXT, MOTIVO NUMERIC, DISTINTO NUMERIC, LADO TEXT)
RETURNS SETOF VARCHAR LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT (CASE WHEN korva_auth.lado(lado) IS NOT NULL
               AND EXISTS (SELECT 1 FROM korva_pec.historico_anomalia ha0
                            WHERE ha0.id_registro_abate = registro)
  THEN (SELECT pg_catalog.string_agg(x.codigo::TEXT, ',' ORDER BY x.ordem)
          FROM (SELECT md.codigo,
                       pg_catalog.row_number() OVER (ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) ordem,
                       pg_catalog.row_number() OVER (PARTITION BY md.codigo
                                          ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) vez
                  FROM korva_pec.historico_anomalia ha
                  JOIN korva_pec.ponto_controle pc ON pc.id_ponto_controle = ha.id_ponto_controle
                  JOIN korva_pec.motivo_desclassificacao md
                    ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
                 WHERE ha.id_registro_abate = registro
                   AND pc.sigla = pg_catalog.upper(pg_catalog.btrim(ponto))
                   AND (COALESCE(motivo, 0) = 0 OR ha.id_motivo_desclassificacao = motivo)
                   AND (korva_auth.lado(lado) = 'AB' OR ha.banda IS NULL
                        OR ha.banda = korva_auth.lado(lado))) x
         WHERE COALESCE(distinto, 0) <> 1 OR x.vez = 1)::VARCHAR END)::VARCHAR
$$;

CREATE FUNCTION KORVA_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL(
  REGISTRO NUMERIC, PONTO TEXT, MOTIVO NUMERIC, DISTINTO NUMERIC, LADO TEXT)
RETURNS VARCHAR LANGUAGE sql STABLE AS $$
  SELECT (SELECT r10_linha
            FROM korva_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl__linhas(
                   registro, ponto, motivo, distinto, lado) r10_linha)
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE__LINHAS(LOTE NUMERIC) RETURNS SETOF VARCHAR
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT p.nome::VARCHAR FROM korva_pec.lote_abate l
            JOIN korva_pec.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
            JOIN korva_pec.pecuarista p ON p.id_pecuarista = o.id_pecuarista
           WHERE l.id_lote_abate = lote LIMIT 1
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE AS $$
  SELECT (SELECT r10_linha FROM korva_pec.pkg_lote_abate__nome_pecuarista_lote__linhas(lote) r10_linha)
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE__LINHAS(LOTE NUMERIC) RETURNS SETOF VARCHAR
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT p.nome::VARCHAR FROM korva_pec.lote_abate l
            JOIN korva_pec.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
            JOIN korva_pec.propriedade_rural p ON p.id_propriedade_rural = o.id_propriedade_rural
           WHERE l.id_lote_abate = lote LIMIT 1
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE AS $$
  SELECT (SELECT r10_linha FROM korva_pec.pkg_lote_abate__propriedade_rural_lote__linhas(lote) r10_linha)
$$;
