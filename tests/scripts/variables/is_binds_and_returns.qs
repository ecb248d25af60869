# is: binds the backquoted variable in the line's variable list and gives the value.
(`?x is: 5) (?x +: 1)
=> 5 6
# A bound variable given unquoted stands for its value, so the receiver must be quoted.
(`?x is: 5) (`?x is: 7) ?x
=> 5 7 7
