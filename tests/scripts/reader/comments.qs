# Comments are not values: they leave no result behind.
/* only a note */
=> NIL
(1 +:  /* inside a message */ 2)
=> 3
`(a /* inside a list */ b)
=> (a b)
# Fails at present (the read-eval loop evaluates the comment cells of a line, see below): a
# comment behind the last value adds a NIL to the echo.
(1 +: 2) /* a note */
=> 3
# Fails at present: the read-eval loop evaluates the comment cell, the evaluator skips it to
# the value behind it, and so that value runs twice.
(`?n is: 0) (`?n +1:) /* c */ (`?n +1:) ?n
=> 0 1 2 2
