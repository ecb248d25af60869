# A line of the start-up file evaluates only its first value; results are not echoed.
@tavi (5 /: 0) (5 %: 0)
@tavi (5.5 %: 2)
@tavi (1 +: 2)
=> Division by zero
=> Remainder of a float is not defined
