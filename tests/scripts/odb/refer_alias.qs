# (object refer: to: target) makes the object an alias of the target: reads go to the target.
# An object that does not exist is made a son of the target first.
(db init:)
=> db
(W1 mkw:)
=> W1
(TAVI/TAVI new: T) (T as: a : 1)
=> (T/W1) a
(Y refer: to: T/W1)
=> refer: object created as a son of the target
=> T/W1
(Y gv: a) (Y/W1 obidx: sup)
=> 1 (T/W1)
# An existing object gets the target as a further father.
(TAVI/TAVI new: U) (U refer: to: T/W1) (U/W1 obidx: sup) (U gv: a)
=> (U/W1) T/W1 (T/W1 TAVI/TAVI) 1
# An alias stays the alias of its first target.
(Y refer: to: T/W1)
=> The object Y/W1 already referes T/W1
=> NIL
# A world that cannot hold the new object refuses it.
(Q/Nowhere refer: to: T/W1)
=> Cannot add the arc
=> World Nowhere of the son Q cannot be made resident
=> NIL
# The creation is undone with the rest of a step.
(1 undo: (R refer: to: T/W1) NIL) (T/W1 obidx: son)
=> refer: object created as a son of the target
=> NIL (U/W1 Y/W1)
(TAVI error_off:) (V refer: to: T/W1) (V gv: a)
=> 0 T/W1 1
=> Object DataBase is updated!
