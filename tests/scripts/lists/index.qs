# index: lists every position at which the argument occurs.
(abcabc index: bc)
=> 2 5
((a b a)' index: a)
=> 1 3
((a b a)' index: c)
=> NIL
