# Comparisons give TRUE or NIL.
(1 <: 2)
=> TRUE
(2 <=: 1)
=> NIL
(5 ==: 5.0)
=> TRUE
(5 <>: 6)
=> TRUE
(1 <: 2 3)
=> NIL
# Single letters compare by character code, longer names only by equality.
(a <: b)
=> TRUE
(abc <: abd)
=> NIL
(abc ==: abc)
=> TRUE
(`(1 2) ==: `(1 2))
=> TRUE
# Integers of one type compare by their numbers, an integer and a long as texts.
(5 ==: 5L) (5 <>: 5) (5 ==: 6) (-1 <>: 1) (7L ==: 7L)
=> TRUE NIL NIL TRUE TRUE
