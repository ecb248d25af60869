# All-holders mode with a receiver named without a world goes on to the object of that name in
# the next world; from there on that object is the receiver. A send in its method to the first
# world's object runs with that object as receiver, so it may read its own private slot.
(db init:)
=> db
(W1 mkw:) (W2 mkw:) (W1 chw:)
=> W1 W2 W1
(TAVI/TAVI new: `(A/W1 A/W2)) (A/W1 narc: A/W2) (A/W1 as: s : secret) (A/W1 priv: slt s)
=> (A/W1 A/W2) (A/W1) s s
(A/W2 am: p: => `(SELF gv: s)) (A/W2 am: m: => `(A/W1 p:))
=> p: m:
(A/W1 p:) (A !BW m:)
=> secret secret
=> Object DataBase is updated!
