# Without -B the start-up file runs first, then standard input is read.
@args
@tavi (5 /: 0)
(1 +: 2)
=> Division by zero
=> 3
