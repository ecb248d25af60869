# The receiver of is: must evaluate to a variable cell.
(5 is: 3)
=> Receiver must be a variable
=> NIL
(5 ->: 3)
=> Receiver must be a variable
=> NIL
