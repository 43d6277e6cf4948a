-- What a plant login may not do with the server's own functions in the plant's
-- database. Revoking from PUBLIC on the catalogue needs a superuser; the revokes hold in
-- this database only (every database has its own catalogue of functions).
DO $$
DECLARE
  f pg_catalog.regprocedure;
BEGIN
  FOR f IN
    SELECT p.oid::pg_catalog.regprocedure FROM pg_catalog.pg_proc p
     WHERE p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace
       AND (
         -- Advisory locks: the role check of a user is serialised on one, which no login
         -- may take, hold or release by itself.
         p.proname LIKE 'pg\_%advisory%'
         -- Large objects: a login has nothing to keep on the plant's server.
         OR p.proname IN ('lo_creat', 'lo_create', 'lo_from_bytea', 'lo_import')
         -- Row counts, reads, writes and sizes of the plant's tables and of the role's
         -- own tables (when and how often the role is enabled).
         OR (p.proname LIKE 'pg\_stat\_get\_%'
             AND p.proargtypes = '26'::pg_catalog.oidvector)
         OR p.proname IN ('pg_relation_size', 'pg_total_relation_size', 'pg_table_size',
                          'pg_indexes_size'))
  LOOP
    EXECUTE pg_catalog.format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END $$;
REVOKE SELECT ON pg_catalog.pg_stat_all_tables, pg_catalog.pg_stat_sys_tables,
  pg_catalog.pg_stat_user_tables, pg_catalog.pg_stat_xact_all_tables,
  pg_catalog.pg_stat_xact_sys_tables, pg_catalog.pg_stat_xact_user_tables,
  pg_catalog.pg_statio_all_tables, pg_catalog.pg_statio_sys_tables,
  pg_catalog.pg_statio_user_tables, pg_catalog.pg_stat_all_indexes,
  pg_catalog.pg_stat_sys_indexes, pg_catalog.pg_stat_user_indexes,
  pg_catalog.pg_statio_all_indexes, pg_catalog.pg_statio_sys_indexes,
  pg_catalog.pg_statio_user_indexes, pg_catalog.pg_statio_all_sequences,
  pg_catalog.pg_statio_sys_sequences, pg_catalog.pg_statio_user_sequences,
  pg_catalog.pg_stat_user_functions, pg_catalog.pg_stat_xact_user_functions FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_advisory_xact_lock(INTEGER, INTEGER) TO "R10_DONO";
