# Without a start-up file, batch mode reads standard input until its end.
(1 +: 2)
=> 3
(2 *: 21)
=> 42
