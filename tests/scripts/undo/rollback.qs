# An undo: block whose last value is NIL leaves the database and the variables as they were
# before it; only bindings made under noundo: survive.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: `(A B C)) (A as: s : 1) (A am: m => old)
=> db W (A/W B/W C/W) s m
(`?v is: before) (`?kept is: none) (1 undo: (A pv: s 2) (A pv: s 3) (A pv: s 4) (A am: m => new) (A am: m2 => two) (B new: D) (D narc: C) (D delob:) (C delob:) (V mkw:) (TAVI/TAVI new: G) (W chw:) (`?v is: inside) (x noundo: (`?kept is: survived)) (`?fresh is: made) NIL) ?v ?kept ?fresh
=> before none NIL before survived NIL
(A gv: s) (A gs: s) (A gm: m) (A obidx:)
=> 1 (A/W as: s : 1) (A/W am: m => old) ((TAVI/TAVI) NIL (m) (s))
(W gow:) (x gw:) (x gaw:) (C obidx: sup) (B obidx: son)
=> (A/W B/W C/W) (TAVI W) W (TAVI/TAVI) NIL
# An alias made by refer: is taken back with its arc and its flag.
(1 undo: (C refer: to: B) NIL) (C obidx:) (C refer: to: B) (C obidx: sup)
=> NIL ((TAVI/TAVI) NIL NIL NIL) B/W (B/W TAVI/TAVI)
=> Object DataBase is updated!
