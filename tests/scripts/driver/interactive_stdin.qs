# Without -B and without a start-up file the read-eval loop reads standard input.
@args
(1 +: 2)
=> 3
