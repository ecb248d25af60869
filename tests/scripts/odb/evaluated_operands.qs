# The operands of new:, narc:, as:, am: and the queries are evaluated like every primitive's:
# a list is a message, a pattern variable its value; what must stay as written is backquoted
# (or, for a list of names, quoted).
(db init:)
=> db
(W mkw:)
=> W
# new: makes the object that the argument's message names.
(`?i is: 5) (TAVI/TAVI new: (o attach: ?i))
=> 5 (o5/W)
# Generated names come from backquoted pattern variables; a quoted list gives names.
(TAVI/TAVI new: `(?x ?y)) ?x
=> (?x ?y) ?x1/W
(TAVI/TAVI new: (A B)') (`(A B) new: C) (C obidx: sup)
=> (A/W B/W) (C/W) (A/W B/W)
# Unquoted, a list is sent: (A B) answers NIL, and new: has no names.
(TAVI/TAVI new: (A B))
=> new: needs fathers and names
=> NIL
(TAVI/TAVI new: D) (D narc: (B attach:)) (D obidx: sup)
=> (D/W) (D/W) (B/W TAVI/TAVI)
# as: evaluates the slot name (the definition stays as written).
(A as: (s attach: 3) : 3) (A obidx: slt)
=> s3 (s3)
# am: evaluates lists and pattern variables among its elements when it defines the method.
(A am: f: (1 +: 1) => yes)
=> f:
(A f: 2)
=> yes
(A as: x : 1) (A am: h: => (A gv: x)) (A pv: x 5)
=> x h: 5
(A h:)
=> 1
(`?m is: `?z) (A am: e: ?m => `(?z *: 2)) (A e: 4)
=> ?z e: 8
(A am: (tw attach: o:) => two) (A two:)
=> two: two
# Backquoted, a parameter stays a parameter and a body runs when the method runs.
(A am: g: `?n => `(?n +: *x)) (A g: 1) (A pv: x 7) (A g: 1)
=> g: 6 7 8
(A gm: g: quote)
=> (A/W am: g: `?n => `(?n +: *x))
# So the backquoted listing of gm: makes the method again.
(`?d is: (A gm: g: quote)) (A dm: g:) (A g: 1) (?d eval:) (A g: 2)
=> (A/W am: g: `?n => `(?n +: *x)) g: NIL g: 9
# The queries take a list of property names as a value too.
(A oneA: slt `(x s3)) (A oneA: slt (x s3)')
=> A/W A/W
=> Object DataBase is updated!
