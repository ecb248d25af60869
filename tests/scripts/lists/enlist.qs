# enlist: makes a list of a value, delist: and concat: give chains.
((a concat: b c) enlist:)
=> (a b c)
((a b)' delist:)
=> a b
(a delist:)
=> Object must be a List
=> NIL
(NIL concat: b)
=> b
