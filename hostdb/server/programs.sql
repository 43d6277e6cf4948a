-- The plant's stored programs on the server. Those that read the plant run with the
-- owner role's rights on the data schemas (as Oracle's definer-rights packages do),
-- check the role gate first, pin their search_path with pg_temp last and name every
-- relation with its schema. The two a report calls for every row keep their
-- statements' plans for the session (the role gate folds away in them once the
-- session has the role).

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

CREATE FUNCTION KORVA_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO(REGISTRO NUMERIC, LADO TEXT DEFAULT 'AB')
RETURNS VARCHAR
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_pec_dados, pg_temp
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  l pg_catalog.text;
  resultado pg_catalog.varchar;
BEGIN
  PERFORM korva_auth.papel_ativo();
  l := korva_auth.lado(lado);
  SELECT string_agg(d.sigla, '/' ORDER BY d.prioridade NULLS FIRST, d.sigla COLLATE "C")
    INTO resultado
    FROM korva_pec_dados.registro_abate r
    JOIN korva_pec_dados.destino_abate d ON d.ativo = 1 AND d.tipo_destino = 'P'
    LEFT JOIN korva_pec_dados.tipificacao_gado t ON t.id_tipificacao_gado = r.id_tipificacao
   WHERE r.id_registro_abate = registro
     AND coalesce(t.graxaria, 0) <> 1
     AND (coalesce(d.classificacao_rastreabilidade, 'N') <> 'S' OR r.id_dia IS NOT NULL)
     AND NOT EXISTS (SELECT 1 FROM korva_pec_dados.historico_anomalia ha
                       JOIN korva_pec_dados.motivo_desclassificacao_destino md
                         ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
                      WHERE ha.id_registro_abate = r.id_registro_abate
                        AND md.id_destino_abate = d.id_destino_abate
                        AND (l = 'AB' OR ha.banda IS NULL OR ha.banda = l));
  RETURN resultado;
END $$;

CREATE FUNCTION KORVA_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL(
  REGISTRO NUMERIC, PONTO TEXT, MOTIVO NUMERIC, DISTINTO NUMERIC, LADO TEXT)
RETURNS VARCHAR
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_pec_dados, pg_temp
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  l pg_catalog.text;
  resultado pg_catalog.varchar;
BEGIN
  PERFORM korva_auth.papel_ativo();
  l := korva_auth.lado(lado);
  -- Most carcasses have no anomaly: the ordered list runs only for the rest.
  IF NOT EXISTS (SELECT 1 FROM korva_pec_dados.historico_anomalia ha
                  WHERE ha.id_registro_abate = registro) THEN
    RETURN NULL;
  END IF;
  SELECT string_agg(x.codigo::pg_catalog.text, ',' ORDER BY x.ordem) INTO resultado
    FROM (SELECT md.codigo,
                 row_number() OVER (ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) ordem,
                 row_number() OVER (PARTITION BY md.codigo
                                    ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) vez
            FROM korva_pec_dados.historico_anomalia ha
            JOIN korva_pec_dados.ponto_controle pc ON pc.id_ponto_controle = ha.id_ponto_controle
            JOIN korva_pec_dados.motivo_desclassificacao md
              ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
           WHERE ha.id_registro_abate = registro AND pc.sigla = upper(btrim(ponto))
             AND (coalesce(motivo, 0) = 0 OR ha.id_motivo_desclassificacao = motivo)
             AND (l = 'AB' OR ha.banda IS NULL OR ha.banda = l)) x
   WHERE coalesce(distinto, 0) <> 1 OR x.vez = 1;
  RETURN resultado;
END $$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_pec_dados, pg_temp AS $$
  SELECT p.nome FROM korva_pec_dados.lote_abate l
    JOIN korva_pec_dados.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN korva_pec_dados.pecuarista p ON p.id_pecuarista = o.id_pecuarista
   WHERE korva_auth.papel_ativo() AND l.id_lote_abate = lote LIMIT 1
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, korva_pec_dados, pg_temp AS $$
  SELECT p.nome FROM korva_pec_dados.lote_abate l
    JOIN korva_pec_dados.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN korva_pec_dados.propriedade_rural p ON p.id_propriedade_rural = o.id_propriedade_rural
   WHERE korva_auth.papel_ativo() AND l.id_lote_abate = lote LIMIT 1
$$;
