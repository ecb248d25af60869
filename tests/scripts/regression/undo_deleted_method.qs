# Undo brings back a method deleted in the step even when its body holds a selector ending in
# ":" (the object's copy must tell the deleted method from a slot).
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: A) (A as: x : 7) (A am: m: => `(SELF gv: x))
=> db W (A/W) x m:
(1 undo: (A dm: m:) (A delob:) NIL)
=> NIL
(A obidx: met) (A m:) (A gm: m:)
=> (m:) 7 (A/W am: m: => (SELF gv: x))
# A deleted slot and a deleted method whose pattern holds the name ":" come back too.
(A am: f: `?a : `?b => `(?a +: ?b)) (1 undo: (A ds: x) (A dm: f:|:) (A delob:) NIL)
=> f:|: NIL
(A obidx:) (A f: 1 : 2)
=> ((TAVI/TAVI) NIL (f:|: m:) (x)) 3
=> Object DataBase is updated!
