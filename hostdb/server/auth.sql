-- The application role's gate on a PostgreSQL server.
--
-- Every function here runs with the rights of the plant's owner role (R10_DONO, never a
-- superuser). Each pins its search_path with pg_temp last and names every relation and
-- program with its schema, so nothing a login creates in its temporary schema (a
-- table, a view, a domain named like a built-in type) is ever taken for ours.
--
-- The role password never reaches the server. KORVA_AUTH.DESAFIO_PAPEL hands a session
-- a one-time nonce with the role's salt and rounds; the workstation derives the salted
-- password (PBKDF2-HMAC-SHA256), and KORVA_AUTH.SET_ROLE receives only a proof, as
-- SCRAM-SHA-256 does:
--   ClientKey = HMAC(SaltedPassword, 'Client Key'), StoredKey = SHA-256(ClientKey),
--   proof = ClientKey XOR HMAC(StoredKey, role || ',' || nonce).
-- The server keeps StoredKey only, which does not give back the password or ClientKey.

CREATE TABLE KORVA_AUTH.PAPEL (
  NOME VARCHAR(30) PRIMARY KEY,
  SALT BYTEA NOT NULL,
  ITERACOES INTEGER NOT NULL,
  CHAVE_ARMAZENADA BYTEA NOT NULL);

CREATE TABLE KORVA_AUTH.PAPEL_USUARIO (
  USUARIO VARCHAR(30),
  PAPEL VARCHAR(30),
  PRIMARY KEY (USUARIO, PAPEL));

-- The nonce handed to a session, and the ticket that makes it good for one check.
CREATE TABLE KORVA_AUTH.DESAFIO_PAPEL (
  PID INTEGER PRIMARY KEY,
  USUARIO VARCHAR(63) NOT NULL,
  NONCE TEXT NOT NULL,
  CRIADO TIMESTAMPTZ NOT NULL,
  BILHETE BIGINT NOT NULL);

-- Sessions that enabled the role: the backend, its start (read through
-- pg_read_all_stats, which the owner role is given when the publisher can), its user and its mark (a
-- temporary table that SET_ROLE creates as the owner role in the session's own
-- temporary schema; no login can create a table owned by that role, so a later session
-- that gets the same pid, or a table with the same object number, has no mark).
CREATE TABLE KORVA_AUTH.SESSAO_PAPEL (
  PID INTEGER PRIMARY KEY,
  INICIO TIMESTAMPTZ,
  USUARIO VARCHAR(63) NOT NULL,
  MARCA OID NOT NULL,
  PAPEL VARCHAR(30) NOT NULL,
  EMPRESA NUMERIC);

-- What a check must leave behind, whatever its caller then does with the transaction
-- (ROLLBACK, a DO block's sub-block, ROLLBACK TO SAVEPOINT), is kept in sequences:
-- nextval and setval are never undone. A table row, or anything else written in the
-- caller's transaction, would be; an autonomous transaction would need dblink and a
-- second connection with a password of its own.
-- Every challenge draws a ticket. Every grantee has two sequences of its own: the
-- highest ticket checked (a check consumes its ticket and every earlier one of that
-- user) and the back-off state (consecutive wrong proofs * 2^42 + the time of the last
-- one in ms). A user's checks are serialised by a transaction advisory lock on its
-- number, which no login can take itself (catalog.sql takes the advisory-lock functions
-- from PUBLIC).
CREATE SEQUENCE KORVA_AUTH.BILHETE_PAPEL;
CREATE SEQUENCE KORVA_AUTH.NUMERO_CONTA;
CREATE TABLE KORVA_AUTH.CONTA_PAPEL (
  USUARIO VARCHAR(63) PRIMARY KEY,
  NUMERO INTEGER NOT NULL UNIQUE,
  USO REGCLASS NOT NULL,
  FALHA REGCLASS NOT NULL);

-- The counters of every grantee that has none yet; the publisher runs it as the owner.
CREATE FUNCTION KORVA_AUTH.PREPARA_CONTAS() RETURNS VOID
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  usuario_papel pg_catalog.text;
  numero pg_catalog.int4;
BEGIN
  FOR usuario_papel IN
    SELECT DISTINCT pu.usuario FROM korva_auth.papel_usuario pu
     WHERE NOT EXISTS (SELECT 1 FROM korva_auth.conta_papel c WHERE c.usuario = pu.usuario)
  LOOP
    numero := pg_catalog.nextval('korva_auth.numero_conta');
    EXECUTE pg_catalog.format('CREATE SEQUENCE korva_auth.%I MINVALUE 0 START 0',
                              'uso_' || numero);
    EXECUTE pg_catalog.format('CREATE SEQUENCE korva_auth.%I MINVALUE 0 START 0',
                              'falha_' || numero);
    INSERT INTO korva_auth.conta_papel (usuario, numero, uso, falha)
    VALUES (usuario_papel, numero,
            pg_catalog.format('korva_auth.%I', 'uso_' || numero)::pg_catalog.regclass,
            pg_catalog.format('korva_auth.%I', 'falha_' || numero)::pg_catalog.regclass);
  END LOOP;
END $$;

-- The wrong-proof counts as the DBA reads them, and how the DBA clears a user's (a
-- shared login that someone locked out): SELECT KORVA_AUTH.LIBERA_PAPEL('USER').
CREATE VIEW KORVA_AUTH.FALHA_PAPEL AS
SELECT c.usuario, (e.v >> 42)::pg_catalog.int4 AS falhas,
       CASE WHEN e.v > 0
            THEN pg_catalog.to_timestamp((e.v & 4398046511103) / 1000.0) END AS ultima
  FROM korva_auth.conta_papel c
  CROSS JOIN LATERAL (SELECT COALESCE(pg_catalog.pg_sequence_last_value(c.falha), 0) AS v) e;

