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
