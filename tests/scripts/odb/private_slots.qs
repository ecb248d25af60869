# A private slot is read only from a method of its object (or of the receiver). Reading it from
# another object's method is refused and, while error output is on, said so.
(db init:)
=> db
(W1 mkw:)
=> W1
(TAVI/TAVI new: `(A B)) (A as: x : 1) (A priv: slt x)
=> (A/W1 B/W1) x x
(A am: own: => `(SELF gv: x)) (B am: peek: => `(A gv: x)) (A own:)
=> own: peek: 1
(B peek:)
=> Private SlotDef x in A/W1. Access denied.
=> NIL
# The readers that look at the object's own slot say it too; gd: looks only at the ancestors.
(B am: every: => `((A -gv: x) (A eqv: x 1) (A gev: x) (A gd: x))') (B every:)
=> Private SlotDef x in A/W1. Access denied.
=> Private SlotDef x in A/W1. Access denied.
=> Private SlotDef x in A/W1. Access denied.
=> every: (NIL NIL NIL NIL)
# A son reading the inherited slot in its own method is refused as well.
(A new: C) (C am: up: => `(C gv: x)) (C up:)
=> Private SlotDef x in A/W1. Access denied.
=> (C/W1) up: NIL
# Writing it from another object's method is refused too; the slot keeps its value and no
# public twin appears beside it. At top level the write goes through.
(B am: poke: => `(A pv: x 7)) (B poke:)
=> Private property x in A/W1. Modify denied.
=> poke: NIL
(A own:) (A obidx: slt) (A pv: x 3) (A own:)
=> 1 (x) 3 3
(TAVI error_off:) (B peek:)
=> 0 NIL
=> Object DataBase is updated!
