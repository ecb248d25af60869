# Numeric errors give NIL with their catalogue message.
(5 /: 0)
=> Division by zero
=> NIL
(5 %: 0)
=> Remainder by zero
=> NIL
(5.5 %: 2)
=> Remainder of a float is not defined
=> NIL
(5 %: 2.0)
=> Float argument in a remainder: 5 %:
=> NIL
(1 +: abc)
=> Argument abc of +: is not a number
=> NIL
