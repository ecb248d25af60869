# Arithmetic: a left fold over the arguments, with the widest operand type.
(1 +: 2 3)
=> 6
(10 -: 3 2)
=> 5
(7 /: 2)
=> 3
(-7 %: 2)
=> -1
(7 /: 2.0)
=> 3.5
(5 +: 5L)
=> 10L
(5L +: 1.5)
=> 6.5
(2 *: 3.0)
=> 6.00
(5 +1:)
=> 6
(2.5 -1:)
=> 1.5
