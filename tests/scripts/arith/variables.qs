# +1: -1: +=: -=: on a backquoted variable update its binding in place. Bindings last for one
# line, and every result of a line is echoed on one line.
(`?n is: 3) (`?n +1:) ?n
=> 3 4 4
(`?n is: 3) (`?n +=: 0.5) ?n
=> 3 3.5 3.5
(`?n is: 10) (`?n -=: 4) (`?n -1:) ?n
=> 10 6 5 5
# An unbound variable, and the plain arithmetic of a variable, give NIL.
(`?u +1:) (`?n is: 3) (`?n +: 1)
=> NIL 3 NIL
# A trailing backquoted variable receives the result.
(2 *: 21 `?r) ?r
=> 42 42
