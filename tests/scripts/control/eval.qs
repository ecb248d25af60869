# eval: evaluates the value of its receiver, typically a backquoted expression.
(`(1 +: 2) eval:)
=> 3
(`(1 +: 2) eval: NIL)
=> 3
`(1 +: 2)
=> (1 +: 2)
# Without arguments the expression sees the caller's variables.
(`?n is: 4) (`(?n *: 2) eval:)
=> 4 8
# Every cell of the value is evaluated.
(`*e is: `(1 +: 1) `(2 +: 2)) (*e eval:)
=> (1 +: 1) (2 +: 2) 2 4
# With arguments the result is bound to them as a target.
(`(1 +: 2) eval: `?r) ?r
=> 3 3
