# In all-holders mode every holder's attempt is an undoable step: the changes of an attempt
# that answers NIL are rolled back before the next holder runs; the successful one stays.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: `(Base Log)) (Base new: Pt) (Log as: n : 0)
=> db W (Base/W Log/W) (Pt/W) n
(Pt am: try: => `(1 do: (Log pv: n 1) (Base new: Junk) NIL)) (Base am: try: => `(1 do: (Log pv: n 2) ok))
=> try: try:
(Pt !B try:) (Log gv: n) (Junk/W obidx:) (Base obidx: son)
=> ok 2 NIL (Pt/W)
=> Object DataBase is updated!
