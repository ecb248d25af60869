# <-: runs like is:; ->: takes the value first and the variable second.
(`?s <-: a) ?s
=> a a
(5 ->: `?y) ?y
=> 5 5