CREATE FUNCTION KORVA_AUTH.LIBERA_PAPEL(USUARIO_PAPEL TEXT) RETURNS VOID
LANGUAGE sql
SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_catalog.setval(c.falha, 0) FROM korva_auth.conta_papel c
   WHERE c.usuario = usuario_papel;
$$;

-- Whether this session passed SET_ROLE. Declared IMMUTABLE on purpose: the planner
-- calls it while it plans a statement that reads the plant, so without the role no plan
-- is ever made (nothing of the plant's statistics reaches an estimate or an operator of
-- the caller's), and with it the condition folds away and the plan is the table's own.
-- A session never loses the role once it has it, so a plan kept for the session stays
-- right. PARALLEL RESTRICTED: it reads this backend's own pid and temporary schema, so
-- only the leader may run it; left unsafe (the default), no statement that reads the
-- plant could have a parallel plan at all.
CREATE FUNCTION KORVA_AUTH.PAPEL_ATIVO() RETURNS BOOLEAN
LANGUAGE plpgsql IMMUTABLE PARALLEL RESTRICTED SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1
               FROM korva_auth.sessao_papel s
               JOIN pg_catalog.pg_class c ON c.oid = s.marca
              WHERE s.pid = pg_catalog.pg_backend_pid()
                AND s.usuario = SESSION_USER::pg_catalog.text
                AND s.marca = pg_catalog.to_regclass('pg_temp.korva_sessao')
                AND c.relowner = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER)) THEN
    RETURN TRUE;
  END IF;
  RAISE EXCEPTION 'ORA-01031: insufficient privileges';
END $$;

CREATE FUNCTION KORVA_AUTH.PAPEL_CONCEDIDO(PAPEL_PEDIDO TEXT) RETURNS korva_auth.papel
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
DECLARE
  nome_papel pg_catalog.text := pg_catalog.upper(pg_catalog.btrim(papel_pedido));
  p korva_auth.papel;
BEGIN
  SELECT pp.* INTO p FROM korva_auth.papel pp
    JOIN korva_auth.papel_usuario pu ON pu.papel = pp.nome
   WHERE pp.nome = nome_papel AND pu.usuario = SESSION_USER::pg_catalog.text;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', nome_papel;
  END IF;
  RETURN p;
END $$;

