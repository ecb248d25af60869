# or: gives the first value that is not NIL, and: NIL at the first NIL value.
(NIL or: NIL 5)
=> 5
(NIL or: NIL NIL)
=> NIL
(3 or: 4)
=> 3
(1 and: NIL 5)
=> NIL
(1 and: 2 5)
=> 5
(NIL and: 5)
=> NIL
# Operands after the deciding one are not evaluated.
(1 or: (1 /: 0))
=> 1
(NIL and: (1 /: 0))
=> NIL
# not: gives TRUE for NIL and NIL for anything else.
(NIL not:)
=> TRUE
(1 not:)
=> NIL
((1 <: 0) not:)
=> TRUE
