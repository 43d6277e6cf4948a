select 0 SEL,
       d.sigla "Destino",
       d.descricao "Descrição",
       d.ativo
  from korva_pec.destino_abate d
 where d.tipo_destino = 'P'
   and not exists (select 1 from korva.clausula_in c where c.chave = 3 and c.caracter = d.sigla)
 order by prioridade