# Slot reads (gv:, pv:, an unbound variable in a method) and sends skip looking up ".vas" on a
# record known to hold none; every way a ".vas" slot comes to be, goes or comes back is seen at
# once: as: and pv: after reads, ds:, undo: of either, a father's own ".vas", and records
# swapped out and read again between passes. G/W holds x : 3, its son P/W x : 1.
(db init:) (W mkw:)
=> db W
(TAVI/TAVI new: G/W) (G/W new: P/W) (G/W as: x : 3) (P/W as: x : 1) (P/W new: S/W) (S/W am: r: => `*x)
=> (G/W) (P/W) x x (S/W) r:
(S/W gv: x) (S/W r:) (S/W gv: x) (S/W r:)
=> 1 1 1 1
(S/W as: .vas : G/W) (S/W gv: x) (S/W r:)
=> .vas 3 3
(S/W ds: .vas) (S/W gv: x) (S/W r:) (S/W gv: x)
=> .vas 1 1 1
(S/W pv: .vas G/W) (S/W gv: x) (S/W r:)
=> G/W 3 3
# Removed inside an undoable step and read there, then put back by the roll-back; and the other
# way round.
(1 undo: (S/W ds: .vas) (x noundo: (`?in is: (S/W gv: x))) (x noundo: (`?in2 is: (S/W r:))) NIL) ?in ?in2 (S/W gv: x) (S/W r:)
=> NIL 1 1 3 3
(S/W ds: .vas) (S/W gv: x)
=> .vas 1
(1 undo: (S/W as: .vas : G/W) (x noundo: (`?in is: (S/W gv: x))) NIL) ?in (S/W gv: x) (S/W r:)
=> NIL 3 1 1
# A father's own ".vas" is its own: the son still reads without one.
(P/W gv: x) (P/W pv: .vas G/W) (P/W gv: x) (S/W gv: x) (S/W r:)
=> 1 G/W 1 1 1
# 1,100 sons, the second half viewed as G/W: each pass reads more objects than the cache keeps
# after it, so the next pass reads them into fresh records.
((`?i is: 0) , ((?i <: 1100) while: ((P/W new: (O attach: ?i /W)) , ((?i >: 549) if: then: ((O attach: ?i /W) pv: .vas G/W))) (`?i +1:)) , ?i)
=> 1100
((`?s is: 0) , (`?i is: 0) , ((?i <: 1100) while: (`?s +=: ((O attach: ?i /W) gv: x)) (`?i +1:)) , ?s)
=> 2200
((`?s is: 0) , (`?i is: 0) , ((?i <: 1100) while: (`?s +=: ((O attach: ?i /W) gv: x)) (`?i +1:)) , ?s)
=> 2200
# A ".vas" reference whose object is gone: every lookup of it reports so, the second send and
# the send before an unbound read as well as the first.
(TAVI/TAVI new: `(A/W B/W)) (A/W as: x : 1) (A/W am: k: => from-A) (B/W refer: slt .vas to: A/W x) (B/W am: r: => `*x)
=> (A/W B/W) x k: .vas r:
(A/W delob:)
=> A/W
(B/W k:)
=> Object A/W not found or not accessible
=> NIL
(B/W k:)
=> Object A/W not found or not accessible
=> NIL
(B/W gv: x) (B/W gv: x)
=> Object A/W not found or not accessible
=> Object A/W not found or not accessible
=> NIL NIL
(B/W r:) (B/W r:)
=> Object A/W not found or not accessible
=> Object A/W not found or not accessible
=> Object A/W not found or not accessible
=> Object A/W not found or not accessible
=> NIL NIL
=> Object DataBase is updated!
