# A slot written and read again and again inside methods (pv:, gv:, an unbound variable) is
# found by its record and name until something changes: each change below is seen by the very
# next access, after the slot was used often enough to be known. B/W1 is A's father with a
# definition of n that refuses small values; C/W1 is A's son; P/W1 has a slot made private.
(db init:)
=> db
(W1 mkw:)
=> W1
(TAVI/TAVI new: `(B P)) (B new: A) (A as: n : 0) (B as: n (* >: 100) : 200) (A new: C)
=> (B/W1 P/W1) (A/W1) n n (C/W1)
(A am: inc: => `(SELF pv: n (*n +: 1))) (A am: get: => `*n) (A am: put: `?v => `(SELF pv: n ?v))
=> inc: get: put:
(A inc:) (A inc:) (A inc:) (A get:) (A gv: n)
=> 1 2 3 3 3
# A definition changed in place into a computation decides the next write, and back again.
(A pc: n `(* <: 10)) (A put: 20) (A get:) (A put: 9) (A get:) (A pc: n TRUE) (A put: 20) (A get:)
=> (* <: 10) NIL 3 9 9 TRUE 20 20
# Writes inside an undoable step are undone.
(1 undo: (A inc:) (A inc:) (x noundo: (`?in is: (A get:))) NIL) ?in (A get:) (A inc:) (A get:)
=> NIL 22 20 21 21
# A ".vas" slot sends the write to the viewed-as object's definition, which refuses 6.
(A pv: .vas B) (A put: 6) (A get:) (A ds: .vas) (A put: 6) (A get:) (B pc: n TRUE)
=> B NIL 21 .vas 6 6 TRUE
# An own value set to NIL reads the father's default; written again, the own one.
(C as: n : 8) (C am: cn: => `*n) (C cn:) (C cn:) (C dv: n) (C cn:) (C gv: n) (C pv: n 2) (C cn:)
=> n cn: 8 8 n 6 6 2 2
# The slot deleted: the write goes to the father's definition and makes the slot anew.
(A ds: n) (A put: 3) (A get:) (A gv: n) (A put: 4) (A get:)
=> n 3 3 3 4 4
(A put: abc) (A get:) (A put: abd) (A get:) (A put: 5) (A get:)
=> abc abc abd abd 5 5
(A pv: !S n 11) (A get:) (A pv: !O n 12) (A get:)
=> 11 11 12 12
# A slot made private after use (another object's methods wrote and read it) is refused to
# those methods at once.
(P as: s : 1) (P am: set: `?v => `(SELF pv: s ?v)) (P am: s: => `*s) (B am: poke: => `(P pv: s 7)) (B am: peek: => `(P gv: s))
=> s set: s: poke: peek:
(P set: 2) (P set: 3) (P s:) (B poke:) (B peek:) (B poke:) (B peek:)
=> 2 3 3 7 7 7 7
(P priv: slt s) (B poke:) (B peek:) (P set: 4) (P s:)
=> Private property s in P/W1. Modify denied.
=> Private SlotDef s in P/W1. Access denied.
=> s NIL NIL 4 4
(db save:) (P/W1 s:) (A gv: n)
=> db 4 12
=> Object DataBase is updated!
