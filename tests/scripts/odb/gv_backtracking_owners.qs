# gv: with option B remembers the owners it tried, room for nine: a tenth owner overflows.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: A1) (A1 new: A2) (A2 new: A3) (A3 new: A4) (A4 new: A5) (A5 new: A6) (A6 new: A7) (A7 new: A8) (A8 new: A9) (A9 new: A10)
=> db W (A1/W) (A2/W) (A3/W) (A4/W) (A5/W) (A6/W) (A7/W) (A8/W) (A9/W) (A10/W)
(A1 as: v : 1) (A2 as: v : NIL) (A3 as: v : NIL) (A4 as: v : NIL) (A5 as: v : NIL) (A6 as: v : NIL) (A7 as: v : NIL) (A8 as: v : NIL) (A9 as: v : NIL) (A10 as: v : NIL)
=> v v v v v v v v v v
(A9 gv: !B v) (A10 gv: v)
=> 1 1
(A10 gv: !B v)
=> Buffer methownsv overflow
=> NIL
# The search repeated from the object after its viewed-as object found nothing skips the
# owners tried already: A5 to A1, then only A9 to A6 (nine in all).
(A1 pv: v NIL) (A9 as: .vas : A5) (A9 gv: !B v) (A9 gv: v)
=> NIL .vas NIL NIL
(A8 pv: v 8) (A9 gv: !B v)
=> 8 8
=> Object DataBase is updated!
