# An undo: block whose last value is NIL leaves the database and the variables as they were
# before it; only bindings made under noundo: survive.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: (A B C)) (A as: s : 1) (A am: m => old)
=> db W (A/W B/W C/W) s m
(?v is: before) (?kept is: none)
=> before none
(1 undo: (A pv: s 2) (A pv: s 3) (A pv: s 4) (A am: m => new) (A am: m2 => two) (B new: D) (D narc: C) (C delob:) (V mkw:) (TAVI/TAVI new: G) (W chw:) (?v is: inside) (x noundo: (?kept is: survived)) (?fresh is: made) NIL)
=> NIL
(A gv: s) (A gs: s) (A gm: m) (A obidx:)
=> 1 (A/W as: s : 1) (A/W am: m => old) ((TAVI/TAVI) NIL (m) (s))
(W gow:) (x gw:) (x gaw:) (C obidx: sup)
=> (A/W B/W C/W) (TAVI W) W (TAVI/TAVI)
?v ?kept ?fresh
=> before survived ?fresh
