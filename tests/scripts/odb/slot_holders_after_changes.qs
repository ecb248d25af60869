# pv: asks the nearest holder of the slot definition, which decides: a write repeated right
# after a change of the inheritance (arcs added or removed, a nearer holder, an undo: rolled
# back) is decided by the holder the change leaves; a changed definition decides at once.
(db init:)
=> db
(W1 mkw:)
=> W1
(TAVI/TAVI new: `(A B)) (A as: n (* >: 2) : 3) (B as: n : 0) (A new: `(D E G))
=> (A/W1 B/W1) n n (D/W1 E/W1 G/W1)
(D pv: n 1) (D pv: n 1)
=> NIL NIL
(D narc: B) (D darc: A) (D pv: n 1) (D gv: n)
=> (D/W1) D/W1 1 1
(E pv: n 1) (1 undo: (E narc: B) (E darc: A) (E pv: n 1) NIL) (E pv: n 1) (E gv: n)
=> NIL NIL NIL 3
(A pc: n `(* >: 0)) (E pv: n 1) (E gv: n)
=> (* >: 0) 1 1
(G pv: n -1) (A new: H) (H narc: G) (H darc: A)
=> NIL (H/W1) (H/W1) H/W1
(H pv: n -1) (G as: n : 7) (H pv: n -1) (H gv: n)
=> NIL n -1 -1
# A receiver named again after its object was deleted, or made anew, is that object as it is
# now; a world part of one character names the object of the current world first.
(TAVI/TAVI new: X) (X as: v : 1) (X gv: v) (X delob:) (X gv: v) (TAVI/TAVI new: X) (X as: v : 2) (X gv: v)
=> (X/W1) v 1 X/W1 NIL (X/W1) v 2
(V2 mkw:) (TAVI/TAVI new: A/V2) (A/V2 as: n : 40) (A/V2 am: r: => `*n) (A/W1 am: r: => `*n)
=> V2 (A/V2) n r: r:
(A/V2 r:) (A/W1 r:) (A/x gv: n) (W1 chw:) (A/x gv: n) (A/V2 r:) (A/W1 r:)
=> 40 3 40 W1 3 40 3
=> Object DataBase is updated!
