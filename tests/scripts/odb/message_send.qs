# Messages to objects and to values: the nearest holder, a father's method when the nearer
# pattern does not match, VAS and ".vas", the option letters, backtracking with !B, method
# keys with `:` names, and the system objects of values.
(db init:)
=> db
(W mkw:)
=> W
(TAVI/TAVI new: A/W)
=> (A/W)
(A/W new: B/W)
=> (B/W)
(A/W am: m: `?x => (a-got ?x)')
=> m:
(B/W am: m: 1 => (b-got-one)')
=> m:
(B/W m: 1)
=> (b-got-one)
(B/W m: 2)
=> No method pattern matches the message m: in B/W
=> (a-got 2)
(B/W VAS A/W m: 1)
=> (a-got 1)
(B/W !S m: 1)
=> (a-got 1)
(B/W !OS m: 1)
=> Search option letters not allowed (O and S exclude each other)
=> NIL
(B/W VAS m:)
=> VAS needs an object and a selector after it
=> NIL
(A/W am: pick: `?x => `((?x ==: 1) if: then: NIL else: (a-picked ?x)'))
=> pick:
(B/W am: pick: `?x => `((?x ==: 2) if: then: NIL else: (b-picked ?x)'))
=> pick:
(B/W pick: 2) (B/W !B pick: 2) (B/W !B pick: 1)
=> NIL (a-picked 2) (b-picked 1)
(B/W as: .vas : A/W)
=> .vas
(B/W m: 1)
=> (a-got 1)
(A/W am: moveto: `?x :y `?y => (moved ?x ?y)')
=> moveto:|:y
(A/W moveto: 3 :y 4)
=> (moved 3 4)
(Integer/TAVI am: twice: => `(SELF *: 2))
=> twice:
(Float/TAVI am: twice: => `(SELF +: SELF))
=> twice:
(5 twice:) (2.5 twice:)
=> 10 5.00
(List/TAVI am: size: => `(SELF count:))
=> size:
(`(a b c) size:)
=> 3
(Name/TAVI am: who: => (I am SELF)')
=> who:
(`Foo who:)
=> (I am Foo)
=> Object DataBase is updated!
