# An unbound variable in a method reads the slot of SELF as (SELF gv: name) would: private
# slots, slot definitions that compute, defaults from a father, viewed-as, and the trace.
(db init:) (W1 mkw:)
=> db W1
# A private slot is read in its own object's method; a son's method reading it is refused.
(TAVI/TAVI new: `(A B)) (A as: x : 1) (A priv: slt x) (A new: C)
=> (A/W1 B/W1) x x (C/W1)
(A am: own: => `*x) (C am: up: => `*x) (A own:) (C up:)
=> Private SlotDef x in A/W1. Access denied.
=> own: up: 1 NIL
# The definition inherited from the father refuses -2; until D holds a value, *size is A's.
(A as: size (* >: 2) : 3) (A new: D) (D am: grow: `?n => `((SELF pv: size (*size +: ?n)) , *size)) (D grow: -2) (D grow: 5) (A gv: size) (D gv: size)
=> size (D/W1) grow: 3 8 3 8
# Then D holds the slot itself; A, its own holder, still refuses through its definition.
(D grow: 1) (A am: grow: `?n => `((SELF pv: size (*size +: ?n)) , *size)) (A grow: -2) (A grow: 1) (D gv: size)
=> 9 grow: 3 4 9
# A default from the father, until the son holds its own value.
(A as: z : 5) (C am: zz: => `*z) (C zz:) (C pv: z 6) (C zz:) (A gv: z)
=> z zz: 5 6 6 5
# Names the message reads as search words keep the message's answer.
(B am: vas: => `*VAS) (B vas:)
=> VAS without a usable object
=> vas: NIL
(B as: .vas : A) (B am: far: => `*z) (B far:)
=> B/W1 is not a descendant of A/W1
=> B/W1 is not a descendant of A/W1
=> .vas far: NIL
(TAVI trace_on: 9) (C zz:) (TAVI trace_off:)
=>     1<= Reply    : T
=>      1<= Reply    : 6
=> T 6 0
=> Object DataBase is updated!
