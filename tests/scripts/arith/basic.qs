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
# The receiver's value is taken before the argument runs, even when the argument changes it.
(`?i is: 5) (?i -: (`?i +1:)) (?i <: (`?i +1:)) (?i +: ?i)
=> 5 -1 TRUE 14
