# Every value of a line is evaluated, and the results are echoed on one line.
(1 +: 1) (2 +: 2)
=> 2 4
(1 +: 1)(2 +: 2) x "s"
=> 2 4 x "s"
# Bindings last for the line they are made on.
(`?a is: 5) ?a
=> 5 5
?a
=> NIL
