SELECT * FROM T WHERE A = :A AND B = :b_2 -- :nao
/* :nao */ AND C = ':nao' AND D = q'[:nao']' AND "X:Y" = 1 AND E::TEXT = :E