# switch: evaluates the conditions in order and gives the expression of the first true one.
(x switch: NIL a 1 b)
=> b
(x switch: 1 a 1 b)
=> a
(x switch: NIL a)
=> NIL
(x switch:)
=> NIL
# A condition without an expression gives NIL with its message.
(x switch: NIL)
=> switch: condition without an expression
=> NIL
(x switch: NIL a NIL)
=> switch: condition without an expression
=> NIL
# Conditions after the true one and expressions of false ones are not evaluated.
(x switch: 1 a (1 /: 0) b)
=> a
(x switch: NIL (1 /: 0) (1 +: 1) b)
=> b
