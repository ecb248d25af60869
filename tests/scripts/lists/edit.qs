# pat: replaces, dat: deletes, pbef: and paft: insert, at each position given.
((a b c)' pat: 2 x)
=> (a x c)
((a b c)' dat: (1 3)')
=> (b)
(abc pbef: 1 x)
=> xabc
((a b c)' paft: (1 l)' x)
=> (a x b c x)
(NIL pat: 1 x)
=> (x)
