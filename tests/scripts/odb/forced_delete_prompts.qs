# darc: asks before it treats a side whose entries are missing as defect; without a terminal
# the answer is no and the removal is refused as before.
@env QUARNODB=catalogue
(db init:) (Zoo mkw:) (TAVI/TAVI new: `(A B))
=> db Zoo (A/Zoo B/Zoo)
(A darc: Nobody/TAVI)
=> Force to delete the inheritance A/Zoo->Nobody/TAVI?   y/n:
=> Cannot remove the arc
=> Father Nobody/TAVI not found: arc not removed
=> NIL
(A obidx: sup)
=> (TAVI/TAVI)
=> Object DataBase is updated!
