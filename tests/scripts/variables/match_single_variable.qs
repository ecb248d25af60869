# A single variable on either side takes the other side whole.
(x match: `?q) ?q
=> (?q x) x
(a match: `*q) *q ?q
=> (*q a) a (a)
(`?q match: 7) ?q
=> (?q 7) 7
# A ?variable refuses several values, and no variable takes a value that contains it.
(`*w is: 1 2) (*w match: `?q) (*w match: `*q) ?q
=> 1 2 NIL (*q 1 2) (1 2)
(`(?q 1) match: `?q)
=> NIL
