# A committed nested step hands its changes to the enclosing step, which can still undo them;
# a rolled-back nested step leaves the enclosing step's own changes.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: A) (A as: s : 1)
=> db W (A/W) s
(1 undo: (A pv: s 2) (1 undo: (A pv: s 3) (A new: K) (K as: t : 9) 1) (K gv: t) NIL)
=> NIL
(A gv: s) (W gow:)
=> 1 (A/W)
(1 undo: (A pv: s 2) (1 do: (1 undo: (A pv: s 3) (A new: K) NIL) 1) 1)
=> 1
(A gv: s) (W gow:)
=> 2 (A/W)
# After the outermost commit a new step journals its first change again.
(1 undo: (A pv: s 5) NIL) (A gv: s)
=> NIL 2
=> Object DataBase is updated!
