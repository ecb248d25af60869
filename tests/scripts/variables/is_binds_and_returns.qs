# is: binds the backquoted variable in the line's variable list and gives the value.
(`?x is: 5) (?x +: 1)
=> 5 6
# A bound variable given unquoted stands for its value, so the receiver must be quoted.
(`?x is: 5) (`?x is: 7) ?x
=> 5 7 7
# A new number replaces the old one, whatever its type; values read before keep theirs.
(`?x is: 5) (`?y is: ?x) (`?x is: 7) ?y ?x (`?x is: 2.5) (`?l is: (?x ?x)') (`?x is: 1.5) ?l ?x (`?x is: 9L) (?x +: 1)
=> 5 5 7 5 7 2.5 (2.5 2.5) 1.5 (2.5 2.5) 1.5 9L 10L
