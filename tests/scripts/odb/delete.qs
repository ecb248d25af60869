# Objects with sons are not deleted; arcs and empty worlds are; the current world falls back
# to TAVI when it is deleted.
@env QUARNODB=catalogue
(db init:)
=> db
(Zoo mkw:) (TAVI/TAVI new: `(A B)) (A new: C) (C narc: B)
=> Zoo (A/Zoo B/Zoo) (C/Zoo) (C/Zoo)
(A delob:)
=> Cannot delete A/Zoo: it still has sons
=> NIL
(C darc: A) (C obidx: sup)
=> C/Zoo (B/Zoo)
(C delob:) (A delob:) (B delob:) (Zoo gow:)
=> C/Zoo A/Zoo B/Zoo NIL
(Zoo delw:) (x gaw:) (x gw:)
=> Zoo TAVI (TAVI)
=> Object DataBase is updated!