-- First step of enabling the role: a nonce for this session (the client's part, then
-- the server's), the role's salt (base64) and rounds. The nonce is good for one check.
CREATE FUNCTION KORVA_AUTH.DESAFIO_PAPEL(PAPEL_PEDIDO TEXT, NONCE_CLIENTE TEXT,
                                         OUT NONCE TEXT, OUT SAL TEXT, OUT ITERACOES INTEGER)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
DECLARE
  p korva_auth.papel := korva_auth.papel_concedido(papel_pedido);
BEGIN
  IF nonce_cliente IS NULL OR nonce_cliente !~ '^[A-Za-z0-9+/]{16,64}={0,2}$' THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p.nome;
  END IF;
  nonce := nonce_cliente || pg_catalog.encode(korva_auth.gen_random_bytes(18), 'base64');
  sal := pg_catalog.encode(p.salt, 'base64');
  iteracoes := p.iteracoes;
  -- Challenges nobody answered. A row that another session's open transaction holds is
  -- left for a later call: no login waits here for another's transaction.
  DELETE FROM korva_auth.desafio_papel d
   WHERE d.pid IN (SELECT x.pid FROM korva_auth.desafio_papel x
                    WHERE x.criado < pg_catalog.clock_timestamp() - interval '5 minutes'
                      AND x.pid <> pg_catalog.pg_backend_pid()
                      FOR UPDATE SKIP LOCKED);
  INSERT INTO korva_auth.desafio_papel AS d (pid, usuario, nonce, criado, bilhete)
  VALUES (pg_catalog.pg_backend_pid(), SESSION_USER::pg_catalog.text, nonce,
          pg_catalog.clock_timestamp(), pg_catalog.nextval('korva_auth.bilhete_papel'))
  ON CONFLICT (pid) DO UPDATE SET usuario = EXCLUDED.usuario, nonce = EXCLUDED.nonce,
                                  criado = EXCLUDED.criado, bilhete = EXCLUDED.bilhete;
END $$;

-- Second step: checks the proof for the session's nonce (one check per challenge, good
-- for two minutes) and records the session. A wrong proof raises ORA-01979 (SQLSTATE
-- 28P01). After three wrong proofs in a row a user waits 2^(n-3) seconds (at most 30)
-- before a proof is checked again, and the refusal says how long (SQLSTATE 28000). A
-- challenge already checked, or overtaken by a later one of the same user checked
-- first, raises SQLSTATE R1001 without a look at the proof: the client asks for another.
-- No message names the nonce or the proof.
CREATE FUNCTION KORVA_AUTH.SET_ROLE(PAPEL_PEDIDO TEXT, NONCE_ENVIADO TEXT, PROVA TEXT)
RETURNS BOOLEAN
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
DECLARE
  p korva_auth.papel := korva_auth.papel_concedido(papel_pedido);
  usuario_sessao pg_catalog.text := SESSION_USER::pg_catalog.text;
  recusa CONSTANT pg_catalog.text :=
    pg_catalog.format('ORA-01979: missing or invalid password for role ''%s''', p.nome);
  conta korva_auth.conta_papel;
  desafio korva_auth.desafio_papel;
  estado pg_catalog.int8;
  falhas pg_catalog.int4;
  agora_ms pg_catalog.int8 :=
    (pg_catalog.date_part('epoch', pg_catalog.clock_timestamp()) * 1000)::pg_catalog.int8;
  espera_ms pg_catalog.int8;
  prova_bytes pg_catalog.bytea;
  assinatura pg_catalog.bytea;
  chave_cliente pg_catalog.bytea;
  confere pg_catalog.bool := FALSE;
