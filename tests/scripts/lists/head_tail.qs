# hd: takes the first N elements, tl: those after the N-th; the result keeps the receiver's form.
((a b c)' hd: 2)
=> (a b)
((a b c)' tl: 1)
=> (b c)
((a b c)' tl: 0)
=> (a b c)
(abcdef hd: 3)
=> abc
(abc tl: l)
=> NIL
