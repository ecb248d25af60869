# A method body runs to its end whatever it does to its own method or its owner: it deletes
# the method, redefines it, or deletes the object that holds it. A recursive method whose body
# chains messages with `;` runs the same stored cells in every call.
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
(A/W am: r: `?n => `((?n >: 0) if: then: (SELF r: (?n -: 1) ; +: 10) else: 0))
=> r:
(A/W am: s: `?n => `((?n >: 0) if: then: (SELF s: (?n -: 1) ; +: 1 ; *: 2) else: 1))
=> s:
(A/W r: 3) (A/W s: 4) (A/W r: 3)
=> 30 46 30
=> Object DataBase is updated!