BEGIN
  SELECT c.* INTO conta FROM korva_auth.conta_papel c WHERE c.usuario = usuario_sessao;
  IF NOT FOUND THEN
    RAISE EXCEPTION '% (o usuário % não tem contadores do papel: publique a planta de novo)',
      recusa, usuario_sessao USING ERRCODE = 'invalid_password';
  END IF;
  BEGIN
    PERFORM pg_catalog.pg_advisory_xact_lock(1378955344, conta.numero);
  EXCEPTION WHEN lock_not_available THEN
    RAISE EXCEPTION '% (outra sessão do usuário % está habilitando o papel: tente de novo)',
      recusa, usuario_sessao USING ERRCODE = 'lock_not_available';
  END;

  DELETE FROM korva_auth.desafio_papel d
   WHERE d.pid = pg_catalog.pg_backend_pid() AND d.usuario = usuario_sessao
  RETURNING d.* INTO desafio;
  IF desafio.bilhete IS NULL
     OR desafio.bilhete <= COALESCE(pg_catalog.pg_sequence_last_value(conta.uso), 0) THEN
    RAISE EXCEPTION '% (o desafio desta sessão já foi usado ou não existe: peça outro)', recusa
      USING ERRCODE = 'R1001';
  END IF;
  PERFORM pg_catalog.setval(conta.uso, desafio.bilhete);

  estado := COALESCE(pg_catalog.pg_sequence_last_value(conta.falha), 0);
  falhas := (estado >> 42)::pg_catalog.int4;
  IF falhas >= 3 THEN
    espera_ms := LEAST(1000 * (1::pg_catalog.int8 << LEAST(falhas - 3, 5)), 30000)
                 - (agora_ms - (estado & 4398046511103));
    IF espera_ms > 0 THEN
      RAISE EXCEPTION '% (o usuário % errou a senha do papel % vezes seguidas: tente de novo em % s)',
        recusa, usuario_sessao, falhas, pg_catalog.ceil(espera_ms / 1000.0)
        USING ERRCODE = 'invalid_authorization_specification';
    END IF;
  END IF;

  IF desafio.nonce = nonce_enviado
     AND desafio.criado > pg_catalog.clock_timestamp() - interval '2 minutes'
     AND prova ~ '^[A-Za-z0-9+/]{43}=$' THEN
    prova_bytes := pg_catalog.decode(prova, 'base64');
    assinatura := korva_auth.hmac(pg_catalog.convert_to(p.nome || ',' || desafio.nonce, 'UTF8'),
                                  p.chave_armazenada, 'sha256');
    chave_cliente := prova_bytes;
    FOR i IN 0..31 LOOP
      chave_cliente := pg_catalog.set_byte(chave_cliente, i,
                         pg_catalog.get_byte(prova_bytes, i) # pg_catalog.get_byte(assinatura, i));
    END LOOP;
    confere := korva_auth.digest(chave_cliente, 'sha256') = p.chave_armazenada;
  END IF;

  IF NOT confere THEN
    falhas := LEAST(falhas + 1, 1000);
    PERFORM pg_catalog.setval(conta.falha, (falhas::pg_catalog.int8 << 42) | agora_ms);
    IF falhas >= 3 THEN
      RAISE EXCEPTION '% (o usuário % errou a senha do papel % vezes seguidas: a próxima tentativa espera % s)',
        recusa, usuario_sessao, falhas, LEAST(1 << LEAST(falhas - 3, 5), 30)
        USING ERRCODE = 'invalid_password';
    END IF;
    RAISE EXCEPTION '%', recusa USING ERRCODE = 'invalid_password';
  END IF;

  PERFORM pg_catalog.setval(conta.falha, 0);
  IF pg_catalog.to_regclass('pg_temp.korva_sessao') IS NULL THEN
    CREATE TEMP TABLE korva_sessao ();
  ELSIF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                     WHERE c.oid = pg_catalog.to_regclass('pg_temp.korva_sessao')
                       AND c.relowner = (SELECT r.oid FROM pg_catalog.pg_roles r
                                          WHERE r.rolname = CURRENT_USER)) THEN
    RAISE EXCEPTION 'ORA-01031: insufficient privileges';
  END IF;
  -- Records of sessions that are gone; this backend's own is replaced, keeping its
  -- company when it is the same session enabling the role again. A record that another
  -- session's open transaction holds is left for a later call.
  DELETE FROM korva_auth.sessao_papel s
   WHERE s.pid IN (SELECT x.pid FROM korva_auth.sessao_papel x
                    WHERE x.pid <> pg_catalog.pg_backend_pid()
                      AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                                       WHERE a.pid = x.pid AND a.usename = x.usuario
                                         AND (x.inicio IS NULL OR a.backend_start = x.inicio))
                      FOR UPDATE OF x SKIP LOCKED);
  INSERT INTO korva_auth.sessao_papel AS s (pid, inicio, usuario, marca, papel)
  SELECT pg_catalog.pg_backend_pid(), a.backend_start, usuario_sessao,
         pg_catalog.to_regclass('pg_temp.korva_sessao'), p.nome
    FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a
  ON CONFLICT (pid) DO UPDATE
     SET inicio = EXCLUDED.inicio, usuario = EXCLUDED.usuario, marca = EXCLUDED.marca,
         papel = EXCLUDED.papel,
         empresa = CASE WHEN s.inicio = EXCLUDED.inicio AND s.usuario = EXCLUDED.usuario
                        THEN s.empresa END;
  RETURN TRUE;
END $$;
