# Bad input gives a message (or NIL) and the loop goes on with the next line.
)
=> Closing bracket without an open list
=> Syntax error: input skipped to the end of the line (or start-up file)
(1 +: 1)
=> 2
(1 +: 2))
=> Closing bracket without an open list
=> Syntax error: input skipped to the end of the line (or start-up file)
(2 +: 2)
=> 4
/* a comment that does not end
=> Missing */ in /* a comment that does not end
(3 +: 3)
=> 6
/* a /* nested */
=> Error in comment /* a /
(4 +: 4)
=> 8
()
=> NIL
(a)
=> Message without a selector
=> NIL
