# The method lookup of a send is remembered until the database changes: a send repeated right
# after each kind of change answers as the change says (a method added or deleted, an arc
# added or removed, an object deleted, a method made private, an undo: rolled back, another
# database loaded). Changes that leave the tree and the property lists as they are (a method
# redefined under its key, made private or public), the viewed-as object set through ".vas", a
# method added to a nearer father and records swapped out are answered as well, for objects
# and for the system objects of values.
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
(A/W m:)
=> from-F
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
# Q/W under P/W under V/W: its sends answer from P/W, the nearest holder.
(TAVI/TAVI new: V/W) (V/W new: P/W) (P/W new: Q/W)
=> (V/W) (P/W) (Q/W)
(P/W am: k: => from-P) (V/W am: k: => from-V)
=> k: k:
(Q/W k:) (Q/W k:)
=> from-P from-P
(P/W am: k: => from-P-redefined)
=> k:
(Q/W k:)
=> from-P-redefined
(Q/W as: .vas : V/W)
=> .vas
(Q/W k:)
=> from-V
(Q/W ds: .vas)
=> .vas
(Q/W k:)
=> from-P-redefined
# A method added to a nearer father: R/W between Q/W and P/W.
(P/W new: `(R/W)) (Q/W narc: R/W) (Q/W darc: P/W)
=> (R/W) (Q/W) Q/W
(Q/W k:)
=> from-P-redefined
(R/W am: k: => from-R)
=> k:
(Q/W k:)
=> from-R
# The holder's record swapped out, the receiver's kept: the end of a pass that reads more than
# 1,000 other objects and then the receiver (and changes nothing) swaps out the records used
# least recently.
((`?i is: 0) , ((?i <: 1100) while: (`?i +1:) (TAVI/TAVI new: ((O attach: ?i /W))')) , ?i)
=> 1100
(Q/W k:)
=> from-R
((`?i is: 0) , ((?i <: 1100) while: (`?i +1:) ((O attach: ?i /W) gv: x)) , (Q/W gv: x) , ?i)
=> 1100
(Q/W k:)
=> from-R
# A value's system object stands for the receiver: its lookups are remembered as well.
(Integer/TAVI am: twice: => `(SELF *: 2))
=> twice:
(5 twice:) (5 twice:)
=> 10 10
(Integer/TAVI am: twice: => `(SELF *: 3))
=> twice:
(5 twice:)
=> 15
(Integer/TAVI priv: met twice:)
=> twice:
(5 twice:)
=> Private meth twice: in Integer/TAVI. Access denied.
=> NIL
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
