# The method lookup of a send is remembered until the database changes: a send repeated right
# after each kind of change answers as the change says (a method added or deleted, an arc
# added or removed, an object deleted, a method made private, an undo: rolled back, another
# database loaded).
(db init:)
=> db
(W mkw:)
=> W
(TAVI/TAVI new: `(F/W G/W))
=> (F/W G/W)
(F/W new: `(A/W X/W))
=> (A/W X/W)
(F/W am: m: => from-F)
=> m:
(G/W am: g: => from-G)
=> g:
(A/W m:) (A/W m:) (A/W g:)
=> from-F from-F NIL
(A/W am: m: => from-A)
=> m:
(A/W m:)
=> from-A
(A/W dm: m:)
=> m:
(A/W m:)
=> from-F
(A/W narc: G/W)
=> (A/W)
(A/W g:)
=> from-G
(A/W darc: G/W)
=> A/W
(A/W g:)
=> NIL
(X/W m:)
=> from-F
(X/W delob:)
=> X/W
(X/W m:)
=> NIL
(F/W priv: met m:)
=> m:
(A/W m:)
=> Private meth m: in F/W. Access denied.
=> NIL
(F/W publ: met m:)
=> m:
(A/W m:)
=> from-F
# Inside the block A's own method answers; the roll-back takes it away again.
(1 undo: (A/W am: m: => in-undo) (A/W m:) NIL)
=> NIL
(A/W m:)
=> from-F
# A copy of the saved database (beside it: the open database's directory is the working
# directory), loaded after the open one was changed.
(x save:)
=> x
("cp -r ../db ../copy && mv ../copy/db.qrn ../copy/copy.qrn && rm -f ../copy/quarn.lock" shell:)
=> "cp -r ../db ../copy && mv ../copy/db.qrn ../copy/copy.qrn && rm -f ../copy/quarn.lock"
(A/W am: m: => changed-later)
=> m:
(A/W m:)
=> changed-later
(copy load: W)
=> copy
(A/W m:)
=> from-F
(x save:) (x close:)
=> x x
=> Object DataBase is updated!
