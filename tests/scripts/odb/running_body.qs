# A method body runs to its end whatever it does to its own method or its owner: it deletes
# the method, redefines it, or deletes the object that holds it.
(db init:)
=> db
(W mkw:)
=> W
(TAVI/TAVI new: `(A/W B/W))
=> (A/W B/W)
(A/W am: gone: => `((SELF dm: gone:) , (gone: ran to its end)'))
=> gone:
(A/W gone:) (A/W gone:)
=> (gone: ran to its end) NIL
(A/W am: again: => `((SELF am: again: => second) , (the first again: ran to its end)'))
=> again:
(A/W again:) (A/W again:)
=> (the first again: ran to its end) second
(B/W am: bye: => `((SELF delob:) , (bye: outlived its owner)'))
=> bye:
(B/W bye:) (B/W bye:)
=> (bye: outlived its owner) NIL
=> Object DataBase is updated!
