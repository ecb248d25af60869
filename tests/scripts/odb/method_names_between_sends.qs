# Which object's method is running decides private access. Sends from the prompt to the same
# and to other objects in turn, a send from inside a method and back, a read from the prompt
# after a method ran, and a new object made after one was deleted: each method reads its own
# private slot, another object's method and the prompt are refused.
(db init:)
=> db
(W1 mkw:)
=> W1
(TAVI/TAVI new: `(A B)) (A as: x : 1) (A priv: slt x)
=> (A/W1 B/W1) x x
(A am: own: => `(SELF gv: x)) (B am: peek: => `(A gv: x))
=> own: peek:
(A own:) (A own:) (B peek:) (A own:) (B peek:) (B peek:) (A own:)
=> Private SlotDef x in A/W1. Access denied.
=> Private SlotDef x in A/W1. Access denied.
=> Private SlotDef x in A/W1. Access denied.
=> 1 1 NIL 1 NIL NIL 1
# B's method, sent from A's, is refused; A's method reads its slot again after it.
(A am: via: => `((B peek:) , (SELF gv: x)))
=> via:
(A via:) (A own:) (A via:)
=> Private SlotDef x in A/W1. Access denied.
=> Private SlotDef x in A/W1. Access denied.
=> 1 1 1
# At the prompt, after A's method ran, the write goes through and the read is refused.
(A pv: x 5) (A gv: x) (A own:)
=> Private SlotDef x in A/W1. Access denied.
=> 5 NIL 5
(A own:) (A delob:) (TAVI/TAVI new: D) (D as: x : 3) (D priv: slt x) (D am: own: => `(SELF gv: x)) (D own:) (B peek:) (D own:)
=> 5 A/W1 (D/W1) x x own: 3 NIL 3
(B am: peek: => `(D gv: x)) (D own:) (B peek:) (D own:)
=> Private SlotDef x in D/W1. Access denied.
=> peek: 3 NIL 3
=> Object DataBase is updated!
