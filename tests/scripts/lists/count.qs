# count: counts elements, cells or characters.
((a b c)' count:)
=> 3
(hello count:)
=> 5
(NIL count:)
=> 0
((a concat: b) count:)
=> 2
# A variable's value counts as the value the variable reads: a list, nested lists, a list
# read with `*`, a chain, a text, a number; an unbound one reads the slot of the receiver.
(`?l is: `(1 2 3)) (?l count:) (`?n is: `((1 2) (3))) (?n count:) (`?o is: `(/* c */)) (?o count:) (`*s is: 4 5 6) (*s count:) (?s count:) (`?t is: "abc") (?t count:) (`?x is: 5) (?x count:) (?l count: `?r) ?r (?zz count:)
=> (1 2 3) 3 ((1 2) (3)) 2 (NIL) 1 4 5 6 3 3 "abc" 3 5 1 3 3 0
(`*m is: `(1 2)) (*m count:) (?m count:) (`*k is: `(1 2) `(3)) (?k count:) (*k count:) (`?v is: `{1 2}) (?v count:)
=> (1 2) 2 1 (1 2) (3) 2 2 (1 2) 2
(db init:) (W1 mkw:) (TAVI/TAVI new: A) (A as: v : 1 2 3) (A am: c: `?k => `((?k count:) (?v count:) (*v count:) (SELF count:))')
=> db W1 (A/W1) v c:
(A c: (9 8)') (`?l is: (1)') ((A gv: v) , (?l count:) , ?v)
=> (2 3 3 4) (1) NIL
=> Object DataBase is updated!
