# Variables in the data are bound to the pieces of the pattern they meet.
(`(?r 2) match: `(1 ?y)) ?r ?y
=> ((?r 1) (?y 2)) 1 2
