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

-- The nonce handed to a session, used once.
CREATE TABLE KORVA_AUTH.DESAFIO_PAPEL (
  PID INTEGER PRIMARY KEY,
  USUARIO VARCHAR(63) NOT NULL,
  NONCE TEXT NOT NULL,
  CRIADO TIMESTAMPTZ NOT NULL);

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

-- Consecutive wrong role passwords of a user, for the back-off.
CREATE TABLE KORVA_AUTH.FALHA_PAPEL (
  USUARIO VARCHAR(63) PRIMARY KEY,
  FALHAS INTEGER NOT NULL,
  ULTIMA TIMESTAMPTZ NOT NULL);

-- Whether this session passed SET_ROLE. Declared IMMUTABLE on purpose: the planner
-- calls it while it plans a statement that reads the plant, so without the role no plan
-- is ever made (nothing of the plant's statistics reaches an estimate or an operator of
-- the caller's), and with it the condition folds away and the plan is the table's own.
-- A session never loses the role once it has it, so a plan kept for the session stays
-- right.
CREATE FUNCTION KORVA_AUTH.PAPEL_ATIVO() RETURNS BOOLEAN
LANGUAGE plpgsql IMMUTABLE SECURITY DEFINER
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
-- the server's), the role's salt (base64) and rounds.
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
  DELETE FROM korva_auth.desafio_papel d
   WHERE d.criado < pg_catalog.clock_timestamp() - interval '5 minutes';
  INSERT INTO korva_auth.desafio_papel AS d (pid, usuario, nonce, criado)
  VALUES (pg_catalog.pg_backend_pid(), SESSION_USER::pg_catalog.text, nonce,
          pg_catalog.clock_timestamp())
  ON CONFLICT (pid) DO UPDATE SET usuario = EXCLUDED.usuario, nonce = EXCLUDED.nonce,
                                  criado = EXCLUDED.criado;
END $$;

-- Second step: checks the proof for the session's nonce (used once, good for two
-- minutes) and records the session. Returns FALSE for a wrong password rather than
-- raising, so the failure count is kept; the client reports ORA-01979. After three
-- consecutive failures a user waits 2^(n-3) seconds (at most 30) between attempts.
CREATE FUNCTION KORVA_AUTH.SET_ROLE(PAPEL_PEDIDO TEXT, NONCE_ENVIADO TEXT, PROVA TEXT)
RETURNS BOOLEAN
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp AS $$
DECLARE
  p korva_auth.papel := korva_auth.papel_concedido(papel_pedido);
  usuario_sessao pg_catalog.text := SESSION_USER::pg_catalog.text;
  desafio korva_auth.desafio_papel;
  falha korva_auth.falha_papel;
  prova_bytes pg_catalog.bytea;
  assinatura pg_catalog.bytea;
  chave_cliente pg_catalog.bytea;
  confere pg_catalog.bool := FALSE;
BEGIN
  DELETE FROM korva_auth.desafio_papel d
   WHERE d.pid = pg_catalog.pg_backend_pid() AND d.usuario = usuario_sessao
  RETURNING d.* INTO desafio;

  SELECT f.* INTO falha FROM korva_auth.falha_papel f WHERE f.usuario = usuario_sessao;
  IF falha.falhas >= 3 AND pg_catalog.clock_timestamp() < falha.ultima
       + interval '1 second' * LEAST(pg_catalog.power(2, falha.falhas - 3), 30) THEN
    RAISE LOG 'KORVA_AUTH.SET_ROLE: papel % recusado ao usuário % (em espera após % senhas erradas)',
      p.nome, usuario_sessao, falha.falhas;
    RETURN FALSE;
  END IF;

  IF desafio.nonce IS NOT NULL AND desafio.nonce = nonce_enviado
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
    INSERT INTO korva_auth.falha_papel AS f (usuario, falhas, ultima)
    VALUES (usuario_sessao, 1, pg_catalog.clock_timestamp())
    ON CONFLICT (usuario) DO UPDATE SET falhas = f.falhas + 1, ultima = EXCLUDED.ultima
    RETURNING f.* INTO falha;
    RAISE LOG 'KORVA_AUTH.SET_ROLE: senha do papel % errada para o usuário % (% seguidas)',
      p.nome, usuario_sessao, falha.falhas;
    RETURN FALSE;
  END IF;

  DELETE FROM korva_auth.falha_papel f WHERE f.usuario = usuario_sessao;
  IF pg_catalog.to_regclass('pg_temp.korva_sessao') IS NULL THEN
    CREATE TEMP TABLE korva_sessao ();
  ELSIF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                     WHERE c.oid = pg_catalog.to_regclass('pg_temp.korva_sessao')
                       AND c.relowner = (SELECT r.oid FROM pg_catalog.pg_roles r
                                          WHERE r.rolname = CURRENT_USER)) THEN
    RAISE EXCEPTION 'ORA-01031: insufficient privileges';
  END IF;
  -- Records of sessions that are gone; this backend's own is replaced, keeping its
  -- company when it is the same session enabling the role again.
  DELETE FROM korva_auth.sessao_papel s
   WHERE s.pid <> pg_catalog.pg_backend_pid()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                      WHERE a.pid = s.pid AND a.usename = s.usuario
                        AND (s.inicio IS NULL OR a.backend_start = s.inicio));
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
